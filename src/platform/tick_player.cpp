// libxmp, one tick per call, and the volume bars of every channel.
//
// The bar of a channel, once per tick after the tick's row and effect processing:
// it drops by one if above 0; a note started on the tick (not under tone portamento)
// sets it to the channel volume; otherwise a volume set on the tick lowers it to that
// volume if it was above. The record holds bar * global volume / 64.
//
// The channel volume comes from the row's events (note, volume column, instrument,
// cuts). Volume slides are read from a second libxmp context that plays the same song
// in lockstep, cheaply (4 kHz mono, every channel muted so that its voices are not
// mixed), with its global-volume commands removed and every sample looped: there
// libxmp's channel volume is the plain channel volume, neither scaled by the global
// volume (which libxmp applies twice to a volume column in files from Scream Tracker)
// nor zeroed when a sample without loop runs out. A song without volume slides never
// asks it, so for such a song it is neither loaded nor played.
#include "platform/tick_player.h"

#include <algorithm>
#include <xmp.h>

namespace {

constexpr uint8_t kEffectTonePorta = 0x03;
constexpr uint8_t kEffectTonePortaVolSlide = 0x05;
constexpr uint8_t kEffectExtended = 0x0e;
constexpr uint8_t kNoteCut = 0x81;
constexpr uint8_t kEffectGlobalVolume = 0x10;
constexpr uint8_t kEffectVolumeSlide = 0x0a;
constexpr uint8_t kEffectVibratoVolSlide = 0x06;
constexpr uint8_t kEffectRetrig = 0x1b;
constexpr int kVolumeContextRate = 4000; // the lowest rate libxmp plays at

// The effects that change the channel volume from tick to tick.
bool IsVolumeSlide(uint8_t effect) {
    return effect == kEffectVolumeSlide || effect == kEffectVibratoVolSlide ||
           effect == kEffectTonePortaVolSlide || effect == kEffectRetrig;
}

bool HasVolumeSlide(const xmp_event& event) {
    return IsVolumeSlide(event.fxt) || IsVolumeSlide(event.f2t);
}

bool SlidesVolume(const xmp_module& mod) {
    for (int t = 0; t < mod.trk; ++t) {
        const xmp_track* track = mod.xxt[t];
        if (track == nullptr) {
            continue;
        }
        for (int r = 0; r < track->rows; ++r) {
            if (HasVolumeSlide(track->event[r])) {
                return true;
            }
        }
    }
    return false;
}

// Prepares the volume context's copy of the song: no global-volume commands, every
// sample looped.
void PrepareVolumeSong(xmp_module& mod) {
    for (int t = 0; t < mod.trk; ++t) {
        xmp_track* track = mod.xxt[t];
        if (track == nullptr) {
            continue;
        }
        for (int r = 0; r < track->rows; ++r) {
            xmp_event& event = track->event[r];
            if (event.fxt == kEffectGlobalVolume) {
                event.fxt = event.fxp = 0;
            }
            if (event.f2t == kEffectGlobalVolume) {
                event.f2t = event.f2p = 0;
            }
        }
    }
    for (int i = 0; i < mod.smp; ++i) {
        xmp_sample& sample = mod.xxs[i];
        if ((sample.flg & XMP_SAMPLE_LOOP) == 0 && sample.len > 0) {
            sample.flg |= XMP_SAMPLE_LOOP;
            sample.lps = 0;
            sample.lpe = sample.len;
        }
    }
}

bool IsTonePorta(const xmp_event& event) {
    return event.fxt == kEffectTonePorta || event.fxt == kEffectTonePortaVolSlide ||
           event.f2t == kEffectTonePorta || event.f2t == kEffectTonePortaVolSlide;
}

// The tick within the row at which the row's note starts: x for a note delay SDx.
int NoteStartTick(const xmp_event& event) {
    if (event.fxt == kEffectExtended && (event.fxp >> 4) == 0xD) {
        return event.fxp & 0x0F;
    }
    if (event.f2t == kEffectExtended && (event.f2p >> 4) == 0xD) {
        return event.f2p & 0x0F;
    }
    return 0;
}

// The tick of a note cut SCx on the row, or -1.
int NoteCutTick(const xmp_event& event) {
    if (event.fxt == kEffectExtended && (event.fxp >> 4) == 0xC && (event.fxp & 0x0F) != 0) {
        return event.fxp & 0x0F;
    }
    return -1;
}

} // namespace

