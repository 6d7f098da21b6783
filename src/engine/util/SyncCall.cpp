#include "util/SyncCall.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace cw {
namespace {

// One call waiting for the main thread; lives on the waiting worker's stack.
struct TPendingCall {
    const TSyncMethod* Method;
    std::exception_ptr Failure;
    bool Done = false;
};

struct TSyncQueue {
    std::mutex Lock;
    std::condition_variable Queued;   // signalled when a call is queued (main thread waits)
    std::condition_variable Finished; // signalled when calls have run (workers wait)
    std::deque<TPendingCall*> Calls;  // guarded by Lock
    TSyncDispatcher Dispatcher;       // guarded by Lock
    std::thread::id MainThread = std::this_thread::get_id(); // guarded by Lock
};

TSyncQueue& Queue() {
    static TSyncQueue queue;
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

} // namespace

void DeclareMainThread() {
    std::lock_guard lock(Queue().Lock);
    Queue().MainThread = std::this_thread::get_id();
}

bool IsMainThread() {
    std::lock_guard lock(Queue().Lock);
    return Queue().MainThread == std::this_thread::get_id();
}

void InstallSyncDispatcher(TSyncDispatcher dispatcher) {
    std::lock_guard lock(Queue().Lock);
    Queue().Dispatcher = std::move(dispatcher);
}

void SyncCall(const TSyncMethod& method) {
    if (IsMainThread()) {
        method();
        return;
    }
    TSyncQueue& queue = Queue();
    std::unique_lock lock(queue.Lock);
    if (queue.Dispatcher) {
        TSyncDispatcher dispatcher = queue.Dispatcher;
        lock.unlock();
        dispatcher(method);
        return;
    }
    TPendingCall call{&method, nullptr};
    queue.Calls.push_back(&call);
    queue.Queued.notify_all();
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
        lock.lock();
        call->Done = true;
        ranAny = true;
    }
    if (ranAny)
        queue.Finished.notify_all();
    return ranAny;
}

bool WaitAndProcessPendingCalls(std::chrono::milliseconds timeout) {
    {
        TSyncQueue& queue = Queue();
        std::unique_lock lock(queue.Lock);
        queue.Queued.wait_for(lock, timeout, [&] { return !queue.Calls.empty(); });
    }
    return ProcessPendingCalls();
}

} // namespace cw
