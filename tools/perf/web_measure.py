#!/usr/bin/env python3
"""What the browser build costs, side by side with the desktop build in one run.

For RUNS rounds, in turns: the desktop show headless (its CPU time, user + system), then
the page's headless show in a fresh headless Chromium (the CPU time of the page's main
thread and of its whole renderer process, from Chromium's own metrics, and the time of
each retrace's work as the page measured it on its clock, to 5 us, since the site is served
cross-origin isolated here). A busy machine stops a
process now and then for tens of milliseconds, so a retrace's cost is taken as the least
over the runs. Then what the real-time page costs while it plays (its CPU time over some
seconds of the show, with sound), and the site's size, raw and as gzip -9 would transfer it.

Usage: tools/perf/web_measure.py [--runs 5] [--build build] [--site build-web/site]
"""
import argparse
import gzip
import html
import json
import os
import re
import resource
import statistics
import subprocess
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tools", "web"))
from chromium import Chromium, Site  # noqa: E402


def native_cpu(intro, assets):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([intro, "--headless", "--data", assets], check=True,
                   stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def page_run(chromium, site):
    with Site(site, isolated=True) as served:
        browser = Chromium(chromium, served.url + "index.html?headless&report")
        try:
            title = browser.wait_until_finished(300)
            metrics = browser.metrics()
            page = browser.evaluate("document.documentElement.outerHTML")
        finally:
            browser.close()
    if title != "done":
        raise RuntimeError("the page ended with the title %r" % title)

    def pre(name):
        return json.loads(html.unescape(re.search(r'<pre id="%s"[^>]*>(.*?)</pre>' % name,
                                                  page, re.S).group(1)))
    return metrics, pre("timing"), pre("report")


def realtime_cost(chromium, site, seconds):
    """CPU seconds of the page's main thread and renderer over that many seconds of show."""
    with Site(site) as served:
        browser = Chromium(chromium, served.url + "index.html?autoplay")
        try:
            time.sleep(3)  # loaded and playing
            before = browser.metrics()
            time.sleep(seconds)
            after = browser.metrics()
        finally:
            browser.close()
    return (after["ThreadTime"] - before["ThreadTime"], after["ProcessTime"] - before["ProcessTime"])


def scene_at(report, retrace):
    for scene in report["scenes"]:
        if scene["start"]["retrace"] <= retrace < max(scene["end"]["retrace"],
                                                      scene["start"]["retrace"] + 1):
            return scene["name"]
    return "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(root, "build"))
    parser.add_argument("--site", default=os.path.join(root, "build-web", "site"))
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--realtime", type=float, default=20,
                        help="seconds of the real-time page to measure (0: none)")
    args = parser.parse_args()
    intro = os.path.join(args.build, "intro")
    assets = os.path.join(root, "assets")

    rows = []
    least = None  # each retrace's least time over the runs
    report = None
    for run in range(args.runs):
        cpu = native_cpu(intro, assets)
        metrics, timing, report = page_run(args.chromium, args.site)
        rows.append((cpu, metrics["ThreadTime"], metrics["ProcessTime"], timing["mainMs"] / 1000))
        print("run %d: desktop %.2f s CPU; page main thread %.2f s, renderer %.2f s CPU, main() "
              "%.2f s" % ((run + 1,) + rows[-1]))
        times = timing["frameMs"]
        least = times if least is None else [min(a, b) for a, b in zip(least, times)]

    # The scenes' frame loops, without the first ten retraces of each scene, where a scene
    # loads its pictures and objects.
    starts = [scene["start"]["retrace"] for scene in report["scenes"]]
    ranked = sorted(((ms, retrace) for retrace, ms in enumerate(least)), reverse=True)
    steady = [(ms, retrace) for ms, retrace in ranked
              if not any(start <= retrace < start + 10 for start in starts)]
    for scene in report["scenes"]:
        start, end = scene["start"]["retrace"], scene["end"]["retrace"]
        times = sorted(least[start + 10:end])
        if times:
            print("%-14s retraces %5d-%5d: median %.2f ms, 99th percentile %.2f ms, heaviest "
                  "%.2f ms (its first ten: %.2f ms together)" % (
                      scene["name"], start, end, statistics.median(times),
                      times[int(0.99 * (len(times) - 1))], times[-1],
                      sum(least[start:start + 10])))
    for name, frames in (("all retraces", ranked), ("the scenes' loops", steady)):
        print("heaviest of %s (least of %d runs): %s" % (name, args.runs, ", ".join(
            "%.2f ms at %d (%s)" % (ms, retrace, scene_at(report, retrace))
            for ms, retrace in frames[:4])))

    def line(name, column):
        values = [row[column] for row in rows]
        return "%-34s median %.2f s, least %.2f s" % (name, statistics.median(values),
                                                       min(values))
    print(line("desktop, CPU", 0))
    print(line("page main thread, CPU", 1))
    print(line("page renderer process, CPU", 2))
    print(line("page main(), wall clock", 3))
    native = statistics.median(row[0] for row in rows)
    print("ratio to the desktop (medians): main thread %.2f, renderer %.2f"
          % (statistics.median(row[1] for row in rows) / native,
             statistics.median(row[2] for row in rows) / native))

    if args.realtime > 0:
        thread, process = realtime_cost(args.chromium, args.site, args.realtime)
        print("real-time page, %.0f s of show from its third second: main thread %.0f %%, "
              "renderer %.0f %% of a core" % (args.realtime, 100 * thread / args.realtime,
                                             100 * process / args.realtime))

    raw = packed = 0
    for name in sorted(os.listdir(args.site)):
        data = open(os.path.join(args.site, name), "rb").read()
        size = len(gzip.compress(data, 9))
        raw += len(data)
        packed += size
        print("%-14s %9d bytes, %9d with gzip -9" % (name, len(data), size))
    print("%-14s %9d bytes, %9d with gzip -9 (%.2f MB)" % ("site", raw, packed, packed / 1e6))
    print("load average during the run: %.1f %.1f %.1f" % os.getloadavg())


if __name__ == "__main__":
    main()