struct TickPlayer::State {
    xmp_context context = nullptr;
    xmp_context volumeContext = nullptr; // the lockstep copy that shows plain volumes
    bool loaded = false;
    bool slidesVolume = false; // the song has volume slides: volumeContext is loaded
    bool playing = false;
    int channelCount = 0;
    PlayerInfo info;
    xmp_frame_info frame{};
    xmp_frame_info volumeFrame{};
    std::array<int, kMaxChannels> bar{};     // unscaled bar, 0 to 64
    std::array<int, kMaxChannels> volume{};  // channel volume as the bar sees it
    std::array<int, 256> instrumentVolume{}; // default volume per instrument
    uint32_t ticksRendered = 0;
};

TickPlayer::TickPlayer() : state_(std::make_unique<State>()) {
    state_->context = xmp_create_context();
    state_->volumeContext = xmp_create_context();
}

TickPlayer::~TickPlayer() {
    Stop();
    if (state_->loaded) {
        xmp_release_module(state_->context);
        if (state_->slidesVolume) {
            xmp_release_module(state_->volumeContext);
        }
    }
    xmp_free_context(state_->context);
    xmp_free_context(state_->volumeContext);
}

bool TickPlayer::IsLoaded() const {
    return state_->loaded;
}
bool TickPlayer::IsPlaying() const {
    return state_->playing;
}

bool TickPlayer::Load(const char* path, std::string& error) {
    State& s = *state_;
    if (s.playing) {
        Stop();
    }
    if (s.loaded) {
        xmp_release_module(s.context);
        if (s.slidesVolume) {
            xmp_release_module(s.volumeContext);
        }
        s.loaded = false;
        s.slidesVolume = false;
    }
    xmp_test_info test{};
    const int tested = xmp_test_module(const_cast<char*>(path), &test);
    if (tested == -XMP_ERROR_SYSTEM) {
        error = std::string("cannot open module file ") + path;
        return false;
    }
    if (tested != 0) {
        error = std::string(path) + " is not an S3M module";
        return false;
    }
    if (xmp_load_module(s.context, const_cast<char*>(path)) != 0) {
        error = std::string("cannot load module ") + path;
        return false;
    }
    xmp_module_info moduleInfo{};
    xmp_get_module_info(s.context, &moduleInfo);
    // The test names only the loader ("Scream Tracker 3"); the loaded module's type
    // says which format it really was ("Scream Tracker 3.20 S3M").
    if (std::string(moduleInfo.mod->type).find("S3M") == std::string::npos) {
        xmp_release_module(s.context);
        error = std::string(path) + " is not an S3M module";
        return false;
    }
    if (SlidesVolume(*moduleInfo.mod)) {
        if (xmp_load_module(s.volumeContext, const_cast<char*>(path)) != 0) {
            xmp_release_module(s.context);
            error = std::string("cannot load module ") + path;
            return false;
        }
        xmp_module_info volumeInfo{};
        xmp_get_module_info(s.volumeContext, &volumeInfo);
        PrepareVolumeSong(*volumeInfo.mod);
        s.slidesVolume = true;
    }
    s.loaded = true;
    s.channelCount = std::min(moduleInfo.mod->chn, kMaxChannels);
    s.instrumentVolume.fill(64);
    for (int i = 0; i < moduleInfo.mod->ins && i < 256; ++i) {
        const xmp_instrument& instrument = moduleInfo.mod->xxi[i];
        s.instrumentVolume[i] = instrument.nsm > 0 ? instrument.sub[0].vol : 0;
    }
    return true;
}

