#pragma once

#include "util/EngineThread.h"
#include "converter/JobRecords.h"
#include "ffutils/Bitmap24.h"
#include "probe/AVProbe.h"
#include "transcoder/CustomFFmpeg.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cw {

// How the frame hooks of a job are gated; the output record picks exactly one.
enum class THookMode {
    Ranges, // within the hook ranges (all frames when there are none)
    Before, // as the before-hook notification decides per frame
    Custom, // every frame goes to the custom-hook notification
};

// One conversion task: a transcoder with the job records it was given, its own probe and the
// control that runs it once, on a worker thread or on the caller's, and ends it.
//
// Life of a task: idle (input, then output added) -> running -> terminated; or idle ->
// terminated when it is stopped before it ran. Termination is announced exactly once,
// through the terminate notification, on the thread that ended the task.
//
// Threads: the records and options are set from the owner's thread while the task is idle.
// Start, Stop, Pause and Resume may come from any thread; the control state below is guarded
// by ControlMutex_. The worker is the only thread a task starts; its destructor joins it.
class TFFmpeg : public TCustomFFmpeg {
public:
    TFFmpeg();
    ~TFFmpeg() override;

    // Position in the component's task list; -1 until it is put there.
    int32_t TaskIndex() const { return TaskIndex_.load(); }
    void SetTaskIndex(int32_t index) { TaskIndex_ = index; }

    // Describes the task's input once it is open, until the run takes the files over.
    TAVProbe& Probe() { return Probe_; }

    // --- Job records (TaskOptions.cpp). The task keeps a copy of each record it applied.
    const TInputOptions& InputOptions() const { return InputOptions_; }
    const TOutputOptions& OutputOptions() const { return OutputOptions_; }
    void SetInputOptions(const TInputOptions& options) { InputOptions_ = options; }
    void SetOutputOptions(const TOutputOptions& options) { OutputOptions_ = options; }
    void ResetInputOptions() { InitInputOptions(InputOptions_); }
    void ResetOutputOptions() { InitOutputOptions(OutputOptions_); }

    // Applies an input record before the input is opened: fills an empty FileName with
    // fileName, keeps a copy, then the plain ExtraOptions lines and the fields. Raises the
    // option's exception; fields after a failing one are not applied.
    void ApplyInputOptions(TInputOptions& options, const std::string& fileName);
    // Applies an output record before the output is created: fills an empty FileName, keeps a
    // copy, then the target, the plain ExtraOptions lines, the fields, the preset lines and
    // the frame-hook mode. The stream lines wait until the output exists (StreamPass).
    void ApplyOutputOptions(TOutputOptions& options, const std::string& fileName);
    // Applies the lines of text that belong to pass, in order, with SetOption.
    void ApplyOptionLines(const std::string& text, TOptionPass pass);

    THookMode HookMode() const { return HookMode_; }

    // --- Control (FFmpegTask.cpp)
    // Runs the task once. Threaded: on a new worker thread at priority, returning at once;
    // otherwise on the calling thread, returning when it has ended. A task without output or
    // input fails at once (announced as terminated, failed, with the reason). False when the
    // task refuses because it runs or has run already; true otherwise.
    bool Start(bool threaded, TConvertPriority priority);
    // A running task is asked to stop (see RequestStop); an idle one is announced as
    // terminated without running, on the calling thread; a terminated one is left alone.
    void Stop(bool wait);
    // Asks the conversion to end before its next packet, waking a paused one. With wait, also
    // waits until the worker has stopped converting (the termination announcement may still
    // be under way). Never waits on the worker's own thread.
    void RequestStop(bool wait);
    using TCustomFFmpeg::RequestStop;
    // Halts a worker at its next packet boundary; an idle task will start halted. Ignored for
    // a task that runs on its caller's thread (nobody would be left to resume it).
    void Pause();
    void Resume();
    bool Running() const;
    bool Terminated() const;
    // Stops a running conversion and joins its worker. Called by the destructor and by the
    // owner before it frees tasks; never from the task's own worker.
    void Halt();

private:
    enum class TState { Idle, Running, Terminated };

    // TaskOptions.cpp
    void ApplyContainerFields(const TOutputOptions& options);
    void ApplyAudioFields(const TOutputOptions& options);
    void ApplyVideoFields(const TOutputOptions& options);
    void ApplySubtitleAndTimeFields(const TOutputOptions& options);
    void ApplyInfoFields(const TStreamInfo& info);
    void ApplyHookMode(const TOutputOptions& options);

    // FFmpegTask.cpp
    void RunTask(); // the worker's body, or the whole run when not threaded
    void FailStart(const std::string& message);
    // Closes the task's files (the probe lets go first).
    void ReleaseFiles();
    // Marks the task terminated, lets go of the worker, then raises the terminate notification.
    void NotifyTerminated();
    bool WorkerReleased() const;

    std::atomic<int32_t> TaskIndex_{-1};
    TAVProbe Probe_;
    TInputOptions InputOptions_;
    TOutputOptions OutputOptions_;
    THookMode HookMode_ = THookMode::Ranges;

    mutable std::mutex ControlMutex_;
    TState State_ = TState::Idle;           // guarded by ControlMutex_
    bool WorkerActive_ = false;             // guarded: a worker thread is converting
    std::unique_ptr<TEngineThread> Worker_; // guarded; joined by Halt
};

} // namespace cw
