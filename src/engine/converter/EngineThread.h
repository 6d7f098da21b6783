#pragma once

#include <atomic>
#include <functional>
#include <thread>

// The threads the converter component starts, and waiting for them from the main thread.
namespace cw {

// Scheduling priority of conversion workers, from "only when idle" to the normal priority.
enum TConvertPriority { tpIdle, tpLowest, tpLower, tpNormal };

// Blocks until ready() holds. On the main thread, calls that workers hand over with SyncCall
// keep running meanwhile: a worker may need the main thread (a preview picture, a log line)
// before it can reach the point the main thread waits for. Elsewhere it just polls.
// ready() is tested at least every 10 ms.
void WaitUntil(const std::function<bool()>& ready);

// A thread that runs one body and is always joined: its owner's destructor joins it (serving
// the main thread's hand-overs while it waits, as WaitUntil does), so it never outlives the
// objects its body uses. The body owns whatever it captures.
class TEngineThread {
public:
    explicit TEngineThread(std::function<void()> body, TConvertPriority priority = tpNormal);
    virtual ~TEngineThread();
    TEngineThread(const TEngineThread&) = delete;
    TEngineThread& operator=(const TEngineThread&) = delete;

    // The body has returned (the thread may still be ending).
    bool Done() const { return Done_.load(); }
    // Waits for the body and joins the thread; does nothing once joined. Must not be called
    // on the thread itself.
    void Join();
    // Whether the caller is this thread.
    bool IsCurrent() const;

private:
    std::atomic<bool> Done_{false};
    // Set by the thread itself as its body starts (the std::thread object is still being
    // built by then, so its id cannot be read from there).
    std::atomic<std::thread::id> Id_{};
    std::thread Thread_;
};

} // namespace cw
