// Scene entry point (the scene itself is being built).
#include "intro/report.h"
#include "scenes/scenes.h"

void MirrorObjectScene() {
    ReportSceneStart(SceneName::kMirrorObject);
    ReportSceneEnd(SceneName::kMirrorObject);
}
