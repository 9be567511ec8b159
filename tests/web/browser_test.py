#!/usr/bin/python3
"""The browser build played in real headless Chromium (SwiftShader's WebGL)
against a real plimwick-scores that serves it at /play/. One case per run:

  browser_test.py CASE SERVER_EXE WEB_DIR KEYWORD_FILE PICTURES_DIR [DESKTOP_EXE]

Pictures of every screen are saved under PICTURES_DIR for a person to look
at; figures (times, frame rate) are printed."""
import json
import os
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import websocket  # noqa: E402

LOADING_BEIGE = (180, 160, 120)


def loading_with_emblem(p):
    """The loading screen once its emblem is (at least mostly) drawn."""
    return p.share_like(LOADING_BEIGE) > 0.2 and p.share_blue() > 0.1


def settled_title(p):
    return p.share_like(LOADING_BEIGE) < 0.05 and not p.blank()


def emblem_frames(grab, seconds, what, first=None):
    """Every loading frame with the emblem that grab() catches until the title
    shows, oldest first. The emblem's tiles fall into place as the loader
    advances and then hold still for the loader's last ~28 steps (about half
    a second), longer than a capture takes: the last frames caught are the
    completed emblem, the moment the two builds are compared at. first is a
    loading frame already caught."""
    end = time.time() + seconds
    frames = [first] if first is not None and loading_with_emblem(first) else []
    shot = None
    while time.time() < end:
        shot = grab()
        if shot is None:
            continue
        if settled_title(shot):
            if not frames:
                raise AssertionError("%s went to the title without a frame of the emblem caught" % what)
            return frames
        if loading_with_emblem(shot):
            frames.append(shot)
    raise AssertionError("timed out waiting for %s's title (emblem frames caught: %d, last beige %.2f)"
                         % (what, len(frames), shot.share_like(LOADING_BEIGE) if shot else -1))


def page_first_loading(frames):
    """The first recorded frame of the loading screen: (its time, it)."""
    for at, png in frames:
        p = devtools.Picture(png)
        if p.share_like(LOADING_BEIGE) > 0.3:
            return at, p
    raise AssertionError("the page never showed its loading screen (%d frames)" % len(frames))


def page_last_loading(frames, most=12):
    """From the recorded frames, which end at the settled title: when the
    title was first presented, and the last frames with the emblem before it
    (up to most, oldest first). The emblem's tiles fall into place as the
    loader advances and then hold still for the loader's last ~28 steps, so
    these are frames of the completed emblem, the moment compared with the
    desktop build."""
    i = len(frames) - 1
    while i >= 0 and settled_title(devtools.Picture(frames[i][1])):
        i -= 1
    title_at = frames[i + 1][0]
    kept = []
    # The loader's very last frame is the bare background (the loader is
    # reset as its last step runs); a frame or two between may be neither.
    skip = 3
    while i >= 0 and len(kept) < most:
        p = devtools.Picture(frames[i][1])
        if loading_with_emblem(p):
            kept.append(p)
        elif kept or skip == 0:
            break  # tiles still falling: earlier frames are further from the end
        else:
            skip -= 1
        i -= 1
    if not kept:
        for at, png in frames:
            p = devtools.Picture(png)
            print("recorded frame at %.3f: beige %.3f, blue %.3f" % (at, p.share_like(LOADING_BEIGE), p.share_blue()))
        raise AssertionError("the page went to the title without a recorded frame of the emblem")
    return title_at, kept[::-1]


# The names the keys below spell in the name entry (see the desktop
# playthrough test, which spells the same).
NAME_KEYS = [("Left", 0.4), ("Up", 0.2), ("Right", 0.4), ("Up", 0.2), ("Up", 0.2), ("Right", 0.4),
             ("Right", 0.4), ("Right", 0.4), ("space", 0.4), ("space", 0.4), ("x", 0.4), ("Up", 0.2)]
ENTERED_NAME = "Pamef       A"


