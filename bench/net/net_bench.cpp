// Costs of the networking layer's main-thread work: string encodings over a
// receive buffer, URL parsing, reading a whole reply, and the round trip of
// one operation through a queue's worker thread.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>

#include "engine/net/net.h"
#include "tests/net/feed_socket.h"

namespace {

String MixedText(int units) {
    std::u16string text;
    const char16_t pattern[] = {u'A', u'b', 0xE9, u' ', 0x20AC, u'9', u'{', 0x3042};
    for (int i = 0; i < units; ++i) text.push_back(pattern[i % 8]);
    return String(std::move(text));
}

void BM_PokeStringUtf8(benchmark::State &state) {
    std::unique_ptr<c_DataBuffer> buf((new c_DataBuffer)->m_new(16384 * 3));
    String text = MixedText(16384);
    for (auto _ : state) benchmark::DoNotOptimize(buf->p_PokeString(0, text, "utf8"));
    state.SetBytesProcessed(state.iterations() * 16384);
}
BENCHMARK(BM_PokeStringUtf8);

void BM_PeekStringUtf8(benchmark::State &state) {
    std::unique_ptr<c_DataBuffer> buf((new c_DataBuffer)->m_new(16384 * 3));
    int n = buf->p_PokeString(0, MixedText(16384), "utf8");
    for (auto _ : state) benchmark::DoNotOptimize(buf->p_PeekString(0, n, "utf8"));
    state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_PeekStringUtf8);

void BM_UrlParse(benchmark::State &state) {
    c_Url url;
    url.m_new("", "http", 80);
    const String text("http://user:pw@scores.example:8080/Scores.php?Game=3&Score=abcdef0123456789#top");
    for (auto _ : state) {
        url.p_Set2(text);
        benchmark::DoNotOptimize(url.m__port);
    }
}
BENCHMARK(BM_UrlParse);

// A reply with a 10-line head and a body of range(0) bytes, delivered in
// receives of range(1) bytes.
void BM_ReadReply(benchmark::State &state) {
    std::string reply = "HTTP/1.0 200 OK\r\n";
    for (int i = 0; i < 9; ++i) reply += "X-Header-" + std::to_string(i) + ": some value here\r\n";
    reply += "\r\n" + std::string(static_cast<std::size_t>(state.range(0)), 'z');
    const int chunk = static_cast<int>(state.range(1));
    for (auto _ : state) {
        nettest::RequestProbe probe;
        nettest::FeedSocket feed;
        c_HttpRequest request;
        request.m_new2("GET", "http://scores.example/Scores.php", &probe);
        nettest::ConnectOverFeed(&request, &feed);
        std::size_t at = 0;
        while (at < reply.size()) {
            int n = static_cast<int>(std::min(reply.size() - at, static_cast<std::size_t>(chunk)));
            at += static_cast<std::size_t>(feed.Feed(reinterpret_cast<const unsigned char *>(reply.data() + at), n));
        }
        feed.End(0);
        benchmark::DoNotOptimize(probe.text);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
}
BENCHMARK(BM_ReadReply)->Args({1000, 16384})->Args({100000, 16384})->Args({1000, 1});

class NoOp : public c_AsyncOp {
public:
    int p_Execute__UNSAFE__(c_Socket *) override { return 0; }
    int p_Complete(c_Socket *) override {
        ++*completed;
        return 0;
    }
    int *completed = nullptr;
};

// Enqueue, execution on a freshly started worker, and delivery on the next
// update that finds it done.
void BM_QueueRoundTrip(benchmark::State &state) {
    static c_AsyncQueue *queue = (new c_AsyncQueue)->m_new(nullptr);
    int completed = 0;
    for (auto _ : state) {
        auto *op = new NoOp;
        op->completed = &completed;
        const int target = completed + 1;
        queue->p_Enqueue(op);
        while (completed < target) {
            queue->p_UpdateAsyncEvents();
            if (completed < target) std::this_thread::yield();
        }
    }
    while (queue->IsRunning()) std::this_thread::yield();
}
BENCHMARK(BM_QueueRoundTrip)->UseRealTime();

}  // namespace
