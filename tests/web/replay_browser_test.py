#!/usr/bin/python3
"""Replays in the browser build, in real headless Chromium against a real
plimwick-scores (with its verifier) that serves the build at /play/. One case
per run:

  replay_browser_test.py CASE SERVER_EXE WEB_DIR KEYWORD_FILE PICTURES_DIR NATIVE_SIM WASM_SIM_JS DATA_DIR

  watch     a recorded game uploaded to the server is watched at
            /play/?replay=ID: it plays, 4x runs faster, pause holds it still,
            the on-screen buttons answer the pointer and a finger, the
            progress bar fills to the end.
  bad       a replay the server does not have, and one recorded with other
            rules, each say so on screen; Enter then opens the game.
  verified  a game played in the page with keys goes to its end, its replay
            is uploaded and the server marks it verified; the same file
            verifies with plimwick-sim natively and as WebAssembly under node,
            byte for byte; the leaderboard's "watch" link plays it.

Pictures of every step are saved under PICTURES_DIR; figures are printed."""
import json
import os
import subprocess
import sys
import time
import urllib.request
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test  # noqa: E402
import devtools  # noqa: E402

# The watch's bar, in the page's pixels: the virtual screen's 800 units are
# the page's 640 pixels, and the bar is the bottom 48 units.
SCALE = 640 / 800.0
BAR_MID = int(480 - 24 * SCALE)
PAUSE_BUTTON = (int(28 * SCALE), BAR_MID)
SPEED_LEFT = [int((104 + 48 * i) * SCALE) for i in range(3)]
SPEED_W = int(44 * SCALE)
TRACK_X0, TRACK_X1 = int(252 * SCALE), int((800 - 128 - 16) * SCALE)
SELECTED = (255, 200, 60)
PLAYED = (90, 210, 110)
PANEL_TITLE = (255, 220, 90)


def expect(cond, message):
    if not cond:
        raise AssertionError(message)


def share_in(p, colour, x0, y0, w, h, tolerance=40):
    r0, g0, b0 = colour
    n = like = 0
    for y in range(max(0, y0), min(p.h, y0 + h)):
        for x in range(max(0, x0), min(p.w, x0 + w)):
            i = (y * p.w + x) * 3
            n += 1
            like += abs(p.rgb[i] - r0) + abs(p.rgb[i + 1] - g0) + abs(p.rgb[i + 2] - b0) <= tolerance
    return like / n if n else 0


def speed_shown(p):
    """The speed whose button is lit, or None (no bar)."""
    shares = [share_in(p, SELECTED, x + 3, BAR_MID - 8, SPEED_W - 6, 16) for x in SPEED_LEFT]
    best = max(range(3), key=lambda i: shares[i])
    return (1, 2, 4)[best] if shares[best] > 0.3 else None


def progress(p):
    """The share of the progress bar filled."""
    filled = 0
    for x in range(TRACK_X0, TRACK_X1):
        if share_in(p, PLAYED, x, BAR_MID - 2, 1, 5) > 0.5:
            filled = x - TRACK_X0 + 1
    return filled / float(TRACK_X1 - TRACK_X0)


def panel_title(p):
    """The watch's panel ("Paused" or a message in the middle, the end of
    the replay low) is up: its dark band, darkening whatever lies under it,
    and its title's yellow letters in the band (painted tiles under the band
    are darkened, so they never pass for letters). Returns the letters'
    share, 0 without the band."""
    best = 0
    for band_y, title_y in ((190, 175), (340, 333)):
        dark = n = 0
        for y in range(band_y, band_y + 60, 3):
            for x in range(55, 110, 3):
                i = (y * p.w + x) * 3
                n += 1
                dark += p.rgb[i] + p.rgb[i + 1] + p.rgb[i + 2] < 140
        if dark >= 0.9 * n:
            best = max(best, share_in(p, PANEL_TITLE, 250, title_y, 140, 47))
    return best


def game_area_change(a, b):
    return a.difference_in(b, 0, 40, 640, 390, threshold=24)


def console_lines(b):
    out = []
    for e in b.events:
        if e["method"] == "Runtime.consoleAPICalled":
            out.append(" ".join(str(a.get("value", "")) for a in e["params"].get("args", [])))
    return out


def playing_sources(b):
    return b.eval("(function(){var n=0;for(var id in AL.contexts){var s=AL.contexts[id].sources;"
                  "for(var k in s) if(s[k]&&s[k].state===0x1012) n++;}return n})()")


