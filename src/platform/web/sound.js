// Web Audio for the sound device of the browser build (sound_device.cpp). The page makes
// the audio context when the visitor starts the show (Module.audioContext), since a page
// may sound only after a gesture. Chunks of mixed samples are scheduled back to back at
// exact times of the context's clock; the sample being heard is read from that clock, so
// that the music clock follows what comes out of the loudspeaker.
var WebSound = {
  context: null,
  rate: 44100,
  channels: 2,
  started: false,
  origin: 0, // the context time at which sample 0 is heard
  next: 0, // the context time at which the next chunk starts
  sources: new Set(),
  lead: 0.12, // seconds of sound kept scheduled ahead of the context's clock
  startDelay: 0.05, // the first chunk starts this long after it was scheduled

  open: function (rate, channels) {
    var context = Module.audioContext;
    if (!context || context.state === "closed") return false;
    this.context = context;
    this.rate = rate;
    this.channels = channels;
    return true;
  },

  start: function () {
    this.stop();
    this.next = this.origin = this.context.currentTime + this.startDelay;
    this.started = true;
  },

  stop: function () {
    this.sources.forEach(function (source) {
      try {
        source.stop();
      } catch (e) {}
    });
    this.sources.clear();
    this.started = false;
  },

  close: function () {
    this.stop();
    this.context = null;
  },

  // Sample frames to schedule now: enough to keep the lead (none while the context is
  // not running, so that a context the browser holds back looks like a stuck device).
  framesWanted: function () {
    if (!this.started || this.context.state !== "running") return 0;
    var ahead = this.next - this.context.currentTime;
    return ahead < this.lead ? Math.ceil((this.lead - ahead) * this.rate) : 0;
  },

  // Schedules one chunk: planar float samples in the wasm memory, channel after channel.
  play: function (planar, frames) {
    var context = this.context;
    var buffer = context.createBuffer(this.channels, frames, this.rate);
    for (var c = 0; c < this.channels; ++c) {
      var first = (planar >> 2) + c * frames;
      buffer.copyToChannel(HEAPF32.subarray(first, first + frames), c);
    }
    // After a gap (the page was held up longer than the lead) the sound goes on a little
    // after now, and everything after it is heard that much later.
    var earliest = context.currentTime + 0.005;
    if (this.next < earliest) {
      var shift = earliest + this.startDelay - this.next;
      this.next += shift;
      this.origin += shift;
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    var sources = this.sources;
    source.onended = function () {
      sources.delete(source);
    };
    sources.add(source);
    source.start(this.next);
    this.next += frames / this.rate;
  },

  // The context time of the sound now leaving the loudspeaker.
  heardTime: function () {
    var context = this.context;
    if (context.getOutputTimestamp) {
      var stamp = context.getOutputTimestamp();
      if (stamp.contextTime > 0 && stamp.performanceTime > 0) {
        var since = (performance.now() - stamp.performanceTime) / 1000;
        return Math.min(stamp.contextTime + Math.max(since, 0), context.currentTime);
      }
    }
    return context.currentTime - (context.outputLatency || context.baseLatency || 0);
  },

  // Sample frames heard since the device started (before its first sample: below 0).
  heardFrames: function () {
    if (!this.started) return 0;
    return (this.heardTime() - this.origin) * this.rate;
  },
};

// The page reads the audio clock too (its sync check).
Module["sound"] = WebSound;
