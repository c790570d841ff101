// The player: pause, step and seek over the show's music clock, scripted keys, and what
// happens at every retrace of the show (the frame to the sinks and the window).
//
// A seek never rewinds anything: the show runs again from retrace 0 on the virtual clock
// with nothing shown or heard (the whole shipped show takes well under a second that
// way), and at the place sought the frames, the window and the sound go on from there.
// A pause holds the clock; the sound device fades out where the music stopped, and the
// intro's thread renders the ticks while it is held, so that a step moves the show on
// by exactly one retrace and the sound goes on from the same sample afterwards.
#include "platform/player.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <optional>

#include "platform/frame_sink.h"
#include "platform/keyboard.h"
#include "platform/music_clock.h"
#include "platform/overlay.h"
#include "platform/program_end.h"
#include "platform/sleep.h"
#include "platform/sound_device.h"
#include "platform/video.h"
#include "platform/video_output.h"

namespace {

enum class Mode : uint8_t {
    Live,    // shown and heard as the clock goes
    Held,    // paused: the clock stands still
    Forward, // run forward to the place sought: nothing shown or heard
    Ending,  // Esc came while paused: run on unseen to the intro's next look at the keys
};

// Where a run forward stops.
struct Target {
    StartPoint::Kind kind = StartPoint::Kind::Beginning;
    uint32_t retrace = 0;
    uint16_t position = 0;
    uint16_t row = 0;
    std::string scene;   // a scene by name (the command line)
    int sceneIndex = -1; // or by its place in the playing order (Page Down)
    bool hold = false;   // paused once there
    bool fromCommandLine = false;
    std::string text; // as the user wrote it
};

struct SceneStart {
    const char* name = nullptr;
    uint32_t retrace = 0;
};

constexpr size_t kMaxScenes = 32;
constexpr size_t kMaxQueuedKeys = 64;
constexpr auto kRetracePeriod = std::chrono::nanoseconds(1000000000 / 70);

struct PlayerState {
    bool headless = true;
    Mode mode = Mode::Live;
    Target target;
    std::vector<ScriptedPress> presses; // sorted by retrace
    size_t nextPress = 0;
    bool scriptedEsc = false; // Esc held by the script
    uint32_t runRetrace = 0;
    bool runClockStarted = false;
    uint32_t shownFrom = 0;
    uint32_t lastShown = 0; // the last retrace whose frame was shown
    std::vector<PlayerSeek> seeks;
    // The scenes of this run in playing order, as they started.
    std::array<SceneStart, kMaxScenes> scenes{};
    size_t sceneCount = 0;
    // Keys waiting for the next retrace (a ring; a key beyond its size is dropped).
    std::array<PlayerKey, kMaxQueuedKeys> keys{};
    size_t keyCount = 0;
    // A retrace the viewer picked, waiting for the next retrace like the keys.
    std::optional<uint32_t> seekWanted;
    std::chrono::steady_clock::time_point lastIdle{};
};

// The player of the running show.
PlayerState& State() {
    static PlayerState state;
    return state;
}

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A whole number of at most nine digits.
bool ReadNumber(std::string_view text, uint32_t& value) {
    if (!IsDigits(text) || text.size() > 9) {
        return false;
    }
    std::from_chars(text.data(), text.data() + text.size(), value);
    return true;
}

struct KeyName {
    const char* name;
    PlayerKey key;
};
constexpr KeyName kKeyNames[] = {
    {"esc", PlayerKey::Esc},           {"space", PlayerKey::Space},   {"right", PlayerKey::Right},
    {".", PlayerKey::Right},           {"left", PlayerKey::Left},     {",", PlayerKey::Left},
    {"pagedown", PlayerKey::PageDown}, {"pgdn", PlayerKey::PageDown}, {"pageup", PlayerKey::PageUp},
    {"pgup", PlayerKey::PageUp},       {"home", PlayerKey::Home},
};

// The script's keys come when the run's clock reaches them; its Esc is held from then on.
void FireScriptedPresses() {
    PlayerState& p = State();
    while (p.nextPress < p.presses.size() && p.presses[p.nextPress].runRetrace <= p.runRetrace) {
        const PlayerKey key = p.presses[p.nextPress].key;
        ++p.nextPress;
        p.scriptedEsc = p.scriptedEsc || key == PlayerKey::Esc;
        PlayerKeyDown(key);
    }
}

// The index of the scene on the screen: the last one that started at or before the
// retrace shown (-1 before the first).
int SceneShown() {
    const PlayerState& p = State();
    int shown = -1;
    for (size_t i = 0; i < p.sceneCount; ++i) {
        if (p.scenes[i].retrace <= p.lastShown) {
            shown = static_cast<int>(i);
        }
    }
    return shown;
}

// The show is shown and heard from here on (or held here): the end of a run forward.
void GoLive() {
    PlayerState& p = State();
    const uint32_t retrace = ClockRetraceCount();
    p.shownFrom = retrace;
    p.lastShown = retrace;
    if (!p.seeks.empty() && p.seeks.back().to == UINT32_MAX) {
        p.seeks.back().to = retrace;
    }
    const int64_t firstFrame = RetraceSample(retrace, ClockRate());
    if (p.target.hold) {
        p.mode = Mode::Held;
        ClockGoLive(0);
        ClockHold(ClockNow());
    } else {
        p.mode = Mode::Live;
        ClockGoLive(SoundDeviceStart(firstFrame));
    }
    p.target = Target{};
    SoundStartSink(firstFrame);
    OpenWindowForMode();
    if (!p.runClockStarted) {
        // Without a pause or a seek the run's clock is the show's.
        p.runClockStarted = true;
        p.runRetrace = retrace;
    }
    FireScriptedPresses();
}

// Whether the run forward has come to its place.
bool TargetReached(uint32_t retrace) {
    const Target& t = State().target;
    switch (t.kind) {
    case StartPoint::Kind::Beginning:
        return true;
    case StartPoint::Kind::Retrace:
        return retrace >= t.retrace;
    case StartPoint::Kind::Place:
        return SoundPlayingPlace(t.position, t.row);
    case StartPoint::Kind::Scene:
        return false; // scenes are found as they start
    }
    return false;
}

// Runs the show again from its start toward the target.
[[noreturn]] void Seek(Target target) {
    PlayerState& p = State();
    target.hold = target.hold || p.mode == Mode::Held;
    p.seeks.push_back(PlayerSeek{p.runRetrace, p.lastShown, UINT32_MAX});
    p.target = std::move(target);
    throw ShowRestart{};
}

void Pause() {
    const int64_t stopped = SoundDeviceStop();
    ClockHold(stopped >= 0 ? SampleTime(stopped) : ClockHeldTime());
    State().mode = Mode::Held;
}

void Resume() {
    // The device goes on from the sample where the music stands.
    const int64_t time = ClockHeldTime();
    const int64_t frame = (time + 69) / 70;
    State().mode = Mode::Live;
    ClockRelease(SoundDeviceStart(frame));
}

// What the keys pressed since the last retrace ask for. A seek ends here, by unwinding.
void ApplyKeys() {
    PlayerState& p = State();
    if (p.seekWanted.has_value()) {
        Target t;
        t.kind = StartPoint::Kind::Retrace;
        t.retrace = *p.seekWanted;
        p.seekWanted.reset();
        p.keyCount = 0; // keys pressed before it meant the place left
        Seek(std::move(t));
    }
    while (p.keyCount > 0) {
        const PlayerKey key = p.keys[0];
        std::copy(p.keys.begin() + 1, p.keys.begin() + static_cast<std::ptrdiff_t>(p.keyCount),
                  p.keys.begin());
        --p.keyCount;
        const bool held = p.mode == Mode::Held;
        switch (key) {
        case PlayerKey::Esc:
            if (held) {
                // The intro sees Esc at its next look at the keys and shuts down as ever;
                // until then it runs on, unseen and unheard.
                p.mode = Mode::Ending;
                ClockRunVirtual();
            }
            break;
        case PlayerKey::Space:
            if (held) {
                Resume();
            } else if (p.mode == Mode::Live) {
                Pause();
            }
            break;
        case PlayerKey::Right:
            if (held) {
                ClockStepRetrace();
            }
            break;
        case PlayerKey::Left:
            if (held && p.lastShown > 0) {
                Target t;
                t.kind = StartPoint::Kind::Retrace;
                t.retrace = p.lastShown - 1;
                Seek(std::move(t));
            }
            break;
        case PlayerKey::PageDown: {
            Target t;
            t.kind = StartPoint::Kind::Scene;
            t.sceneIndex = SceneShown() + 1;
            Seek(std::move(t));
        }
        case PlayerKey::PageUp: {
            const int shown = SceneShown();
            Target t;
            t.kind = StartPoint::Kind::Retrace;
            t.retrace = shown >= 1 ? p.scenes[static_cast<size_t>(shown - 1)].retrace : 0;
            Seek(std::move(t));
        }
        case PlayerKey::Home: {
            Target t;
            t.kind = StartPoint::Kind::Retrace;
            Seek(std::move(t));
        }
        }
    }
}

} // namespace

