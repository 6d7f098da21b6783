#pragma once

#include "transcoder/FrameHookApi.h"

#include <cstdint>
#include <string>
#include <vector>

// Video hook libraries ("vhook") and the values that gate them per picture.
namespace cw {

// What is decided for one picture: run the frame hooks on it, skip it, or stop hooking for
// the rest of the run.
enum THookAction { haContinue, haIgnore, haStop };

// A time range, in microseconds of the input's clock, within which frame hooks run.
struct THookRange {
    int64_t Start = 0;
    int64_t End = 0;
    bool operator==(const THookRange&) const = default;
};

// One configured hook: the entry points of its library and the context it made.
struct TFrameHookEntry {
    TFrameHookConfigure Configure = nullptr;
    TFrameHookProcess Process = nullptr;
    TFrameHookRelease Release = nullptr;
    void* Context = nullptr; // owned by the hook library; handed back to Release
};

// The hooks of one transcoder, in the order they were added. Used by one thread at a time
// (options are set while the transcoder is idle, the run uses them on its own thread).
struct TFrameHookList {
    TFrameHookList() = default;
    TFrameHookList(const TFrameHookList&) = delete;
    TFrameHookList& operator=(const TFrameHookList&) = delete;
    ~TFrameHookList();

    std::vector<TFrameHookEntry> Entries;
};

// Loads the hook library words[0] with dlopen by exactly that name (its own dependencies are
// found through its run path; neither PATH nor the current folder is touched, as both belong
// to the whole process) and configures it with the words as its arguments. A library stays
// loaded until the process ends; the list of loaded libraries may be used by several tasks
// at once. Returns 0, or -2 (no words, or a missing entry point), -1 (the library cannot be
// loaded), -12 (no memory), -22 (Configure failed); each failure is logged through the
// library log at error level.
int FrameHookAdd(TFrameHookList& list, const std::vector<std::string>& words);

// Runs every hook's Process on the picture, in list order.
void FrameHookProcess(const TFrameHookList& list, TFrameHookPicture& picture, int pixelFormat,
                      int width, int height, int64_t pts);

// Calls every hook's Release (when it has one); the list is empty afterwards.
void FrameHookRelease(TFrameHookList& list);

} // namespace cw