def record_game(sim, data, folder, seed=31, difficulty=3):
    """A game the native simulator plays and records (about 100 s of play)."""
    path = os.path.join(folder, "sim_%d_%d.plr" % (seed, difficulty))
    subprocess.run([sim, "--plain", "--difficulty", str(difficulty), "--seed", str(seed), "--levels", "3",
                    "--record", path, "--data", data], check=True, stdout=subprocess.DEVNULL, timeout=300)
    with open(path, "rb") as f:
        return f.read()


def upload(server, body):
    req = urllib.request.Request(server.origin + "/replays", data=body, method="POST",
                                 headers={"Content-Type": "application/octet-stream"})
    with urllib.request.urlopen(req, timeout=10) as r:
        expect(r.status == 202, "the upload was answered %d" % r.status)
        return r.read().decode().strip()


def verdict(server, rid, seconds=120):
    end = time.time() + seconds
    text = ""
    while time.time() < end:
        _, _, body = server.get("/replays/%s/verdict" % rid)
        text = body.decode().strip()
        if text not in ("queued", "running"):
            return text
        time.sleep(0.2)
    return text


class Watcher:
    def __init__(self, s):
        self.s = s
        self.b = s.browser

    def open(self, rid, name):
        """Opens /play/?replay=ID and waits for the first picture with the
        watch's bar; returns it and the seconds it took."""
        start = time.time()
        self.b.navigate(self.s.server.origin + "/play/?replay=" + rid)
        self.b.wait_for("typeof Module === 'object' && !!Module.canvas", 30, "the page's script")
        shot = self.s.wait_picture(120, lambda p: speed_shown(p) == 1, "the replay to start playing")
        took = time.time() - start
        self.s.keep(shot, name)
        return shot, took


def case_watch(s, sim, data):
    game = record_game(sim, data, s.folder)
    rid = upload(s.server, game)
    # (No report came with it: the server keeps it whatever its verdict.)
    print("figure: the server's verdict on the unreported game: %s" % verdict(s.server, rid))
    w = Watcher(s)
    b = s.browser
    first, took = w.open(rid, "replay_01_start")
    print("figure: %.2f s from navigating to /play/?replay=%s to the replay playing" % (took, rid))
    # Playing: the picture moves and the bar fills.
    b.pump(3.0)
    normal = s.keep(b.shot(), "replay_02_normal")
    expect(game_area_change(first, normal) > 0.002, "the replay does not move")
    expect(speed_shown(normal) == 1, "1x is not lit while playing at normal speed")
    sources = playing_sources(b)
    print("figure: %d sound sources playing while watching" % sources)
    expect(sources > 0, "nothing sounds while the replay plays")

    # The same stretch of time at 1x and at 4x.
    p0 = progress(b.shot())
    b.pump(4.0)
    p1 = progress(b.shot())
    b.key("4", True)
    b.key("4", False)
    b.pump(0.3)
    p2 = progress(b.shot())
    b.pump(4.0)
    fast = s.keep(b.shot(), "replay_03_4x")
    p3 = progress(fast)
    print("figure: progress in 4 s: %.3f at 1x, %.3f at 4x (%.1f times; 4 is the page keeping 60 updates a "
          "second)" % (p1 - p0, p3 - p2, (p3 - p2) / max(1e-6, p1 - p0)))
    expect(speed_shown(fast) == 4, "4x is not lit after the key 4")
    # Four game steps an update; a busy machine's page may run fewer
    # updates, so only "clearly faster" is asked.
    expect(p3 - p2 > 1.5 * (p1 - p0) > 0, "4x does not run faster than 1x (%.3f, %.3f)" % (p1 - p0, p3 - p2))

    # Paused: the picture and the bar hold still; the panel says so.
    b.tap("space", hold=0.1, after=0.5)
    paused = s.keep(b.shot(), "replay_04_paused")
    b.pump(2.0)
    still = b.shot()
    expect(panel_title(paused) > 0.002, "no 'Paused' panel")
    expect(still.difference(paused, threshold=24) < 0.0005, "the replay went on while paused")
    expect(abs(progress(still) - progress(paused)) < 0.004, "the bar moved while paused")
    # Space again goes on.
    b.tap("space", hold=0.1, after=1.5)
    resumed = b.shot()
    expect(game_area_change(resumed, still) > 0.002 and panel_title(resumed) < 0.001, "space did not go on")

    # The bar's buttons: a finger on pause, the mouse on 2x, then 1x.
    b.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    for kind, points in (("touchStart", [{"x": PAUSE_BUTTON[0], "y": PAUSE_BUTTON[1]}]), ("touchEnd", [])):
        b.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        b.pump(0.3)
    b.send("Emulation.setTouchEmulationEnabled", {"enabled": False})
    b.pump(0.5)
    touched = s.keep(b.shot(), "replay_05_touch_paused")
    expect(panel_title(touched) > 0.002, "a finger on the pause button did not pause")
    for kind in ("mousePressed", "mouseReleased"):
        b.send("Input.dispatchMouseEvent", {"type": kind, "x": SPEED_LEFT[1] + SPEED_W // 2, "y": BAR_MID,
                                            "button": "left", "clickCount": 1})
        b.pump(0.2)
    b.pump(0.5)
    expect(speed_shown(b.shot()) == 2, "a click on 2x did not choose it")
    b.tap("space", hold=0.1, after=0.3)
    b.key("4", True)
    b.key("4", False)

    # To the end at 4x: the bar full and the end panel, which stays.
    end = time.time() + 150
    shot = b.shot()
    while time.time() < end and not (progress(shot) > 0.97 and panel_title(shot) > 0.002):
        b.pump(1.0)
        shot = b.shot()
    s.keep(shot, "replay_06_end")
    expect(progress(shot) > 0.97, "the bar never filled (%.3f)" % progress(shot))
    expect(panel_title(shot) > 0.002, "no end panel")
    lines = [ln for ln in console_lines(b) if "reproduces" in ln]
    expect(lines and lines[0].startswith("reproduces: "), "the page's play did not reproduce: %s" % lines)
    b.pump(3.0)
    expect(b.eval("document.getElementById('over').hidden"), "the page ended instead of offering to watch again")
    # Watch again: back to the start.
    b.tap("space", hold=0.1, after=1.0)
    again = s.keep(b.shot(), "replay_07_again")
    expect(progress(again) < 0.1 and panel_title(again) < 0.001, "space at the end did not start again")
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