bool ParseStartPoint(std::string_view text, const std::vector<std::string>& sceneNames,
                     StartPoint& point, std::string& why) {
    point = StartPoint{};
    point.text = std::string(text);
    uint32_t number = 0;
    if (ReadNumber(text, number)) {
        point.kind = number == 0 ? StartPoint::Kind::Beginning : StartPoint::Kind::Retrace;
        point.retrace = number;
        return true;
    }
    if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
        const std::string_view left = text.substr(0, colon);
        const std::string_view right = text.substr(colon + 1);
        uint32_t first = 0;
        if (!ReadNumber(left, first)) {
            why = "a place is POSITION:ROW or a time M:SS.s";
            return false;
        }
        // A place has no decimal point; a time always has one (M:SS.s).
        const size_t dot = right.find('.');
        uint32_t second = 0;
        if (dot == std::string_view::npos) {
            if (!ReadNumber(right, second) || second > 63 || first > 255) {
                why = "a place is POSITION:ROW, with a row from 0 to 63 (a time is M:SS.s)";
                return false;
            }
            point.kind = StartPoint::Kind::Place;
            point.position = static_cast<uint16_t>(first);
            point.row = static_cast<uint16_t>(second);
            return true;
        }
        // A time: whole seconds as two digits, then tenths (or finer) of a second.
        const std::string_view whole = right.substr(0, dot);
        const std::string_view fraction = right.substr(dot + 1);
        uint32_t fractionValue = 0;
        if (whole.size() != 2 || !ReadNumber(whole, second) || second > 59 || fraction.size() > 6 ||
            !ReadNumber(fraction, fractionValue) || first > 999) {
            why = "a time is M:SS.s, such as 1:05.5 (a place is POSITION:ROW)";
            return false;
        }
        // The retrace on the screen at that time: retrace n shows from n / 70 s.
        uint64_t scale = 1;
        for (size_t i = 0; i < fraction.size(); ++i) {
            scale *= 10;
        }
        const uint64_t seconds = uint64_t{first} * 60 + second;
        const uint64_t retrace = (seconds * scale + fractionValue) * 70 / scale;
        point.kind = retrace == 0 ? StartPoint::Kind::Beginning : StartPoint::Kind::Retrace;
        point.retrace = static_cast<uint32_t>(retrace);
        return true;
    }
    for (const std::string& name : sceneNames) {
        if (text == name) {
            point.kind = StartPoint::Kind::Scene;
            point.scene = name;
            return true;
        }
    }
    why = "not a retrace, a place P:R, a time M:SS.s or a scene (";
    for (size_t i = 0; i < sceneNames.size(); ++i) {
        why += (i > 0 ? ", " : "") + sceneNames[i];
    }
    why += ")";
    return false;
}

