#pragma once

#include "util/EngineThread.h"
#include "converter/FFmpegList.h"
#include "converter/FFmpegTask.h"
#include "converter/JobRecords.h"
#include "ffutils/Bitmap24.h"
#include "probe/AVProbe.h"
#include "util/EngineThread.h"
#include "util/NotificationThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cw {

// The component's events. Durations are milliseconds; indexes are task positions.
using TProgressEvent = std::function<void(int32_t AIndex, int32_t AFrameNumber, int32_t AFPS,
                                          int32_t ACurrentDuration, float AQuality, float ABitRate,
                                          int64_t ACurrentSize, int32_t ATotalOutputDuration)>;
// AIndex -1 announces that every task of a Start has ended (AFinished true, no failure).
using TTerminateEvent = std::function<void(int32_t AIndex, bool AFinished, bool AException,
                                           const std::string& AMessage)>;
using TBeforeHookEvent =
    std::function<void(int32_t AIndex, int64_t APTS, THookAction& AHookAction)>;
using TCustomHookEvent =
    std::function<void(int32_t AIndex, TBitmap24& ABitmap, int32_t AFrameNumber, int64_t APTS,
                       bool& AUpdate, bool& AStopHook)>;
using TPreviewBitmapEvent =
    std::function<void(int32_t AIndex, TBitmap24& ABitmap, int32_t AFrameNumber, int64_t APTS)>;

// The converter component: the only way the windows reach the transcoder. It owns a list of
// conversion tasks (one transcoder per input file), applies the job records to them, runs
// them on worker threads (or one after another on the caller's thread) and turns their
// notifications into events.
//
// Threads: every operation is called from the owner's (main) thread. OnProgress runs on
// worker threads, one handler at a time across all tasks (the component lock). With a
// threaded Start every OnTerminate runs on the component's notification thread, one after
// another in the order the tasks ended, the -1 event last. Handlers that touch the user
// interface must hand the work to its thread. Set the events while no task runs. A wait of
// the component on the main thread (Stop with wait, ClearTasks, the destructor) keeps serving
// the calls workers hand to the main thread, so handlers may use SyncCall.
//
// Lifetime: the destructor, like ClearTasks, stops running tasks, waits for them and raises
// the events they still owe; then it joins the notification thread. Every thread of the
// component is joined by the component's own destructor, so a subclass has nothing to do.
class TCustomRavelin {
public:
    TCustomRavelin();
    virtual ~TCustomRavelin();
    TCustomRavelin(const TCustomRavelin&) = delete;
    TCustomRavelin& operator=(const TCustomRavelin&) = delete;

    // Points the loader at folder and loads the converter's libraries. False on failure,
    // with the loader's text in LastErrMsg.
    bool LoadLibraries(const std::string& folder);

    // Stops and frees every task (running ones are waited for), empties LastErrMsg. Tasks
    // still pending from a threaded Start are not started any more. Returns once every event
    // of the tasks has been raised. Not from inside an OnTerminate handler.
    void ClearTasks();
    // Creates a task and opens its input (fileName, UTF-8). The task's index, or -1 with
    // LastErrMsg. With options, the record is applied first; an empty FileName in it is
    // filled in with fileName.
    int AddInput(const std::string& fileName);
    int AddInput(const std::string& fileName, TInputOptions& options);
    // Adds the output file of the task at index with its streams. False with LastErrMsg.
    // An index that names no task raises std::out_of_range. Unless existing files are kept,
    // the output may not be one of the task's inputs. The file itself is created when the
    // task starts (see SetKeepExistingFiles); until then nothing is written.
    bool AddOutput(int index, const std::string& fileName);
    bool AddOutput(int index, const std::string& fileName, TOutputOptions& options);
    // Starts converting: with concurrency n > 0, the first n tasks start on worker threads
    // and each later one when a running one ends; with n <= 0 every task runs to its end on
    // the calling thread before Start returns. A task runs at most once.
    void Start(int concurrency);
    // No further task starts; every task is stopped (one that never ran is announced as
    // ended). With wait, returns once every running task has stopped converting. An output a
    // stopped task created is removed; one that was complete before the stop stays.
    void Stop(bool wait);
    // Halts every task's worker at its next packet boundary; tasks not yet started start
    // halted. Resume lets them all go on.
    void Pause();
    void Resume();

    const std::string& LastErrMsg() const { return LastErrMsg_; }
    TAVProbe& Probe() { return Probe_; }
    int TaskCount() const { return Tasks_.Count(); }
    // The task at index (std::out_of_range otherwise); for inspection between the calls above.
    TFFmpeg& Task(int index) { return Tasks_.Items(index); }

