// Worker threads. A thread object runs its Run__UNSAFE__ on a detached
// platform thread; the main thread polls IsRunning and collects Result.
#pragma once

#include <atomic>

#include "engine/runtime/runtime.h"

class BBThread : public Object {
public:
    // Starts a new detached thread running Run__UNSAFE__, unless one is still
    // running. The thread object must outlive the thread.
    virtual void Start();
    virtual bool IsRunning();
    virtual Object *Result();
    virtual void SetResult(Object *result);
    // Runs on the worker thread: touch only this object's own plain fields.
    virtual void Run__UNSAFE__() {}

    // 0 never started, 1 running, 2 finished. Written by the main thread when
    // starting and by the worker when it ends, so every access is atomic.
    std::atomic<int> _running{0};
    // Set by the worker before it publishes _running = 2.
    Object *_result = nullptr;

private:
    static void *Entry(void *self);
};

class c_Thread : public BBThread {
public:
    c_Thread *m_new() { return this; }
};