bool ParseScriptedPress(std::string_view text, ScriptedPress& press, std::string& why) {
    const size_t at = text.rfind('@');
    if (at == std::string_view::npos) {
        why = "a scripted key is KEY@RETRACE, such as space@700";
        return false;
    }
    const std::string_view name = text.substr(0, at);
    uint32_t retrace = 0;
    if (!ReadNumber(text.substr(at + 1), retrace)) {
        why = "the retrace after @ must be a whole number";
        return false;
    }
    for (const KeyName& key : kKeyNames) {
        if (name == key.name) {
            press = ScriptedPress{key.key, retrace};
            return true;
        }
    }
    why = std::string("unknown key; the keys are ") + ScriptedKeyNames();
    return false;
}

const char* ScriptedKeyNames() {
    return "esc, space, right (.), left (,), pagedown (pgdn), pageup (pgup), home";
}

void StartPlayer(const StartPoint& start, std::vector<ScriptedPress> presses, bool headless) {
    PlayerState& p = State();
    p = PlayerState{};
    p.headless = headless;
    std::stable_sort(
        presses.begin(), presses.end(),
        [](const ScriptedPress& a, const ScriptedPress& b) { return a.runRetrace < b.runRetrace; });
    p.presses = std::move(presses);
    p.target.kind = start.kind;
    p.target.retrace = start.retrace;
    p.target.position = start.position;
    p.target.row = start.row;
    p.target.scene = start.scene;
    p.target.text = start.text;
    p.target.fromCommandLine = true;
    p.mode = start.kind == StartPoint::Kind::Beginning ? Mode::Live : Mode::Forward;
    p.lastIdle = std::chrono::steady_clock::now();
}