    // --- Properties
    const std::string& About() const { return About_; }
    void SetAbout(const std::string& about) { About_ = about; }
    static std::string Version() { return "2.5"; }
    bool Preview() const { return Preview_; }
    void SetPreview(bool on);
    bool PreviewBitmap() const { return PreviewBitmap_; }
    void SetPreviewBitmap(bool on);
    // Milliseconds between progress events; values of 100 or less are stored as 100.
    int ProgressInterval() const { return ProgressInterval_; }
    void SetProgressInterval(int milliseconds);
    TConvertPriority ThreadPriority() const { return ThreadPriority_; }
    void SetThreadPriority(TConvertPriority priority) { ThreadPriority_ = priority; }
    // False (the default): a finished output replaces a file under its name.
    // True: an existing file is never touched; a finished output whose name is taken gets the
    // next free one of the form "name_1.ext", "name_2.ext", ... (see TOutputClaim).
    bool KeepExistingFiles() const { return KeepExistingFiles_; }
    void SetKeepExistingFiles(bool keep) { KeepExistingFiles_ = keep; }

    // --- Events
    void SetOnProgress(TProgressEvent handler) { OnProgress_ = std::move(handler); }
    void SetOnTerminate(TTerminateEvent handler) { OnTerminate_ = std::move(handler); }
    void SetOnBeforeHook(TBeforeHookEvent handler) { OnBeforeHook_ = std::move(handler); }
    void SetOnCustomHook(TCustomHookEvent handler) { OnCustomHook_ = std::move(handler); }
    void SetOnPreviewBitmap(TPreviewBitmapEvent handler) { OnPreviewBitmap_ = std::move(handler); }

private:
    // The notification entries installed into every task. Not virtual: workers call them
    // until the component's destructor has joined them, when an override would already be
    // gone.
    void DoBeforeHook(TFFmpeg& task, int64_t pts, THookAction& action);
    void DoCustomHook(TFFmpeg& task, TBitmap24& bitmap, int32_t frameNumber, int64_t pts,
                      bool& update, bool& stopHook);
    void DoPreviewBitmap(TFFmpeg& task, TBitmap24& bitmap, int32_t frameNumber, int64_t pts);
    void DoProgress(TFFmpeg& task, const TProgressInfo& progress);
    // A task has ended (none: every task has). Counts it, raises OnTerminate and starts the
    // next pending task; after the last one raises the -1 event.
    void DoTerminate(TFFmpeg* task);

    int AddInputTask(const std::string& fileName, TInputOptions* options);
    bool AddOutputTask(int index, const std::string& fileName, TOutputOptions* options);
    void InstallNotifications(TFFmpeg& task);
    void RouteHooks(TFFmpeg& task);
    void StartNext();
    void AllDone();
    void RaiseTerminate(int32_t index, bool finished, bool failed, const std::string& message);
    // No further task starts, and no start that is under way is left unfinished.
    void CancelPending();

    // Declared before the tasks: a task that ends while the list is being freed still posts
    // its event here.
    TNotificationThread Notifier_;
    TFFmpegList Tasks_;
    TAVProbe Probe_;
    std::string LastErrMsg_;
    std::string About_;
    std::atomic<bool> Preview_{false};
    std::atomic<bool> PreviewBitmap_{false};
    std::atomic<int> ProgressInterval_{500};
    std::atomic<TConvertPriority> ThreadPriority_{tpNormal};
    bool KeepExistingFiles_ = false;
    const int32_t Verbosity_ = 1;

    // The component lock: around OnProgress and all terminate handling. Re-entrant, because
    // a task that fails at once ends inside the DoTerminate that tried to start it.
    std::recursive_mutex Lock_;

    // The schedule of the current Start. Held only for these counters, never across a call
    // out, so the main thread never waits on it for a handler.
    std::mutex ScheduleMutex_;
    int Next_ = -1;          // guarded: index of the next task to start
    int Pending_ = 0;        // guarded: tasks not yet started
    int FinishedCount_ = 0;  // guarded: tasks that have ended
    int StartsUnderWay_ = 0; // guarded: StartNext calls between taking a task and starting it
    bool Threaded_ = false;  // guarded: the current Start runs tasks on workers

    std::mutex PreviewHandOver_; // one preview picture is handed to the main thread at a time

    TProgressEvent OnProgress_;
    TTerminateEvent OnTerminate_;
    TBeforeHookEvent OnBeforeHook_;
    TCustomHookEvent OnCustomHook_;
    TPreviewBitmapEvent OnPreviewBitmap_;
};

// The component as the application uses it.
class TRavelin : public TCustomRavelin {};

} // namespace cw
