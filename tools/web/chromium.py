"""Headless Chromium for the browser build's tests and tools: a folder served on
127.0.0.1, and a page driven through Chromium's DevTools pipe (no WebDriver needed)."""
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

# ---------------------------------------------------------------------------------------
# The site on 127.0.0.1


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})
    isolated = False

    def end_headers(self):
        if self.isolated:
            # A cross-origin isolated page reads its clock to 5 us instead of 100 us.
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()

    def log_message(self, *args):
        pass


class IsolatedHandler(QuietHandler):
    isolated = True


class Site:
    """Serves a folder on a free port of 127.0.0.1 while in a with block; isolated, with
    the headers that make the page cross-origin isolated (for finer clocks)."""

    def __init__(self, folder, isolated=False):
        handler = functools.partial(IsolatedHandler if isolated else QuietHandler,
                                    directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *args):
        self.server.shutdown()
        self.server.server_close()


# ---------------------------------------------------------------------------------------
# Headless Chromium through the DevTools pipe (file descriptors 3 and 4 of the browser)


class Chromium:
    """One page in a fresh headless Chromium with a viewport of the given size. The page
    is opened once the browser is under control, so nothing of it runs unobserved;
    before_load is JavaScript that runs ahead of the page's own scripts."""

    def __init__(self, binary, url, width=1280, height=800, before_load=None):
        self.profile = tempfile.mkdtemp(prefix="intro-chromium-")
        to_browser, self.commands = os.pipe()
        self.replies, from_browser = os.pipe()

        def give_pipes():
            reading, writing = os.dup(to_browser), os.dup(from_browser)
            os.dup2(reading, 3)
            os.dup2(writing, 4)

        self.process = subprocess.Popen(
            [binary, "--headless", "--no-sandbox", "--disable-gpu", "--mute-audio",
             "--autoplay-policy=no-user-gesture-required", "--no-first-run",
             "--window-size=%d,%d" % (width, height), "--hide-scrollbars",
             "--remote-debugging-pipe", "--user-data-dir=" + self.profile, "about:blank"],
            pass_fds=(3, 4), preexec_fn=give_pipes,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser)
        os.close(from_browser)
        self.pending = b""
        self.next_id = 0
        page = None
        deadline = time.time() + 30
        while page is None and time.time() < deadline:
            targets = self.call("Target.getTargets")["targetInfos"]
            page = next((t for t in targets if t["type"] == "page"), None)
            time.sleep(0.05)
        if page is None:
            raise RuntimeError("Chromium opened no page")
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": page["targetId"], "flatten": True})["sessionId"]
        self.call("Performance.enable", {}, self.session)
        self.call("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                         "deviceScaleFactor": 1,
                                                         "mobile": False}, self.session)
        self.call("Page.enable", {}, self.session)
        if before_load:
            self.call("Page.addScriptToEvaluateOnNewDocument", {"source": before_load},
                      self.session)
        self.call("Page.navigate", {"url": url}, self.session)

    def call(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.commands, json.dumps(message).encode() + b"\0")
        while True:
            while b"\0" not in self.pending:
                chunk = os.read(self.replies, 1 << 16)
                if not chunk:
                    raise RuntimeError("Chromium closed its DevTools pipe")
                self.pending += chunk
            raw, self.pending = self.pending.split(b"\0", 1)
            reply = json.loads(raw)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError("%s: %s" % (method, reply["error"]))
                return reply["result"]

    def evaluate(self, expression, gesture=False):
        """The value of a JavaScript expression on the page; with gesture, as if the user
        had clicked (a page may start its sound only then)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "userGesture": gesture}, self.session)
        return result["result"].get("value")

    def screenshot(self):
        """The page as PNG bytes."""
        shot = self.call("Page.captureScreenshot", {"format": "png"}, self.session)
        return base64.b64decode(shot["data"])

    def metrics(self):
        """The page's performance metrics: ThreadTime (the main thread's CPU seconds),
        ProcessTime (the page's process), TaskDuration and more."""
        metrics = self.call("Performance.getMetrics", {}, self.session)["metrics"]
        return {metric["name"]: metric["value"] for metric in metrics}

    def wait_until_finished(self, seconds):
        """Waits for the title "done" or "failed: ..."; returns the title."""
        deadline = time.time() + seconds
        title = ""
        while time.time() < deadline:
            try:
                title = self.evaluate("document.title") or ""
            except RuntimeError:
                title = ""  # the page is between two documents
            if title == "done" or title.startswith("failed"):
                break
            time.sleep(0.2)
        return title

    def close(self):
        self.process.kill()
        self.process.wait()
        os.close(self.commands)
        os.close(self.replies)
        shutil.rmtree(self.profile, ignore_errors=True)


def load_page(binary, url, seconds, before_load=None):
    """Opens the page, waits until it finished; returns (title, the page's HTML)."""
    browser = Chromium(binary, url, before_load=before_load)
    try:
        title = browser.wait_until_finished(seconds)
        return title, browser.evaluate("document.documentElement.outerHTML")
    finally:
        browser.close()