class Session:
    def __init__(self, server_exe, web_dir, keyword_file, pictures, desktop_exe=None):
        self.desktop_exe = desktop_exe
        self.folder, self.cleanup = devtools.temp_folder("plim_web_")
        self.pictures = pictures
        self.server = devtools.ScoreServer(server_exe, web_dir, keyword_file, self.folder)
        self.browser = devtools.Browser(os.path.join(self.folder, "chromium"))
        self.url = self.server.origin + "/play/"

    def close(self):
        self.browser.close()
        self.server.stop()
        self.cleanup()

    def keep(self, picture, name):
        picture.save(os.path.join(self.pictures, name + ".png"))
        return picture

    def wait_picture(self, seconds, wanted, what):
        end = time.time() + seconds
        shot = None
        while time.time() < end:
            shot = self.browser.shot()
            if wanted(shot):
                return shot
            self.browser.pump(0.1)
        if shot is not None:
            self.keep(shot, "timeout_" + what.replace(" ", "_"))
        raise AssertionError("timed out waiting for " + what)

    def open_to_title(self, name_prefix="", figures=False, click=True):
        """Loads the page and waits for the loading screen and then the
        settled title; returns both pictures. Every frame the page presents
        until the title is recorded; the loading frames kept are the first
        and the last ones with the emblem (self.loading_frames, oldest first)."""
        b = self.browser
        b.start_cast()
        start = time.time()
        b.navigate(self.url)
        try:
            b.wait_for("typeof Module === 'object' && !!Module.canvas", 30, "the page's script")
            # Up to here the page shows its own progress bar, not the game.
            b.wait_for("document.getElementById('loading').hidden", 60, "the program to start")
            # The loading screen, then the title after it (the page's own
            # panel before the program's first frame is no title).
            end = time.time() + 60
            looked = 0
            loading_seen = False
            while not (loading_seen and settled_title(devtools.Picture(b.cast[-1][1]))):
                while not loading_seen and looked < len(b.cast):
                    loading_seen = devtools.Picture(b.cast[looked][1]).share_like(LOADING_BEIGE) > 0.3
                    looked += 1
                if time.time() > end:
                    if b.cast:
                        self.keep(devtools.Picture(b.cast[-1][1]), name_prefix + "timeout_the_title")
                    raise AssertionError("timed out waiting for the title (%d frames)" % len(b.cast))
                b.pump(0.25)
        finally:
            frames = b.stop_cast()
        first_at, first = page_first_loading(frames)
        title_at, self.loading_frames = page_last_loading(frames)
        loading = self.loading_frames[-1]
        b.pump(2.0)  # the title's art slides in
        title = b.shot()
        if figures:
            marks = b.eval("[Module.plimStarted, Module.plimFirstFrame]")
            print("figure: in the page: program started %.0f ms, first frame %.0f ms after navigation"
                  % tuple(marks))
            print("figure: presented by the page: loading screen %.2f s, settled title %.2f s after the test "
                  "asked for the page (%d frames recorded)" % (first_at - start, title_at - start, len(frames)))
        self.keep(first, name_prefix + "00_loading_first")
        self.keep(loading, name_prefix + "01_loading")
        self.keep(title, name_prefix + "02_title")
        if click:
            b.click_canvas()
        return loading, title

    def stored_profile(self):
        return self.browser.eval(
            "(function(){try{return FS.readFile('/state/.vantorstate',{encoding:'utf8'})}catch(e){return ''}})()")


def expect(cond, message):
    if not cond:
        raise AssertionError(message)


