#!/usr/bin/env python3
"""The browser build in Debian's Chromium, headless, against the desktop build.

The site is served on 127.0.0.1 and each page runs in a fresh headless Chromium driven
through its DevTools pipe (no WebDriver needed). Checks:
  frames    the frames at a table of retraces (first and middle retrace of every scene,
            one inside a WaitForRow, the last) equal the desktop build's screenshots pixel
            for pixel, the report's scenes and events equal the desktop report's, and the
            hash of every frame and of the audio equals the golden list's;
  failures  a site with a damaged data file shows the desktop build's message and exit code,
            and a browser without WebAssembly or Web Audio gets one plain sentence;
  sync      the page starts at a click and Esc ends the show with the closing line; the
            real-time page, started with the autoplay flag, presents its retraces in step
            with its audio clock: never before their time, and soon after;
  player    scripted keys (pause, steps, the next scene) give the desktop build's frames
            and report; the real-time page's timeline marks the scenes and seeks where it
            is clicked, Space pauses and the arrows step.

Usage: browser_test.py --intro build/intro --site build-web/site --assets assets
"""
import argparse
import base64
import html
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                                "web"))
from chromium import Chromium, Site, load_page  # noqa: E402

def element_text(page, element_id):
    match = re.search(r'<pre id="%s"[^>]*>(.*?)</pre>' % element_id, page, re.S)
    return html.unescape(match.group(1)) if match else None


# ---------------------------------------------------------------------------------------
# PNG pictures: 8-bit RGB or RGBA, not interlaced (what libpng and canvases write)


