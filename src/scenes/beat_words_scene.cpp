// Scene entry point (the scene itself is being built).
#include "intro/report.h"
#include "scenes/scenes.h"

void BeatWordsScene() {
    ReportSceneStart(SceneName::kBeatWords);
    ReportSceneEnd(SceneName::kBeatWords);
}
