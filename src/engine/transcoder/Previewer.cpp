/*
 * Keeps the program's one previewer factory behind a mutex, makes previewers from it, formats
 * microsecond times for captions, and carries a frame from a worker to the main thread.
 * CreatePreviewer copies the factory under the lock and calls the copy after releasing it, so a
 * slow factory, or one that installs another, never holds the slot. ShowFrame tests Closed_ on the
 * worker, again on the main thread, and once more for its result.
 */
#include "transcoder/Previewer.h"

#include "util/Format.h"
#include "util/SyncCall.h"

#include <mutex>

extern "C" {
#include <libavutil/avutil.h>
}

namespace cw {
namespace {

struct TFactorySlot {
    std::mutex Lock;
    TPreviewerFactory Factory; // guarded by Lock
};

TFactorySlot& Slot() {
    static TFactorySlot slot;
    return slot;
}

} // namespace

std::string FormatTime(int64_t pts) {
    if (pts == AV_NOPTS_VALUE)
        return "N/A";
    // Integer division by each unit's microseconds, then modulo 60. For example 3725500000 µs
    // gives 1 hour, 62 % 60 = 2 minutes, 3725 % 60 = 5 seconds and 500 milliseconds, so
    // "01:02:05.500".
    const int64_t hours = pts / 3600000000LL;
    const int64_t minutes = (pts / 60000000LL) % 60;
    const int64_t seconds = (pts / 1000000LL) % 60;
    const int64_t milliseconds = ((pts % 1000000LL) * 1000) / 1000000LL;
    return Format("%.2lld:%.2lld:%.2lld.%.3lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds),
                  static_cast<long long>(milliseconds));
}

bool TPreviewer::ShowFrame(const TBitmap24& bitmap, int32_t frameNumber, int64_t pts) {
    if (Closed_)
        return false;
    // Closed_ is tested again on the main thread: the user may close the window while this
    // call waits for its turn there.
    SyncCall([&] {
        if (!Closed_)
            PaintFrame(bitmap, frameNumber, pts);
    });
    return !Closed_;
}

void InstallPreviewerFactory(TPreviewerFactory factory) {
    std::lock_guard lock(Slot().Lock);
    Slot().Factory = std::move(factory);
}

bool PreviewerFactoryInstalled() {
    std::lock_guard lock(Slot().Lock);
    return static_cast<bool>(Slot().Factory);
}

std::unique_ptr<TPreviewer> CreatePreviewer() {
    TPreviewerFactory factory;
    {
        std::lock_guard lock(Slot().Lock);
        factory = Slot().Factory;
    }
    return factory ? factory() : nullptr;
}

} // namespace cw
