#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace cw {

// The one thread on which a component raises the events that must run neither on its workers
// nor on the main thread. Events run one after another in the order they were posted, so an
// event posted after another is also raised after it.
//
// Threads: Post and Drain may come from any thread. The thread starts with the first event, so
// a component that never raises one costs none. The destructor raises what is still queued,
// then joins the thread; on the main thread it keeps serving the main thread's hand-overs
// meanwhile (an event handler may be waiting for one).
class TNotificationThread {
public:
    TNotificationThread();
    ~TNotificationThread();
    TNotificationThread(const TNotificationThread&) = delete;
    TNotificationThread& operator=(const TNotificationThread&) = delete;

    // Queues event to be raised after those already queued. Handlers catch their own
    // failures: an exception escaping an event is a fault and ends the program, as it would
    // on any thread.
    void Post(std::function<void()> event);
    // Returns once every event posted before has returned. On the thread itself it returns at
    // once (the event that calls it would wait for itself).
    void Drain();
    bool IsCurrent() const;

private:
    void Loop();
    bool Idle();

    mutable std::mutex Lock_;
    std::condition_variable Queued_;
    std::deque<std::function<void()>> Events_; // guarded by Lock_
    bool Raising_ = false;                     // guarded: an event is running
    bool Ending_ = false;                      // guarded: the destructor has begun
    std::thread Thread_;                       // guarded; started by the first Post
};

} // namespace cw
