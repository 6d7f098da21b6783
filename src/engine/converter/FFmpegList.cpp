/*
 * Owns the converter's tasks as unique pointers and hands out the index each task keeps. Single
 * lookups read the vector under the lock, while the operations over all tasks act on a pointer
 * snapshot outside it. Clear halts every task before any is freed.
 */
#include "converter/FFmpegList.h"

#include "util/Format.h"

#include <stdexcept>

namespace cw {

TFFmpegList::~TFFmpegList() {
    Clear();
}

int TFFmpegList::Count() const {
    std::lock_guard lock(Lock_);
    return static_cast<int>(Tasks_.size());
}

TFFmpeg& TFFmpegList::Items(int index) const {
    std::lock_guard lock(Lock_);
    if (index < 0 || size_t(index) >= Tasks_.size())
        throw std::out_of_range(Format("List index out of bounds (%d)", index));
    return *Tasks_[size_t(index)];
}

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task) {
    std::lock_guard lock(Lock_);
    // The index is the size before the push, so the first task gets 0 and indices match vector
    // positions.
    const int index = static_cast<int>(Tasks_.size());
    task->SetTaskIndex(index);
    Tasks_.push_back(std::move(task));
    return index;
}

void TFFmpegList::Clear() {
    // Halted while still listed: a conversion that ends now still finds its siblings (the
    // count) when it announces its end.
    for (TFFmpeg* task : Snapshot())
        task->Halt();
    // Swapped out under the lock but destroyed at the end of Clear, so the tasks' destructors run
    // without the list's lock held.
    std::vector<std::unique_ptr<TFFmpeg>> tasks;
    {
        std::lock_guard lock(Lock_);
        tasks.swap(Tasks_);
    }
}

std::vector<TFFmpeg*> TFFmpegList::Snapshot() const {
    std::lock_guard lock(Lock_);
    std::vector<TFFmpeg*> tasks;
    tasks.reserve(Tasks_.size());
    for (const auto& task : Tasks_)
        tasks.push_back(task.get());
    return tasks;
}

void TFFmpegList::StopAll(bool wait) {
    for (TFFmpeg* task : Snapshot())
        task->Stop(wait);
}

void TFFmpegList::PauseAll() {
    for (TFFmpeg* task : Snapshot())
        task->Pause();
}

void TFFmpegList::ResumeAll() {
    for (TFFmpeg* task : Snapshot())
        task->Resume();
}

void TFFmpegList::SetPreviewBit(uint32_t bit, bool on) {
    for (TFFmpeg* task : Snapshot())
        task->ChangePreviewFlags(on ? bit : 0, on ? 0 : bit);
}

void TFFmpegList::SetPreviewAll(bool on) {
    SetPreviewBit(pfPreviewWindow, on);
}

void TFFmpegList::SetPreviewBitmapAll(bool on) {
    SetPreviewBit(pfPreviewBitmap, on);
}

} // namespace cw
