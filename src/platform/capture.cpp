// Capture: the frame sink and the audio sink of a headless run, and window screenshots.
// A video is made by three runs of ffmpeg, so that no two pipes can block each other:
// one encodes the frames and one the audio while the show runs, each from a pipe of its
// own, and at the end a third copies both into the output. The audio goes out only as
// far as the frames have come, so that it can be cut to their length at the end. Until
// then everything lives in files next to the output whose names end in ".part"; a
// failed run removes them.
#include "platform/capture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/console.h"
#include "platform/frame_sink.h"
#include "platform/music_clock.h"
#include "platform/player.h"
#include "platform/png_writer.h"
#include "platform/program_end.h"
#include "platform/sound_device.h"
#include "platform/sound_kit.h"

extern char** environ;

namespace {

constexpr int kVideoWidth = 1280; // the video shows the picture at 4:3
constexpr int kVideoHeight = 960;
constexpr int kShotWidth = 1600; // F12's large screenshot: 5 x 6 pixels per pixel
constexpr int kShotHeight = 1200;
constexpr size_t kWavHeaderBytes = 44;
// Progress on a terminal is written over four times a second; a log gets a line for
// every ten seconds of music.
constexpr auto kTerminalProgressEvery = std::chrono::milliseconds(250);
constexpr uint32_t kLogProgressRetraces = 700;

struct CaptureState {
    bool active = false;
    // Screenshots at chosen retraces (sorted) and the folder they go to.
    std::vector<uint32_t> shots;
    std::vector<bool> shotTaken; // beside shots: its frame came (a seek may bring it again)
    std::string shotFolder;
    // Every frame to a folder, or to ffmpeg.
    bool recording = false;
    bool toVideo = false;
    std::string recordPath;   // the folder (with '/') or the video file
    uint32_t framesTaken = 0; // frames recorded so far
    uint32_t nextRetrace = 0; // the retrace after the last one whose frame came
    // The video's helpers.
    pid_t encoder = -1;
    int encoderInput = -1;
    pid_t audioEncoder = -1;
    int audioInput = -1;
    std::string videoPart, audioPart, outputPart, logPath, audioLogPath;
    // The audio of the frames still to come, held back until they came.
    std::vector<int16_t> heldAudio;
    int64_t audioSent = 0; // sample frames given to the audio encoder
    // The audio as a WAV file, its size fixed at the end.
    FILE* wav = nullptr;
    std::string wavPath;
    int64_t audioFrames = 0;
    int channels = 2;
    int rate = 44100;
    bool audioFailed = false;
    std::string audioError;
    // The progress line: the first frame shows it at once.
    bool progressOnTerminal = false;
    std::chrono::steady_clock::time_point started{};
    std::chrono::steady_clock::time_point lastProgress{};
    std::array<char, PATH_MAX + 256> progressText{}; // room for the longest path
    std::array<uint8_t, kFrameRgbBytes> rgb{};
};

// The capture of the running show.
CaptureState& Capture() {
    static CaptureState state;
    return state;
}

bool IsVideoPath(const std::string& path) {
    if (path.empty() || path.back() == '/' || std::filesystem::is_directory(path)) {
        return false;
    }
    const std::string ext = std::filesystem::path(path).extension().string();
    return ext == ".mp4" || ext == ".MP4";
}

// The folder's name ending in '/': "./" for the current folder.
std::string WithSlash(const std::string& folder) {
    if (folder.empty()) {
        return "./";
    }
    return folder.back() == '/' ? folder : folder + '/';
}

// Makes the folder if needed and checks that files can be written there.
void PrepareFolder(const std::string& folder, const char* what) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder)) {
        FatalExit(std::string("intro: cannot make the ") + what + " folder " + folder + ": " +
                      (error ? error.message() : "not a folder"),
                  1);
    }
    if (access(folder.c_str(), W_OK) != 0) {
        FatalExit(std::string("intro: cannot write into the ") + what + " folder " + folder + ": " +
                      std::strerror(errno),
                  1);
    }
}

