// The networking layer: data buffers, sockets, worker threads, asynchronous
// operations and event sources, URLs and the HTTP client.
#pragma once

#include "engine/net/async.h"
#include "engine/net/databuffer.h"
#include "engine/net/http.h"
#include "engine/net/socket.h"
#include "engine/net/thread.h"
#include "engine/net/url.h"
