/*
 * Covers the transcoder's life between jobs and its stop and pause signals. Reset and CloseAll
 * both go through ReleaseJob, and return early while the converter libraries are not loaded, since
 * ReleaseJob calls into them. The pause state sits under PauseMutex_. RequestStop and Resume wake
 * WaitWhilePaused through PauseChanged_, and InterruptCallback lets blocking library reads and
 * writes see a stop.
 */
#include "transcoder/CustomFFmpeg.h"

#include "loader/FFmpegLoader.h"
#include "unicode/LibFileIO.h"
#include "util/BlockingCalls.h"

namespace cw {

TCustomFFmpeg::TCustomFFmpeg() {
    InitOptionContexts(LibraryOptions_);
}

TCustomFFmpeg::~TCustomFFmpeg() {
    if (FFmpegLoader().LibsLoaded(ConverterLibs))
        ReleaseJob();
}

void TCustomFFmpeg::Reset() {
    if (!FFmpegLoader().LibsLoaded(ConverterLibs))
        return;
    ReleaseJob();
    auto metadata = std::move(Metadata_); // the metadata list outlives a reset
    Options_ = TOptionState{};
    Metadata_ = std::move(metadata);
    TotalDurationMs_ = -1;
    LastError_.clear();
    {
        std::lock_guard lock(PauseMutex_);
        StopRequested_ = false;
        Paused_ = false;
    }
    Finished_ = false;
    Failed_ = false;
    FailureMessage_.clear();
    UsingFrameHooks_ = false;
    SetHookRanges({});
    JoinActive_ = false;
    UseFilters_ = false;
    KeepExistingFiles_ = false;
    Claims_.clear();
    // Recreated after ReleaseJob freed them, using the fresh option state's scaler flags.
    // OfferLibraryOption refuses options until the flag below is set.
    CreateOptionContexts(LibraryOptions_, Options_.ScalerFlags);
    LibraryOptionsCreated_ = true;
}

// Releases what the previous job holds: codecs and run tables, open files, the hook and
// preview state and the library option contexts. Codecs are closed before the outputs that
// own encoder contexts.
void TCustomFFmpeg::ReleaseJob() {
    ReleaseOpenCodecs();
    FreeTables();
    Tables_ = TRunTables{};
    ReleaseOutputs();
    for (TInFile& input : InputFiles_)
        LibCloseInput(&input.Context);
    InputFiles_.clear();
    InputDecoders_.clear();
    ReleaseHookState();
    if (LibraryOptionsCreated_) {
        FreeOptionContexts(LibraryOptions_);
        LibraryOptionsCreated_ = false;
    }
}

void TCustomFFmpeg::CloseAll() {
    if (!FFmpegLoader().LibsLoaded(ConverterLibs))
        return;
    ReleaseJob();
    CloseVideoStats();
}

bool TCustomFFmpeg::OfferLibraryOption(const std::string& name, const std::string& value) {
    return LibraryOptionsCreated_ && SetLibraryOption(LibraryOptions_, name, value);
}

int TCustomFFmpeg::InterruptCallback(void* transcoder) {
    // A nonzero result tells the library to give up the blocking call. The atomic load lets this
    // run on whatever thread the library calls it from.
    return static_cast<TCustomFFmpeg*>(transcoder)->StopRequested_.load() ||
           BlockingCallsInterrupted();
}

void TCustomFFmpeg::RequestStop() {
    std::lock_guard lock(PauseMutex_);
    // Set under the mutex, so a waiter between its predicate check and its wait cannot miss the
    // notification.
    StopRequested_ = true;
    PauseChanged_.notify_all();
}

void TCustomFFmpeg::Pause() {
    std::lock_guard lock(PauseMutex_);
    Paused_ = true;
}

void TCustomFFmpeg::Resume() {
    std::lock_guard lock(PauseMutex_);
    Paused_ = false;
    PauseChanged_.notify_all();
}

bool TCustomFFmpeg::Paused() const {
    std::lock_guard lock(PauseMutex_);
    return Paused_;
}

void TCustomFFmpeg::WaitWhilePaused() {
    std::unique_lock lock(PauseMutex_);
    // A stop request also ends the wait, so a paused run can still be stopped.
    PauseChanged_.wait(lock, [this] { return !Paused_ || StopRequested_; });
}

} // namespace cw
