#pragma once

#include "transcoder/FrameHookApi.h"

#include <string>
#include <vector>

namespace cw {

// The video hooks of one transcoder, in the order they were added.
class TFrameHookList {
public:
    TFrameHookList() = default;
    TFrameHookList(const TFrameHookList&) = delete;
    TFrameHookList& operator=(const TFrameHookList&) = delete;
    ~TFrameHookList() { Release(); }

    // Loads the hook library words[0] (once per process; never unloaded) and configures it
    // with the words as its arguments. 0, or a negative error: -1 the library cannot be
    // loaded, -2 no words or a missing entry point, -22 Configure failed. Failures are
    // logged through the library log at error level.
    int Add(const std::vector<std::string>& words);

    // Runs every hook's Process on the picture.
    void Process(TFrameHookPicture& picture, int pixelFormat, int width, int height,
                 int64_t pts) const;

    // Releases every hook; the list is empty afterwards.
    void Release();

    bool Empty() const { return Hooks_.empty(); }

private:
    struct THook {
        TFrameHookConfigure Configure = nullptr;
        TFrameHookProcess Process = nullptr;
        TFrameHookRelease Release = nullptr;
        void* Context = nullptr; // owned by the hook library
    };
    std::vector<THook> Hooks_;
};

} // namespace cw
