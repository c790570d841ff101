// Scene entry point (the scene itself is being built).
#include "intro/report.h"
#include "scenes/scenes.h"

void ZoomScene() {
    ReportSceneStart(SceneName::kZoom);
    ReportSceneEnd(SceneName::kZoom);
}
