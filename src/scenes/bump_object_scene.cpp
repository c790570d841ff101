// Scene entry point (the scene itself is being built).
#include "intro/report.h"
#include "scenes/scenes.h"

void BumpObjectScene() {
    ReportSceneStart(SceneName::kBumpObject);
    ReportSceneEnd(SceneName::kBumpObject);
}
