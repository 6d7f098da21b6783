#pragma once

#include <atomic>
#include <functional>
#include <thread>

// The worker threads of the engine's components.
namespace cw {

// Scheduling priority of conversion workers, from "only when idle" to the normal priority.
enum TConvertPriority { tpIdle, tpLowest, tpLower, tpNormal };

// Lowers the calling thread's scheduling priority; tpNormal leaves it as it is.
void SetCurrentThreadPriority(TConvertPriority priority);

// A thread that runs one body and is always joined: its owner's destructor joins it (serving
// the main thread's hand-overs while it waits, see WaitUntil), so it never outlives the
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