def case_bad(s, sim, data):
    b = s.browser
    # No such replay.
    start = time.time()
    b.navigate(s.server.origin + "/play/?replay=987654321")
    b.wait_for("typeof Module === 'object' && !!Module.canvas", 30, "the page's script")
    missing = s.wait_picture(120, lambda p: panel_title(p) > 0.002, "the message about a missing replay")
    print("figure: %.2f s to the message about a missing replay" % (time.time() - start))
    s.keep(missing, "replay_bad_01_missing")
    said = [ln for ln in console_lines(b) if "cannot be watched" in ln]
    expect(said and "no replay 987654321" in said[-1], "the page did not say the replay is missing: %s" % said)

    # A replay recorded with other rules: the server keeps it, the page
    # fetches it, and says it cannot play it.
    game = bytearray(record_game(sim, data, s.folder, seed=5, difficulty=2))
    digest_at = 10  # after the magic (8) and the format version (2); the file's CRC-32 made to match
    game[digest_at] ^= 0x5A
    game[-4:] = zlib.crc32(bytes(game[:-4])).to_bytes(4, "little")
    rid = upload(s.server, bytes(game))
    b.events.clear()
    b.navigate(s.server.origin + "/play/?replay=" + rid)
    b.wait_for("typeof Module === 'object' && !!Module.canvas", 30, "the page's script")
    other = s.wait_picture(120, lambda p: panel_title(p) > 0.002, "the message about other rules")
    s.keep(other, "replay_bad_02_other_rules")
    said = [ln for ln in console_lines(b) if "cannot be watched" in ln]
    expect(said and ("rules" in said[-1] or "damaged" in said[-1]),
           "the page did not say why the replay cannot be watched: %s" % said)
    print("figure: the page said: %s" % said[-1])
    expect(b.eval("document.getElementById('over').hidden"), "the page ended instead of saying why")
    # Enter leaves for the game itself.
    b.click_canvas()
    b.tap("Return", hold=0.1, after=0.5)
    b.wait_for("location.search === ''", 20, "the page of the game")
    s.wait_picture(120, lambda p: p.share_like(browser_test.LOADING_BEIGE) < 0.05 and not p.blank()
                   and speed_shown(p) is None and panel_title(p) < 0.001, "the game's title")
    s.keep(b.shot(), "replay_bad_03_game")
    errors = [e for e in b.errors() if "/replays/" not in e]
    expect(not errors, "console errors: %s" % errors)


