// The run's report: scenes with their start and end, words drawn, camera moves and
// milestones, each with the retrace, position and row at which it happened. Kept in
// fixed storage during the run and written as JSON when the program ends.
#pragma once

#include <cstdint>
#include <string>

// Scene names, in playing order.
namespace SceneName {
inline constexpr const char* kZoom = "zoom";
inline constexpr const char* kBeatWords = "beat-words";
inline constexpr const char* kFlight = "flight";
inline constexpr const char* kRandomWords = "random-words";
inline constexpr const char* kBumpObject = "bump-object";
inline constexpr const char* kMirrorObject = "mirror-object";
inline constexpr const char* kClosingPage = "closing-page";
} // namespace SceneName

// Each call records the latest poll's position and row and the current retrace.
void ReportSceneStart(const char* scene);
void ReportSceneEnd(const char* scene);
void ReportWord(uint16_t entry, int16_t x, int16_t y);
void ReportMove(int move, bool finished);
void ReportMilestone(const char* name);
void ReportRelease(const char* block);

// Writes the report to the file (JSON); returns false if it cannot be written.
bool WriteReport(const std::string& path, int exitCode);
// Forgets everything recorded (tests run several shows in one process).
void ClearReport();
