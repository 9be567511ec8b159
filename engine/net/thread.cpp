/*
 * Runs a BBThread's work on a detached POSIX thread and reports how far it has got through the
 * atomic _running state. Start sets the state to 1 before creating the thread. Entry stores 2 with
 * release order after the work returns, so the main thread polling IsRunning also sees _result.
 */
#include "engine/net/thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>

void *BBThread::Entry(void *self) {
    auto *thread = static_cast<BBThread *>(self);
    thread->Run__UNSAFE__();
    // Release: whoever sees 2 also sees everything the run wrote.
    thread->_running.store(2, std::memory_order_release);
    return nullptr;
}

void BBThread::Start() {
    // A Start during a run is ignored; once the run has finished, with state 2, the same object
    // may be started again.
    if (_running.load(std::memory_order_acquire) == 1) return;
    _result = nullptr;
    // Set before the thread exists, so IsRunning is already true when Start returns, and this
    // store cannot overwrite the worker's later 2.
    _running.store(1, std::memory_order_release);
    pthread_attr_t attr;
    pthread_t id;
    bool created = pthread_attr_init(&attr) == 0;
    if (created) {
        // Detached, so the thread is never joined; _running is the only sign that it has ended.
        created = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&id, &attr, &BBThread::Entry, this) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!created) bbFatal("CreateThread failed!", bbFatalEnd::ExitMinusOne);
}

bool BBThread::IsRunning() { return _running.load(std::memory_order_acquire) == 1; }

Object *BBThread::Result() { return _result; }

void BBThread::SetResult(Object *result) { _result = result; }