def stop(proc):
    """Ends a desktop build started by a test: asked first, then killed."""
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def desktop_pictures(exe, folder, pictures):
    """The desktop build's completed loading screen (the last frame of it
    caught before the title) and settled title, read from its window on the
    test display (scripts/test's Xvfb)."""
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    run = os.path.join(folder, "desktop")
    os.makedirs(run, exist_ok=True)
    proc = subprocess.Popen([exe], cwd=run, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        found = subprocess.run(["timeout", "60", "xdotool", "search", "--sync", "--name", "^Plimwick$"],
                               capture_output=True, text=True)
        window = found.stdout.split()[0] if found.stdout.split() else None
        expect(window, "the desktop build's window did not appear")

        def grab():
            png = subprocess.run(["import", "-window", window, "png:-"], capture_output=True).stdout
            return devtools.Picture(png) if png else None

        def wait(seconds, wanted, what):
            end = time.time() + seconds
            while time.time() < end:
                shot = grab()
                if shot and wanted(shot):
                    return shot
                time.sleep(0.05)
            raise AssertionError("the desktop build never showed " + what)

        first = wait(60, lambda p: p.share_like(LOADING_BEIGE) > 0.3, "its loading screen")
        loading = emblem_frames(grab, 60, "the desktop build", first)[-1]
        time.sleep(2.0)
        title = grab()
        loading.save(os.path.join(pictures, "desktop_01_loading.png"))
        title.save(os.path.join(pictures, "desktop_02_title.png"))
        return loading, title
    finally:
        stop(proc)


def case_page(s):
    """The page loads and draws the loading screen, then the title, with no
    console error; one canvas that holds the keyboard focus. The same moments
    of the desktop build look the same, give or take filtering and the
    animations' timing."""
    loading, title = s.open_to_title(figures=True)
    b = s.browser
    expect(loading.difference(title) > 0.3, "the title looks like the loading screen")
    if s.desktop_exe and os.environ.get("DISPLAY"):
        d_loading, d_title = desktop_pictures(s.desktop_exe, s.folder, s.pictures)
        title_diff = title.difference(d_title)
        # The completed emblem, compared at the same moment: of the page's
        # last frames with the emblem, the one nearest the desktop build's
        # last (should the page's loader have raced through its last steps,
        # a frame or two may show tiles still falling).
        diffs = [f.difference(d_loading) for f in s.loading_frames]
        nearest = min(range(len(diffs)), key=diffs.__getitem__)
        loading, loading_diff = s.loading_frames[nearest], diffs[nearest]
        s.keep(loading, "01_loading")
        print("figure: the title differs from the desktop build's in %.1f%% of its pixels, the completed loading "
              "screen in %.1f%% (page frame %d of %d with the emblem; each: %s)"
              % (100 * title_diff, 100 * loading_diff, nearest + 1, len(diffs),
                 " ".join("%.1f%%" % (100 * d) for d in diffs)))
        expect((title.w, title.h) == (d_title.w, d_title.h), "the page's picture is %dx%d, the desktop's %dx%d"
               % (title.w, title.h, d_title.w, d_title.h))
        expect(title_diff < 0.1, "the title does not look like the desktop build's")
        expect(loading_diff < 0.1, "the completed loading screen does not look like the desktop build's")
    expect(b.eval("document.querySelectorAll('canvas').length") == 1, "the page has more than one canvas")
    expect(b.eval("document.activeElement === Module.canvas"), "the canvas does not hold the keyboard focus")
    expect(b.eval("document.getElementById('loading').hidden"), "the progress bar stayed up")
    expect(b.eval("document.getElementById('nogl').hidden"), "the page says WebGL is missing")
    sizes = b.eval("JSON.stringify(performance.getEntriesByType('resource').map(function(e){"
                   "return [e.name.split('/').pop(), e.transferSize, e.encodedBodySize, e.decodedBodySize]}))")
    total = first = 0
    for name, transfer, encoded, decoded in json.loads(sizes):
        later = name.endswith(".ogg")
        print("figure: %-34s transfer %8d bytes (body %8d, %8d unpacked)%s"
              % (name, transfer, encoded, decoded, " after the first frame" if later else ""))
        total += transfer
        first += 0 if later else transfer
    nav = json.loads(b.eval("JSON.stringify(performance.getEntriesByType('navigation').map(function(e){"
                            "return e.transferSize}))"))
    print("figure: total transfer %d bytes (page %d), %d of them before the first frame"
          % (total + sum(nav), sum(nav), first + sum(nav)))
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


def hop(b, before, tap=None):
    """A hop: an arrow held briefly (by tap(direction) when given), each
    direction in turn until one is open. The hopper moves and the tile it
    lands on takes the painted colour. Returns the key, the share of the
    picture changed, the picture."""
    changed, hopped, key = 0, before, None
    for key in ("Left", "Up", "Right", "Down"):
        if tap:
            tap(key)
        else:
            b.tap(key, hold=0.3, after=1.0)
        hopped = b.shot()
        changed = hopped.difference(before, threshold=24)
        if changed > 0.002:
            break
    return key, changed, hopped


# How many sounds longer than 20 s (the tunes; the effects are short) the
# page's OpenAL sources are playing.
PLAYING_MUSIC = """(function(){var n=0;for(var c in AL.contexts){var s=AL.contexts[c].sources;
  for(var k in s){var q=s[k].bufQueue||[];
    if(s[k].state===0x1012&&q.length&&q[0].audioBuf&&q[0].audioBuf.duration>20)n++;}}return n})()"""


def case_play(s):
    """Keys start a Normal game; a hop changes the tower; Escape pauses and a
    second Escape resumes. Measures the frame rate and the main thread's
    time per frame in play."""
    _, title = s.open_to_title()
    b = s.browser
    s.keep(title, "play_00_title")
    b.tap("Return")
    difficulty = s.wait_picture(30, lambda p: p.difference(title) > 0.1, "the difficulty list")
    b.pump(1.0)
    difficulty = s.keep(b.shot(), "play_01_difficulty")
    b.tap("Return")
    start = s.wait_picture(30, lambda p: p.difference(difficulty) > 0.3, "the game to start")
    b.pump(1.5)
    start = s.keep(b.shot(), "play_02_start")
    # The tunes come after the program (not in its packed data): all are in
    # the data folder by now, and the level's tune plays.
    listed = b.eval("Object.keys(Module.plimFiles).filter(function(p){return p.indexOf('/data/')===0}).length")
    stored = b.eval("Module.plimTunes")
    music = b.eval(PLAYING_MUSIC)
    print("figure: %s of %s tunes fetched after the first frame; %s long sound(s) playing in play"
          % (stored, listed, music))
    expect(listed and stored == listed, "the tunes were not all fetched (%s of %s)" % (stored, listed))
    expect(music == 1, "no tune plays in the game (%s long sounds playing)" % music)
    key, changed, hopped = hop(b, start)
    s.keep(hopped, "play_03_hopped")
    print("figure: a hop (%s) changed %.2f%% of the picture" % (key, 100 * changed))
    expect(changed > 0.002, "no hop changed anything on screen")
    # The frame rate and the main thread's share, over five seconds of play.
    b.send("Performance.enable")
    metrics0 = {m["name"]: m["value"] for m in b.send("Performance.getMetrics")["metrics"]}
    frames = b.eval("""new Promise(function(done){var n=0,t0=performance.now();
        function f(){n++; if(performance.now()-t0<5000) requestAnimationFrame(f); else done([n,performance.now()-t0]);}
        requestAnimationFrame(f);})""", await_promise=True)
    metrics1 = {m["name"]: m["value"] for m in b.send("Performance.getMetrics")["metrics"]}
    count, ms = frames
    busy = (metrics1["TaskDuration"] - metrics0["TaskDuration"]) * 1000
    script = (metrics1["ScriptDuration"] - metrics0["ScriptDuration"]) * 1000
    print("figure: %.1f frames per second in play; main thread busy %.2f ms per frame (script %.2f ms)"
          % (count * 1000.0 / ms, busy / max(1, count), script / max(1, count)))
    b.tap("Escape")
    paused = s.wait_picture(20, lambda p: p.share_dark() > 0.4, "the pause menu")
    b.pump(1.0)
    paused = s.keep(b.shot(), "play_04_paused")
    b.tap("Escape")
    resumed = s.wait_picture(20, lambda p: p.share_dark() < 0.4, "the game to resume")
    b.pump(1.0)
    s.keep(b.shot(), "play_05_resumed")
    expect(resumed.difference(paused) > 0.2, "resuming left the pause menu on screen")

    # The tab hidden: the game holds still (the clock stops) until it is
    # shown again. The page is told the way a browser tells it.
    set_hidden = ("(function(h){Object.defineProperty(document,'hidden',{configurable:true,get:function(){return h}});"
                  "Object.defineProperty(document,'visibilityState',{configurable:true,"
                  "get:function(){return h?'hidden':'visible'}});"
                  "document.dispatchEvent(new Event('visibilitychange'));})(%s)")
    b.eval(set_hidden % "true")
    b.pump(0.5)
    held = b.shot()
    b.pump(2.5)
    still = s.keep(b.shot(), "play_06_hidden")
    print("figure: hidden for 2.5 s, %.3f%% of the picture changed" % (100 * still.difference(held, threshold=24)))
    expect(still.difference(held, threshold=24) < 0.0005, "the game went on while its tab was hidden")
    b.eval(set_hidden % "false")
    b.pump(2.5)
    moving = s.keep(b.shot(), "play_07_shown")
    expect(moving.difference(still, threshold=24) > 0.0005, "the game did not go on once its tab was shown")
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


# A game controller as the browser reports one in its standard layout:
# buttons 0 bottom face button, 9 start, 12-15 the pad's up, down, left, right.
FAKE_PAD = """(function(){
  var buttons = [];
  for (var i = 0; i < 17; ++i) buttons.push({pressed: false, touched: false, value: 0});
  window.plimPad = {id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
                    timestamp: performance.now(), axes: [0, 0, 0, 0], buttons: buttons};
  Object.defineProperty(navigator, 'getGamepads', {configurable: true,
    value: function() { return [window.plimPad, null, null, null]; }});
  window.plimPress = function(i, down) {
    window.plimPad.buttons[i] = {pressed: down, touched: down, value: down ? 1 : 0};
    window.plimPad.timestamp = performance.now();
  };
})()"""
PAD_BUTTONS = {"fire": 0, "start": 9, "Up": 12, "Down": 13, "Left": 14, "Right": 15}


def case_gamepad(s):
    """A game controller (headless Chromium has none: the page's
    navigator.getGamepads is replaced by one reporting a pad in the browser's
    standard layout) drives the game: its fire button opens the difficulty
    list and starts a Normal game, its direction pad hops, its start button
    pauses."""
    _, title = s.open_to_title(click=False)
    b = s.browser
    b.eval(FAKE_PAD)

    def press(name, hold=0.3, after=1.0):
        b.eval("plimPress(%d, true)" % PAD_BUTTONS[name])
        b.pump(hold)
        b.eval("plimPress(%d, false)" % PAD_BUTTONS[name])
        b.pump(after)

    # The pad's down and up move the title menu's marker (the column beside
    # the entries) off "Start Game" and back: the browser's layout reaches
    # the game's directions as they are meant.
    marker = (150, 300, 30, 160)
    b.pump(1.0)
    calm = b.shot()
    press("Down")
    down = s.keep(b.shot(), "gamepad_00_marker_down")
    press("Up")
    calm = b.shot()
    moved, back = down.difference_in(title, *marker), calm.difference_in(title, *marker)
    print("figure: the pad's down changed %.1f%% of the marker column, its up left %.1f%% changed"
          % (100 * moved, 100 * back))
    expect(moved > 0.02, "the pad's down did not move the menu's marker")
    expect(back < 0.01, "the pad's up did not bring the menu's marker back")
    press("fire")
    difficulty = s.wait_picture(30, lambda p: p.difference(calm) > 0.1, "the pad's fire to open the difficulty list")
    b.pump(1.0)
    difficulty = s.keep(b.shot(), "gamepad_01_difficulty")
    press("fire")
    start = s.wait_picture(30, lambda p: p.difference(difficulty) > 0.3, "the pad's fire to start the game")
    b.pump(1.5)
    start = s.keep(b.shot(), "gamepad_02_start")
    key, changed, hopped = hop(b, start, press)
    s.keep(hopped, "gamepad_03_hopped")
    print("figure: a hop on the pad (%s) changed %.2f%% of the picture" % (key, 100 * changed))
    expect(changed > 0.002, "no press on the pad's direction pad hopped")
    press("start")
    s.wait_picture(20, lambda p: p.share_dark() > 0.4, "the pad's start to pause the game")
    b.pump(1.0)
    s.keep(b.shot(), "gamepad_04_paused")
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


def case_profile_and_report(s):
    """A name entered is stored in IndexedDB and shown after a reload; a game
    played to its end reports to the server the page came from, and the
    leaderboard shows the name. (A tab closed while saving: close_mid_save.)"""
    _, title = s.open_to_title()
    b = s.browser
    # Main list: down highlights the name, fire opens the name entry.
    b.tap("Down")
    b.tap("Return")
    entry = s.wait_picture(20, lambda p: p.difference(title) > 0.3, "the name entry")
    b.pump(0.5)
    for key, hold in NAME_KEYS:
        b.tap(key, hold=hold, after=0.2)
    b.tap("Return")
    b.wait_for("!!(Module.plimState && Module.plimState.flushed > 0 && !Module.plimState.running)", 20,
               "the profile to reach IndexedDB")
    b.pump(1.5)
    named = s.keep(b.shot(), "profile_01_named")
    expect(named.difference(entry) > 0.05, "the name entry did not close")
    profile = s.stored_profile()
    expect(profile, "no profile in the state folder")

    # A reload: the state folder starts empty and is filled from IndexedDB.
    _, title2 = s.open_to_title("profile_reload_")
    expect(s.stored_profile() == profile, "the profile read back from IndexedDB differs")
    expect(title2.difference(named) < 0.1, "the title after a reload does not show the entered name")

    # A game to its end: Start, Normal, then quit it from the pause menu.
    b.tap("Return")
    b.pump(1.0)
    before_game = b.shot()
    b.tap("Return")
    started = s.wait_picture(30, lambda p: p.difference(before_game) > 0.3, "the game to start")
    b.pump(1.0)
    hop(b, started)  # a painted tile scores
    b.tap("Escape")
    s.wait_picture(20, lambda p: p.share_dark() > 0.4, "the pause menu")
    b.pump(1.0)
    # Resume is selected; quit is the entry above it.
    b.tap("Up")
    b.tap("Return")
    s.wait_picture(20, lambda p: p.share_dark() < 0.2, "the game-over banner")
    s.keep(b.shot(), "profile_02_game_over")
    end = time.time() + 30
    board = b""
    while time.time() < end:
        _, _, board = s.server.get("/")
        if ENTERED_NAME.strip().split()[0].encode() in board:
            break
        b.pump(0.5)
    # The page's own view of the exchange: the same origin, answered.
    sent = b.eval("JSON.stringify(performance.getEntriesByType('resource').filter(function(e){"
                  "return e.name.indexOf('Scores.php')>=0}).map(function(e){return e.name.split('?')[0]}))")
    expect(ENTERED_NAME.split()[0].encode() in board,
           "the leaderboard does not show the game's report (requests: %s, console: %s, board: %r)"
           % (sent, b.errors(), board[-600:]))
    # (The title asks for the online tables too: every exchange goes there.)
    expect(json.loads(sent) and all(u == s.server.origin + "/Scores.php" for u in json.loads(sent)),
           "the report went elsewhere: %s" % sent)

    errors = [e for e in b.errors() if "Scores.php" not in e]
    expect(not errors, "console errors: %s" % errors)


# Holds the page inside the next write to IndexedDB: the write is issued,
# and its transaction can never commit, for the page never gets back to its
# event loop; the tab is then closed from outside, as a player closes it.
HANG_IN_WRITE = """(function(){
  var put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function() {
    var r = put.apply(this, arguments);
    for (;;) {}
    return r;
  };
})()"""


def page_held(b, seconds=3):
    """Whether the page no longer runs anything of DevTools' either (it is
    held in a loop): an evaluation gets no answer in that time."""
    try:
        b.send("Runtime.evaluate", {"expression": "1", "returnByValue": True}, timeout=seconds)
        return False
    except (RuntimeError, websocket.WebSocketTimeoutException):
        return True


def enter_name_entry(s, before):
    """From the title with its marker on "Name": opens the name entry."""
    b = s.browser
    b.tap("Return")
    entry = s.wait_picture(20, lambda p: p.difference(before) > 0.3, "the name entry")
    b.pump(0.5)
    return entry


def case_close_mid_save(s):
    """A profile saved while the tab closes: closed with the save's write to
    IndexedDB under way (held there), the next start loads the profile from
    before that save, whole; closed (the whole browser killed) once the
    write is done, it loads the new one, whole."""
    _, title = s.open_to_title("close_")
    b = s.browser
    b.tap("Down")
    enter_name_entry(s, title)
    for key, hold in NAME_KEYS:
        b.tap(key, hold=hold, after=0.2)
    b.tap("Return")
    b.wait_for("!!(Module.plimState && Module.plimState.flushed > 0 && !Module.plimState.running)", 20,
               "the profile to reach IndexedDB")
    b.pump(1.5)
    named = s.keep(b.shot(), "close_01_named")
    first = s.stored_profile()
    expect(first, "no profile in the state folder")

    # A second save (the name's first letter changed) that never completes
    # its write: the tab is closed while the page is held inside it.
    enter_name_entry(s, named)
    b.tap("Up", hold=0.2, after=0.3)
    b.eval(HANG_IN_WRITE)
    # Only the press: a held page takes no more input events.
    b.key("Return", True)
    end = time.time() + 20
    held = False
    while not held and time.time() < end:
        held = page_held(b)
    expect(held, "the page never started writing the second save")
    with urllib.request.urlopen(b.http + "/json/close/" + b.target, timeout=10) as r:
        r.read()
    b.new_page()
    _, title2 = s.open_to_title("close_mid_write_")
    after = s.stored_profile()
    print("figure: profile after a tab closed inside the save's write: %d bytes, %s"
          % (len(after), "the one before" if after == first else "ANOTHER"))
    expect(after == first, "the profile after a tab closed mid-write is not the one before: %r" % after[:200])

    # The same change saved to the end, then the whole browser killed: the
    # next start has the new profile.
    b.tap("Down")
    enter_name_entry(s, title2)
    b.tap("Up", hold=0.2, after=0.3)
    flushed = b.eval("Module.plimState ? Module.plimState.flushed : 0")
    b.tap("Return")
    b.wait_for("!!(Module.plimState && Module.plimState.flushed > %d && !Module.plimState.running)" % flushed,
               20, "the second save to reach IndexedDB")
    second = s.stored_profile()
    expect(second and second != first, "the second save did not change the profile")
    b.proc.kill()
    b.proc.wait()
    b.ws.close()
    s.browser = devtools.Browser(os.path.join(s.folder, "chromium"))
    s.open_to_title("close_after_kill_")
    after = s.stored_profile()
    print("figure: profile after the browser was killed once the save was written: %d bytes, %s"
          % (len(after), "the new one" if after == second else "ANOTHER"))
    expect(after == second, "the profile after the browser was killed is not the saved one: %r" % after[:200])
    errors = [e for e in s.browser.errors() if "Scores.php" not in e]
    expect(not errors, "console errors: %s" % errors)


def record_replay(folder, data_dir):
    """A recorded game from the native plimwick-sim (its bot, hard, until a
    game ends): the same play for both builds to show."""
    sim = os.environ.get("PLIM_SIM", "")
    expect(os.path.isfile(sim), "PLIM_SIM does not name plimwick-sim: %r" % sim)
    path = os.path.join(folder, "play.plwr")
    for seed in range(1, 9):
        subprocess.run([sim, "--difficulty", "3", "--seed", str(seed), "--levels", "2", "--plain",
                        "--data", data_dir, "--record", path], stdout=subprocess.DEVNULL, timeout=120)
        if os.path.isfile(path) and os.path.getsize(path) > 0:
            return path
    raise AssertionError("plimwick-sim recorded no ended game for seeds 1 to 8")


def in_play(p):
    """A play screen: mostly the sky's blue."""
    return p.share_blue() > 0.5


# The page started on a recorded game, as `plimwick --replay FILE` starts
# the desktop build: the program's arguments and the file in its memory
# file system, set on the page's Module as the page makes it.
WATCH_REPLAY = """(function(){
  var bin = atob('%s'), bytes = new Uint8Array(bin.length);
  for (var i = 0; i < bin.length; ++i) bytes[i] = bin.charCodeAt(i);
  var m;
  Object.defineProperty(window, 'Module', {configurable: true, get: function() { return m; }, set: function(v) {
    m = v;
    v.arguments = ['--replay', '/play.plwr'];
    v.preRun = v.preRun || [];
    v.preRun.push(function() { FS.writeFile('/play.plwr', bytes); });
  }});
})();"""

# How long after the play starts the compared frame is taken: past the
# level's opening (its tower rising), in the steady play.
PLAY_MOMENT = 2.5


def case_play_frame(s, keyword_file):
    """A frame of play compared with the desktop build's of the same moment:
    both builds play the same recorded game (the native simulator's), so at
    the same update they draw the same picture. The page's frame 2.5 s into
    the play is compared with every frame of the desktop's window caught
    over that stretch; the nearest must match up to filtering."""
    import base64
    replay = record_replay(s.folder, os.path.dirname(os.path.abspath(keyword_file)))
    b = s.browser
    with open(replay, "rb") as f:
        b.send("Page.addScriptToEvaluateOnNewDocument",
               {"source": WATCH_REPLAY % base64.b64encode(f.read()).decode()})
    b.start_cast()
    b.navigate(s.url)
    try:
        end = time.time() + 60
        looked, started = 0, None
        while time.time() < end:
            b.pump(0.25)
            while started is None and looked < len(b.cast):
                if in_play(devtools.Picture(b.cast[looked][1])):
                    started = b.cast[looked][0]
                looked += 1
            if started is not None and b.cast[-1][0] > started + PLAY_MOMENT + 0.5:
                break
        expect(started is not None, "the page never showed the recorded game")
    finally:
        frames = b.stop_cast()
    at, png = min((f for f in frames if f[0] >= started + PLAY_MOMENT), key=lambda f: f[0])
    page = s.keep(devtools.Picture(png), "play_frame_page")
    expect(in_play(page), "the page's frame %.1f s into the play is no play screen" % PLAY_MOMENT)

    env = dict(os.environ, ALSOFT_DRIVERS="null")
    run = os.path.join(s.folder, "desktop_replay")
    os.makedirs(run, exist_ok=True)
    proc = subprocess.Popen([s.desktop_exe, "--replay", replay], cwd=run, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    caught = []
    try:
        found = subprocess.run(["timeout", "60", "xdotool", "search", "--sync", "--name", "^Plimwick$"],
                               capture_output=True, text=True)
        expect(found.stdout.split(), "the desktop build's window did not appear")
        window = found.stdout.split()[0]
        end, d_started = time.time() + 60, None
        while time.time() < end:
            shot = subprocess.run(["import", "-window", window, "png:-"], capture_output=True).stdout
            if not shot:
                continue
            now = time.time()
            if d_started is None:
                if in_play(devtools.Picture(shot)):
                    d_started = now
                continue
            caught.append((now - d_started, shot))
            if now - d_started > PLAY_MOMENT + 1.5:
                break
    finally:
        stop(proc)
    expect(caught, "the desktop build never showed the recorded game")
    # Frames around the moment (the two builds' clocks agree only roughly
    # on when the play began).
    near = [(t, devtools.Picture(p)) for t, p in caught if abs(t - PLAY_MOMENT) < 1.5]
    expect(near, "no desktop frame near %.1f s into the play" % PLAY_MOMENT)
    diffs = [page.difference(p) for _, p in near]
    best = min(range(len(diffs)), key=diffs.__getitem__)
    s.keep(near[best][1], "play_frame_desktop")
    print("figure: the play frame %.1f s in differs from the nearest desktop frame (%.2f s in) in %.2f%% of its "
          "pixels; the desktop frames around it: %s" % (PLAY_MOMENT, near[best][0], 100 * diffs[best],
                                                       " ".join("%.1f%%" % (100 * d) for d in diffs)))
    expect(diffs[best] < 0.02, "the play frame does not look like the desktop build's of the same moment")
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


def case_fullscreen(s):
    """F11 enters full screen, and a second press leaves it: one change per
    press, the same canvas throughout. Escape, with which the browser leaves
    full screen on its own, leaves the game in step."""
    s.open_to_title()
    b = s.browser
    b.eval("window.plimChanges = 0; window.plimCanvas = Module.canvas;"
           "document.addEventListener('fullscreenchange', function(){ window.plimChanges++; });")
    b.tap("F11", hold=0.3, after=0.2)
    b.wait_for("!!document.fullscreenElement", 10, "full screen")
    b.pump(1.5)
    s.keep(b.shot(), "fullscreen_01_on")
    expect(b.eval("window.plimChanges") == 1, "one press changed full screen more than once")
    b.tap("F11", hold=0.3, after=0.2)
    b.wait_for("!document.fullscreenElement", 10, "the window again")
    b.pump(1.5)
    s.keep(b.shot(), "fullscreen_02_off")
    expect(b.eval("window.plimChanges") == 2, "the second press changed full screen more than once")

    # The browser leaves full screen by itself on Escape: the game's own
    # full-screen flag follows, so the next F11 enters full screen again at
    # once (a game still believing itself in full screen would take that
    # press to leave it, and only a second press would enter).
    b.tap("F11", hold=0.3, after=0.2)
    b.wait_for("!!document.fullscreenElement", 10, "full screen (third press)")
    b.pump(1.0)
    b.tap("Escape", hold=0.2, after=0.2)
    b.wait_for("!document.fullscreenElement", 10, "the browser to leave full screen on Escape")
    b.pump(1.0)
    s.keep(b.shot(), "fullscreen_03_escaped")
    expect(b.eval("window.plimChanges") == 4, "entering and the browser's leaving made %s changes, not 2"
           % (b.eval("window.plimChanges") - 2))
    b.tap("F11", hold=0.3, after=0.2)
    end = time.time() + 5
    while time.time() < end and not b.eval("!!document.fullscreenElement"):
        b.pump(0.2)
    expect(b.eval("!!document.fullscreenElement"), "after the browser left full screen, F11 did not enter it again")
    b.pump(1.0)
    s.keep(b.shot(), "fullscreen_04_again")
    b.tap("F11", hold=0.3, after=0.2)
    b.wait_for("!document.fullscreenElement", 10, "the window again (last press)")
    b.pump(1.0)
    expect(b.eval("window.plimChanges") == 6, "the last two presses made %s changes, not 2"
           % (b.eval("window.plimChanges") - 4))
    expect(b.eval("document.querySelector('canvas') === window.plimCanvas"), "the canvas was replaced")
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


def case_quit(s):
    """F4 ends the program: the page's loop stops and it offers a new game."""
    s.open_to_title()
    b = s.browser
    b.tap("F4")
    b.wait_for("!document.getElementById('over').hidden", 20, "the play-again offer")
    b.pump(0.5)
    s.keep(b.shot(), "quit_01_play_again")
    expect(b.eval("document.getElementById('overtext').textContent").startswith("Thanks"),
           "the program did not end cleanly")
    b.eval("document.getElementById('again').click()")
    s.open_to_title("quit_again_")


def case_audio(s):
    """With the browser's usual rule (sound only after the player acts),
    the game's audio starts on the first key."""
    s.browser.close()
    s.browser = devtools.Browser(os.path.join(s.folder, "chromium2"),
                                 autoplay="document-user-activation-required")
    s.open_to_title(click=False)
    b = s.browser
    state = "(function(){for (var id in AL.contexts) return AL.contexts[id].audioCtx.state; return 'none'})()"
    before = b.eval(state)
    expect(before == "suspended", "the audio was %s before any key" % before)
    b.tap("Down")
    b.pump(0.5)
    after = b.eval(state)
    expect(after == "running", "the audio was %s after a key" % after)


def case_nogl(s):
    """Without WebGL the page says so plainly and fetches nothing of the
    program."""
    s.browser.close()
    s.browser = devtools.Browser(os.path.join(s.folder, "chromium2"), extra=["--disable-3d-apis"])
    b = s.browser
    b.navigate(s.url)
    b.wait_for("document.readyState === 'complete'", 30, "the page")
    b.pump(1.0)
    s.keep(b.shot(), "nogl_01_message")
    expect(not b.eval("document.getElementById('nogl').hidden"), "the page does not say that WebGL is missing")
    fetched = b.eval("performance.getEntriesByType('resource').map(function(e){return e.name}).join(' ')")
    expect("plimwick" not in fetched, "the program was fetched anyway: %s" % fetched)
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


def case_touch(s):
    """A finger on the title's "Credits" entry reaches the game's touch
    points: the menu's marker moves there from "Start Game"."""
    _, title = s.open_to_title(click=False)
    b = s.browser
    b.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    # The marker's column beside the entries, from "Start Game" down to "Quit".
    marker = (150, 300, 30, 160)
    b.pump(1.0)
    calm = b.shot()
    expect(calm.difference_in(title, *marker) < 0.01, "the menu's marker moved by itself")
    for kind, points in (("touchStart", [{"x": 200, "y": 415}]), ("touchEnd", [])):
        b.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})
        b.pump(0.4)
    b.pump(1.0)
    touched = s.keep(b.shot(), "touch_01_credits_marked")
    moved = touched.difference_in(title, *marker)
    print("figure: a touch changed %.1f%% of the marker column" % (100 * moved))
    expect(moved > 0.02, "a touch on Credits did not move the menu's marker")
    errors = b.errors()
    expect(not errors, "console errors: %s" % errors)