void PlayerKeyDown(PlayerKey key) {
    PlayerState& p = State();
    if (p.mode == Mode::Forward || p.keyCount >= p.keys.size()) {
        return;
    }
    p.keys[p.keyCount++] = key;
}

void PlayerSeekTo(uint32_t retrace) {
    PlayerState& p = State();
    if (p.mode != Mode::Forward) {
        p.seekWanted = retrace;
    }
}

bool PlayerRunningForward() {
    return State().mode == Mode::Forward;
}
bool PlayerPaused() {
    return State().mode == Mode::Held;
}
bool PlayerEscHeld() {
    return State().scriptedEsc;
}
uint32_t PlayerRunRetrace() {
    return State().runRetrace;
}
uint32_t PlayerShownFrom() {
    return State().shownFrom;
}
const std::vector<PlayerSeek>& PlayerSeeks() {
    return State().seeks;
}

void PlayerMusicStarts() {
    PlayerState& p = State();
    if (p.mode != Mode::Forward || (p.target.kind != StartPoint::Kind::Scene && TargetReached(0))) {
        GoLive();
    }
}

void PlayerFrameComplete(uint32_t retrace) {
    PlayerState& p = State();
    if (p.mode == Mode::Forward || p.mode == Mode::Ending) {
        return;
    }
    p.lastShown = retrace;
    ShowRetraceFrame(retrace);
    ApplyKeys();
}

void PlayerRetraceBegins(uint32_t retrace) {
    PlayerState& p = State();
    if (p.mode == Mode::Forward) {
        if (p.target.kind == StartPoint::Kind::Place) {
            SoundCatchUp(); // the tick playing at this retrace's start
        }
        if (TargetReached(retrace)) {
            GoLive();
        }
        return;
    }
    SoundCatchUp();
    if (p.mode == Mode::Live) {
        // While paused the idle retraces count the run's time, steps do not.
        ++p.runRetrace;
        FireScriptedPresses();
    }
}

void PlayerIdle() {
    PlayerState& p = State();
    ++p.runRetrace;
    FireScriptedPresses();
    if (!p.headless) {
        // A retrace of real time at a time: the window answers and redraws if it must.
        const auto next = p.lastIdle + kRetracePeriod;
        const auto now = std::chrono::steady_clock::now();
        if (next > now) {
            SleepMicroseconds(
                std::chrono::duration_cast<std::chrono::microseconds>(next - now).count());
        }
        p.lastIdle = std::max(next, now - kRetracePeriod);
        RefreshHeldWindow();
    } else if (p.nextPress >= p.presses.size() && p.keyCount == 0) {
        FatalExit("intro: the show is paused and no scripted key is left to go on", 2);
    }
    ApplyKeys();
}

void PlayerSceneStarts(const char* name) {
    SetOverlayScene(name);
    PlayerState& p = State();
    const size_t index = p.sceneCount;
    if (index < p.scenes.size()) {
        p.scenes[index] = SceneStart{name, ClockRetraceCount()};
        ++p.sceneCount;
    }
    if (p.mode == Mode::Forward && p.target.kind == StartPoint::Kind::Scene &&
        (p.target.sceneIndex == static_cast<int>(index) ||
         (p.target.sceneIndex < 0 && p.target.scene == name))) {
        GoLive();
    }
}

void PlayerShowEnds() {
    PlayerState& p = State();
    if (p.mode != Mode::Forward) {
        return;
    }
    if (p.target.fromCommandLine) {
        p.mode = Mode::Live; // the message's own return to text mode is no longer a search
        FatalExit("intro: --start-at " + p.target.text +
                      ": the show ends before it gets there (its last retrace is " +
                      std::to_string(ClockRetraceCount() > 0 ? ClockRetraceCount() - 1 : 0) + ")",
                  2);
    }
    // A seek past the last scene: the show ends, as it would have.
    p.target = Target{};
    p.mode = Mode::Live;
    ClockGoLive(0);
}

void RestartPlayer() {
    PlayerState& p = State();
    SoundRestart();
    ResetKeyboard();
    SetOverlayScene("start-up");
    p.sceneCount = 0;
    p.keyCount = 0;
    p.seekWanted.reset();
    p.mode = Mode::Forward;
    p.target.fromCommandLine = false;
    if (p.target.kind == StartPoint::Kind::Retrace && p.target.retrace == 0) {
        p.target.kind = StartPoint::Kind::Beginning;
    }
}