def case_verified(s, sim, data, wasm_sim):
    """A game in the page, to its end, verified on the server."""
    _, title = s.open_to_title("verified_")
    b = s.browser
    b.tap("Down")
    b.tap("Return")
    s.wait_picture(20, lambda p: p.difference(title) > 0.3, "the name entry")
    b.pump(0.5)
    for key, hold in browser_test.NAME_KEYS:
        b.tap(key, hold=hold, after=0.2)
    b.tap("Return")
    b.wait_for("!!(Module.plimState && Module.plimState.flushed > 0 && !Module.plimState.running)", 20,
               "the profile to be stored")
    b.pump(1.5)
    # The marker is on the name: up to "Start Game", then the difficulty list.
    b.tap("Up")
    b.tap("Return")
    b.pump(1.0)
    before_game = b.shot()
    b.tap("Return")
    started = s.wait_picture(30, lambda p: p.difference(before_game) > 0.3, "the game to start")
    b.pump(1.0)
    game_start = time.time()
    # A few hops paint tiles and score.
    shot = started
    for _ in range(3):
        _, _, shot = browser_test.hop(b, shot)
    s.keep(shot, "verified_01_played")
    b.tap("Escape")
    s.wait_picture(20, lambda p: p.share_dark() > 0.4, "the pause menu")
    b.pump(1.0)
    b.tap("Up")
    b.tap("Return")
    s.wait_picture(20, lambda p: p.share_dark() < 0.2, "the game-over banner")
    print("figure: the game in the page lasted %.1f s" % (time.time() - game_start))
    s.keep(b.shot(), "verified_02_game_over")

    # The replay reaches the server after the report and is verified.
    end = time.time() + 120
    rows = []
    while time.time() < end:
        _, _, body = s.server.get("/api/leaderboard?difficulty=2")
        rows = json.loads(body)["rows"]
        if rows and rows[0].get("verified"):
            break
        b.pump(0.5)
    posted = b.eval("JSON.stringify(performance.getEntriesByType('resource').map(function(e){return e.name})"
                    ".filter(function(n){return /replays/.test(n)}))")
    expect(rows and rows[0].get("verified"),
           "the page's game was not verified (rows %s, requests %s, server log %s)"
           % (rows, posted, open(os.path.join(s.folder, "server.log"), errors="replace").read()[-800:]))
    rid = rows[0]["replay"].rsplit("/", 1)[1]
    expect(verdict(s.server, rid) == "verified", "the verdict is not 'verified'")
    print("figure: the page's game: score %d, replay %s" % (rows[0]["score"], rid))

    # The same file through plimwick-sim, native and WebAssembly.
    _, _, replay_file = s.server.get("/replays/" + rid)
    path = os.path.join(s.folder, "browser_game.plr")
    with open(path, "wb") as f:
        f.write(replay_file)
    print("figure: the page's replay is %d bytes" % len(replay_file))
    native = subprocess.run([sim, "--replay", path], capture_output=True, timeout=120)
    expect(native.returncode == 0 and native.stdout.startswith(b"reproduces\n"),
           "the native simulator says: %r" % native.stdout)
    if os.path.isfile(wasm_sim):
        wasm = subprocess.run(["node", "--no-experimental-fetch", wasm_sim, "--replay", path], capture_output=True,
                              timeout=300, env=dict(os.environ, NODE_PATH="/usr/share/nodejs"))
        expect(wasm.stdout == native.stdout and wasm.returncode == native.returncode,
               "WebAssembly and native differ: %r / %r" % (wasm.stdout, native.stdout))
    else:
        print("no WebAssembly simulator at %s: the node comparison is left to web.replay_sim" % wasm_sim)

    # The leaderboard's watch link plays it.
    _, _, board = s.server.get("/")
    link = "/play/?replay=" + rid
    expect(('href="%s"' % link).encode() in board, "the leaderboard has no watch link for it")
    w = Watcher(s)
    _, took = w.open(rid, "verified_03_watching")
    b.pump(2.0)
    s.keep(b.shot(), "verified_04_watching")
    print("figure: %.2f s from the watch link to the replay playing" % took)


def main():
    cases = ("watch", "bad", "verified")
    if len(sys.argv) != 9 or sys.argv[1] not in cases:
        print("usage: replay_browser_test.py {%s} SERVER_EXE WEB_DIR KEYWORD_FILE PICTURES_DIR NATIVE_SIM "
              "WASM_SIM_JS DATA_DIR" % "|".join(cases))
        return 2
    case, server_exe, web_dir, keyword_file, pictures, sim, wasm_sim, data = sys.argv[1:9]
    if not os.path.isfile(os.path.join(web_dir, "index.html")):
        print("no browser build in %s (scripts/web makes it)" % web_dir)
        return 77
    devtools.KEYS.setdefault("4", ("4", "Digit4", 52, "4"))
    s = browser_test.Session(server_exe, web_dir, keyword_file, pictures)
    try:
        if case == "watch":
            case_watch(s, sim, data)
        elif case == "bad":
            case_bad(s, sim, data)
        else:
            case_verified(s, sim, data, wasm_sim)
    finally:
        s.close()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
