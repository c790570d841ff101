#!/usr/bin/env python3
"""Makes docs/web-page.png, the README's picture of the page: the site served on
127.0.0.1 in headless Chromium, the start panel clicked, and the page as it looks some
seconds into the show. Needs the built site (make web).
Usage: tools/docs/web-screenshot.py [--seconds 40] [--size 1280x720]"""
import argparse
import os
import sys
import time

root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(root, "tools", "web"))
from chromium import Chromium, Site  # noqa: E402

parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
parser.add_argument("--site", default=os.path.join(root, "build-web", "site"))
parser.add_argument("--out", default=os.path.join(root, "docs", "web-page.png"))
parser.add_argument("--seconds", type=float, default=40)
parser.add_argument("--size", default="1280x720")
parser.add_argument("--chromium", default="chromium")
args = parser.parse_args()
width, height = (int(n) for n in args.size.split("x"))

with Site(args.site) as site:
    browser = Chromium(args.chromium, site.url + "index.html", width, height)
    try:
        deadline = time.time() + 30
        while not browser.evaluate("!document.getElementById('start').hidden"):
            if time.time() > deadline:
                sys.exit("the page offered no start panel")
            time.sleep(0.1)
        browser.evaluate("document.getElementById('start-button').click()", gesture=True)
        time.sleep(args.seconds)
        open(args.out, "wb").write(browser.screenshot())
    finally:
        browser.close()
print("%s: the page %.0f s into the show" % (os.path.relpath(args.out), args.seconds))