bool TickPlayer::Start(int rate, bool stereo, std::string& error) {
    State& s = *state_;
    if (!s.loaded) {
        error = "no module loaded";
        return false;
    }
    rate_ = rate;
    stereo_ = stereo;
    if (xmp_start_player(s.context, rate, stereo ? 0 : XMP_FORMAT_MONO) != 0) {
        error = "cannot start the player at " + std::to_string(rate) + " Hz";
        return false;
    }
    if (s.slidesVolume) {
        if (xmp_start_player(s.volumeContext, kVolumeContextRate, XMP_FORMAT_MONO) != 0) {
            xmp_end_player(s.context);
            error = "cannot start the player";
            return false;
        }
        xmp_set_player(s.volumeContext, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
        // Muting leaves the channel volumes as they are; only the mixing stops.
        for (int c = 0; c < s.channelCount; ++c) {
            xmp_channel_mute(s.volumeContext, c, 1);
        }
    }
    s.playing = true;
    s.info = PlayerInfo{};
    s.info.channelCount = static_cast<uint16_t>(s.channelCount);
    s.bar.fill(0);
    s.volume.fill(0);
    s.ticksRendered = 0;
    nextStartSample_ = 0;
    return true;
}

void TickPlayer::Stop() {
    if (state_->playing) {
        xmp_end_player(state_->context);
        if (state_->slidesVolume) {
            xmp_end_player(state_->volumeContext);
        }
        state_->playing = false;
    }
}

const PlayerInfo& TickPlayer::RenderTick() {
    State& s = *state_;
    xmp_play_frame(s.context);
    xmp_get_frame_info(s.context, &s.frame);
    if (s.slidesVolume) {
        xmp_play_frame(s.volumeContext);
        xmp_get_frame_info(s.volumeContext, &s.volumeFrame);
    }
    const xmp_frame_info& f = s.frame;
    const xmp_frame_info& plain = s.volumeFrame;
    const bool inStep =
        s.slidesVolume && plain.pos == f.pos && plain.row == f.row && plain.frame == f.frame;

    PlayerInfo& info = s.info;
    // A row starts on its first tick; the sound kit gathers the flag between calls.
    info.newRowFlag = f.frame == 0 ? 1 : 0;
    info.speed = static_cast<uint16_t>(f.speed);
    info.tempo = static_cast<uint16_t>(f.bpm);
    info.position = static_cast<uint16_t>(f.pos);
    info.pattern = static_cast<uint16_t>(f.pattern);
    info.row = static_cast<uint16_t>(f.row);
    info.loopCount = static_cast<uint16_t>(f.loop_count);
    info.tickInRow = static_cast<uint16_t>(f.frame);
    const int global = std::clamp(f.volume, 0, 64);
    info.globalVolume = static_cast<uint16_t>(global);
    info.tickNumber = s.ticksRendered++;
    info.startSample = nextStartSample_;
    const int bytesPerFrame = stereo_ ? 4 : 2;
    info.sampleCount = f.buffer_size / bytesPerFrame;
    nextStartSample_ += info.sampleCount;

    for (int c = 0; c < s.channelCount; ++c) {
        const xmp_channel_info& channel = f.channel_info[c];
        const xmp_event& event = channel.event;
        ChannelInfo& out = info.channels[c];

        bool noteStarted = false;
        bool volumeSet = false;
        int newVolume = s.volume[c];
        const int startTick = NoteStartTick(event);
        if (f.frame == startTick) {
            const bool hasNote = event.note >= 1 && event.note <= 121;
            // Under tone portamento a note only slides the pitch, even on a channel that
            // has not sounded yet (where libxmp starts it all the same).
            if (hasNote && !IsTonePorta(event)) {
                noteStarted = true;
                const int instrument = event.ins > 0 ? event.ins - 1 : -1;
                newVolume = event.vol > 0     ? event.vol - 1
                            : instrument >= 0 ? s.instrumentVolume[instrument]
                                              : s.volume[c];
            } else if (event.vol > 0) {
                volumeSet = true;
                newVolume = event.vol - 1;
            } else if (event.ins > 0 && !hasNote) {
                volumeSet = true;
                newVolume = s.instrumentVolume[event.ins - 1];
            }
            if (event.note == kNoteCut) {
                volumeSet = true;
                newVolume = 0;
            }
        }
        if (NoteCutTick(event) == f.frame) {
            volumeSet = true;
            newVolume = 0;
        }
        // A volume slide moves the volume tick by tick: read it from the plain context.
        if (inStep && HasVolumeSlide(event) && !volumeSet) {
            const int slid = plain.channel_info[c].volume;
            if (noteStarted) {
                newVolume = slid;
            } else if (slid != newVolume) {
                volumeSet = true;
                newVolume = slid;
            }
        }
        newVolume = std::clamp(newVolume, 0, 64);
        s.volume[c] = newVolume;

        int& bar = s.bar[c];
        if (bar > 0) {
            --bar;
        }
        if (noteStarted) {
            bar = newVolume;
        } else if (volumeSet && bar > newVolume) {
            bar = newVolume;
        }

        out.flags = static_cast<uint8_t>(c & 0x1F);
        if (event.note != 0 || event.ins != 0) {
            out.flags |= 0x20;
        }
        if (event.vol != 0) {
            out.flags |= 0x40;
        }
        if (event.fxt != 0 || event.fxp != 0) {
            out.flags |= 0x80;
        }
        out.note = event.note;
        out.instrument = event.ins;
        out.volume = static_cast<uint8_t>(newVolume);
        out.command = event.fxt;
        out.parameter = event.fxp;
        out.volumeBar = static_cast<uint8_t>(bar * global / 64);
    }
    return info;
}

const PlayerInfo& TickPlayer::RenderedInfo() const {
    return state_->info;
}

std::span<const int16_t> TickPlayer::TickAudio() const {
    const xmp_frame_info& f = state_->frame;
    return {static_cast<const int16_t*>(f.buffer), static_cast<size_t>(f.buffer_size) / 2};
}
