#include "util/EngineThread.h"

#include "util/SyncCall.h"

#include <sys/resource.h>
#include <unistd.h>

namespace cw {

// Linux keeps a nice value per thread. Raising it again would need privileges, and tpNormal
// is where every thread starts.
void SetCurrentThreadPriority(TConvertPriority priority) {
    static constexpr int NiceValues[] = {19, 10, 5, 0}; // tpIdle .. tpNormal
    const int nice = NiceValues[priority < tpIdle || priority > tpNormal ? tpNormal : priority];
    if (nice != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

TEngineThread::TEngineThread(std::function<void()> body, TConvertPriority priority)
    : Thread_([this, body = std::move(body), priority] {
          Id_ = std::this_thread::get_id();
          SetCurrentThreadPriority(priority);
          body();
          Done_ = true;
          WakeWaiters();
      }) {
}

TEngineThread::~TEngineThread() {
    Join();
}

bool TEngineThread::IsCurrent() const {
    return Id_.load() == std::this_thread::get_id();
}

void TEngineThread::Join() {
    if (!Thread_.joinable())
        return;
    WaitUntil([this] { return Done(); });
    Thread_.join();
}

} // namespace cw
