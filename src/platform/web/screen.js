// The page's picture for the browser build's window (window.cpp, overlay.cpp): the
// 320 x 200 frame is shown at 4:3, as large as the page's box allows, blown up by whole
// steps without smoothing and then smoothed to the box (sharp at any size, as in the
// window); the keys of the page become the bytes a PC keyboard sends. The page gives the
// elements as Module.screen = {box, picture, overlay}.
var WebScreen = {
  queue: [],
  shown: false,
  source: null, // the 320 x 200 frame
  prescaled: null, // the frame blown up by whole steps
  image: null,
  drawRequested: false,
  overlayText: null,
  overlayLevels: null,
  toggleOverlay: 256, // what the key queue holds for F1
  playerKey: 512, // ... and for the player's keys, 512 + the key's number
  // The player's keys (Esc, which also ends the show, stays a keyboard byte).
  playerKeys: {Space: 1, ArrowRight: 2, Period: 2, ArrowLeft: 3, Comma: 3, PageDown: 4,
               PageUp: 5, Home: 6},

  // The PC keyboard's set-1 make code of each key the intro could see; the break code
  // is the make code with bit 7 set.
  makeCodes: (function () {
    var codes = {
      Escape: 0x01, Minus: 0x0c, Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f,
      BracketLeft: 0x1a, BracketRight: 0x1b, Enter: 0x1c, NumpadEnter: 0x1c,
      ControlLeft: 0x1d, ControlRight: 0x1d, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29,
      ShiftLeft: 0x2a, Backslash: 0x2b, Comma: 0x33, Period: 0x34, Slash: 0x35,
      ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, AltRight: 0x38, Space: 0x39,
      CapsLock: 0x3a, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47, Home: 0x47,
      Numpad8: 0x48, ArrowUp: 0x48, Numpad9: 0x49, PageUp: 0x49, NumpadSubtract: 0x4a,
      Numpad4: 0x4b, ArrowLeft: 0x4b, Numpad5: 0x4c, Numpad6: 0x4d, ArrowRight: 0x4d,
      NumpadAdd: 0x4e, Numpad1: 0x4f, End: 0x4f, Numpad2: 0x50, ArrowDown: 0x50,
      Numpad3: 0x51, PageDown: 0x51, Numpad0: 0x52, Insert: 0x52, NumpadDecimal: 0x53,
      Delete: 0x53, F11: 0x57, F12: 0x58, Digit0: 0x0b,
    };
    for (var d = 1; d <= 9; ++d) codes["Digit" + d] = 0x01 + d;
    for (var f = 1; f <= 10; ++f) codes["F" + f] = 0x3a + f;
    var letters = [0x1e, 0x30, 0x2e, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26,
                   0x32, 0x31, 0x18, 0x19, 0x10, 0x13, 0x1f, 0x14, 0x16, 0x2f, 0x11, 0x2d,
                   0x15, 0x2c];
    for (var i = 0; i < 26; ++i) codes["Key" + String.fromCharCode(65 + i)] = letters[i];
    return codes;
  })(),

  available: function () {
    return !!(Module.screen && Module.screen.picture);
  },

  show: function (shown) {
    var screen = Module.screen;
    if (shown && !this.source) {
      this.source = document.createElement("canvas");
      this.source.width = 320;
      this.source.height = 200;
      this.image = this.source.getContext("2d").createImageData(320, 200);
      this.prescaled = document.createElement("canvas");
      var self = this;
      window.addEventListener("keydown", function (e) { self.key(e, true); });
      window.addEventListener("keyup", function (e) { self.key(e, false); });
      new ResizeObserver(function () { self.draw(); }).observe(screen.box);
    }
    this.shown = shown;
    if (!shown) this.queue.length = 0;
    if (Module.onVideoMode) Module.onVideoMode(shown);
    this.draw();
  },

  key: function (e, down) {
    if (!this.shown || e.ctrlKey || e.metaKey) return;
    if (e.code === "F11" || (e.altKey && e.code === "Enter")) {
      // The page's own keys do not reach the show.
      if (down && !e.repeat && Module.toggleFullscreen) Module.toggleFullscreen();
      e.preventDefault();
      return;
    }
    if (e.code === "F1") {
      if (down && !e.repeat) this.queue.push(this.toggleOverlay);
      e.preventDefault();
      return;
    }
    var control = this.playerKeys[e.code];
    if (control !== undefined) {
      // Pause, step and seek: the player's, not the show's. A held arrow steps on.
      if (down && (!e.repeat || control === 2 || control === 3) && this.queue.length < 256) {
        this.queue.push(this.playerKey + control);
      }
      e.preventDefault();
      return;
    }
    var make = this.makeCodes[e.code];
    if (make === undefined) return;
    e.preventDefault();
    if (this.queue.length < 256) this.queue.push(down ? make : make | 0x80);
  },

  nextKey: function () {
    return this.queue.length > 0 ? this.queue.shift() : -1;
  },

  // A retrace's frame: RGBA bytes in the wasm memory. The page shows it at its next display
  // frame: a display refreshes about 60 times a second, the retrace 70 times, and a frame
  // that no display frame shows need not be scaled.
  // A null frame: the retrace shows the frame before.
  put: function (rgba, retrace, paused) {
    if (Module.onPicture) Module.onPicture(retrace, paused);
    if (!rgba) return;
    this.image.data.set(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
    this.source.getContext("2d").putImageData(this.image, 0, 0);
    if (!this.drawRequested) {
      this.drawRequested = true;
      var self = this;
      requestAnimationFrame(function () {
        self.drawRequested = false;
        self.draw();
      });
    }
  },

  // Fits the canvases to the box in device pixels and shows the frame there.
  draw: function () {
    var screen = Module.screen;
    var picture = screen.picture;
    var ratio = window.devicePixelRatio || 1;
    var width = Math.max(1, Math.round(screen.box.clientWidth * ratio));
    var height = Math.max(1, Math.round(screen.box.clientHeight * ratio));
    if (picture.width !== width || picture.height !== height) {
      picture.width = screen.overlay.width = width;
      picture.height = screen.overlay.height = height;
      this.drawOverlay();
    }
    var context = picture.getContext("2d");
    if (!this.shown || !this.source) {
      context.fillStyle = "#000";
      context.fillRect(0, 0, width, height);
      return;
    }
    if (width % 320 === 0 && height % 200 === 0) {
      context.imageSmoothingEnabled = false;
      context.drawImage(this.source, 0, 0, width, height);
      return;
    }
    var stepX = Math.ceil(width / 320);
    var stepY = Math.ceil(height / 200);
    var prescaled = this.prescaled;
    if (prescaled.width !== 320 * stepX || prescaled.height !== 200 * stepY) {
      prescaled.width = 320 * stepX;
      prescaled.height = 200 * stepY;
    }
    var steps = prescaled.getContext("2d");
    steps.imageSmoothingEnabled = false;
    steps.drawImage(this.source, 0, 0, prescaled.width, prescaled.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = "low";
    context.drawImage(prescaled, 0, 0, width, height);
  },

  // The sync overlay: lines of text and the beat levels of the last two seconds, oldest
  // first; null hides it.
  overlay: function (text, levels) {
    this.overlayText = text;
    this.overlayLevels = levels ? levels.slice() : null;
    this.drawOverlay();
  },

  // Rows of each glyph of the overlay's 5 x 7 font, top row first.
  glyphs: {
    "0": [14, 17, 19, 21, 25, 17, 14], "1": [4, 12, 4, 4, 4, 4, 14],
    "2": [14, 17, 1, 2, 4, 8, 31], "3": [31, 2, 4, 2, 1, 17, 14],
    "4": [2, 6, 10, 18, 31, 2, 2], "5": [31, 16, 30, 1, 1, 17, 14],
    "6": [6, 8, 16, 30, 17, 17, 14], "7": [31, 1, 2, 4, 8, 8, 8],
    "8": [14, 17, 17, 14, 17, 17, 14], "9": [14, 17, 17, 15, 1, 2, 12],
    A: [14, 17, 17, 17, 31, 17, 17], B: [30, 17, 17, 30, 17, 17, 30],
    C: [14, 17, 16, 16, 16, 17, 14], D: [28, 18, 17, 17, 17, 18, 28],
    E: [31, 16, 16, 30, 16, 16, 31], F: [31, 16, 16, 30, 16, 16, 16],
    G: [14, 17, 16, 23, 17, 17, 15], H: [17, 17, 17, 31, 17, 17, 17],
    I: [14, 4, 4, 4, 4, 4, 14], J: [7, 2, 2, 2, 2, 18, 12],
    K: [17, 18, 20, 24, 20, 18, 17], L: [16, 16, 16, 16, 16, 16, 31],
    M: [17, 27, 21, 21, 17, 17, 17], N: [17, 17, 25, 21, 19, 17, 17],
    O: [14, 17, 17, 17, 17, 17, 14], P: [30, 17, 17, 30, 16, 16, 16],
    Q: [14, 17, 17, 17, 21, 18, 13], R: [30, 17, 17, 30, 20, 18, 17],
    S: [15, 16, 16, 14, 1, 1, 30], T: [31, 4, 4, 4, 4, 4, 4],
    U: [17, 17, 17, 17, 17, 17, 14], V: [17, 17, 17, 17, 17, 10, 4],
    W: [17, 17, 17, 21, 21, 21, 10], X: [17, 17, 10, 4, 10, 17, 17],
    Y: [17, 17, 17, 10, 4, 4, 4], Z: [31, 1, 2, 4, 8, 16, 31],
    ":": [0, 12, 12, 0, 12, 12, 0], "-": [0, 0, 0, 31, 0, 0, 0],
    ".": [0, 0, 0, 0, 0, 12, 12], "/": [0, 1, 2, 4, 8, 16, 0],
  },

  // Draws text at (x, y) with pixels of size dot; returns the x after it.
  text: function (context, text, x, y, dot) {
    text = text.toUpperCase();
    for (var i = 0; i < text.length; ++i) {
      var rows = this.glyphs[text[i]];
      if (rows) {
        for (var row = 0; row < 7; ++row) {
          for (var column = 0; column < 5; ++column) {
            if ((rows[row] >> (4 - column)) & 1) {
              context.fillRect(x + column * dot, y + row * dot, dot, dot);
            }
          }
        }
      }
      x += 6 * dot;
    }
    return x;
  },

  drawOverlay: function () {
    var canvas = Module.screen.overlay;
    var context = canvas.getContext("2d");
    context.clearRect(0, 0, canvas.width, canvas.height);
    if (!this.overlayText || !this.shown) return;
    var levels = this.overlayLevels;
    var history = levels.length;
    var dot = Math.max(1, Math.floor(canvas.height / 320));
    var line = 9 * dot;
    var x0 = 6 * dot;
    var y0 = 6 * dot;
    var meterHeight = 32 * dot; // a level of 64 fills it
    var width = history * dot * 2 + 8 * dot;
    var height = 4 * line + meterHeight + 10 * dot;
    context.fillStyle = "rgba(0, 0, 0, " + 170 / 255 + ")";
    context.fillRect(x0 - 4 * dot, y0 - 4 * dot, width, height);
    context.fillStyle = "#fff";
    var lines = this.overlayText.split("\n");
    var meterX = x0;
    for (var i = 0; i < lines.length; ++i) {
      meterX = this.text(context, lines[i], x0, y0 + i * line, dot) + 2 * dot;
    }
    var latest = levels[history - 1];
    context.fillRect(meterX, y0 + 3 * line,
                     Math.floor(((width - (meterX - x0) - 8 * dot) * latest) / 64), 7 * dot);
    context.fillStyle = "rgb(255, 200, 40)";
    var baseY = y0 + 4 * line + meterHeight;
    for (var k = 0; k < history; ++k) {
      var bar = Math.floor((levels[k] * meterHeight) / 64);
      context.fillRect(x0 + k * 2 * dot, baseY - bar, 2 * dot, bar);
    }
  },
};
