/*
 * Tests the asynchronous queue, the global event walk, sockets and worker threads, with loopback
 * ports standing in for a real network. Operations queued on c_AsyncQueue execute on a worker
 * thread, and their completions are delivered only by a later p_UpdateAsyncEvents on the main
 * thread. OpLog and LoggedOp record the order of each step and the thread it ran on. Event sources
 * are registered globally and visited by bb_asyncevent_UpdateAsyncEvents. Socket tests pump
 * updates with PumpUntil until a Recorder has seen each completion, then Settle closes the socket
 * so that no operation outlives the test's handlers.
 */
#include <gtest/gtest.h>

#include "tests/net/printers.h"

#include <memory>
#include <thread>
#include <vector>

#include "engine/net/async.h"
#include "tests/net/loopback.h"
#include "tests/support/child.h"

namespace {

using nettest::LoopbackSocket;
using nettest::PumpUntil;
using nettest::RefusingPort;

// Operations that note when they ran; a closed gate holds the worker inside
// the first one.
struct OpLog {
    // Each LoggedOp polls this before taking its slot. Setting it to false before queuing keeps
    // the worker spinning inside the first operation, so nothing can complete until it is
    // reopened.
    std::atomic<bool> gateOpen{true};
    // The worker bumps this once per executed operation. The value before the bump becomes that
    // operation's order_, so when ids are queued from the counter's current value upward, each
    // operation sees order_ equal to its id.
    std::atomic<int> executed{0};
    // These two vectors are appended together on completion, giving the delivery order and, index
    // for index, whether that completion ran on the thread that built the log.
    std::vector<int> completed;
    std::vector<bool> completedOnMain;
    // Captured when the log is constructed, which each test does on its main thread.
    std::thread::id main = std::this_thread::get_id();
    // Optional hook run at the end of each completion; one test uses it to call the event walk
    // from inside a handler.
    std::function<void(int)> onComplete;
};

// An operation whose execute step runs on the worker and whose complete step checks that it ran in
// queue order and records where it was delivered.
class LoggedOp : public c_AsyncOp {
public:
    LoggedOp(OpLog &log, int id) : log_(log), id_(id) {}
    // Runs on the worker: it sleeps in 1 ms steps while the gate is closed, then takes the next
    // execution slot.
    int p_Execute__UNSAFE__(c_Socket *) override {
        while (!log_.gateOpen.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        order_ = log_.executed.fetch_add(1);
        return 0;
    }
    // Runs during an update. The slot taken in execute must equal the id, because the ids are
    // queued in the same order as the counter counts.
    int p_Complete(c_Socket *) override {
        EXPECT_EQ(order_, id_) << "executed in queue order";
        log_.completed.push_back(id_);
        log_.completedOnMain.push_back(std::this_thread::get_id() == log_.main);
        if (log_.onComplete) log_.onComplete(id_);
        return 0;
    }

private:
    OpLog &log_;
    int id_;
    int order_ = -1;  // written by the worker, read after the handover
};

// Polls in 1 ms steps, for up to 5000 tries, until the drained queue's worker has stopped. The
// ASSERT returns only from this helper, but it still fails the test.
void WaitForWorker(c_AsyncQueue &queue) {
    for (int i = 0; i < 5000 && queue.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(queue.IsRunning());
}

TEST(AsyncQueue, RunsInOrderAndCompletesOnTheMainThreadOnlyWhenUpdated) {
    OpLog log;
    auto queue = std::make_unique<c_AsyncQueue>();
    queue->m_new(nullptr);
    // Closed before queuing, so the worker is held in operation 0 and even the update below has
    // nothing to deliver.
    log.gateOpen = false;
    for (int i = 0; i < 5; ++i) queue->p_Enqueue(new LoggedOp(log, i));
    EXPECT_TRUE(log.completed.empty()) << "never inside the call that queued";
    queue->p_UpdateAsyncEvents();
    EXPECT_TRUE(log.completed.empty()) << "the worker is held inside the first operation";
    EXPECT_TRUE(queue->p_Pending());

    // Reopening the gate lets all five run. PumpUntil keeps updating until all five completions
    // have been delivered.
    log.gateOpen = true;
    ASSERT_TRUE(PumpUntil([&] {
        queue->p_UpdateAsyncEvents();
        return log.completed.size() == 5;
    }));
    EXPECT_EQ(log.completed, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(log.completedOnMain, std::vector<bool>(5, true));
    EXPECT_FALSE(queue->p_Pending());
    WaitForWorker(*queue);

    // Around the ring more than twice, in batches, with a new worker each time.
    log.completed.clear();
    // Both the count and the completion list are reset, so the new ids 0..599 line up with the
    // execution slots again.
    log.executed = 0;
    // Each batch of 200 stays under the 255-operation limit tested below. It is fully delivered
    // before the next batch is queued, so the worker stops between batches.
    for (int batch = 0; batch < 3; ++batch) {
        for (int i = 0; i < 200; ++i) queue->p_Enqueue(new LoggedOp(log, batch * 200 + i));
        ASSERT_TRUE(PumpUntil([&] {
            queue->p_UpdateAsyncEvents();
            // The count is cumulative: it waits for 200 after batch 0, 400 after batch 1 and 600
            // after batch 2.
            return log.completed.size() == static_cast<std::size_t>(200 * (batch + 1));
        }));
    }
    // Ids were queued as 0..599 across the three batches, so the delivery order must equal the
    // index.
    for (int i = 0; i < 600; ++i) ASSERT_EQ(log.completed[static_cast<std::size_t>(i)], i);
    WaitForWorker(*queue);
}

TEST(AsyncQueue, HoldsAtMost255OutstandingOperations) {
    // Runs in a child process because overflowing the queue ends the process with a runtime error.
    // The child's exit status and its output are checked afterwards.
    auto result = plimtest::RunInChild([] {
        // Static so that the log outlives the lambda's frame, since the operations hold a
        // reference to it.
        static OpLog log;
        auto *queue = (new c_AsyncQueue)->m_new(nullptr);
        // No update is ever called, so all 255 completions stay outstanding.
        for (int i = 0; i < 255; ++i) queue->p_Enqueue(new LoggedOp(log, i));
        bbPrint("255 accepted");
        // The 256th enqueue is expected to stop the child, so the second message is never printed.
        queue->p_Enqueue(new LoggedOp(log, 255));
        bbPrint("256 accepted");
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 255);
    // The expected output is the first message, then the runtime error line, then a blank line.
    EXPECT_EQ(result.out, "255 accepted\nVantor Runtime Error : AsyncQueue queue overflow!\n\n");
}

// An event source that counts its visits and runs an optional hook inside each one, used to call
// back into the event walk.
class CountingSource : public c_IAsyncEventSource {
public:
    int p_UpdateAsyncEvents() override {
        ++updates;
        if (onUpdate) onUpdate();
        return 0;
    }
    int updates = 0;
    std::function<void()> onUpdate;
};

TEST(AsyncEvents, NestedUpdatesReturnAtOnceAndNewSourcesAreVisited) {
    // Sources stay registered for the rest of the run, so they are never freed.
    auto *outer = new CountingSource;
    auto *late = new CountingSource;
    int depth = 0, deepest = 0;
    // On the first visit this calls the walk again from inside it, which must visit nothing, so
    // depth never passes 1. It then registers a second source while the walk is still in progress.
    outer->onUpdate = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        bb_asyncevent_UpdateAsyncEvents();  // from inside an update: nothing
        --depth;
        if (outer->updates == 1) bb_asyncevent_AddAsyncEventSource(late);
    };
    bb_asyncevent_AddAsyncEventSource(outer);
    bb_asyncevent_UpdateAsyncEvents();
    // Exactly one visit, despite the nested call.
    EXPECT_EQ(outer->updates, 1);
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(late->updates, 1) << "added during the walk, visited in the same walk";
    // Once the walk finishes, the current-source marker is back to null.
    EXPECT_EQ(bb_asyncevent__current, nullptr);
    outer->onUpdate = nullptr;

    // A completion handler that updates the events does not deliver the next
    // completion inside itself.
    OpLog log;
    auto *queue = (new c_AsyncQueue)->m_new(nullptr);
    auto *source = new CountingSource;
    // This source forwards every event walk to the queue's own update, so the global walk is what
    // delivers the queue's completions.
    source->onUpdate = [queue] { queue->p_UpdateAsyncEvents(); };
    bb_asyncevent_AddAsyncEventSource(source);
    std::vector<std::size_t> seenInside;
    // Each handler calls the walk again. That nested call must not deliver the next completion, so
    // the sizes seen inside the handlers are 1 and then 2.
    log.onComplete = [&](int) {
        bb_asyncevent_UpdateAsyncEvents();
        seenInside.push_back(log.completed.size());
    };
    queue->p_Enqueue(new LoggedOp(log, 0));
    queue->p_Enqueue(new LoggedOp(log, 1));
    // Both executed before the one update that delivers them.
    for (int i = 0; i < 5000 && log.executed.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(log.executed.load(), 2);
    bb_asyncevent_UpdateAsyncEvents();
    EXPECT_EQ(log.completed, (std::vector<int>{0, 1}));
    EXPECT_EQ(seenInside, (std::vector<std::size_t>{1, 2})) << "each handler saw only its own completion";
    // Unhooks the source so that later walks no longer drive this queue, then waits for the
    // queue's worker to stop.
    source->onUpdate = nullptr;
    WaitForWorker(*queue);
}

TEST(AsyncEvents, RuntimeErrorsForBadSocketsAndSources) {
    nettest::ExpectRuntimeError(
        [] {
            auto *source = new CountingSource;
            // Registering the same source a second time is a runtime error.
            bb_asyncevent_AddAsyncEventSource(source);
            bb_asyncevent_AddAsyncEventSource(source);
        },
        "Async event source is already active");
    // m_new is expected to have registered the new socket already, so starting it again raises the
    // same error.
    nettest::ExpectRuntimeError([] { (new c_Socket)->m_new("stream")->p_Start(); },
                                "Async event source is already active");
    // Protocol names are matched exactly: "stream" is accepted, but "Stream" is not.
    nettest::ExpectRuntimeError([] { (new c_Socket)->m_new("Stream"); }, "Illegal socket protocol");
}

// Records every completion a socket delivers.
class Recorder : public c_IOnConnectComplete, public c_IOnSendComplete, public c_IOnReceiveComplete {
public:
    struct Event {
        char kind;  // 'c', 's' or 'r'
        // The offset and count passed to a send or receive completion; both are 0 for a connect.
        int offset, count;
        // Meaningful only for 'c' events.
        bool connected;
    };
    int p_OnConnectComplete(bool connected, c_Socket *) override {
        events.push_back({'c', 0, 0, connected});
        return 0;
    }
    int p_OnSendComplete(c_DataBuffer *, int offset, int count, c_Socket *) override {
        events.push_back({'s', offset, count, false});
        return 0;
    }
    int p_OnReceiveComplete(c_DataBuffer *, int offset, int count, c_Socket *) override {
        events.push_back({'r', offset, count, false});
        return 0;
    }
    std::vector<Event> events;
};

// Closes the socket and lets every outstanding operation complete, so that
// nothing refers to the test's handlers afterwards.
void Settle(c_Socket *sock) {
    sock->p_Close();
    EXPECT_TRUE(PumpUntil([&] { return !sock->p_Pending(); }));
}

TEST(Socket, ConnectsSendsAndReceivesAsynchronously) {
    int port = 0;
    // Opens a loopback listener and writes the port it chose into port.
    int listener = LoopbackSocket(4, &port);
    ASSERT_GE(listener, 0);
    Recorder rec;
    auto *sock = (new c_Socket)->m_new("stream");
    // A new socket's state is 1; a successful connect is expected to add bits 2 and 4.
    EXPECT_EQ(sock->m__state, 1);
    sock->p_ConnectAsync("127.0.0.1", port, &rec);
    EXPECT_TRUE(rec.events.empty()) << "never inside the call that queued it";
    ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
    ASSERT_EQ(rec.events[0].kind, 'c');
    EXPECT_TRUE(rec.events[0].connected);
    EXPECT_EQ(sock->m__state, 1 | 2 | 4);
    EXPECT_TRUE(sock->p_IsConnected());
    // The connect completed against the listener, so accept returns the peer side at once.
    int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    std::unique_ptr<c_DataBuffer> out((new c_DataBuffer)->m_new(16)), in((new c_DataBuffer)->m_new(16));
    out->p_PokeString(0, "0123456789", "ascii");
    // Two sends are queued back to back from the same buffer, for bytes 0-2 and then 3-9, and
    // their completions arrive in that order.
    sock->p_SendAsync(out.get(), 0, 3, &rec);
    sock->p_SendAsync(out.get(), 3, 7, &rec);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 3; }));
    EXPECT_EQ(rec.events[1].kind, 's');
    EXPECT_EQ(rec.events[1].count, 3);
    EXPECT_EQ(rec.events[2].kind, 's');
    EXPECT_EQ(rec.events[2].offset, 3);
    EXPECT_EQ(rec.events[2].count, 7);
    char got[16] = {};
    // Reads without blocking, in 2 ms steps for up to 100 tries, until all 10 bytes are in,
    // because they may arrive in pieces.
    for (int n = 0, i = 0; n < 10 && i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ssize_t k = ::recv(peer, got + n, sizeof got - static_cast<std::size_t>(n), MSG_DONTWAIT);
        if (k > 0) n += static_cast<int>(k);
    }
    EXPECT_STREQ(got, "0123456789");

    // Asks for up to 12 bytes at offset 4. The peer sends only 5, so the completion reports a
    // count of 5 at offset 4.
    sock->p_ReceiveAsync(in.get(), 4, 12, &rec);
    ::send(peer, "hello", 5, 0);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 4; }));
    EXPECT_EQ(rec.events[3].kind, 'r');
    EXPECT_EQ(rec.events[3].offset, 4);
    EXPECT_EQ(rec.events[3].count, 5);
    EXPECT_EQ(in->p_PeekString(4, 5, "ascii"), String("hello"));

    // Closing the peer while this receive is pending completes it with a count of 0.
    sock->p_ReceiveAsync(in.get(), 0, 16, &rec);
    ::close(peer);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 5; }));
    EXPECT_EQ(rec.events[4].count, 0) << "end of stream";
    Settle(sock);
    ::close(listener);
}

