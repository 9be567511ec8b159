// The page's side of the browser build's HTTP requests
// (engine/net/http_fetch.cpp): the score server's origin when the page names
// one (Module.scoreOrigin) for a page hosted elsewhere; empty for the page's own.
mergeInto(LibraryManager.library, {
  // Only an http(s) origin with nothing after the host and port.
  plim_web_score_origin: function() {
    var o = (typeof Module['scoreOrigin'] === 'string') ? Module['scoreOrigin'] : '';
    if (!/^https?:\/\/[A-Za-z0-9.-]+(:[0-9]+)?$/.test(o)) o = '';
    return allocateUTF8(o);
  },
});
