#include "Classes.h"

#include <cstdlib>
#include <pthread.h>

TThread::~TThread() {
    // Destroying a running thread's object would leave the thread on freed memory.
    if (thread_.joinable())
        std::abort();
}

void TThread::Start() {
    // Execute is virtual: the base calls up into the thread built on it (the line's watcher,
    // TCommWatch) without knowing it. That call closes a circle of files (Classes, Comm,
    // CommWatch), a harmless one: nothing here includes theirs.
    thread_ = std::thread([this] { Execute(); });
}

void TThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void TThread::NameThreadForDebugging(const char* name) {
    pthread_setname_np(pthread_self(), name);
}
