// A connected socket without a platform side, for driving the HTTP client's
// completions by hand: sends and receives are recorded instead of queued, and
// the test completes them with bytes of its choosing. Not registered as an
// event source, so any number can come and go.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/net.h"

namespace nettest {

class FeedSocket : public c_Socket {
public:
    struct Range {
        c_DataBuffer *data = nullptr;
        int offset = 0;
        int count = 0;
    };

    FeedSocket() { m__state = kOpen | kConnected; }

    int p_ConnectAsync(String, int, c_IOnConnectComplete *) override { return 0; }

    int p_SendAsync(c_DataBuffer *data, int offset, int count, c_IOnSendComplete *onComplete) override {
        if (!p_IsConnected()) return 0;
        sends.push_back({data, offset, count});
        sender = onComplete;
        return 0;
    }

    int p_ReceiveAsync(c_DataBuffer *data, int offset, int count, c_IOnReceiveComplete *onComplete) override {
        if (!p_IsConnected()) return 0;
        // The client keeps one receive outstanding at a time.
        if (receiving) std::abort();
        receive = {data, offset, count};
        receiving = true;
        receiver = onComplete;
        return 0;
    }

    // The bytes of the recorded sends, in order.
    std::string Sent() const {
        std::string out;
        for (const Range &r : sends) out.append(reinterpret_cast<const char *>(r.data->ReadPointer(r.offset)), r.count);
        return out;
    }

    // Completes the next recorded send with the count asked for.
    bool CompleteSend(std::size_t index) {
        if (index >= sends.size()) return false;
        sender->p_OnSendComplete(sends[index].data, sends[index].offset, sends[index].count, this);
        return true;
    }

    // Completes the pending receive with up to n of bytes (as a receive gets
    // at most what it asked for); returns how many were taken, -1 if no
    // receive was pending.
    int Feed(const unsigned char *bytes, int n) {
        if (!receiving) return -1;
        Range r = receive;
        int take = std::min(n, r.count);
        if (r.offset < 0 || r.count < 0 || r.offset + r.count > r.data->Length()) std::abort();
        if (take > 0) std::memcpy(r.data->WritePointer(r.offset), bytes, static_cast<std::size_t>(take));
        receiving = false;
        receiver->p_OnReceiveComplete(r.data, r.offset, take, this);
        return take;
    }

    // Completes the pending receive with a result of its own: 0 (closed) or -1.
    bool End(int result) {
        if (!receiving) return false;
        receiving = false;
        receiver->p_OnReceiveComplete(receive.data, receive.offset, result, this);
        return true;
    }

    std::vector<Range> sends;
    c_IOnSendComplete *sender = nullptr;
    Range receive;
    bool receiving = false;
    c_IOnReceiveComplete *receiver = nullptr;
};

// Counts the completions of requests and keeps the last one's results.
class RequestProbe : public c_IOnHttpRequestComplete {
public:
    int p_OnHttpRequestComplete(c_HttpRequest *request) override {
        ++calls;
        status = request->m__status;
        text = request->p_ResponseText();
        bytes = request->m__bytesReceived;
        return 0;
    }
    int calls = 0;
    int status = -2;
    String text;
    int bytes = -1;
};

// A request that has just connected over a feed socket: its head has gone to
// the socket's first send and its first receive is pending.
inline void ConnectOverFeed(c_HttpRequest *request, FeedSocket *feed) {
    request->m__sock = feed;
    request->p_OnConnectComplete(true, feed);
}

}  // namespace nettest
