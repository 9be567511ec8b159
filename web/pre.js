// Runs before the program: the stored profile is read from IndexedDB into the
// state folder before main starts, and sound starts on the player's first key,
// click or touch (browsers keep audio silent until then).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  Module['plimPreRun'] = performance.now();
  FS.mkdir('/state');
  FS.mount(IDBFS, {}, '/state');
  FS.chdir('/state');
  addRunDependency('plim-state');
  FS.syncfs(true, function(err) {
    if (err) console.warn('no stored profile: ' + err);
    Module['plimStateLoaded'] = performance.now();
    removeRunDependency('plim-state');
  });
});

(function() {
  function resumeAudio() {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var c = AL.contexts[id];
      if (c && c.audioCtx && c.audioCtx.state === 'suspended') c.audioCtx.resume();
    }
  }
  ['keydown', 'mousedown', 'touchstart', 'pointerdown'].forEach(function(type) {
    window.addEventListener(type, resumeAudio, true);
  });
})();

// When the program started and when the page first showed a frame of it
// (milliseconds from the navigation's start), for whoever measures the page.
Module['postRun'] = Module['postRun'] || [];
Module['postRun'].push(function() {
  Module['plimStarted'] = performance.now();
  requestAnimationFrame(function() {
    Module['plimFirstFrame'] = performance.now();
    fetchTunes();
  });
});

// The tunes are not in the packed data: once the first frame is up they are
// fetched one after another into the data folder, where the game reads a
// tune when a level starts (a level started before its tune arrived plays
// without music). Module.plimTunes counts those stored.
function fetchTunes() {
  var files = Module['plimFiles'] || {};
  var paths = Object.keys(files).filter(function(p) { return p.indexOf('/data/') === 0; }).sort();
  Module['plimTunes'] = 0;
  (function next(i) {
    if (i >= paths.length) return;
    fetch(files[paths[i]]).then(function(r) {
      if (!r.ok) throw new Error('HTTP ' + r.status);
      return r.arrayBuffer();
    }).then(function(body) {
      FS.writeFile(paths[i], new Uint8Array(body));
      Module['plimTunes']++;
    }).catch(function(e) {
      console.warn('tune ' + paths[i] + ' not loaded: ' + e.message);
    }).then(function() { next(i + 1); });
  })(0);
}
