// The page's side of the browser game object (engine/app/web_game.cpp).
mergeInto(LibraryManager.library, {
  // The canvas fills the page; its drawing buffer matches the pixels it
  // covers, and the game letterboxes its virtual screen inside.
  plim_web_fit_canvas__deps: ['$plimFit'],
  plim_web_fit_canvas: function() {
    if (!plimFit.installed) {
      plimFit.installed = true;
      window.addEventListener('resize', plimFit);
      document.addEventListener('fullscreenchange', plimFit);
    }
    plimFit();
  },
  $plimFit: function() {
    var canvas = Module['canvas'];
    if (!canvas) return;
    var ratio = Math.min(window.devicePixelRatio || 1, 2);
    var w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    var h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w) canvas.width = w;
    if (canvas.height !== h) canvas.height = h;
  },

  // Full screen through the page's request: the page's frame (the canvas's
  // holder's parent, so the runtime's own full-screen sizing of the canvas's
  // parent never applies) fills the screen and the canvas follows it. The
  // request is honoured while the key press that asked for it still counts
  // as the player's own action.
  plim_web_set_fullscreen__deps: ['$plimFullscreen'],
  plim_web_set_fullscreen: function(on) {
    var frame = document.getElementById('frame');
    if (!frame) return;
    plimFullscreen.watch();
    var entered = !!document.fullscreenElement;
    var refused = function(e) {
      if (e) console.warn('full screen refused: ' + e.message);
      plimFullscreen.settle();
    };
    if (on && !entered && frame.requestFullscreen) {
      plimFullscreen.pending++;
      frame.requestFullscreen().catch(refused);
    } else if (!on && entered && document.exitFullscreen) {
      plimFullscreen.pending++;
      document.exitFullscreen().catch(function() { refused(null); });
    }
  },

  // Whether the page is in full screen once no request of the game's is
  // under way, when that changed since the last call: 1 or 0; else -1. The
  // browser also leaves full screen by itself (Escape, its own controls),
  // and a request may be refused: the game's flag follows what it reports.
  plim_web_fullscreen_settled__deps: ['$plimFullscreen'],
  plim_web_fullscreen_settled: function() {
    plimFullscreen.watch();
    if (plimFullscreen.pending > 0 || plimFullscreen.settled < 0) return -1;
    var s = plimFullscreen.settled;
    plimFullscreen.settled = -1;
    return s;
  },
  $plimFullscreen: {
    pending: 0,
    settled: -1,
    watching: false,
    settle: function() {
      if (plimFullscreen.pending > 0) plimFullscreen.pending--;
      plimFullscreen.settled = document.fullscreenElement ? 1 : 0;
    },
    watch: function() {
      if (plimFullscreen.watching) return;
      plimFullscreen.watching = true;
      document.addEventListener('fullscreenchange', plimFullscreen.settle);
    },
  },

  // The browser's game controllers (navigator.getGamepads), read once per
  // update: plim_web_list_pads takes the list and writes the indices of up
  // to max connected pads to ids; plim_web_read_pad copies one pad of that
  // list (axes up to 16, buttons up to 32 as pressed flags and analogue
  // values) and tells its layout: 1 the browser's standard mapping, 0 any
  // other, -1 gone.
  plim_web_list_pads__deps: ['$plimPads'],
  plim_web_list_pads: function(ids, max) {
    var pads = [];
    try { pads = navigator.getGamepads ? navigator.getGamepads() : []; } catch (e) {}
    plimPads.list = pads || [];
    var n = 0;
    for (var i = 0; i < plimPads.list.length && n < max; ++i) {
      var pad = plimPads.list[i];
      if (pad && pad.connected !== false) HEAP32[(ids >> 2) + n++] = i;
    }
    return n;
  },
  plim_web_read_pad__deps: ['$plimPads'],
  plim_web_read_pad: function(id, axes, axisCount, pressed, values, buttonCount) {
    var pad = plimPads.list[id];
    if (!pad || pad.connected === false || !pad.axes || !pad.buttons) return -1;
    var na = Math.min(pad.axes.length, 16), nb = Math.min(pad.buttons.length, 32);
    for (var i = 0; i < na; ++i) HEAPF32[(axes >> 2) + i] = +pad.axes[i] || 0;
    for (var j = 0; j < nb; ++j) {
      var b = pad.buttons[j];
      var value = typeof b === 'object' ? +b.value || 0 : +b || 0;
      HEAPU8[pressed + j] = (typeof b === 'object' ? !!b.pressed : value > 0.5) ? 1 : 0;
      HEAPF32[(values >> 2) + j] = value;
    }
    HEAP32[axisCount >> 2] = na;
    HEAP32[buttonCount >> 2] = nb;
    return pad.mapping === 'standard' ? 1 : 0;
  },
  $plimPads: {list: []},

  plim_web_open_url: function(url) {
    window.open(UTF8ToString(url), '_blank', 'noopener');
  },

  plim_web_screen_width: function() { return (window.screen && window.screen.width) | 0; },
  plim_web_screen_height: function() { return (window.screen && window.screen.height) | 0; },

  // Writes the in-memory state folder to IndexedDB. One sync at a time; a
  // save made while one runs is written by one more sync after it.
  plim_web_flush_state: function() {
    var s = Module['plimState'] || (Module['plimState'] = {running: false, again: false, flushed: 0});
    if (s.running) { s.again = true; return; }
    s.running = true;
    FS.syncfs(false, function done(err) {
      if (err) console.warn('profile not stored: ' + err);
      else s.flushed++;
      if (s.again) { s.again = false; FS.syncfs(false, done); return; }
      s.running = false;
    });
  },

  // The program ending (Quit, or a fatal error) stops the page's loop and
  // lets the page offer a new game instead of a frozen picture.
  proc_exit__deps: ['emscripten_cancel_main_loop'],
  proc_exit: function(code) {
    EXITSTATUS = code;
    try { _emscripten_cancel_main_loop(); } catch (e) {}
    if (Module['onQuit']) Module['onQuit'](code);
    throw 'unwind';
  },
});
