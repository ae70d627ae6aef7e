#include "Classes.h"

#include <cstdlib>
#include <pthread.h>

TThread::~TThread() {
    // Destroying a running thread's object would leave the thread on freed memory.
    if (thread_.joinable())
        std::abort();
}

void TThread::Start() {
    thread_ = std::thread([this] { Execute(); });
}

void TThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void TThread::NameThreadForDebugging(const char* name) {
    pthread_setname_np(pthread_self(), name);
}
