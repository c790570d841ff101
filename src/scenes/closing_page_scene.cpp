// Scene entry point (the scene itself is being built).
#include "intro/report.h"
#include "scenes/scenes.h"

void ClosingPageScene() {
    ReportSceneStart(SceneName::kClosingPage);
    ReportSceneEnd(SceneName::kClosingPage);
}
