"""The pieces the browser tests share: a real plimwick-scores on loopback
serving the browser build, a real headless Chromium driven over the DevTools
protocol, and pictures read back from it. Every wait is bounded."""
import base64
import json
import os
import queue
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ScoreServer:
    """plimwick-scores on 127.0.0.1 with its own SQLite file and the web build."""

    def __init__(self, exe, web_root, keyword_file, folder):
        self.port = free_port()
        conf = os.path.join(folder, "scores.conf")
        with open(conf, "w") as f:
            f.write("listen = 127.0.0.1\nport = %d\nsqlite_path = %s\nweb_root = %s\nkeyword_file = %s\n"
                    "access_log = off\nrefresh_ms = 0\n"
                    % (self.port, os.path.join(folder, "scores.db"), web_root, keyword_file))
        self.log = open(os.path.join(folder, "server.log"), "wb")
        self.proc = subprocess.Popen([exe, "--config", conf], stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.time() + 30
        while time.time() < deadline:
            try:
                self.get("/healthz")
                return
            except OSError:
                if self.proc.poll() is not None:
                    raise RuntimeError("plimwick-scores ended at start-up")
                time.sleep(0.1)
        raise RuntimeError("plimwick-scores did not answer")

    @property
    def origin(self):
        return "http://127.0.0.1:%d" % self.port

    def get(self, path, headers=None):
        req = urllib.request.Request(self.origin + path, headers=headers or {})
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.status, dict(r.headers), r.read()

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


# Keys as the page sees them: key, code, keyCode, and the character typed.
KEYS = {
    "Return": ("Enter", "Enter", 13, "\r"),
    "Escape": ("Escape", "Escape", 27, None),
    "Left": ("ArrowLeft", "ArrowLeft", 37, None),
    "Up": ("ArrowUp", "ArrowUp", 38, None),
    "Right": ("ArrowRight", "ArrowRight", 39, None),
    "Down": ("ArrowDown", "ArrowDown", 40, None),
    "space": (" ", "Space", 32, " "),
    "x": ("x", "KeyX", 88, "x"),
    "F4": ("F4", "F4", 115, None),
    "F11": ("F11", "F11", 122, None),
}


class Browser:
    """Headless Chromium with SwiftShader's WebGL, one page, over DevTools."""

    def __init__(self, profile_dir, width=640, height=480, autoplay="no-user-gesture-required", extra=()):
        self.width, self.height = width, height
        args = ["chromium", "--headless=new", "--no-sandbox", "--use-angle=swiftshader",
                "--enable-unsafe-swiftshader", "--remote-debugging-port=0", "--remote-allow-origins=*",
                "--user-data-dir=" + profile_dir, "--window-size=%d,%d" % (width, height),
                "--autoplay-policy=" + autoplay, "--no-first-run", "--disable-extensions",
                "--disable-background-timer-throttling", "--disable-renderer-backgrounding"] + list(extra) + ["about:blank"]
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        lines = queue.Queue()
        threading.Thread(target=self._read_stderr, args=(lines,), daemon=True).start()
        ws_url = None
        deadline = time.time() + 30
        while time.time() < deadline and ws_url is None:
            try:
                line = lines.get(timeout=1)
            except queue.Empty:
                continue
            m = re.search(r"DevTools listening on (ws://\S+)", line)
            if m:
                ws_url = m.group(1)
        if not ws_url:
            self.proc.kill()
            raise RuntimeError("chromium did not start its DevTools endpoint")
        self.http = "http://" + ws_url.split("/")[2]
        self.events = []
        self.cast = None
        self.next_id = 0
        self.ws = None
        self.attach()

    def _read_stderr(self, lines):
        for raw in self.proc.stderr:
            lines.put(raw.decode("utf-8", "replace"))

    def attach(self):
        with urllib.request.urlopen(self.http + "/json", timeout=10) as r:
            targets = json.load(r)
        page = next(t for t in targets if t.get("type") == "page")
        self.target = page["id"]
        if self.ws:
            self.ws.close()
        self.ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=30, suppress_origin=True)
        for method in ("Runtime.enable", "Page.enable", "Log.enable"):
            self.send(method)
        self.send("Emulation.setFocusEmulationEnabled", {"enabled": True})
        # The page gets exactly the desktop window's client size.
        self.send("Emulation.setDeviceMetricsOverride", {"width": self.width, "height": self.height,
                                                         "deviceScaleFactor": 1, "mobile": False})

    def new_page(self):
        """Opens a fresh tab (the old one was closed) and attaches to it."""
        with urllib.request.urlopen(urllib.request.Request(self.http + "/json/new?about:blank", method="PUT"),
                                    timeout=10) as r:
            json.load(r)
        self.attach()

    def send(self, method, params=None, timeout=60):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params or {}}))
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.ws.settimeout(max(0.1, deadline - time.time()))
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self._event(msg)
        raise RuntimeError(method + " timed out")

    def _event(self, msg):
        if msg["method"] != "Page.screencastFrame":
            self.events.append(msg)
            return
        # Each frame is acknowledged at once: the browser sends the next one
        # only then.
        p = msg["params"]
        if self.cast is not None:
            self.cast.append((p.get("metadata", {}).get("timestamp", 0.0), base64.b64decode(p["data"])))
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": "Page.screencastFrameAck",
                                 "params": {"sessionId": p["sessionId"]}}))

    def start_cast(self):
        """Starts recording every frame the page presents (PNGs with the
        wall-clock time of their presentation): far more of them than
        screenshots one by one can catch."""
        self.cast = []
        self.send("Page.startScreencast", {"format": "png", "everyNthFrame": 1})

    def stop_cast(self):
        """Stops recording; returns [(seconds since the epoch, png bytes)]."""
        self.send("Page.stopScreencast")
        frames, self.cast = self.cast, None
        return frames

    def pump(self, seconds):
        """Lets time pass while collecting events."""
        end = time.time() + seconds
        while time.time() < end:
            self.ws.settimeout(max(0.05, end - time.time()))
            try:
                msg = json.loads(self.ws.recv())
            except websocket.WebSocketTimeoutException:
                break
            if "method" in msg:
                self._event(msg)

    def eval(self, expression, await_promise=False):
        r = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": await_promise})
        if "exceptionDetails" in r:
            raise RuntimeError("page script failed: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def wait_for(self, expression, seconds, what):
        end = time.time() + seconds
        while time.time() < end:
            if self.eval(expression):
                return
            self.pump(0.1)
        raise AssertionError("timed out waiting for " + what)

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def errors(self):
        """Console errors and uncaught exceptions seen so far."""
        out = []
        for e in self.events:
            m, p = e["method"], e.get("params", {})
            if m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
                out.append(" ".join(str(a.get("value", a.get("description", ""))) for a in p.get("args", [])))
            elif m == "Runtime.exceptionThrown":
                out.append(json.dumps(p.get("exceptionDetails", {}))[:400])
            elif m == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
                out.append(p["entry"].get("text", ""))
        return out

    def click_canvas(self):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": self.width // 2, "y": self.height // 2,
                                                   "button": "left", "clickCount": 1})

    def key(self, name, down):
        key, code, keycode, text = KEYS[name]
        params = {"type": "keyDown" if down else "keyUp", "key": key, "code": code,
                  "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode}
        if down and text:
            params["text"] = text
            params["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", params)

    def tap(self, name, hold=0.4, after=0.25):
        self.key(name, True)
        self.pump(hold)
        self.key(name, False)
        self.pump(after)

    def shot(self):
        r = self.send("Page.captureScreenshot", {"format": "png"})
        return Picture(base64.b64decode(r["data"]))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Picture:
    """A PNG and its pixels (through ImageMagick), with the measures the
    desktop tests use."""

    def __init__(self, png):
        self.png = png
        out = subprocess.run(["convert", "png:-", "-depth", "8", "ppm:-"], input=png, capture_output=True,
                             check=True).stdout
        # P6 header: magic, width, height, maxval, then the bytes.
        fields = out.split(maxsplit=4)
        self.w, self.h = int(fields[1]), int(fields[2])
        self.rgb = fields[4][: self.w * self.h * 3]

    @staticmethod
    def load(path):
        with open(path, "rb") as f:
            return Picture(f.read())

    def save(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(self.png)

    def _pixels(self, step=1):
        b = self.rgb
        for i in range(0, len(b) - 2, 3 * step):
            yield b[i], b[i + 1], b[i + 2]

    def share_like(self, colour, tolerance=30):
        r0, g0, b0 = colour
        n = like = 0
        for r, g, b in self._pixels(3):
            n += 1
            like += abs(r - r0) + abs(g - g0) + abs(b - b0) <= tolerance
        return like / n if n else 0

    def share_blue(self):
        """The share of clearly blue pixels (the loading screen's emblem)."""
        n = blue = 0
        for r, g, b in self._pixels(3):
            n += 1
            blue += b > r + 60 and b > g + 40
        return blue / n if n else 0

    def share_dark(self, level=24):
        n = dark = 0
        for r, g, b in self._pixels(3):
            n += 1
            dark += r < level and g < level and b < level
        return dark / n if n else 0

    def blank(self):
        mid = (self.w * self.h // 2) * 3
        return self.share_like(tuple(self.rgb[mid:mid + 3]), 12) > 0.995

    def difference(self, other, threshold=48):
        """The share of pixels that differ clearly (sizes must match)."""
        if (self.w, self.h) != (other.w, other.h):
            return 1.0
        a, b = self.rgb, other.rgb
        n = differ = 0
        for i in range(0, len(a) - 2, 9):
            n += 1
            differ += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > threshold
        return differ / n if n else 1.0


    def difference_in(self, other, x0, y0, w, h, threshold=48):
        """The same within a rectangle of the picture."""
        if (self.w, self.h) != (other.w, other.h):
            return 1.0
        a, b = self.rgb, other.rgb
        n = differ = 0
        for y in range(max(0, y0), min(self.h, y0 + h)):
            for x in range(max(0, x0), min(self.w, x0 + w)):
                i = (y * self.w + x) * 3
                n += 1
                differ += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > threshold
        return differ / n if n else 0


def temp_folder(prefix):
    d = tempfile.mkdtemp(prefix=prefix)
    return d, lambda: shutil.rmtree(d, ignore_errors=True)
