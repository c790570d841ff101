// The page of the browser build: fetches the nine data files, starts the intro's own
// program (intro.js and intro.wasm) with them in its file system, and gives it the picture,
// the keys, the start panel and the console. The address picks what runs:
//   index.html                      the show: click to start, picture, sound
//   index.html?autoplay             the show without the start panel
//   index.html?autoplay&sync=S      ... and after S seconds of sound, writes the pairs of
//                                   retrace and audio clock seen (<pre id="sync">)
//   index.html?headless&shots=R1,R2&report&hashes
//                                   the show on the virtual clock, as fast as the browser
//                                   goes, without sound; writes the frames at those
//                                   retraces (<img id="shot-R">), the report
//                                   (<pre id="report">), the hash of every frame and of
//                                   the audio (<pre id="hashes">, as --frame-hashes
//                                   writes them) and the frame times (<pre id="timing">),
//                                   then sets the title to "done" or "failed: MESSAGE".
//   any of them &start=WHERE&press=KEY@R1,KEY@R2
//                                   as intro --start-at WHERE --press KEY@R1 --press ...
//                                   (index.html?start=flight: the show from the flight on)
"use strict";

(function () {
  var dataFiles = ["vurider.s3m", "texture1.dat", "texture2.dat", "texture3.dat",
                   "texture4.dat", "texture5.dat", "obj1.dat", "obj2.dat", "obj3.dat"];
  var query = new URLSearchParams(location.search);
  var headless = query.has("headless");
  var autoplay = query.has("autoplay");
  var syncSeconds = query.has("sync") ? Number(query.get("sync")) || 5 : 0;

  // The shipped show's scenes, each with the retrace it starts at (as its report has them;
  // the browser test checks them against the desktop build's report), and its length.
  var showScenes = [["zoom", 0], ["beat-words", 1077], ["flight", 2019],
                    ["random-words", 3092], ["bump-object", 3502], ["mirror-object", 5243],
                    ["closing-page", 6856]];
  var showRetraces = 8069;

  var stage = document.getElementById("stage");
  var screenBox = document.getElementById("screen");
  var consoleText = document.getElementById("console");
  var status = document.getElementById("status");
  var startForm = document.getElementById("start");
  var results = document.getElementById("results");
  var lastLine = "";

  function say(text) {
    status.textContent = text;
  }

  // One plain sentence when the browser lacks what the show needs (or the page was opened
  // from disk, where a browser lets it read no files).
  function missing() {
    if (location.protocol === "file:") {
      return "This page reads its data files over HTTP: serve its folder (make web-serve) " +
             "and open the address it prints.";
    }
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
      return "This page needs WebAssembly, which this browser does not have.";
    }
    // A function that adds two vectors: the fast paths of the intro use these.
    var simd = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                               10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
    if (!WebAssembly.validate(simd)) {
      return "This page needs WebAssembly SIMD, which this browser does not have.";
    }
    if (!headless && !(window.AudioContext || window.webkitAudioContext)) {
      return "This page needs Web Audio, which this browser does not have.";
    }
    return null;
  }

  // The 4:3 picture centred and as large as the stage allows.
  function fitScreen() {
    var width = stage.clientWidth;
    var height = stage.clientHeight;
    if (width * 3 > height * 4) {
      width = Math.floor((height * 4) / 3);
    } else {
      height = Math.floor((width * 3) / 4);
    }
    screenBox.style.width = width + "px";
    screenBox.style.height = height + "px";
  }

  function toggleFullscreen() {
    // The button keeps no focus, so that Space and Enter reach the show, not the button.
    if (document.activeElement && document.activeElement.blur) document.activeElement.blur();
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(function () {});
    }
  }

  // A console line: in text mode the page shows the console; during the picture the
  // line shows under it, as a terminal behind the window would show it.
  function print(line) {
    lastLine = line;
    consoleText.textContent += line + "\n";
    if (consoleText.hidden) say(line);
  }

  // Text mode: the console in place of the picture.
  function showTextMode(text) {
    document.body.classList.toggle("text-mode", text);
    consoleText.hidden = !text;
  }

  // The start panel: the sound setup of the show, and the gesture that lets it sound.
  function offerStart(defaults) {
    if (autoplay) {
      choose(defaults, true);
      return;
    }
    startForm.elements.sound.value = defaults.sound ? "on" : "off";
    startForm.elements.mode.value = defaults.stereo ? "stereo" : "mono";
    startForm.elements.rate.value = String(defaults.rate);
    startForm.hidden = false;
    say("");
    document.getElementById("start-button").focus();
    startForm.onsubmit = function (e) {
      e.preventDefault();
      startFromForm(true);
    };
    startForm.onkeydown = function (e) {
      if (e.key === "Escape") startFromForm(false);
    };
  }

  function startFromForm(confirmed) {
    startForm.hidden = true;
    choose({sound: startForm.elements.sound.value === "on",
            stereo: startForm.elements.mode.value === "stereo",
            rate: Number(startForm.elements.rate.value)}, confirmed);
  }

  // The audio context, made in the visitor's gesture so that the browser lets it sound:
  // at the mixing rate, or at the browser's own if it cannot run at that one (the sound
  // is then resampled); null if the browser can make none.
  function makeAudioContext(rate) {
    var Context = window.AudioContext || window.webkitAudioContext;
    var options = [{sampleRate: rate, latencyHint: "interactive"}, undefined];
    for (var i = 0; i < options.length; ++i) {
      try {
        var context = new Context(options[i]);
        context.resume();
        return context;
      } catch (e) {}
    }
    return null;
  }

  function choose(choice, confirmed) {
    if (choice.sound) {
      Module.audioContext = makeAudioContext(choice.rate);
      if (!Module.audioContext) {
        print("The browser gives the page no sound; the show plays without it.");
        choice.sound = false;
      }
    }
    Module.startChoice = {sound: choice.sound, stereo: choice.stereo, rate: choice.rate,
                          confirmed: confirmed};
  }

  // The timeline under the picture: a band for each scene, as long as the scene; a click
  // goes to the retrace under the pointer (the keyboard's Enter to the scene's start).
  var timeline = document.getElementById("timeline");
  var playhead = document.getElementById("playhead");
  var sceneBands = [];
  var shownRetrace = -1;
  var shownPaused = false;

  function sceneEnd(index) {
    return index + 1 < showScenes.length ? showScenes[index + 1][1] : showRetraces;
  }

  function makeTimeline() {
    var bands = document.getElementById("scenes");
    showScenes.forEach(function (scene, index) {
      var start = scene[1];
      var length = sceneEnd(index) - start;
      var band = document.createElement("button");
      band.type = "button";
      band.textContent = scene[0];
      band.title = scene[0] + ": retraces " + start + " to " + (start + length - 1);
      band.style.flex = length + " 1 0";
      band.onclick = function (e) {
        var retrace = start;
        if (e.detail > 0) {
          var box = band.getBoundingClientRect();
          var along = Math.floor(((e.clientX - box.left) / box.width) * length);
          retrace = start + Math.min(Math.max(along, 0), length - 1);
        }
        band.blur(); // Space and the arrows go to the show, not to the band
        seekTo(retrace);
      };
      bands.appendChild(band);
      sceneBands.push(band);
    });
    timeline.hidden = false;
  }

  function seekTo(retrace) {
    Module.ccall("PageSeekTo", null, ["number"], [retrace]);
  }

  // Where the show is, at each retrace it shows.
  function notePlace(retrace, paused) {
    if (retrace !== shownRetrace && sceneBands.length > 0) {
      shownRetrace = retrace;
      var index = showScenes.length - 1;
      while (index > 0 && retrace < showScenes[index][1]) --index;
      var band = sceneBands[index];
      var length = sceneEnd(index) - showScenes[index][1];
      var along = Math.min(retrace - showScenes[index][1], length);
      var x = band.offsetLeft + (along / length) * band.offsetWidth;
      playhead.style.left = Math.round(x) + "px";
      sceneBands.forEach(function (other) { other.classList.toggle("current", other === band); });
    }
    if (paused) {
      say("Paused at retrace " + retrace);
    } else if (shownPaused) {
      say("");
    }
    shownPaused = paused;
  }

  // The sync check: each picture's retrace beside the audio clock at that moment.
  var syncPairs = [];
  function notePicture(retrace) {
    var sound = Module.sound;
    if (!syncSeconds || syncPairs === null || !sound.started) return;
    var heard = sound.heardFrames() / sound.rate;
    if (heard < 0) return;
    syncPairs.push([retrace, Math.round(heard * 1e6) / 1e6, Math.round(performance.now())]);
    if (heard >= syncSeconds) {
      var pre = document.createElement("pre");
      pre.id = "sync";
      pre.textContent = JSON.stringify({rate: sound.context.sampleRate,
                                        state: sound.context.state, pairs: syncPairs});
      results.appendChild(pre);
      syncPairs = null;
      document.title = "done";
    }
  }

  var shots = [];
  function noteShot(retrace, rgba) {
    var canvas = document.createElement("canvas");
    canvas.width = 320;
    canvas.height = 200;
    var context = canvas.getContext("2d");
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), 320, 200), 0, 0);
    shots.push({retrace: retrace, url: canvas.toDataURL("image/png")});
  }

  var frameTimes = null;

  function fetchData() {
    return Promise.all(dataFiles.map(function (name) {
      return fetch(name, {cache: "no-cache"}).then(function (response) {
        return response.ok ? response.arrayBuffer() : null;
      }).catch(function () {
        return null;
      });
    }));
  }

  function loadProgram() {
    return new Promise(function (resolve, reject) {
      window.Module.onRuntimeInitialized = resolve;
      var script = document.createElement("script");
      script.src = "intro.js";
      script.onerror = function () {
        reject(new Error("intro.js could not be loaded"));
      };
      document.body.appendChild(script);
    });
  }

  // Runs the intro's main with the arguments; resolves with its exit code.
  function runMain(args) {
    var argv = ["intro"].concat(args);
    var pointers = argv.map(function (text) {
      var size = Module.lengthBytesUTF8(text) + 1;
      var at = Module._malloc(size);
      Module.stringToUTF8(text, at, size);
      return at;
    });
    var table = Module._malloc(4 * (pointers.length + 1));
    pointers.concat([0]).forEach(function (at, i) {
      Module.HEAP32[(table >> 2) + i] = at;
    });
    return Module.ccall("main", "number", ["number", "number"], [argv.length, table],
                        {async: true});
  }

  function finishHeadless(code, elapsedMs) {
    shots.sort(function (a, b) { return a.retrace - b.retrace; });
    shots.forEach(function (shot) {
      var img = document.createElement("img");
      img.id = "shot-" + shot.retrace;
      img.alt = "retrace " + shot.retrace;
      img.src = shot.url;
      results.appendChild(img);
    });
    [["report", "/out/report.json"], ["hashes", "/out/frames.txt"]].forEach(function (file) {
      if (!query.has(file[0])) return;
      var pre = document.createElement("pre");
      pre.id = file[0];
      try {
        pre.textContent = Module.FS.readFile(file[1], {encoding: "utf8"});
      } catch (e) {
        pre.textContent = "";
      }
      results.appendChild(pre);
    });
    // The run's times: main's, and each retrace's work (the heaviest first).
    var times = {exitCode: code, mainMs: Math.round(elapsedMs)};
    if (frameTimes) {
      var ms = Array.from(frameTimes.frameMs, function (t) { return Math.round(t * 100) / 100; });
      var order = ms.map(function (t, retrace) { return retrace; });
      order.sort(function (a, b) { return ms[b] - ms[a]; });
      times.frames = frameTimes.frames;
      times.framesMs = Math.round(frameTimes.totalMs);
      times.heaviest = order.slice(0, 10).map(function (retrace) { return [retrace, ms[retrace]]; });
      times.frameMs = ms;
    }
    var timing = document.createElement("pre");
    timing.id = "timing";
    timing.textContent = JSON.stringify(times);
    results.appendChild(timing);
    results.hidden = false;
    document.title = code === 0 ? "done" : "failed: " + lastLine;
  }

  function fail(message) {
    print(message);
    showTextMode(true);
    startForm.hidden = true;
    document.title = "failed: " + message;
  }

  function start() {
    fitScreen();
    new ResizeObserver(fitScreen).observe(stage);
    document.getElementById("fullscreen").onclick = toggleFullscreen;
    stage.ondblclick = toggleFullscreen;

    var lack = missing();
    if (lack) {
      showTextMode(true);
      consoleText.textContent = lack;
      document.title = "failed: " + lack;
      return;
    }
    window.Module = {
      noInitialRun: true,
      print: print,
      printErr: print,
      screen: {box: screenBox, picture: document.getElementById("picture"),
               overlay: document.getElementById("overlay")},
      offerStart: offerStart,
      startChoice: null,
      toggleFullscreen: toggleFullscreen,
      onVideoMode: function (graphics) { showTextMode(!graphics); },
      onPicture: function (retrace, paused) {
        notePicture(retrace);
        notePlace(retrace, paused);
      },
      onShot: noteShot,
      onFrameTimes: function (times) { frameTimes = times; },
      onAbort: function (what) { fail("The show stopped: " + what); },
    };
    say(headless ? "Running the show headless..." : "Loading...");
    var files;
    fetchData().then(function (loaded) {
      files = loaded;
      return loadProgram();
    }).then(function () {
      var FS = Module.FS;
      FS.mkdir("/data");
      FS.mkdir("/out");
      // A file the server does not have is left out: the intro says what it misses.
      files.forEach(function (bytes, i) {
        if (bytes) FS.writeFile("/data/" + dataFiles[i], new Uint8Array(bytes));
      });
      var args = ["--data", "/data"];
      if (headless) {
        args.unshift("--headless");
        if (query.get("shots")) args.push("--screenshot-at", query.get("shots"), "/out/shots/");
        if (query.has("report")) args.push("--report", "/out/report.json");
        if (query.has("hashes")) args.push("--frame-hashes", "/out/frames.txt");
      } else {
        makeTimeline();
      }
      if (query.get("start")) args.push("--start-at", query.get("start"));
      (query.get("press") || "").split(",").filter(Boolean).forEach(function (press) {
        args.push("--press", press);
      });
      say("");
      var begun = performance.now();
      return runMain(args).then(function (code) {
        var elapsed = performance.now() - begun;
        showTextMode(true);
        say("");
        if (headless) {
          finishHeadless(code, elapsed);
          return;
        }
        if (code !== 0) document.title = "failed: " + lastLine;
        var again = document.getElementById("again");
        again.hidden = false;
        again.onclick = function () { location.reload(); };
      });
    }).catch(function (error) {
      fail("The show stopped: " + (error && error.message ? error.message : error));
    });
  }

  start();
})();
