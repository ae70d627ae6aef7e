// The component and thread bases the serial link is built on.
#pragma once

#include <thread>

class TComponent;

// Every object that can be the Sender of an event.
class TObject {
public:
    virtual ~TObject() = default;
};

// A non-visual part of a window. The owner is recorded only: C++ members and smart pointers
// give the lifetime, so the owner never deletes its components itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner) : owner_(owner) {}
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    TComponent* Owner() const { return owner_; }

private:
    TComponent* owner_;
};

// A thread created suspended: Start runs Execute on a new thread; WaitFor joins it. The object
// must outlive its thread, so its owner calls WaitFor before deleting it.
class TThread {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    void Start();
    void WaitFor();

protected:
    virtual void Execute() = 0;
    // Names the calling thread (up to 15 characters) for debuggers, top and /proc.
    static void NameThreadForDebugging(const char* name);

private:
    std::thread thread_;
};
