/*
 * Runs posted callbacks one at a time, in order, on a thread that the first Post starts. Loop pops
 * each event under Lock_, runs it unlocked, and calls WakeWaiters once the queue is empty. That
 * wake is what Drain, and so the destructor, wait on.
 */
#include "util/NotificationThread.h"

#include "util/SyncCall.h"

namespace cw {

TNotificationThread::TNotificationThread() = default;

TNotificationThread::~TNotificationThread() {
    {
        std::lock_guard lock(Lock_);
        Ending_ = true;
    }
    Queued_.notify_all();
    Drain();
    // No Post can come any more, so the thread is read without the lock.
    if (Thread_.joinable())
        Thread_.join();
}

void TNotificationThread::Post(std::function<void()> event) {
    {
        std::lock_guard lock(Lock_);
        Events_.push_back(std::move(event));
        if (!Thread_.joinable())
            Thread_ = std::thread([this] { Loop(); });
    }
    Queued_.notify_all();
}

bool TNotificationThread::IsCurrent() const {
    std::lock_guard lock(Lock_);
    return std::this_thread::get_id() == Thread_.get_id();
}

bool TNotificationThread::Idle() {
    std::lock_guard lock(Lock_);
    return Events_.empty() && !Raising_;
}

void TNotificationThread::Drain() {
    if (!IsCurrent())
        WaitUntil([this] { return Idle(); });
}

void TNotificationThread::Loop() {
    std::unique_lock lock(Lock_);
    for (;;) {
        Queued_.wait(lock, [this] { return !Events_.empty() || Ending_; });
        // Events still queued run after Ending_ is set; the loop returns only once the queue is
        // empty.
        if (Events_.empty())
            return;
        std::function<void()> event = std::move(Events_.front());
        Events_.pop_front();
        // Set before unlocking, so that Idle never reports idle between the pop and the event's
        // return.
        Raising_ = true;
        lock.unlock();
        event();
        event = nullptr; // whatever the event captured goes before the next one is raised
        lock.lock();
        Raising_ = false;
        if (Events_.empty())
            WakeWaiters();
    }
}

} // namespace cw