bool FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string paths = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        const std::string folder = end > start ? paths.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The last line ffmpeg wrote to its log, to say why it failed.
std::string LastLogLine(const std::string& path) {
    FILE* log = std::fopen(path.c_str(), "r");
    if (log == nullptr) {
        return "";
    }
    std::string last;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), log) != nullptr) {
        std::string text = line.data();
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        if (!text.empty()) {
            last = text;
        }
    }
    std::fclose(log);
    return last;
}

// Starts ffmpeg with the arguments (no shell), its standard input a pipe if asked, its
// messages going to the log. Returns the process, or -1.
pid_t Spawn(const std::vector<std::string>& arguments, int* input, const std::string& logPath) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    if (input != nullptr && pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t process = -1;
    const int failed = posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (input != nullptr) {
        close(pipeEnds[0]);
        if (failed != 0) {
            close(pipeEnds[1]);
        } else {
            *input = pipeEnds[1];
        }
    }
    return failed == 0 ? process : -1;
}

bool WaitFor(pid_t process) {
    int status = 0;
    while (waitpid(process, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RemovePartFiles() {
    CaptureState& c = Capture();
    for (const std::string* path :
         {&c.videoPart, &c.audioPart, &c.outputPart, &c.logPath, &c.audioLogPath}) {
        if (!path->empty()) {
            std::remove(path->c_str());
        }
    }
}

// Stops an encoder: closes its input and waits for it. True if it ended well.
bool StopProcess(pid_t& process, int& input) {
    if (input >= 0) {
        close(input);
        input = -1;
    }
    bool ended = true;
    if (process > 0) {
        ended = WaitFor(process);
        process = -1;
    }
    return ended;
}

// Stops both encoders. True if both ended well.
bool StopEncoder() {
    CaptureState& c = Capture();
    const bool audioEnded = StopProcess(c.audioEncoder, c.audioInput);
    return StopProcess(c.encoder, c.encoderInput) && audioEnded;
}

void WriteToPipe(int input, const uint8_t* bytes, size_t size, const char* what,
                 const std::string& logPath) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(input, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            StopEncoder();
            const std::string why = LastLogLine(logPath);
            FatalExit(std::string("intro: ffmpeg stopped taking ") + what +
                          (why.empty() ? "" : ": " + why),
                      1);
        }
        done += static_cast<size_t>(n);
    }
}

void WriteToEncoder(const uint8_t* bytes, size_t size) {
    const CaptureState& c = Capture();
    WriteToPipe(c.encoderInput, bytes, size, "frames", c.logPath);
}

// Gives the audio encoder the held audio up to the given sample frame; what lies beyond
// stays held. At the end the audio is padded to the frame with silence; during the run
// audio not yet rendered is waited for, so that nothing moves the sound out of step.
void SendAudioUpTo(int64_t frame, bool padWithSilence) {
    CaptureState& c = Capture();
    if (c.audioInput < 0 || frame <= c.audioSent) {
        return;
    }
    const auto channels = static_cast<size_t>(c.channels);
    const size_t wanted = static_cast<size_t>(frame - c.audioSent) * channels;
    const size_t fromHeld = std::min(wanted, c.heldAudio.size());
    WriteToPipe(c.audioInput, reinterpret_cast<const uint8_t*>(c.heldAudio.data()),
                fromHeld * sizeof(int16_t), "audio", c.audioLogPath);
    c.audioSent += static_cast<int64_t>(fromHeld / channels);
    c.heldAudio.erase(c.heldAudio.begin(),
                      c.heldAudio.begin() + static_cast<std::ptrdiff_t>(fromHeld));
    if (fromHeld < wanted && padWithSilence) {
        const std::vector<int16_t> silence(wanted - fromHeld, 0);
        WriteToPipe(c.audioInput, reinterpret_cast<const uint8_t*>(silence.data()),
                    silence.size() * sizeof(int16_t), "audio", c.audioLogPath);
        c.audioSent = frame;
    }
}

// The audio that belongs to the frames taken so far.
int64_t AudioFramesFor(uint32_t frames) {
    const CaptureState& c = Capture();
    return int64_t{frames} * c.rate / 70;
}

void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The 44-byte header of a 16-bit PCM WAV file with the given number of sample frames.
std::array<uint8_t, kWavHeaderBytes> WavHeader(int64_t frames, int channels, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    std::array<uint8_t, kWavHeaderBytes> h{};
    std::memcpy(h.data(), "RIFF", 4);
    PutLe(h.data() + 4, 36 + dataBytes, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    PutLe(h.data() + 16, 16, 4);
    PutLe(h.data() + 20, 1, 2); // PCM
    PutLe(h.data() + 22, static_cast<uint32_t>(channels), 2);
    PutLe(h.data() + 24, static_cast<uint32_t>(rate), 4);
    PutLe(h.data() + 28, static_cast<uint32_t>(rate * channels * 2), 4);
    PutLe(h.data() + 32, static_cast<uint32_t>(channels * 2), 2);
    PutLe(h.data() + 34, 16, 2);
    std::memcpy(h.data() + 36, "data", 4);
    PutLe(h.data() + 40, dataBytes, 4);
    return h;
}

void ShowProgress(uint32_t retrace, bool last) {
    CaptureState& c = Capture();
    const auto now = std::chrono::steady_clock::now();
    const bool due = c.progressOnTerminal ? now - c.lastProgress >= kTerminalProgressEvery
                                          : retrace > 0 && retrace % kLogProgressRetraces == 0;
    if (!last && !due) {
        return;
    }
    c.lastProgress = now;
    const double elapsed = std::chrono::duration<double>(now - c.started).count();
    const double music = retrace / 70.0;
    const int minutes = static_cast<int>(music / 60);
    std::snprintf(c.progressText.data(), c.progressText.size(),
                  "recording %s: %d:%04.1f of music (retrace %u), %.1f s, %.1fx real time",
                  c.recordPath.c_str(), minutes, music - minutes * 60, retrace, elapsed,
                  elapsed > 0 ? music / elapsed : 0.0);
    ProgressLine(c.progressText.data());
    if (last) {
        EndProgressLine();
    }
}

// One frame of the run: as PNG files and to the encoder, as the options ask.
void TakeFrame(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    CaptureState& c = Capture();
    const auto found = std::lower_bound(c.shots.begin(), c.shots.end(), retrace);
    const bool shot = found != c.shots.end() && *found == retrace;
    if (!shot && !c.recording) {
        return;
    }
    FrameToRgb(pixels, colours, c.rgb.data());
    std::string error;
    if (shot) {
        c.shotTaken[static_cast<size_t>(found - c.shots.begin())] = true;
        if (!WritePng(c.shotFolder + FrameFileName(retrace), kScreenWidth, kScreenHeight,
                      c.rgb.data(), error)) {
            FatalExit("intro: " + error, 1);
        }
    }
    if (c.recording && c.toVideo) {
        WriteToEncoder(c.rgb.data(), c.rgb.size());
        SendAudioUpTo(AudioFramesFor(c.framesTaken + 1), false);
    } else if (c.recording && !WritePng(c.recordPath + FrameFileName(retrace), kScreenWidth,
                                        kScreenHeight, c.rgb.data(), error)) {
        FatalExit("intro: " + error, 1);
    }
    if (c.recording) {
        ShowProgress(retrace, false);
    }
}

// The clock delivers every retrace's frame once, when it is complete; after a seek the
// frames go on from where the show landed, so the recording holds what was shown.
void FrameSinkForCapture(uint32_t retrace, const uint8_t* pixels, const ColourTableBytes& colours) {
    CaptureState& c = Capture();
    TakeFrame(retrace, pixels, colours);
    ++c.framesTaken;
    c.nextRetrace = retrace + 1;
}

void AudioSinkForCapture(const int16_t* samples, size_t count) {
    CaptureState& c = Capture();
    if (c.audioInput >= 0) {
        c.heldAudio.insert(c.heldAudio.end(), samples, samples + count);
        c.audioFrames += static_cast<int64_t>(count) / c.channels;
        SendAudioUpTo(AudioFramesFor(c.framesTaken), false);
        return;
    }
    if (c.wav == nullptr || c.audioFailed) {
        return;
    }
    if (std::fwrite(samples, sizeof(int16_t), count, c.wav) != count) {
        c.audioFailed = true;
        c.audioError = std::strerror(errno);
        FatalExit("intro: cannot write " + c.wavPath + ": " + c.audioError, 1);
    }
    c.audioFrames += static_cast<int64_t>(count) / c.channels;
}

void OpenWav(const std::string& path) {
    CaptureState& c = Capture();
    c.wavPath = path;
    c.wav = std::fopen(path.c_str(), "wb");
    if (c.wav == nullptr) {
        FatalExit("intro: cannot create " + path + ": " + std::strerror(errno), 1);
    }
    c.channels = SoundCurrentSettings().stereo ? 2 : 1;
    c.rate = SoundCurrentSettings().mixingRate;
    const auto header = WavHeader(0, c.channels, c.rate);
    std::fwrite(header.data(), 1, header.size(), c.wav);
    c.audioFrames = 0;
}

// Cuts or pads the audio to the length of the frames and writes its header.
bool CloseWav(uint32_t frames) {
    CaptureState& c = Capture();
    if (c.wav == nullptr) {
        return true;
    }
    const int64_t wanted = int64_t{frames} * c.rate / 70;
    bool fine = std::fflush(c.wav) == 0;
    if (c.audioFrames < wanted) {
        const std::vector<int16_t> silence(
            static_cast<size_t>((wanted - c.audioFrames) * c.channels), 0);
        fine = fine && std::fwrite(silence.data(), sizeof(int16_t), silence.size(), c.wav) ==
                           silence.size();
    }
    fine = fine && std::fflush(c.wav) == 0;
    fine = fine && ftruncate(fileno(c.wav),
                             static_cast<off_t>(kWavHeaderBytes + wanted * c.channels * 2)) == 0;
    const auto header = WavHeader(wanted, c.channels, c.rate);
    fine = fine && std::fseek(c.wav, 0, SEEK_SET) == 0 &&
           std::fwrite(header.data(), 1, header.size(), c.wav) == header.size();
    fine = (std::fclose(c.wav) == 0) && fine;
    c.wav = nullptr;
    if (!fine) {
        c.audioError = std::strerror(errno);
    }
    return fine;
}

void StartEncoder() {
    CaptureState& c = Capture();
    const std::string& out = c.recordPath;
    c.videoPart = out + ".video.part";
    c.audioPart = out + ".audio.part";
    c.outputPart = out + ".part";
    c.logPath = out + ".log.part";
    c.audioLogPath = out + ".audiolog.part";
    const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight);
    const std::string scale = "scale=" + std::to_string(kVideoWidth) + ":" +
                              std::to_string(kVideoHeight) + ":flags=neighbor";
    // A broken pipe is reported by write(), not by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    c.encoder = Spawn({"ffmpeg",        "-hide_banner", "-loglevel",   "error",
                       "-nostdin",      "-y",           "-f",          "rawvideo",
                       "-pixel_format", "rgb24",        "-video_size", size,
                       "-framerate",    "70",           "-i",          "pipe:0",
                       "-vf",           scale,          "-c:v",        "libx264",
                       "-preset",       "ultrafast",    "-crf",        "18",
                       "-pix_fmt",      "yuv420p",      "-an",         "-f",
                       "mp4",           c.videoPart},
                      &c.encoderInput, c.logPath);
    if (c.encoder < 0) {
        RemovePartFiles();
        FatalExit("intro: cannot start ffmpeg: " + std::string(std::strerror(errno)), 1);
    }
    // The audio is encoded alongside the frames, so that the end does not wait for it.
    c.channels = SoundCurrentSettings().stereo ? 2 : 1;
    c.rate = SoundCurrentSettings().mixingRate;
    c.audioEncoder = Spawn({"ffmpeg",    "-hide_banner",
                            "-loglevel", "error",
                            "-nostdin",  "-y",
                            "-f",        "s16le",
                            "-ar",       std::to_string(c.rate),
                            "-ac",       std::to_string(c.channels),
                            "-i",        "pipe:0",
                            "-c:a",      "aac",
                            "-b:a",      "192k",
                            "-f",        "mp4",
                            c.audioPart},
                           &c.audioInput, c.audioLogPath);
    if (c.audioEncoder < 0) {
        const int error = errno;
        StopEncoder();
        RemovePartFiles();
        FatalExit("intro: cannot start ffmpeg: " + std::string(std::strerror(error)), 1);
    }
    // A second of audio ahead of the frames: far more than the longest tick.
    c.heldAudio.reserve(static_cast<size_t>(c.rate) * static_cast<size_t>(c.channels));
    c.audioSent = 0;
    c.audioFrames = 0;
}

