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
  plim_web_set_fullscreen: function(on) {
    var frame = document.getElementById('frame');
    if (!frame) return;
    var entered = !!document.fullscreenElement;
    if (on && !entered && frame.requestFullscreen) {
      frame.requestFullscreen().catch(function(e) { console.warn('full screen refused: ' + e.message); });
    } else if (!on && entered && document.exitFullscreen) {
      document.exitFullscreen().catch(function() {});
    }
  },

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
