// The converter component: tasks in, events out.
#include "converter/Ravelin.h"

#include "loader/FFmpegLoader.h"
#include "transcoder/FFmpegException.h"
#include "unicode/LibFileName.h"
#include "util/EngineError.h"
#include "util/Format.h"
#include "util/SyncCall.h"

#include <filesystem>

namespace cw {
namespace {

// Whether fileName names one of the task's open inputs (the same file by any path).
bool IsInputOf(const TFFmpeg& task, const std::string& fileName) {
    std::error_code error;
    for (const TInFile& input : task.InputFiles())
        if (input.Context != nullptr && input.Context->url != nullptr &&
            std::filesystem::equivalent(fileName, FromLibFileName(input.Context->url), error))
            return true;
    return false;
}

} // namespace

TCustomRavelin::TCustomRavelin() = default;

TCustomRavelin::~TCustomRavelin() {
    // Here, not in the members' destructors: a task that ends now still uses the locks and
    // counters below, which are declared after the list.
    CancelPending();
    Tasks_.Clear();
}

bool TCustomRavelin::LoadLibraries(const std::string& folder) {
    TFFmpegLoader& loader = FFmpegLoader();
    loader.SetLibraryPath(folder);
    if (loader.LoadLibs(ConverterLibs))
        return true;
    LastErrMsg_ = loader.LastErrMsg();
    return false;
}

void TCustomRavelin::CancelPending() {
    {
        std::lock_guard lock(ScheduleMutex_);
        Pending_ = 0;
    }
    WaitUntil([this] {
        std::lock_guard lock(ScheduleMutex_);
        return StartsUnderWay_ == 0;
    });
}

void TCustomRavelin::ClearTasks() {
    CancelPending();
    Tasks_.Clear();
    // The events of the freed tasks have all been raised when this returns.
    Notifier_.Drain();
    LastErrMsg_.clear();
    std::lock_guard lock(ScheduleMutex_);
    Threaded_ = false;
    Next_ = -1;
    FinishedCount_ = 0;
}

int TCustomRavelin::AddInput(const std::string& fileName) {
    return AddInputTask(fileName, nullptr);
}

int TCustomRavelin::AddInput(const std::string& fileName, TInputOptions& options) {
    return AddInputTask(fileName, &options);
}

bool TCustomRavelin::AddOutput(int index, const std::string& fileName) {
    return AddOutputTask(index, fileName, nullptr);
}

bool TCustomRavelin::AddOutput(int index, const std::string& fileName, TOutputOptions& options) {
    return AddOutputTask(index, fileName, &options);
}

int TCustomRavelin::AddInputTask(const std::string& fileName, TInputOptions* options) {
    auto task = std::make_unique<TFFmpeg>();
    try {
        if (!FFmpegLoader().LibsLoaded(ConverterLibs)) {
            FFmpegLoader().CheckLibsReady(); // names the first missing library
            throw EEngineError("Converter libraries not loaded.");
        }
        task->Reset();
        task->SetVerbosity(Verbosity_);
        task->SetPreviewFlags((Preview_ ? pfPreviewWindow : 0u) |
                              (PreviewBitmap_ ? pfPreviewBitmap : 0u));
        if (options != nullptr)
            task->ApplyInputOptions(*options, fileName);
        else
            task->ResetInputOptions();
        if (!task->OpenInput(fileName)) {
            LastErrMsg_ = task->LastError();
            return -1;
        }
        task->Probe().Attach(task->InputFiles().back().Context);
        InstallNotifications(*task);
        return Tasks_.Add(std::move(task));
    } catch (const EEngineError& error) {
        LastErrMsg_ = error.what();
        return -1;
    }
}

bool TCustomRavelin::AddOutputTask(int index, const std::string& fileName,
                                   TOutputOptions* options) {
    TFFmpeg& task = Tasks_.Items(index);
    try {
        if (task.Running() || task.Terminated()) {
            LastErrMsg_ = Format("Task %d has already been started", index);
            return false;
        }
        // An input must never be written. A task that keeps existing files never opens one.
        if (!KeepExistingFiles_ && IsInputOf(task, fileName)) {
            LastErrMsg_ =
                Format("Output file '%s' is the same as the input file", fileName.c_str());
            return false;
        }
        task.SetKeepExistingFiles(KeepExistingFiles_);
        int result;
        if (options != nullptr) {
            task.ApplyOutputOptions(*options, fileName);
            result = task.OpenOutput(fileName, options->FirstInputOnly);
        } else {
            task.ResetOutputOptions();
            result = task.OpenOutput(fileName, false);
        }
        if (result < 0) {
            LastErrMsg_ = task.LastError();
            return false;
        }
        if (options != nullptr)
            task.ApplyOptionLines(options->ExtraOptions, TOptionPass::StreamPass);
        return true;
    } catch (const EEngineError& error) {
        LastErrMsg_ = error.what();
        return false;
    }
}

void TCustomRavelin::InstallNotifications(TFFmpeg& task) {
    task.SetProgressNotify([this](TCustomFFmpeg& t, const TProgressInfo& progress) {
        DoProgress(static_cast<TFFmpeg&>(t), progress);
    });
    task.SetTerminateNotify([this](TCustomFFmpeg& t) { DoTerminate(static_cast<TFFmpeg*>(&t)); });
}

// Done as the task starts, when the events are settled: a notification is routed only to an
// assigned event, so that a hook or preview nobody handles neither costs a conversion of every
// picture nor stands in the way of stream copy. Exactly one hook gate is active; the range
// gate needs no notification.
void TCustomRavelin::RouteHooks(TFFmpeg& task) {
    task.SetCustomHookNotify(nullptr);
    task.SetBeforeHookNotify(nullptr);
    task.SetPreviewBitmapNotify(nullptr);
    if (task.HookMode() == THookMode::Custom && OnCustomHook_)
        task.SetCustomHookNotify([this](TCustomFFmpeg& t, TBitmap24& bitmap, int32_t frame,
                                        int64_t pts, bool& update, bool& stopHook) {
            DoCustomHook(static_cast<TFFmpeg&>(t), bitmap, frame, pts, update, stopHook);
        });
    else if (task.HookMode() == THookMode::Before && OnBeforeHook_)
        task.SetBeforeHookNotify([this](TCustomFFmpeg& t, int64_t pts, THookAction& action) {
            DoBeforeHook(static_cast<TFFmpeg&>(t), pts, action);
        });
    if (OnPreviewBitmap_)
        task.SetPreviewBitmapNotify(
            [this](TCustomFFmpeg& t, TBitmap24& bitmap, int32_t frame, int64_t pts) {
                DoPreviewBitmap(static_cast<TFFmpeg&>(t), bitmap, frame, pts);
            });
}

void TCustomRavelin::Start(int concurrency) {
    const int count = Tasks_.Count();
    {
        std::lock_guard lock(ScheduleMutex_);
        Next_ = 0;
        FinishedCount_ = 0;
        Threaded_ = concurrency > 0;
        Pending_ = count;
    }
    auto pending = [this] {
        std::lock_guard lock(ScheduleMutex_);
        return Pending_ > 0;
    };
    if (concurrency <= 0) {
        while (pending())
            StartNext();
        return;
    }
    for (int started = 0; started < concurrency && pending(); ++started)
        StartNext();
}

// Starts the next pending task. A task that refuses (it has run before) uses up its turn
// without an event, so the next one is tried in its place.
void TCustomRavelin::StartNext() {
    for (;;) {
        int index;
        bool threaded;
        {
            std::lock_guard lock(ScheduleMutex_);
            if (Pending_ <= 0)
                return;
            --Pending_;
            index = Next_++;
            threaded = Threaded_;
            // A threaded start only hands the task to a new worker, so a stop or clear on the
            // main thread can wait for it; an unthreaded one runs the whole conversion.
            if (threaded)
                ++StartsUnderWay_;
        }
        bool accepted = false;
        try {
            TFFmpeg& task = Tasks_.Items(index);
            task.SetProgressIntervalUs(int64_t(ProgressInterval_) * 1000);
            if (!task.Running() && !task.Terminated())
                RouteHooks(task);
            accepted = task.Start(threaded, ThreadPriority_);
        } catch (...) {
            std::lock_guard lock(ScheduleMutex_);
            StartsUnderWay_ -= threaded ? 1 : 0;
            throw;
        }
        {
            std::lock_guard lock(ScheduleMutex_);
            StartsUnderWay_ -= threaded ? 1 : 0;
        }
        if (accepted)
            return;
    }
}

void TCustomRavelin::Stop(bool wait) {
    CancelPending();
    Tasks_.StopAll(wait);
}

void TCustomRavelin::Pause() {
    Tasks_.PauseAll();
}

void TCustomRavelin::Resume() {
    Tasks_.ResumeAll();
}

void TCustomRavelin::DoTerminate(TFFmpeg* task) {
    // Also reached on the main thread, when a task that never ran is stopped.
    auto lock = LockServingMainThread(Lock_);
    if (task == nullptr) {
        AllDone();
        return;
    }
    RaiseTerminate(task->TaskIndex(), task->Finished(), task->Failed(), task->FailureMessage());
    const int count = Tasks_.Count();
    bool startNext = false;
    bool allDone = false;
    {
        std::lock_guard schedule(ScheduleMutex_);
        ++FinishedCount_;
        if (Pending_ > 0)
            startNext = Threaded_;
        else
            allDone = count <= FinishedCount_;
    }
    if (startNext)
        StartNext();
    else if (allDone)
        AllDone();
}

void TCustomRavelin::AllDone() {
    RaiseTerminate(-1, true, false, {});
}

void TCustomRavelin::RaiseTerminate(int32_t index, bool finished, bool failed,
                                    const std::string& message) {
    if (!OnTerminate_)
        return;
    bool threaded;
    {
        std::lock_guard lock(ScheduleMutex_);
        threaded = Threaded_;
    }
    if (!threaded) {
        OnTerminate_(index, finished, failed, message);
        return;
    }
    Notifier_.Post([handler = OnTerminate_, index, finished, failed, message] {
        handler(index, finished, failed, message);
    });
}

void TCustomRavelin::DoProgress(TFFmpeg& task, const TProgressInfo& progress) {
    if (!OnProgress_)
        return;
    std::lock_guard lock(Lock_);
    OnProgress_(task.TaskIndex(), progress.FrameNumber, progress.Fps, progress.CurrentDurationMs,
                progress.Quality, progress.BitRate, progress.CurrentSize, progress.TotalDurationMs);
}

void TCustomRavelin::DoBeforeHook(TFFmpeg& task, int64_t pts, THookAction& action) {
    if (OnBeforeHook_)
        OnBeforeHook_(task.TaskIndex(), pts, action);
}

void TCustomRavelin::DoCustomHook(TFFmpeg& task, TBitmap24& bitmap, int32_t frameNumber,
                                  int64_t pts, bool& update, bool& stopHook) {
    if (OnCustomHook_)
        OnCustomHook_(task.TaskIndex(), bitmap, frameNumber, pts, update, stopHook);
}

// The handler runs on the main thread while the worker waits for it.
void TCustomRavelin::DoPreviewBitmap(TFFmpeg& task, TBitmap24& bitmap, int32_t frameNumber,
                                     int64_t pts) {
    if (!OnPreviewBitmap_)
        return;
    // Served while waiting: on the main thread (a task run without workers) another task's
    // worker may hold the hand-over and wait for the main thread.
    auto handOver = LockServingMainThread(PreviewHandOver_);
    SyncCall([&] { OnPreviewBitmap_(task.TaskIndex(), bitmap, frameNumber, pts); });
}

void TCustomRavelin::SetPreview(bool on) {
    Tasks_.SetPreviewAll(on);
    Preview_ = on;
}

void TCustomRavelin::SetPreviewBitmap(bool on) {
    Tasks_.SetPreviewBitmapAll(on);
    PreviewBitmap_ = on;
}

void TCustomRavelin::SetProgressInterval(int milliseconds) {
    ProgressInterval_ = milliseconds > 100 ? milliseconds : 100;
}

} // namespace cw