TEST(Socket, ConnectToAPortWithoutListenerFailsOnALaterUpdate) {
    RefusingPort refusing;
    Recorder rec;
    auto *sock = (new c_Socket)->m_new("stream");
    sock->p_ConnectAsync("127.0.0.1", refusing.Port(), &rec);
    EXPECT_TRUE(rec.events.empty());
    ASSERT_TRUE(PumpUntil([&] { return !rec.events.empty(); }));
    EXPECT_FALSE(rec.events[0].connected);
    // A failed connect leaves only the open bit set.
    EXPECT_EQ(sock->m__state, 1) << "still open, not connected";
    Settle(sock);
}

TEST(Socket, DropsOperationsInTheWrongState) {
    int port = 0;
    int listener = LoopbackSocket(4, &port);
    Recorder rec;
    std::unique_ptr<c_DataBuffer> buf((new c_DataBuffer)->m_new(16));
    auto *sock = (new c_Socket)->m_new("stream");

    // Open but not connected: no send, no receive.
    sock->p_ReceiveAsync(buf.get(), 0, 16, &rec);
    sock->p_SendAsync(buf.get(), 0, 16, &rec);
    EXPECT_FALSE(sock->p_Pending());

    // Listening: no connect.
    sock->m__state |= c_Socket::kListening;
    sock->p_ConnectAsync("127.0.0.1", port, &rec);
    EXPECT_FALSE(sock->p_Pending());
    sock->m__state = c_Socket::kOpen;

    // Connected: no second connect.
    sock->p_ConnectAsync("127.0.0.1", port, &rec);
    ASSERT_TRUE(PumpUntil([&] { return rec.events.size() == 1; }));
    ASSERT_TRUE(sock->p_IsConnected());
    sock->p_ConnectAsync("127.0.0.1", port, &rec);
    EXPECT_FALSE(sock->p_Pending());

    // Closed: nothing at all.
    sock->p_Close();
    // Close clears every state bit, and the underlying handle becomes -1.
    EXPECT_EQ(sock->m__state, 0);
    EXPECT_EQ(sock->m__sock->Handle(), -1);
    sock->p_ConnectAsync("127.0.0.1", port, &rec);
    sock->p_SendAsync(buf.get(), 0, 16, &rec);
    sock->p_ReceiveAsync(buf.get(), 0, 16, &rec);
    EXPECT_FALSE(sock->p_Pending());
    // Pumps until the limit of 50 runs out, with a condition that never holds, so any operation
    // queued by mistake would have had time to complete.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(rec.events.size(), 1u) << "dropped operations never complete";
    ::close(listener);
}

TEST(Thread, StartsOnceWhileRunningAndKeepsItsResult) {
    struct Worker : c_Thread {
        // Counts the run, waits until released, then sets the thread's result.
        void Run__UNSAFE__() override {
            ++runs;
            while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            SetResult(&product);
        }
        std::atomic<int> runs{0};
        std::atomic<bool> release{false};
        Object product;
    };
    Worker worker;
    EXPECT_FALSE(worker.IsRunning());
    // _running is 0 before the first start and 2 once a run has finished.
    EXPECT_EQ(worker._running.load(), 0);
    worker.Start();
    EXPECT_TRUE(worker.IsRunning());
    // The run is held by release, so it is still going here. runs staying at 1 shows that this
    // second Start added no run.
    worker.Start();  // running: nothing
    worker.release = true;
    for (int i = 0; i < 5000 && worker.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker._running.load(), 2);
    EXPECT_EQ(worker.runs.load(), 1);
    EXPECT_EQ(worker.Result(), &worker.product);

    worker.release = false;
    worker.Start();  // finished: a new run, result cleared
    EXPECT_EQ(worker.Result(), nullptr);
    worker.release = true;
    for (int i = 0; i < 5000 && worker.IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(worker.runs.load(), 2);
}

}  // namespace