// Puts the encoded frames and the audio together into the output.
bool MuxVideo(std::string& why) {
    CaptureState& c = Capture();
    const pid_t muxer = Spawn(
        {"ffmpeg",    "-hide_banner", "-loglevel", "error",      "-nostdin", "-y",   "-i",
         c.videoPart, "-i",           c.audioPart, "-map",       "0:v:0",    "-map", "1:a:0",
         "-c",        "copy",         "-movflags", "+faststart", "-f",       "mp4",  c.outputPart},
        nullptr, c.logPath);
    if (muxer < 0 || !WaitFor(muxer)) {
        why = LastLogLine(c.logPath);
        return false;
    }
    if (std::rename(c.outputPart.c_str(), c.recordPath.c_str()) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::string FrameFileName(uint32_t retrace) {
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "frame_%06u.png", retrace);
    return name.data();
}

void StartCapture(const PlatformOptions& options) {
    CaptureState& c = Capture();
    c = CaptureState{};
    if (!options.screenshotAt.empty()) {
        c.shots = options.screenshotAt;
        std::sort(c.shots.begin(), c.shots.end());
        c.shots.erase(std::unique(c.shots.begin(), c.shots.end()), c.shots.end());
        c.shotTaken.assign(c.shots.size(), false);
        c.shotFolder = WithSlash(options.screenshotDir);
        PrepareFolder(c.shotFolder, "screenshot");
        c.active = true;
    }
    if (!options.recordPath.empty()) {
        c.recording = true;
        c.toVideo = IsVideoPath(options.recordPath);
        if (c.toVideo) {
            c.recordPath = options.recordPath;
            if (!FindProgram("ffmpeg")) {
                FatalExit("intro: recording a video needs the ffmpeg program; install the "
                          "Debian package ffmpeg (apt-get install ffmpeg)",
                          1);
            }
            const std::string folder = std::filesystem::path(c.recordPath).parent_path().string();
            PrepareFolder(folder.empty() ? "." : folder, "video");
        } else {
            c.recordPath = WithSlash(options.recordPath);
            PrepareFolder(c.recordPath, "recording");
        }
        c.active = true;
    }
    if (!c.active) {
        return;
    }
    c.started = std::chrono::steady_clock::now();
    c.progressOnTerminal = ProgressOnTerminal();
    AddFrameSink(FrameSinkForCapture);
    if (c.recording) {
        if (c.toVideo) {
            StartEncoder();
        } else {
            OpenWav(c.recordPath + "audio.wav");
        }
        AddAudioSink(AudioSinkForCapture);
    }
}

int FinishCapture(int exitCode) {
    CaptureState& c = Capture();
    if (!c.active) {
        return exitCode;
    }
    c.active = false;
    RemoveFrameSink(FrameSinkForCapture);
    RemoveAudioSink(AudioSinkForCapture);
    // The last frames and the audio's end can still fail; the message is out then, and
    // the run ends as a failed one.
    try {
        if (exitCode == 0 && c.toVideo) {
            // The audio lasts exactly as long as the frames: cut, or padded with silence.
            SendAudioUpTo(AudioFramesFor(c.framesTaken), true);
        }
    } catch (const ProgramEnd& end) {
        exitCode = end.exitCode;
    }
    if (c.recording && exitCode == 0) {
        ShowProgress(c.nextRetrace, true);
    }
    EndProgressLine();
    const bool audioFine = CloseWav(c.framesTaken) && !c.audioFailed;
    if (c.toVideo) {
        const bool encoded = StopEncoder();
        std::string why;
        if (exitCode != 0) {
            RemovePartFiles();
            return exitCode;
        }
        if (!encoded || !audioFine || !MuxVideo(why)) {
            if (why.empty()) {
                why = LastLogLine(c.logPath);
            }
            if (why.empty()) {
                why = LastLogLine(c.audioLogPath);
            }
            RemovePartFiles();
            ConsoleLine("intro: cannot make the video " + c.recordPath +
                        (why.empty() ? "" : ": " + why));
            return 1;
        }
        RemovePartFiles();
    } else if (c.recording && !audioFine && exitCode == 0) {
        ConsoleLine("intro: cannot write " + c.wavPath + ": " + c.audioError);
        return 1;
    }
    const auto missed = std::find(c.shotTaken.begin(), c.shotTaken.end(), false);
    if (exitCode == 0 && missed != c.shotTaken.end()) {
        const uint32_t wanted = c.shots[static_cast<size_t>(missed - c.shotTaken.begin())];
        if (wanted < PlayerShownFrom()) {
            std::fprintf(stderr,
                         "intro: the run started at retrace %u, after the screenshot at %u\n",
                         PlayerShownFrom(), wanted);
        } else {
            std::fprintf(stderr,
                         "intro: the show ended at retrace %u, before the screenshot at %u\n",
                         ClockRetraceCount(), wanted);
        }
    }
    return exitCode;
}

void SaveWindowScreenshot() {
    CaptureState& c = Capture();
    const std::string folder = WithSlash(CurrentPlatformOptions().startFolder);
    FrameToRgb(VideoMemory(), ColourTable(), c.rgb.data());
    std::vector<uint8_t> large(size_t{kShotWidth} * kShotHeight * 3);
    for (int y = 0; y < kShotHeight; ++y) {
        for (int x = 0; x < kShotWidth; ++x) {
            const size_t from = (size_t(y / 6) * kScreenWidth + size_t(x / 5)) * 3;
            std::copy_n(c.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        large.begin() + (size_t(y) * kShotWidth + size_t(x)) * 3);
        }
    }
    for (int number = 1; number < 10000; ++number) {
        std::array<char, 64> name{};
        std::snprintf(name.data(), name.size(), "vurider-%04d", number);
        const std::string small = folder + name.data() + ".png";
        const std::string big = folder + name.data() + "-1600x1200.png";
        if (std::filesystem::exists(small) || std::filesystem::exists(big)) {
            continue;
        }
        std::string error;
        if (WritePng(small, kScreenWidth, kScreenHeight, c.rgb.data(), error) &&
            WritePng(big, kShotWidth, kShotHeight, large.data(), error)) {
            ConsoleLine("Screenshot: " + small + " and " + big);
        } else {
            ConsoleLine("Screenshot failed: " + error);
        }
        return;
    }
}
