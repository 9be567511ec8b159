// The registry of event sources and their update, shared by the socket
// operations of the desktop build and the fetches of the browser build.
#include <algorithm>
#include <vector>

#include "engine/net/async.h"

std::vector<c_IAsyncEventSource *> &bb_asyncevent__sources = *new std::vector<c_IAsyncEventSource *>;
c_IAsyncEventSource *bb_asyncevent__current = nullptr;

int bb_asyncevent_AddAsyncEventSource(c_IAsyncEventSource *source) {
    auto &sources = bb_asyncevent__sources;
    if (std::find(sources.begin(), sources.end(), source) != sources.end())
        bbError("Async event source is already active");
    sources.push_back(source);
    return 0;
}

int bb_asyncevent_UpdateAsyncEvents() {
    if (bb_asyncevent__current) return 0;
    // Cleared however the walk ends, so one escaping handler cannot stop
    // every later update.
    struct Clear {
        ~Clear() { bb_asyncevent__current = nullptr; }
    } clear;
    // By index: a source may register another while it is updated.
    for (std::size_t i = 0; i < bb_asyncevent__sources.size(); ++i) {
        bb_asyncevent__current = bb_asyncevent__sources[i];
        bb_asyncevent__current->p_UpdateAsyncEvents();
    }
    return 0;
}