def decode_png(data):
    """Returns (width, height, RGB bytes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, compressed = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("not an 8-bit RGB(A) PNG")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(compressed)
    stride = width * channels
    previous = bytearray(stride)
    rgb = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            up_left = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else up_left)) & 255
        if channels == 3:
            rgb += line
        else:
            for x in range(0, stride, 4):
                rgb += line[x:x + 3]
        previous = line
    return width, height, bytes(rgb)


# ---------------------------------------------------------------------------------------
# The checks


def compare_shots(page, folder, retraces):
    """The page's pictures of the retraces against the desktop build's screenshots in the
    folder; the differences in words."""
    problems = []
    for retrace in retraces:
        expected = decode_png(open(os.path.join(folder, "frame_%06d.png" % retrace),
                                   "rb").read())
        match = re.search(r'<img id="shot-%d"[^>]*src="data:image/png;base64,([^"]+)"'
                          % retrace, page)
        if not match:
            problems.append("retrace %d: no picture on the page" % retrace)
            continue
        got = decode_png(base64.b64decode(match.group(1)))
        if got[:2] != expected[:2]:
            problems.append("retrace %d: %dx%d, not %dx%d" % ((retrace,) + got[:2] +
                                                              expected[:2]))
        elif got[2] != expected[2]:
            differing = sum(1 for i in range(0, len(got[2]), 3)
                            if got[2][i:i + 3] != expected[2][i:i + 3])
            problems.append("retrace %d: %d pixels differ" % (retrace, differing))
    return problems


class Checks:
    def __init__(self, args):
        self.args = args
        self.failures = 0
        self.scratch = tempfile.mkdtemp(prefix="intro-browser-test-")

    def result(self, name, problems):
        if problems:
            self.failures += 1
            print("FAIL %s" % name)
            for problem in problems[:20]:
                print("     " + problem)
        else:
            print("ok   %s" % name)
        sys.stdout.flush()

    def native(self, folder, *flags):
        """Runs the desktop build headless on the folder; returns (exit code, stdout)."""
        run = subprocess.run([self.args.intro, "--headless", "--data", folder] + list(flags),
                             capture_output=True, text=True, timeout=300)
        return run.returncode, run.stdout

    def page(self, site, query, seconds=180, before_load=None):
        with Site(site) as served:
            return load_page(self.args.chromium, served.url + "index.html?" + query, seconds,
                             before_load)

    def frames_and_report(self):
        shots = os.path.join(self.scratch, "native-shots")
        report_path = os.path.join(self.scratch, "native-report.json")
        # Where the scenes are comes from a first desktop run; then the table of retraces.
        code, _ = self.native(self.args.assets, "--report", report_path)
        native_report = json.load(open(report_path))
        retraces = set()
        for scene in native_report["scenes"]:
            start, end = scene["start"]["retrace"], scene["end"]["retrace"]
            retraces.update({start, (start + end) // 2})
            if scene["name"] == "flight":
                # The flight opens by waiting for row 49 (WaitForRow), about a row long.
                retraces.add(start + 3)
        retraces.add(native_report["retraces"] - 1)
        table = ",".join(str(r) for r in sorted(retraces))
        self.native(self.args.assets, "--screenshot-at", table, shots + "/")

        title, page = self.page(self.args.site, "headless&report&hashes&shots=" + table)
        problems = []
        if title != "done":
            problems.append("the page's title is %r" % title)
        problems += compare_shots(page, shots, sorted(retraces))
        report_text = element_text(page, "report")
        try:
            report = json.loads(report_text or "")
        except ValueError:
            report = None
            problems.append("the page wrote no report")
        if report is not None:
            for key in ("scenes", "events", "retraces", "exit_code"):
                if report.get(key) != native_report.get(key):
                    problems.append("the report's %s differ from the desktop report's" % key)
        self.result("frames at retraces %s and the report equal the desktop build's" % table,
                    problems)
        self.golden(title, element_text(page, "hashes"), report_text)

    def golden(self, title, hashes, report_text):
        """The page's hash of every frame and of the audio against the golden list."""
        def entries(text):
            return [line for line in text.splitlines() if line and not line.startswith("#")]
        golden = entries(open(self.args.golden).read())
        listed = entries(hashes or "")
        problems = []
        if title != "done" or not listed:
            problems.append("the page wrote no hashes (its title is %r)" % title)
        elif listed != golden:
            # The desktop build's tool says which retraces and seconds differ, and where.
            page_list = os.path.join(self.scratch, "page-frames.txt")
            page_report = os.path.join(self.scratch, "page-report.json")
            open(page_list, "w").write(hashes)
            open(page_report, "w").write(report_text or "{}")
            tool = os.path.join(os.path.dirname(self.args.intro), "compare_frame_hashes")
            described = subprocess.run([tool, self.args.golden, page_list, "--report",
                                        page_report], capture_output=True, text=True)
            problems += (described.stdout + described.stderr).strip().splitlines()
            problems.append("(%d lines differ)" % sum(1 for a, b in zip(golden, listed)
                                                      if a != b))
        self.result("every frame and the audio equal the golden list (%s, %d lines)"
                    % (os.path.relpath(self.args.golden), len(golden)), problems)

    def failures_on_the_page(self):
        def missing(path):
            os.remove(path)

        def garbage(path):
            open(path, "wb").write(bytes((i * 37 + 11) & 255 for i in range(4000)))

        def truncated(path):
            data = open(path, "rb").read()
            open(path, "wb").write(data[:len(data) // 3])

        def huge_coordinate(path):
            data = open(path, "rb").read()
            first = data.index(b"]\r\n") + 3
            line_end = data.index(b"\r\n", first)
            open(path, "wb").write(data[:first] + b"1e30" + data[line_end:])

        # Each loader's failure once: picture, song, mesh file, vector object.
        cases = [("texture4.dat", missing), ("vurider.s3m", garbage), ("obj1.dat", truncated),
                 ("obj3.dat", huge_coordinate)]
        for name, damage in cases:
            site = os.path.join(self.scratch, "site-" + name)
            shutil.rmtree(site, ignore_errors=True)
            shutil.copytree(self.args.site, site)
            damage(os.path.join(site, name))
            data = os.path.join(self.scratch, "data-" + name)
            shutil.rmtree(data, ignore_errors=True)
            os.makedirs(data)
            for asset in os.listdir(self.args.assets):
                if os.path.exists(os.path.join(site, asset)):
                    shutil.copy(os.path.join(site, asset), data)
            code, printed = self.native(data)
            line = printed.strip().splitlines()[-1] if printed.strip() else ""
            title, page = self.page(site, "headless")
            problems = []
            if title != "failed: " + line:
                problems.append("the title is %r, the desktop build printed %r" % (title, line))
            console = element_text(page, "console") or ""
            if line not in console:
                problems.append("the page's console does not show %r" % line)
            timing = json.loads(element_text(page, "timing") or "{}")
            if timing.get("exitCode") != code:
                problems.append("exit code %s, the desktop build's %d" % (timing.get("exitCode"),
                                                                        code))
            self.result("%s %s: the page says %r and ends with %d, as the desktop build"
                        % (damage.__name__.replace("_", " "), name, line, code), problems)

    def start_and_end(self):
        # The desktop build's last line when Esc ends the show.
        _, printed = self.native(self.args.assets, "--press-esc-at", "70")
        closing = printed.rstrip("\n").splitlines()[-1]
        problems = []
        with Site(self.args.site) as served:
            browser = Chromium(self.args.chromium, served.url + "index.html")
            try:
                deadline = time.time() + 30
                while not browser.evaluate("!document.getElementById('start').hidden"):
                    if time.time() > deadline:
                        raise RuntimeError("the page offered no start panel")
                    time.sleep(0.1)
                browser.evaluate("document.getElementById('start-button').click()", gesture=True)
                time.sleep(2)
                if browser.evaluate("document.body.classList.contains('text-mode')"):
                    problems.append("two seconds after the click the page shows no picture")
                browser.evaluate("window.dispatchEvent(new KeyboardEvent('keydown', "
                                 "{code: 'Escape'}))")
                deadline = time.time() + 10
                while not browser.evaluate("!document.getElementById('again').hidden"):
                    if time.time() > deadline:
                        break
                    time.sleep(0.1)
                console = browser.evaluate("document.getElementById('console').textContent")
                shown = browser.evaluate("!document.getElementById('console').hidden")
            finally:
                browser.close()
        if console.rstrip("\n").splitlines()[-1:] != [closing] or not shown:
            problems.append("after Esc the page shows %r, not the closing line %r"
                            % (console, closing))
        self.result("click to start, Esc ends the show with the closing line on the page",
                    problems)

    def scripted_player(self):
        """Scripted keys in the headless page: pause, step on, step back, resume and the next
        scene give the desktop build's frames and report."""
        presses = ["space@2024", "right@2027", "right@2028", "left@2031", "space@2034",
                   "pagedown@2060", "esc@2080"]
        retraces = [2024, 2025, 2026, 2027, 3092, 3100]
        table = ",".join(str(r) for r in retraces)
        shots = os.path.join(self.scratch, "player-shots")
        report_path = os.path.join(self.scratch, "player-report.json")
        flags = ["--start-at", "flight", "--report", report_path, "--screenshot-at", table,
                 shots + "/"]
        for press in presses:
            flags += ["--press", press]
        self.native(self.args.assets, *flags)
        native_report = json.load(open(report_path))
        title, page = self.page(self.args.site, "headless&report&start=flight&press=%s&shots=%s"
                                % (",".join(presses), table))
        problems = [] if title == "done" else ["the page's title is %r" % title]
        problems += compare_shots(page, shots, retraces)
        report = json.loads(element_text(page, "report") or "null") or {}
        for key in ("start_retrace", "seeks", "scenes", "events", "retraces", "exit_code"):
            if report.get(key) != native_report.get(key):
                problems.append("the report's %s: %r, the desktop build's %r"
                                % (key, report.get(key), native_report.get(key)))
        self.result("--start-at flight, a pause, two steps on, one back, the next scene: "
                    "frames %s and the report equal the desktop build's" % table, problems)

        # A place that is not one: the desktop build's usage line, and exit code 2.
        run = subprocess.run([self.args.intro, "--headless", "--start-at", "nowhere"],
                             capture_output=True, text=True, timeout=60)
        line = run.stderr.strip()
        title, page = self.page(self.args.site, "headless&start=nowhere", 60)
        timing = json.loads(element_text(page, "timing") or "{}")
        problems = []
        if title != "failed: " + line or line not in (element_text(page, "console") or ""):
            problems.append("the page's title is %r, its console %r"
                            % (title, element_text(page, "console")))
        if timing.get("exitCode") != run.returncode or run.returncode != 2:
            problems.append("exit code %s, the desktop build's %d" % (timing.get("exitCode"),
                                                                    run.returncode))
        self.result("start=nowhere: the page says %r and ends with 2, as the desktop build"
                    % line, problems)

    def timeline_and_keys(self):
        """The real-time page: its timeline marks the scenes where the desktop build's report
        has them and goes where it is clicked; Space pauses, the arrows step."""
        report_path = os.path.join(self.scratch, "timeline-report.json")
        self.native(self.args.assets, "--report", report_path)
        scenes = json.load(open(report_path))["scenes"]
        expected = ["%s: retraces %d to %d" % (scene["name"], scene["start"]["retrace"],
                                               scene["end"]["retrace"] - 1) for scene in scenes]
        problems = []
        with Site(self.args.site) as served:
            browser = Chromium(self.args.chromium, served.url + "index.html?autoplay")
            try:
                def until(expression, seconds, what):
                    deadline = time.time() + seconds
                    while not browser.evaluate(expression):
                        if time.time() > deadline:
                            raise RuntimeError("waited %d s for %s" % (seconds, what))
                        time.sleep(0.05)

                def seen_since(mark):
                    return browser.evaluate("window.seen.slice(%d)" % mark)

                def key(code):
                    browser.evaluate("window.dispatchEvent(new KeyboardEvent('keydown', "
                                     "{code: '%s'}))" % code)

                until("window.Module && Module.onPicture && "
                      "!document.getElementById('timeline').hidden", 30, "the timeline")
                # Every picture's retrace and whether the show was paused, as the page has them.
                browser.evaluate("window.seen = []; (function () { var note = Module.onPicture; "
                                 "Module.onPicture = function (r, p) { seen.push([r, p]); "
                                 "note(r, p); }; })()")
                until("seen.length > 20", 20, "pictures")
                bands = browser.evaluate("Array.from(document.querySelectorAll('#scenes button'),"
                                         " function (b) { return b.title; })")
                if bands != expected:
                    problems.append("the timeline's scenes %r, the report's %r" % (bands, expected))

                # A band chosen from the keyboard: its scene's first retrace.
                mark = browser.evaluate("seen.length")
                browser.evaluate("document.querySelectorAll('#scenes button')[6].click()")
                until("seen.slice(%d).some(function (s) { return s[0] >= 6856; })" % mark, 20,
                      "the closing page")
                after = [r for r, _ in seen_since(mark)]
                landed = after[next(i for i, r in enumerate(after) if r >= 6856):]
                if landed[0] != 6856 or landed != sorted(landed):
                    problems.append("after choosing the closing page the page showed %r"
                                    % landed[:10])

                # A click in the middle of the flight's band: a retrace near its middle.
                box = browser.evaluate("(function () { var b = document.querySelectorAll("
                                       "'#scenes button')[2].getBoundingClientRect(); return "
                                       "[b.left, b.top, b.width, b.height]; })()")
                mark = browser.evaluate("seen.length")
                for kind in ("mousePressed", "mouseReleased"):
                    browser.call("Input.dispatchMouseEvent",
                                 {"type": kind, "x": box[0] + box[2] / 2, "y": box[1] + box[3] / 2,
                                  "button": "left", "clickCount": 1}, browser.session)
                until("seen.slice(%d).some(function (s) { return s[0] < 3092; })" % mark, 20,
                      "the flight")
                middle = next(r for r, _ in seen_since(mark) if r < 3092)
                if not 2019 + 1073 * 0.4 < middle < 2019 + 1073 * 0.6:
                    problems.append("a click in the middle of the flight's band went to "
                                    "retrace %d" % middle)

                # Space: the picture holds, and the page says where; the arrows step.
                key("Space")
                until("seen.length > 0 && seen[seen.length - 1][1]", 5, "the pause")
                held = browser.evaluate("seen[seen.length - 1][0]")
                time.sleep(0.5)
                mark = browser.evaluate("seen.length")
                time.sleep(0.3)
                still = seen_since(mark)
                if not still or any(s != [held, True] for s in still):
                    problems.append("paused at %d, the page showed %r" % (held, still[:10]))
                status = browser.evaluate("document.getElementById('status').textContent")
                if "Paused at retrace %d" % held not in status:
                    problems.append("paused, the page says %r" % status)
                for code, retrace in (("ArrowRight", held + 1), ("ArrowRight", held + 2),
                                      ("ArrowLeft", held + 1)):
                    key(code)
                    until("seen[seen.length - 1][0] === %d" % retrace, 10,
                          "%s to retrace %d" % (code, retrace))
                key("Space")
                until("!seen[seen.length - 1][1] && seen[seen.length - 1][0] > %d" % (held + 5),
                      10, "the show to go on")
            except RuntimeError as error:
                problems.append(str(error))
            finally:
                browser.close()
        self.result("the timeline marks the scenes and goes where it is clicked; Space pauses, "
                    "the arrows step", problems)

    def missing_features(self):
        # A browser without them, as the page sees it: the names taken away before it runs.
        cases = [("WebAssembly", "headless", "delete window.WebAssembly;"),
                 ("Web Audio", "", "delete window.AudioContext; delete window.webkitAudioContext;")]
        for feature, query, script in cases:
            sentence = "This page needs %s, which this browser does not have." % feature
            title, page = self.page(self.args.site, query, 30, script)
            problems = []
            if title != "failed: " + sentence:
                problems.append("the title is %r" % title)
            if sentence not in (element_text(page, "console") or ""):
                problems.append("the page does not say %r" % sentence)
            self.result("a browser without %s: one plain sentence" % feature, problems)

    def sync(self):
        seconds = 4
        title, page = self.page(self.args.site, "autoplay&sync=%d" % seconds, 90)
        problems = []
        sync = json.loads(element_text(page, "sync") or "null")
        if title != "done" or sync is None:
            self.result("the real-time page keeps its retraces in step with its audio clock",
                        ["the page's title is %r and it wrote no pairs" % title])
            return
        pairs = sync["pairs"]  # [retrace presented, audio clock (s), page clock (ms)]
        first, last = pairs[0], pairs[-1]
        audio = last[1] - first[1]
        wall = (last[2] - first[2]) / 1000
        if sync["state"] != "running":
            problems.append("the audio context is %s" % sync["state"])
        if audio < seconds - 0.5 or not 0.9 < audio / max(wall, 1e-3) < 1.1:
            problems.append("%.2f s of audio clock in %.2f s of page clock" % (audio, wall))
        # A retrace is shown once the audio clock reached it, never before (a clock that
        # ran on its own would show each retrace before its sound), and soon after: a busy
        # machine may hold a picture back now and then, but not the show.
        lags = sorted(70 * heard - retrace for retrace, heard, _ in pairs)
        early = [(r, a) for r, a, _ in pairs if r > 70 * a + 0.5]
        for retrace, heard in early[:5]:
            problems.append("retrace %d shown at %.3f s of audio, before its time (%.1f)"
                            % (retrace, heard, 70 * heard))
        median, high = lags[len(lags) // 2], lags[int(0.95 * (len(lags) - 1))]
        final = 70 * last[1] - last[0]
        if median > 2 or high > 4 or final > 4:
            problems.append("retraces behind the audio clock: %.1f (median), %.1f (95th "
                            "percentile), %.1f (last)" % (median, high, final))
        if len(pairs) < 0.8 * 70 * audio:
            problems.append("only %d pictures in %.2f s" % (len(pairs), audio))
        self.result("the real-time page shows each retrace after its audio time and soon after "
                    "(%d pictures in %.1f s; %.1f retraces behind at the median)"
                    % (len(pairs), audio, median), problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--intro", required=True, help="the desktop build's intro")
    parser.add_argument("--site", required=True, help="the browser build's site folder")
    parser.add_argument("--assets", required=True, help="the shipped data files")
    parser.add_argument("--golden", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "golden", "frames.txt"),
        help="the list of every frame's and the audio's hash of the shipped show")
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--only", choices=["frames", "failures", "sync", "player"])
    args = parser.parse_args()
    args.intro = os.path.abspath(args.intro)
    args.site = os.path.abspath(args.site)
    args.assets = os.path.abspath(args.assets)
    args.golden = os.path.abspath(args.golden)
    checks = Checks(args)
    started = time.time()
    try:
        if args.only in (None, "frames"):
            checks.frames_and_report()
        if args.only in (None, "failures"):
            checks.failures_on_the_page()
            checks.missing_features()
        if args.only in (None, "sync"):
            checks.start_and_end()
            checks.sync()
        if args.only in (None, "player"):
            checks.scripted_player()
            checks.timeline_and_keys()
    finally:
        shutil.rmtree(checks.scratch, ignore_errors=True)
    print("%s in %.0f s" % ("failed" if checks.failures else "passed", time.time() - started))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
