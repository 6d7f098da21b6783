#include "util/SyncCall.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace cw {
namespace {

constexpr std::chrono::milliseconds PollInterval{10};

// One call for the main thread: a handed-over one lives on the waiting worker's stack; a
// posted one owns its method and is freed once it has run.
struct TPendingCall {
    const TSyncMethod* Method;
    std::exception_ptr Failure;
    bool Done = false;
    std::unique_ptr<TSyncMethod> Posted;
};

struct TSyncQueue {
    std::mutex Lock;
    // Signalled when a call is queued and at WakeWaiters: the main thread and every
    // WaitUntil wait on it.
    std::condition_variable Changed;
    std::condition_variable Finished; // signalled when calls have run (workers wait)
    std::deque<TPendingCall*> Calls;  // guarded by Lock
    uint64_t Wakes = 0;               // guarded by Lock: WakeWaiters calls so far
    TMainThreadWaker Waker;           // guarded by Lock
    std::thread::id MainThread = std::this_thread::get_id(); // guarded by Lock
};

// Never destroyed: a detached thread (the window's file probes) may still wake the waiters
// while the program exits and runs the destructors of its statics.
TSyncQueue& Queue() {
    static TSyncQueue& queue = *new TSyncQueue;
    return queue;
}

// Makes sure the queue exists while the program's first thread runs the static initialisers.
[[maybe_unused]] const bool queueCreatedAtStart = (Queue(), true);

void RunCall(TPendingCall& call) {
    try {
        (*call.Method)();
    } catch (...) {
        call.Failure = std::current_exception();
    }
}

uint64_t WakeCount() {
    std::lock_guard lock(Queue().Lock);
    return Queue().Wakes;
}

// Sleeps until a wake newer than seen, a queued call (main thread only) or the poll interval.
void SleepForChange(uint64_t seen, bool main) {
    TSyncQueue& queue = Queue();
    std::unique_lock lock(queue.Lock);
    queue.Changed.wait_for(lock, PollInterval,
                           [&] { return queue.Wakes != seen || (main && !queue.Calls.empty()); });
}

// Queues call and tells the waker. Lock is held on entry and on return.
void QueueCall(TSyncQueue& queue, std::unique_lock<std::mutex>& lock, TPendingCall* call) {
    queue.Calls.push_back(call);
    queue.Changed.notify_all();
    // Told outside the lock: the waker may post to an event loop that takes locks of its own.
    if (TMainThreadWaker waker = queue.Waker) {
        lock.unlock();
        waker();
        lock.lock();
    }
}

} // namespace

void DeclareMainThread() {
    std::lock_guard lock(Queue().Lock);
    Queue().MainThread = std::this_thread::get_id();
}

bool IsMainThread() {
    std::lock_guard lock(Queue().Lock);
    return Queue().MainThread == std::this_thread::get_id();
}

void InstallMainThreadWaker(TMainThreadWaker waker) {
    std::lock_guard lock(Queue().Lock);
    Queue().Waker = std::move(waker);
}

void PostToMainThread(TSyncMethod method) {
    auto call = std::make_unique<TPendingCall>();
    call->Posted = std::make_unique<TSyncMethod>(std::move(method));
    call->Method = call->Posted.get();
    TSyncQueue& queue = Queue();
    std::unique_lock lock(queue.Lock);
    QueueCall(queue, lock, call.release());
}

void SyncCall(const TSyncMethod& method) {
    if (IsMainThread()) {
        method();
        return;
    }
    TSyncQueue& queue = Queue();
    TPendingCall call{&method, nullptr, false, nullptr};
    std::unique_lock lock(queue.Lock);
    QueueCall(queue, lock, &call);
    queue.Finished.wait(lock, [&] { return call.Done; });
    if (call.Failure)
        std::rethrow_exception(call.Failure);
}

bool ProcessPendingCalls() {
    TSyncQueue& queue = Queue();
    std::unique_lock lock(queue.Lock);
    bool ranAny = false;
    while (!queue.Calls.empty()) {
        TPendingCall* call = queue.Calls.front();
        queue.Calls.pop_front();
        lock.unlock();
        RunCall(*call);
        if (call->Posted) {
            const std::unique_ptr<TPendingCall> posted(call);
            ranAny = true;
            if (posted->Failure)
                std::rethrow_exception(posted->Failure);
            lock.lock();
            continue;
        }
        lock.lock();
        call->Done = true;
        ranAny = true;
        // Each caller goes on as soon as its own call has run.
        queue.Finished.notify_all();
    }
    return ranAny;
}

bool WaitAndProcessPendingCalls(std::chrono::milliseconds timeout) {
    {
        TSyncQueue& queue = Queue();
        std::unique_lock lock(queue.Lock);
        queue.Changed.wait_for(lock, timeout, [&] { return !queue.Calls.empty(); });
    }
    return ProcessPendingCalls();
}

void WaitUntil(const std::function<bool()>& ready) {
    const bool main = IsMainThread();
    for (;;) {
        // Read before the test, so that a wake between the test and the sleep is not lost.
        const uint64_t seen = WakeCount();
        if (ready())
            return;
        if (main && ProcessPendingCalls())
            continue;
        SleepForChange(seen, main);
    }
}

void WakeWaiters() {
    TSyncQueue& queue = Queue();
    std::lock_guard lock(queue.Lock);
    ++queue.Wakes;
    queue.Changed.notify_all();
}

} // namespace cw
