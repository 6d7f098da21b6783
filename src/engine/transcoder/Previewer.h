#pragma once

#include "ffutils/Bitmap24.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The preview window a running conversion shows its frames in. The engine knows only this
// interface; the window layer implements it and installs a factory for it. Without one (the
// command line, engine tests) no preview window exists.
namespace cw {

// "hh:mm:ss.mmm" of a time in microseconds (hours are not wrapped at 24); "N/A" for
// AV_NOPTS_VALUE.
std::string FormatTime(int64_t pts);

// One conversion's preview window. Made by the installed factory when the first preview frame
// comes; the window appears with that frame, sized to its bitmap, and is never resized. Its
// caption is the frame's time (FormatTime). Once the user closes it, it stays closed.
//
// Threads: ShowFrame is called by the conversion's worker and runs the painting on the main
// thread, waiting for it (SyncCall). A subclass frees its window on the main thread too when
// it is destroyed, and may be destroyed on any thread that holds no lock the main thread may
// wait for.
class TPreviewer {
public:
    virtual ~TPreviewer() = default;
    TPreviewer(const TPreviewer&) = delete;
    TPreviewer& operator=(const TPreviewer&) = delete;

    // Shows the bitmap as frame frameNumber at pts (microseconds) and returns once it is on
    // the screen. The bitmap is only read, and only during the call. False once the user has
    // closed the window (nothing is shown then).
    bool ShowFrame(const TBitmap24& bitmap, int32_t frameNumber, int64_t pts);

    // The user has closed the window. Safe from any thread.
    bool Closed() const { return Closed_; }

protected:
    TPreviewer() = default;

    // Main thread, only while the window is not closed: shows the bitmap with the caption
    // FormatTime(pts), creating the window on the first call.
    virtual void PaintFrame(const TBitmap24& bitmap, int32_t frameNumber, int64_t pts) = 0;

    // Main thread: the user closed the window.
    void MarkClosed() { Closed_ = true; }

private:
    std::atomic<bool> Closed_{false};
};

// Makes a previewer; called on a conversion's worker thread, so it must not create windows
// (PaintFrame does, on the main thread).
using TPreviewerFactory = std::function<std::unique_ptr<TPreviewer>()>;

// Installs (or, with an empty function, removes) the program's previewer factory. Safe from
// any thread; a conversion that already has its previewer keeps it.
void InstallPreviewerFactory(TPreviewerFactory factory);
bool PreviewerFactoryInstalled();
// A previewer of the installed factory, or none without one.
std::unique_ptr<TPreviewer> CreatePreviewer();

} // namespace cw
