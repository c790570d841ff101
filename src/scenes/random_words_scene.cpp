// Scene entry point (the scene itself is being built).
#include "intro/report.h"
#include "scenes/scenes.h"

void RandomWordsScene() {
    ReportSceneStart(SceneName::kRandomWords);
    ReportSceneEnd(SceneName::kRandomWords);
}
