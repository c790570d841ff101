// The show as something to explore: where a run starts, pause, step and seek, and keys
// pressed by a script. Show time is the music clock: a pause holds it, a step moves it on
// by one retrace, and a seek runs the show again from retrace 0 on the virtual clock,
// drawing but neither presenting nor sounding, up to the place sought, then goes on
// from exactly there. The run's own clock counts the retraces of the run, which go on
// while the show is paused; scripted keys count those.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The keys the player answers, besides what they mean to the show (the page's screen.js
// numbers them in this order).
enum class PlayerKey : uint8_t { Esc, Space, Right, Left, PageDown, PageUp, Home };

// Where a run starts: the first retrace, a retrace, a place in the song (the first
// retrace at whose start the song plays that order position and row) or a scene's start.
struct StartPoint {
    enum class Kind : uint8_t { Beginning, Retrace, Place, Scene };
    Kind kind = Kind::Beginning;
    uint32_t retrace = 0;
    uint16_t position = 0;
    uint16_t row = 0;
    std::string scene;
    std::string text; // as the user wrote it, for messages
};

// Reads "N" (a retrace), "P:R" (position and row), "M:SS.s" (a time: the retrace on the
// screen then) or one of the scene names. False with a reason in plain words otherwise.
bool ParseStartPoint(std::string_view text, const std::vector<std::string>& sceneNames,
                     StartPoint& point, std::string& why);

// A key pressed by the script at a retrace of the run's clock.
struct ScriptedPress {
    PlayerKey key = PlayerKey::Esc;
    uint32_t runRetrace = 0;
};
// Reads "KEY@RETRACE" with KEY one of esc, space, right, left, pagedown, pageup, home
// (also ".", ",", pgdn, pgup).
bool ParseScriptedPress(std::string_view text, ScriptedPress& press, std::string& why);
// The names ParseScriptedPress takes, for help texts.
const char* ScriptedKeyNames();

// Starts the player for a run: where it starts and the keys of its script (sorted here).
void StartPlayer(const StartPoint& start, std::vector<ScriptedPress> presses, bool headless);

// A key of the window or of the page went down.
void PlayerKeyDown(PlayerKey key);
// The viewer picked a retrace of the show (the page's timeline): the show goes there at
// its next retrace, paused if it was paused.
void PlayerSeekTo(uint32_t retrace);

// True while the show is run forward to the place sought: nothing is shown or heard.
bool PlayerRunningForward();
// True while the show is paused.
bool PlayerPaused();
// True once the script's Esc came: it is held from then on.
bool PlayerEscHeld();
// The retrace of the run's own clock.
uint32_t PlayerRunRetrace();
// The retrace from which the show of this run has been shown (0, the start point, or
// where the last seek landed).
uint32_t PlayerShownFrom();

// Seeks done during the run: at which retrace of the run, from and to which show retrace.
struct PlayerSeek {
    uint32_t runRetrace;
    uint32_t from;
    uint32_t to;
};
const std::vector<PlayerSeek>& PlayerSeeks();

// Called by the clock: the frame of the retrace is complete (it is delivered, shown and
// the window's events are read), a retrace began, and the clock is held for a retrace.
void PlayerFrameComplete(uint32_t retrace);
void PlayerRetraceBegins(uint32_t retrace);
void PlayerIdle();
// Called when the song starts playing (retrace 0): the show is heard from here, or run
// forward to the place sought.
void PlayerMusicStarts();
// Called when a scene starts (its name, as the overlay shows it).
void PlayerSceneStarts(const char* name);
// Called when the show returns to text mode. A run forward that is still looking for its
// place then ends the program with a usage error if the place came from the command line.
void PlayerShowEnds();

// Thrown by the player when the viewer seeks: the program entry runs the show again from
// its start, after RestartPlayer.
struct ShowRestart {};
// Prepares the platform for the run from retrace 0 toward the place sought.
void RestartPlayer();
