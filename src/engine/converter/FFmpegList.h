#pragma once

#include "converter/FFmpegTask.h"

#include <memory>
#include <mutex>
#include <vector>

namespace cw {

// The component's tasks, in the order they were added; the list owns them.
//
// Single operations take the list's lock. The operations over all tasks take a snapshot under
// the lock and act on it outside: stopping waits for workers whose ending may itself look
// into the list (the count, the next task to start), so the lock is never held across such a
// wait. Tasks are removed only by Clear, which the owner calls from its own thread, so a
// snapshot stays valid for the owner's calls.
class TFFmpegList {
public:
    TFFmpegList() = default;
    ~TFFmpegList();
    TFFmpegList(const TFFmpegList&) = delete;
    TFFmpegList& operator=(const TFFmpegList&) = delete;

    int Count() const;
    // The task at index; std::out_of_range "List index out of bounds (%d)" otherwise.
    TFFmpeg& Items(int index) const;
    // Takes ownership, sets the task's TaskIndex and returns it.
    int Add(std::unique_ptr<TFFmpeg> task);
    // Halts every task (stopping and joining running conversions), then frees them all.
    // Never from a task's own thread.
    void Clear();

    void StopAll(bool wait);
    void PauseAll();
    void ResumeAll();
    // Sets bit 0 (preview window) or bit 1 (preview bitmap) of every task's preview flags.
    void SetPreviewAll(bool on);
    void SetPreviewBitmapAll(bool on);

private:
    std::vector<TFFmpeg*> Snapshot() const;
    void SetPreviewBit(uint32_t bit, bool on);

    mutable std::mutex Lock_;
    std::vector<std::unique_ptr<TFFmpeg>> Tasks_; // guarded by Lock_
};

} // namespace cw
