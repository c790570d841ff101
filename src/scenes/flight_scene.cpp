// Scene entry point (the scene itself is being built).
#include "intro/report.h"
#include "scenes/scenes.h"

void FlightScene() {
    ReportSceneStart(SceneName::kFlight);
    ReportSceneEnd(SceneName::kFlight);
}