CASES = {"page": case_page, "audio": case_audio, "nogl": case_nogl, "touch": case_touch, "play": case_play, "profile_and_report": case_profile_and_report,
         "fullscreen": case_fullscreen, "quit": case_quit, "gamepad": case_gamepad,
         "close_mid_save": case_close_mid_save, "play_frame": case_play_frame}


def main():
    if len(sys.argv) not in (6, 7) or sys.argv[1] not in CASES:
        print("usage: browser_test.py {%s} SERVER_EXE WEB_DIR KEYWORD_FILE PICTURES_DIR [DESKTOP_EXE]"
              % "|".join(CASES))
        return 2
    case, server_exe, web_dir, keyword_file, pictures = sys.argv[1:6]
    desktop_exe = os.path.abspath(sys.argv[6]) if len(sys.argv) == 7 else None
    if not os.path.isfile(os.path.join(web_dir, "index.html")):
        print("no browser build in %s (scripts/web makes it)" % web_dir)
        return 77
    s = Session(server_exe, web_dir, keyword_file, pictures, desktop_exe)
    try:
        if case == "play_frame":
            if not (desktop_exe and os.environ.get("DISPLAY")):
                print("the play frame needs the desktop build and a display")
                return 77
            CASES[case](s, keyword_file)
        else:
            CASES[case](s)
    finally:
        s.close()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
