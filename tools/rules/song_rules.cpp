// The song (being built).
#include "content_rules.h"

Verdict CheckSong(const std::string&) {
    return {"vurider.s3m", "not checked yet", {}};
}
