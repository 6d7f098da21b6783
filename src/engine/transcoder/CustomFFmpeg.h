#pragma once

#include "ffutils/FFUtils.h"
#include "ffutils/HookConverter.h"
#include "transcoder/FFmpegException.h"
#include "transcoder/FrameHooks.h"
#include "transcoder/InputFile.h"
#include "transcoder/OptionState.h"
#include "transcoder/OutputStream.h"
#include "transcoder/OutputTemporary.h"
#include "transcoder/Previewer.h"
#include "transcoder/RunTables.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cw {

// Preview outputs a running conversion may feed (SetPreviewFlags).
enum TPreviewFlag : uint32_t {
    pfPreviewWindow = 1,
    pfPreviewBitmap = 2,
};

class TCustomFFmpeg;

// What a finished output must hold, as the run knew it when it started: checked against the
// file itself before the output takes its name (see CheckOutputs).
struct TOutputExpectation {
    int VideoStreams = 0; // video and audio streams created, each of which must hold data
    int AudioStreams = 0;
    int64_t LengthUs = -1;   // from the first packet to the end of the last; -1: not checked
    int64_t ToleranceUs = 0; // how far the length may lie from LengthUs
    std::string Demuxer;     // reads the file back; empty: found from the file's content
};

// One output file as the run claimed it.
struct TOutputClaim {
    // The output's name (a URL for outputs that are no local file). An output written into a
    // temporary file takes this name when it is finished, or the next free numbered one when
    // the name was taken meanwhile and existing files are kept; FileName then changes to it.
    std::string FileName;
    bool Local = false;   // a file on this machine, not a URL
    bool Created = false; // written straight into a file the run created, so it may remove it
    bool Removed = false; // its file was removed because the run did not finish
    // The hidden file the output is written into until it is finished and checked (none when
    // it is written straight under FileName: a URL, or a link, device or pipe written through).
    TOutputTemporary Temporary;
    bool Replaces = false; // takes FileName even from a file there (existing files not kept)
    TOutputExpectation Expected;
    std::string Warning; // what the check of the finished output found; empty when it matches

    // Whether FileName is where the output now is (not still a name it will be given).
    bool Named() const { return !Temporary.Exists(); }
};

// What the progress notification hands over (see PrintReport). Durations are milliseconds;
// -1 stands for a value the run cannot tell (no video stream, no known length).
struct TProgressInfo {
    int32_t FrameNumber = -1;
    int32_t Fps = -1;
    int32_t CurrentDurationMs = 0;
    float Quality = -1.0f;
    float BitRate = 0.0f;    // kbit/s
    int64_t CurrentSize = 0; // bytes
    int32_t TotalDurationMs = -1;
};

// Notifications a run raises on its own thread. The converter component installs them.
using TProgressNotify = std::function<void(TCustomFFmpeg& task, const TProgressInfo& progress)>;
using TTerminateNotify = std::function<void(TCustomFFmpeg& task)>;
// Per decoded picture, when frame hooks are in use: whether they run on it (action).
using TBeforeHookNotify =
    std::function<void(TCustomFFmpeg& task, int64_t pts, THookAction& action)>;
// Per decoded picture, as a bitmap the handler may change (then update copies it back into
// the picture); stopHook ends the custom hook for the rest of the run.
using TCustomHookNotify =
    std::function<void(TCustomFFmpeg& task, TBitmap24& bitmap, int32_t frameNumber, int64_t pts,
                       bool& update, bool& stopHook)>;
// At most every 100 ms, an encoded picture as a bitmap; only read, and only during the call.
using TPreviewBitmapNotify =
    std::function<void(TCustomFFmpeg& task, TBitmap24& bitmap, int32_t frameNumber, int64_t pts)>;

// The one lock around preview flags and previewers, shared by all transcoders (the scheme is
// described in PostHook.cpp).
std::mutex& PreviewLock();

// The transcoder engine: the conversion logic of a command-line converter as an object.
// It is configured by named options (SetOption) and typed setters, opens its files and runs
// the conversion on the caller's thread. One instance per conversion task; options are set
// while it is idle and read by the run afterwards, so no lock guards them.
//
// The class spreads over several files by concern:
//   CustomFFmpeg.cpp   life cycle, Reset, preview flags
//   TypedSetters.cpp   the setters the converter component calls directly
//   OptionTable.cpp    SetOption and its table of option names
//   OptionHandlers.cpp the options with rules of their own
//   CodecLookup.cpp    FindCodecId, ParseTime
//   Targets.cpp, Presets.cpp   target shortcuts and named presets
//   InputOpen.cpp      OpenInput
//   OutputOpen.cpp     OpenOutput, the output checks, joining, releasing outputs
//   OutputClaims.cpp   creating the output files as the run starts (each in a temporary file,
//                      OutputTemporary.h), naming finished ones, removing unfinished ones
//   OutputCheck.cpp    reading each finished output back against what the run set out to write
//   OutputStreams.cpp  NewVideoStream, NewAudioStream, NewSubtitleStream
//   OutputVideoSettings.cpp  the encoder settings of a new video stream
//   RunSetup.cpp       the run's tables, metadata, headers, the stream mapping report
//   StreamMapping.cpp  which input feeds which output; copy and encoding settings
//   CodecOpening.cpp   opening and closing the run's encoders and decoders
//   TranscodeLoop.cpp  Run, Transcode: the packet loop, joining, the end of a run
//   PacketOutput.cpp   OutputPacket: decoding and the input clock
//   StreamCopy.cpp     copied packets and their re-timing
//   EncodeOut.cpp      the encoders and their drain
//   VideoSetup.cpp     the video part of SetupEncoding: bands, scaler, temporary picture
//   VideoFilters.cpp   the "vfilters" graph: building, feeding, draining
//   VideoOut.cpp       VideoOut: frame rate keeping, crop, scale, pad, encoding
//   VideoPrepare.cpp   PrepareVideoFrame: hook gating, the hook picture, deinterlacing, hooks
//   CustomHook.cpp     RunCustomHook: the custom-hook notification on a bitmap of the picture
//   PostHook.cpp       PostHook, the preview flags and the previewer under PreviewLock
//   VideoPictures.cpp  crop, pad and deinterlace on the picture planes
//   SubtitleOut.cpp    SubtitleOut
//   AudioOut.cpp       the audio path: resampling, keeping in step, encoder frames
//   PacketWriting.cpp  WritePacket and the bitstream filter chains
//   Report.cpp         the progress report
//   VideoStats.cpp     written-packet statistics, the video statistics file
class TCustomFFmpeg {
public:
    TCustomFFmpeg();
    virtual ~TCustomFFmpeg();
    TCustomFFmpeg(const TCustomFFmpeg&) = delete;
    TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

    // Releases everything the previous job left and restores every default (the metadata
    // list excepted). Does nothing while the converter libraries are not loaded. Must run
    // before the first option is set: it creates the library option contexts.
    void Reset();

    // Sets one option by name. Names the transcoder does not know are offered to the
    // libraries (SetLibraryOption); an unknown name is dropped silently. Raises
    // FFmpegException, EConvertError or EAssertionFailed with the user-facing text.
    void SetOption(const std::string& name, const std::string& value);

    // The names SetOption knows itself, in table order.
    static std::vector<std::string> OptionNames();
    // Whether SetOption would do anything with a name: one of OptionNames or a name the
    // libraries know. For front ends that tell the user of a misspelt name, which SetOption
    // itself drops silently. After Reset only.
    bool IsKnownOption(const std::string& name) const;

    // --- Typed setters (TypedSetters.cpp); each guards its value as documented there.
    void SetInputFormat(const std::string& name);
    void SetOutputFormat(const std::string& name);
    void SetStartTime(int64_t microseconds);
    void SetProgramId(int32_t id);
    void SetRecordingTime(int64_t microseconds);
    void SetRecordingTimeMs(int32_t milliseconds);
    void SetMuxMaxDelay(float seconds);
    void SetMuxPreload(float seconds);
    void SetAudioVolume(int32_t volume);
    void SetAudioSyncMethod(int32_t method);
    void SetVideoSyncMethod(int32_t method);
    void SetAudioSampleRate(int32_t rate);
    void SetAudioChannels(int32_t channels);
    void SetCropTop(int32_t size);
    void SetCropBottom(int32_t size);
    void SetCropLeft(int32_t size);
    void SetCropRight(int32_t size);
    void SetPadTop(int32_t size);
    void SetPadBottom(int32_t size);
    void SetPadLeft(int32_t size);
    void SetPadRight(int32_t size);
    void SetPadColor(uint32_t color); // 0x00BBGGRR
    void SetAudioDisable(bool disable);
    void SetVideoDisable(bool disable);
    void SetSubtitleDisable(bool disable);
    void SetCopyTimestamps(bool copy);
    void SetAudioLanguage(const std::string& language);
    void SetSubtitleLanguage(const std::string& language);
    void SetVerbosity(int32_t verbosity);
    void AddMetadata(const std::string& key, const std::string& value);
    bool SetLibraryOptionInt(const std::string& name, int32_t value);
    // Safe from any thread, also while the task runs (PostHook.cpp). Clearing
    // pfPreviewWindow closes the preview window; the caller must hold no lock the main thread
    // may wait for, since the window is closed there.
    void SetPreviewFlags(uint32_t flags);
    // Sets and clears bits in one step, so that a bit the run clears meanwhile stays cleared.
    void ChangePreviewFlags(uint32_t set, uint32_t clear);

    // --- Targets and presets (Targets.cpp, Presets.cpp)
    // name: "vcd", "svcd", "dvd", "dv", "dv50"; norm: "pal", "ntsc", "film" or anything else
    // for automatic (frame rate, then the open inputs, then fallback).
    void ApplyTarget(const std::string& name, const std::string& norm, const std::string& fallback);
    // option: "apre", "vpre" or "spre"; preset: a built-in name, a codec-qualified name or a
    // file.
    void ApplyPreset(const std::string& option, const std::string& preset);

    // --- Lookups (CodecLookup.cpp)
    // The codec id for name (AV_CODEC_ID_NONE for an empty name). False with LastError
    // "Unknown encoder '%s'" / "Invalid decoder type '%s'" and the like.
    bool FindCodecId(const std::string& name, AVMediaType type, bool encoder, AVCodecID& id);
    // A duration or a date as microseconds; raises "Invalid duration specification for ..."
    int64_t ParseTime(const std::string& option, const std::string& text, bool isDuration);

    // --- Files (InputOpen.cpp, OutputOpen.cpp, OutputStreams.cpp)
    // Opens an input file and folds its parameters into the option state. False with
    // LastError; raises FFmpegException "avformat_alloc_context failed".
    bool OpenInput(const std::string& fileName);
    // Creates an output with its streams. The file itself is created when the run starts
    // (see OutputClaims). The number of outputs, or -1 with LastError.
    int OpenOutput(const std::string& fileName, bool join);
    // False (the default): an output file that exists when the run starts is overwritten.
    // True: an existing name is never opened; the run writes to the first free name of
    // NumberedFileName's form instead.
    void SetKeepExistingFiles(bool keep) { KeepExistingFiles_ = keep; }
    // Add one stream of that kind to output; raise FFmpegException on failure.
    void NewVideoStream(AVFormatContext* output);
    void NewAudioStream(AVFormatContext* output);
    void NewSubtitleStream(AVFormatContext* output);
    // Whether an output that names no subtitle codec can take the inputs' subtitles with its
    // muxer's own subtitle format; logs one line when it cannot (the output then has none).
    bool DefaultSubtitlesFit(const AVFormatContext* output, bool firstInputOnly);
    AVCodecID FirstSubtitleCodec(bool firstInputOnly) const;

    struct TStreamKinds {
        bool Video = false;
        bool Audio = false;
        bool Subtitle = false;
    };
    // Which kinds of stream the open inputs (or only input 0) hold.
    TStreamKinds CheckInputStreamKinds(bool firstInputOnly) const;

    const std::vector<TInFile>& InputFiles() const { return InputFiles_; }
    const std::vector<const AVCodec*>& InputDecoders() const { return InputDecoders_; }
    const std::vector<AVFormatContext*>& OutputFiles() const { return OutputFiles_; }
    const std::vector<TOutStreamConfig>& OutputStreams() const { return OutputStreams_; }
    bool JoinActive() const { return JoinActive_; }
    bool UseFilters() const { return UseFilters_; }

    // --- The conversion (TranscodeLoop.cpp)
    // Converts the open inputs into the open outputs on the calling thread. A failure is
    // caught: it is logged, Failed() turns true with the text in FailureMessage(), and the
    // output files the run created are removed. Whichever way it ends, the codecs are closed
    // and CloseAll releases the files. A finished run checks each output (its claim's
    // Warning tells what is amiss) and gives it its name; a stopped run keeps its output,
    // complete with its trailer, in its temporary file until RemoveUnfinishedOutputs.
    void Run();
    // The output files as the run claimed them, in output order: filled as the run starts
    // and kept until the next Reset.
    const std::vector<TOutputClaim>& OutputClaims() const { return Claims_; }
    // The first warning the check of the finished outputs gave; empty when all matched.
    std::string OutputWarning() const;
    // Removes the output files the run created unless it finished: nothing of a failed or
    // stopped run stays behind, while a file the run did not create (one that existed, a
    // link, a device) is never removed, nor anything a link points at. An existing file the
    // run was to replace stays as it was.
    void RemoveUnfinishedOutputs();
    // Safe from any thread: the loop ends before its next packet; a paused run wakes to end.
    void RequestStop();
    // Safe from any thread: the run halts at its next packet boundary (and between
    // duplicated frames) until Resume or RequestStop.
    void Pause();
    void Resume();
    bool Paused() const;
    bool StopRequested() const { return StopRequested_; }
    // The last run converted its inputs to their end (or a limit) without a stop request.
    bool Finished() const { return Finished_; }
    bool Failed() const { return Failed_; }
    const std::string& FailureMessage() const { return FailureMessage_; }
    // Releases everything the job holds, closing the files.
    void CloseAll();

    // --- Notifications (Report.cpp raises progress; the component raises terminate)
    void SetProgressNotify(TProgressNotify notify) { ProgressNotify_ = std::move(notify); }
    void SetTerminateNotify(TTerminateNotify notify) { TerminateNotify_ = std::move(notify); }
    const TTerminateNotify& TerminateNotify() const { return TerminateNotify_; }
    // How often the run reports progress; the last report comes at the end regardless.
    void SetProgressIntervalUs(int64_t interval) { ProgressIntervalUs_ = interval; }
    int64_t ProgressIntervalUs() const { return ProgressIntervalUs_; }
    // The frame hooks' notifications; set while the transcoder is idle. The run removes the
    // custom hook when it asks to stop or its pictures cannot be converted.
    void SetBeforeHookNotify(TBeforeHookNotify notify) { BeforeHookNotify_ = std::move(notify); }
    void SetCustomHookNotify(TCustomHookNotify notify) { CustomHookNotify_ = std::move(notify); }
    void SetPreviewBitmapNotify(TPreviewBitmapNotify notify) {
        PreviewBitmapNotify_ = std::move(notify);
    }
    const TBeforeHookNotify& BeforeHookNotify() const { return BeforeHookNotify_; }
    const TCustomHookNotify& CustomHookNotify() const { return CustomHookNotify_; }
    const TPreviewBitmapNotify& PreviewBitmapNotify() const { return PreviewBitmapNotify_; }
    // The time ranges within which frame hooks run (sorted by end); none: every picture.
    void SetHookRanges(std::vector<THookRange> ranges);
    const std::vector<THookRange>& HookRanges() const { return HookRanges_; }

    // --- State
    const TOptionState& Options() const { return Options_; }
    const std::vector<std::pair<std::string, std::string>>& Metadata() const { return Metadata_; }
    int32_t TotalDurationMs() const { return TotalDurationMs_; }
    const std::string& LastError() const { return LastError_; }
    uint32_t PreviewFlags() const;
    const TOptionContexts& LibraryOptions() const { return LibraryOptions_; }

protected:
    // Offers an option to the library option contexts; false before Reset created them.
    bool OfferLibraryOption(const std::string& name, const std::string& value);
    void ReleaseJob();
    void ReleaseOutputs(); // OutputOpen.cpp: closes the files and frees contexts and streams

    TOptionState Options_;
    TOptionContexts LibraryOptions_;
    bool LibraryOptionsCreated_ = false;
    std::vector<std::pair<std::string, std::string>> Metadata_; // written and emptied by OpenOutput
    int32_t TotalDurationMs_ = -1;
    std::string LastError_;
    std::vector<TInFile> InputFiles_; // opened inputs, in order
    // The decoder forced by name for each input stream, in opening order (none without a
    // name; data streams take no slot).
    std::vector<const AVCodec*> InputDecoders_;
    // Output files; in join mode one context stands once per input.
    std::vector<AVFormatContext*> OutputFiles_;
    std::vector<TOutStreamConfig> OutputStreams_; // in creation order
    bool JoinActive_ = false;
    bool UseFilters_ = false;
    bool KeepExistingFiles_ = false;
    std::vector<TOutputClaim> Claims_;
    TFrameHookList FrameHooks_;
    bool UsingFrameHooks_ = false; // "vhook" added a hook; a stop of hooking clears it
    int DecoderThreads_ = 1;       // this run's share of the machine for its decoders

    // --- Frame hooks and preview. Set while idle, then used by the run's thread only, except
    // where a lock is named.
    TBeforeHookNotify BeforeHookNotify_;
    TCustomHookNotify CustomHookNotify_;
    TPreviewBitmapNotify PreviewBitmapNotify_;
    std::vector<THookRange> HookRanges_;
    size_t HookRangeIndex_ = 0;
    int32_t FrameCounter_ = 0; // pictures PrepareVideoFrame saw in this run
    THookAction HookAction_ = haContinue;
    // The hook picture: the copy hooks work on, reused while no encoder still holds it.
    AVFrame* HookPicture_ = nullptr;
    THookConverter CustomHookConverter_;
    THookConverter PreviewConverter_;
    int64_t LastPreviewTime_ = 0;           // av_gettime of the last preview
    uint32_t PreviewFlags_ = 0;             // guarded by PreviewLock()
    std::unique_ptr<TPreviewer> Previewer_; // guarded by PreviewLock()
    bool PreviewerInUse_ = false;           // guarded: PostHook has borrowed Previewer_
    bool DiscardPreviewer_ = false;         // guarded: free Previewer_ when it comes back
    std::atomic<bool> StopRequested_{false};
    mutable std::mutex PauseMutex_;
    std::condition_variable PauseChanged_;
    bool Paused_ = false; // guarded by PauseMutex_
    TProgressNotify ProgressNotify_;
    TTerminateNotify TerminateNotify_;
    int64_t ProgressIntervalUs_ = 500000;
    int64_t RunStartTime_ = 0;       // av_gettime after the set-up
    int64_t LastReportTime_ = 0;     // av_gettime of the last progress report
    FILE* VideoStatsFile_ = nullptr; // opened at the first encoded video packet; CloseAll closes it
    int32_t DuplicatedFrames_ = 0;   // video frames repeated to keep the rate (VideoOut)
    int32_t DroppedFrames_ = 0;      // video frames left out to keep the rate (VideoOut)
    bool Finished_ = false;
    bool Failed_ = false;
    std::string FailureMessage_;

    // --- The run's set-up (RunSetup.cpp, StreamMapping.cpp, CodecOpening.cpp), on the
    // task's thread. Each step raises FFmpegException with the user-facing text.

    // Builds the run's tables in Tables_ and makes every stream ready: the mapping, the encoder
    // settings, the two-pass files, the open codecs, the metadata and the headers. On failure
    // the tables are released before the exception goes on; codecs opened by then stay in the
    // open lists for ReleaseOpenCodecs.
    void SetUpRun();
    void AllocInputTables();
    void CreateOutputStreams(); // checks the maps, then MapStreams and SetupOutputStreams
    void MapStreams();
    void SetupOutputStreams();
    void SetupStreamCopy(TOutStream& ost, const TInStream& ist);
    void SetupEncoding(int position);
    void OpenPassLog(int position);
    void OpenEncoders();
    void OpenDecoders();
    void OpenDecoder(int position); // unless open already
    // A text subtitle encoder starts from its decoder's styles (the subtitle header), so that
    // decoder opens first; bitmaps to text (or back) are refused.
    void PrepareSubtitleEncoder(TOutStream& ost);
    void InitInputTimes();
    void CopyMetadata();
    void WriteHeaders();
    void DumpStreamMapping();
    // OutputClaims.cpp: opens the output files for writing, each into a temporary file of
    // its own beside its name; raises "Could not open '%s'" with the system's reason.
    void ClaimOutputs();
    void ClaimOutput(int outputIndex);
    // Writes straight into the claim's name, one that stands for something no temporary file
    // may take the place of (a link, a device, a pipe, a file of another user).
    void ClaimInPlace(AVFormatContext* oc, TOutputClaim claim);
    // Once the run has finished, closed its files and checked them: each temporary file
    // takes its name. A failure fails the run.
    void CommitOutputs();
    // OutputCheck.cpp: what output outputIndex must hold once finished, from the tables.
    TOutputExpectation ExpectedOutput(int outputIndex) const;
    int64_t LengthLimited(int64_t length) const;
    // Reads each finished local output back and sets its claim's Warning.
    void CheckOutputs();
    // What the file at path lacks against expected (empty: nothing); length: the length
    // found, -1 when unknown.
    static std::string CheckOutput(const std::string& path, const TOutputExpectation& expected,
                                   int64_t& length);
    // Releases the tables and everything they own: decoders (closing those still open),
    // FIFOs, two-pass files and statistics, scalers and resamplers, the bit buffer. The
    // encoders stay in their open list.
    void FreeTables();
    // Closes every codec in the open lists, under CodecLock: encoders are closed (their
    // contexts belong to the output streams), decoders are freed. Both lists end empty.
    void ReleaseOpenCodecs();
    // The decoder forced by name for the input stream at position, or none.
    const AVCodec* ForcedDecoder(int position) const;

    TRunTables Tables_;

    // --- The run (TranscodeLoop.cpp, PacketOutput.cpp, StreamCopy.cpp, EncodeOut.cpp,
    // PacketWriting.cpp). Everything raises FFmpegException with the user-facing text.
    void Transcode();
    // Decodes one packet of the input stream at position (none: drains it and, unless inputs
    // are joined, the encoders it feeds) and hands the result to every output stream it feeds.
    // -1 on a decoding error.
    int OutputPacket(int position, const AVPacket* packet);
    // The one way a packet reaches an output file: through the stream's bitstream filters.
    // The packet is in the output stream's time base and is left empty.
    void WritePacket(TOutStream& ost, AVPacket* packet);
    void OpenWriteChains();
    void CopyPacket(TOutStream& ost, const TInStream& ist, const AVPacket& packet);
    void VideoOut(TOutStream& ost, TInStream& ist, AVFrame* frame);
    void SubtitleOut(TOutStream& ost, TInStream& ist, AVSubtitle* subtitle, int64_t pts);
    // Whether a decoded frame lies (partly) inside the range to convert; a sound frame that
    // straddles an edge loses its samples outside (PacketOutput.cpp).
    bool TrimToRange(TInStream& ist, AVFrame& frame);
    // The decoded picture before it goes to the video outputs: deinterlaced with
    // "deinterlace", then given to the custom hook or the video hooks when they run on it.
    // Whatever changes it, frame becomes a reference to the processed copy (VideoPrepare.cpp).
    void PrepareVideoFrame(TInStream& ist, AVFrame* frame);
    // Asks the before-hook notification or the hook ranges whether hooks run on this picture.
    void DecideHookAction(int64_t pts);
    // The picture hooks work on, made from frame: the hook picture (deinterlaced or copied),
    // frame itself when nothing writes and deinterlacing failed, or none when no hook picture
    // can be had (logged). deinterlaced tells whether the result was deinterlaced.
    AVFrame* PrepareHookPicture(AVFrame* frame, bool hooksWrite, bool& deinterlaced);
    bool ObtainHookPicture(const AVFrame& frame);
    // CustomHook.cpp: the custom-hook notification on a bitmap of picture, which gets the
    // changes back when the handler asks for it; stops the custom hook on failure.
    void RunCustomHook(AVFrame& picture, int64_t pts);
    bool CallCustomHook(TBitmap24& bitmap, int64_t pts, bool& stopHook);
    bool CopyBitmapBack(AVFrame& picture);
    // PostHook.cpp: after a picture went to the encoder, the preview bitmap or the preview
    // window get it, at most once per preview interval.
    void PostHook(const AVFrame& picture, const AVCodecContext& enc);
    struct TPreviewTurn;
    TPreviewTurn BeginPreview();
    uint32_t ShowPreviewBitmap(const AVFrame& picture, int64_t pts);
    uint32_t ShowPreviewWindow(const AVFrame& picture, int64_t pts, TPreviewTurn& turn);
    void EndPreview(TPreviewTurn& turn, uint32_t failed);
    // Under PreviewLock: stores flags; returns the previewer to free once the lock is released.
    std::unique_ptr<TPreviewer> StorePreviewFlags(uint32_t flags);
    // Whether the preview flags name a preview that can be shown (StreamMapping.cpp).
    bool PostHooksCanRun() const;
    // Frees the hook picture, the hook entries, the converters and the previewer.
    void ReleaseHookState();
    void EncodeFrame(TOutStream& ost, AVFrame* frame); // none: drains the encoder
    void DrainEncoders(int position);
    // Blocks while the run is paused; returns at once when it is not.
    void WaitWhilePaused();
    // Measures the run's progress and raises the progress notification, or logs a progress
    // line when none is installed. last: the report at the end, which also logs the sizes.
    void PrintReport(bool last);
    // Reports when the progress interval has passed since the last report.
    void ReportIfDue();
    // Counts a packet about to reach the muxer into its stream's written statistics, and for
    // an encoded video stream writes its line to the video statistics file when one is asked
    // for (VideoStats.cpp). Raises "fopen fail: <name>" when that file cannot be created.
    void NoteWrittenPacket(TOutStream& ost, const AVPacket& packet);
    void WriteVideoStats(const TOutStream& ost, const AVPacket& packet);
    void CloseVideoStats(); // called by CloseAll
    // The row that holds the written statistics of ost, a row of Tables_.OutStreams (in
    // join mode the first group's row, which the groups share).
    TOutStream& StatsRow(const TOutStream& ost);
    // Report.cpp: the first video stream's part of the progress line (filling the frame
    // values of progress), and the size summary of the last report.
    std::string VideoReportText(const TOutStream& ost, const TWrittenStats& stats, double quality,
                                bool last, TProgressInfo& progress);
    void LogSizeSummary(int64_t size);
    // The input clock of the stream that drives ost, in seconds from start.
    double SyncInputTime(const TOutStream& ost, int64_t start) const;

    // --- The video path, on the task's thread; raises FFmpegException with the user-facing
    // text. The scaler, the temporary picture and the filter graph belong to the output
    // stream's row and go with the tables.
    // VideoSetup.cpp: the video part of SetupEncoding. Settles the crop and pad bands and
    // either the scaler or (with "vfilters") the filter graph, which may set the encoder's
    // size; makes the temporary picture that padding and scaling write into.
    void SetupVideoEncoding(TOutStream& ost, TInStream& ist);
    // Follows a change of the pictures' size or format (no filters): the crop bands keep
    // their proportion and the scaler is made anew when the pictures need one.
    void FollowPictureGeometry(TOutStream& ost, const TInStream& ist, const AVFrame* picture);
    void MakeScaler(TOutStream& ost);
    void AllocTempPicture(TOutStream& ost, const char* failure);
    int ScalerFlags() const; // "sws_flags" of the scaler options
    // VideoFilters.cpp. Builds ost's graph for the pictures of ist: 0, or -1 with the reason
    // in LastError_ when one is known. Sets the encoder's size to what the graph hands out.
    int ConfigureFilters(TInStream& ist, TOutStream& ost);
    // Builds (or rebuilds) ost's graph for pictures of that geometry. fitToEncoder ends the
    // graph with a scaler to the encoder's size, for when that size is already fixed. False
    // when the library refuses the graph.
    bool BuildFilterGraph(TOutStream& ost, const TInStream& ist, int width, int height,
                          int pixelFormat, AVRational aspect, bool fitToEncoder);
    // Pushes one picture through ost's graph and writes whatever comes out.
    void FilterVideoPicture(TOutStream& ost, TInStream& ist, const AVFrame* picture);
    void PullFilteredPictures(TOutStream& ost, const TInStream& ist);
    // Ends the input of ost's graph and writes the pictures it still held; before the encoder
    // is drained.
    void FlushVideoFilters(TOutStream& ost);
    // VideoOut.cpp. How often the picture of input time inputTime (seconds) is written to
    // keep the output's frame rate ("vsync"): 0 drops it. Counts drops and duplicates.
    int VideoSyncCount(TOutStream& ost, double inputTime);
    // Whether a gap of that length before a picture at inputTime comes from damaged time
    // stamps rather than from the video itself.
    bool ImplausibleGap(double inputTime, double gapSeconds) const;
    // Writes picture as frames of ost: rate keeping, crop, scale, pad and encoding.
    void EmitVideoPicture(TOutStream& ost, const TInStream& ist, const AVFrame* picture,
                          double inputTime);
    // Makes final a reference to picture cropped, scaled and padded to the encoder's size.
    // False when the picture cannot be cropped or padded (logged, or raised with "xerror").
    bool FormatVideoPicture(TOutStream& ost, const TInStream& ist, const AVFrame* picture,
                            AVFrame* final);
    bool PictureFailure(const char* text);

    // --- The audio path (AudioOut.cpp), on the task's thread; raises FFmpegException.
    // Takes one decoded frame of ist to the encoder of ost: converts it to the encoder's
    // channels and rate, applies "vol", keeps the output in step with the input clock
    // ("async"), and encodes every whole encoder frame that has gathered. The frame is only
    // read.
    void AudioOut(TOutStream& ost, TInStream& ist, AVFrame* frame);
    // At the end of the input: what the resampler still holds and the last, partial frame go
    // to the encoder (in join mode for every group sharing ost's encoder). The encoder itself
    // is drained by the caller.
    void FlushAudio(TOutStream& ost);
    // Encodes whole frames from the FIFO; final: also the rest, as a short frame when the
    // encoder takes one, else padded with silence.
    void EncodeAudioFifo(TOutStream& ost, bool final);
    // taken FIFO samples as one encoder frame of count samples, the rest silent.
    void EncodeAudioFrame(TOutStream& ost, int taken, int count);
    // A resampler for frame's form; a new one when the input changed its form mid-stream.
    void PrepareResampler(TOutStream& ost, const AVFrame& frame);
    // Resamples count samples (none: what the resampler still holds) into ost.AudioBuffer;
    // the number of samples out, or -1 when the conversion failed and was logged.
    int Resample(TOutStream& ost, const uint8_t* const* data, int count);
    void FlushResampler(TOutStream& ost); // what it still holds goes into the FIFO
    // Join mode: the samples earlier groups left behind continue in ost, their successor.
    void TakeOverJoinedAudio(TOutStream& ost);
    // How the next frame is to be corrected ("async"); stretching is set on the resampler
    // itself. Without "async", SyncOpts is set to follow the input clock instead.
    struct TAudioCorrection {
        int64_t Drop = 0;    // samples to leave out at the start of the frame
        int64_t Silence = 0; // samples of silence to put before it
    };
    TAudioCorrection KeepAudioInStep(TOutStream& ost, TInStream& ist);
    // The library could not convert samples: raised with "xerror", else logged.
    void AudioConversionFailed();

private:
    // OptionTable.cpp
    using THandler = void (TCustomFFmpeg::*)(const std::string& name, const std::string& value);
    struct TOptionRow {
        const char* Name;
        THandler Handler;
    };
    static const std::vector<TOptionRow>& OptionTable();
    template <auto Field> void IntOption(const std::string& name, const std::string& value);
    template <auto Field> void Int64Option(const std::string& name, const std::string& value);
    template <auto Field> void FloatOption(const std::string& name, const std::string& value);
    template <auto Field> void FlagOption(const std::string& name, const std::string& value);
    template <auto Field> void TextOption(const std::string& name, const std::string& value);
    template <auto Field> void SetTrueOption(const std::string& name, const std::string& value);
    template <auto Field> void PadOption(const std::string& name, const std::string& value);
    template <int MediaType>
    void FrameLimitOption(const std::string& name, const std::string& value);
    void IgnoredOption(const std::string& name, const std::string& value);
    void NotImplementedOption(const std::string& name, const std::string& value);

    // OptionHandlers.cpp
    void FormatOption(const std::string& name, const std::string& value);
    void StreamMapOption(const std::string& name, const std::string& value);
    void MetaDataMapOption(const std::string& name, const std::string& value);
    void RecordingTimeOption(const std::string& name, const std::string& value);
    void StartTimeOption(const std::string& name, const std::string& value);
    void InputTsOffsetOption(const std::string& name, const std::string& value);
    void TsScaleOption(const std::string& name, const std::string& value);
    void TimestampOption(const std::string& name, const std::string& value);
    void MetadataOption(const std::string& name, const std::string& value);
    void LogLevelOption(const std::string& name, const std::string& value);
    void TargetOption(const std::string& name, const std::string& value);
    void BitRateOption(const std::string& name, const std::string& value);
    void FrameRateOption(const std::string& name, const std::string& value);
    void FrameSizeOption(const std::string& name, const std::string& value);
    void AspectOption(const std::string& name, const std::string& value);
    void PixelFormatOption(const std::string& name, const std::string& value);
    void SampleFormatOption(const std::string& name, const std::string& value);
    void CropOption(const std::string& name, const std::string& value);
    void PadColorOption(const std::string& name, const std::string& value);
    void QScaleOption(const std::string& name, const std::string& value);
    void CodecNameOption(const std::string& name, const std::string& value);
    void PassOption(const std::string& name, const std::string& value);
    void VideoStatsOption(const std::string& name, const std::string& value);
    void VideoStatsFileOption(const std::string& name, const std::string& value);
    void FrameHookOption(const std::string& name, const std::string& value);
    void VideoFiltersOption(const std::string& name, const std::string& value);
    void MatrixOption(const std::string& name, const std::string& value);
    void CodecTagOption(const std::string& name, const std::string& value);
    void NewStreamOption(const std::string& name, const std::string& value);
    void RateControlOverrideOption(const std::string& name, const std::string& value);
    void VideoStandardOption(const std::string& name, const std::string& value);
    void SampleRateOption(const std::string& name, const std::string& value);
    void ChannelsOption(const std::string& name, const std::string& value);
    void BitstreamFilterOption(const std::string& name, const std::string& value);
    void PresetOption(const std::string& name, const std::string& value);

    // Shared by the "vcodec"/"acodec"/"scodec" options and preset lines.
    void SetCodecName(char kind, const std::string& value);
    void ApplyCrop(int32_t& crop, int32_t value, bool vertical);
    void LogList(const std::string& name, int first, int count, bool pixelFormats);

    // The interrupt callback of every format context of the job: a blocking read or write
    // gives up once the job is asked to stop (or the process to wind down).
    static int InterruptCallback(void* transcoder);
    AVIOInterruptCB InterruptHandler() { return {&TCustomFFmpeg::InterruptCallback, this}; }

    // InputOpen.cpp
    bool OpenInputContext(AVFormatContext*& context, const std::string& fileName,
                          AVDictionary*& demuxerOptions);
    void RegisterInput(AVFormatContext* context, const std::string& fileName);
    void FoldInputStream(AVStream& stream, int index);
    void ConsumeInputOptions();

    // TranscodeLoop.cpp
    struct TLoopState;
    int ChooseFile(TLoopState& loop);
    bool ReadAndOutput(TLoopState& loop); // false: the loop ends
    void AdjustTimestamps(int file, AVPacket& packet);
    bool SwitchJoinedFile(TLoopState& loop); // false: the last file has ended
    // The next join group continues from the counts of from.
    void CarryOnJoinedStream(const TOutStream& from, TOutStream& to);
    void EndRun(int joinedFile);
    void CloseRunCodecs(); // the encoders and decoders of a run that ended normally
    // Raises "No audio or video could be decoded" (naming the kinds) when a stream of the run
    // received no packet.
    void CheckEveryStreamWritten();
    // PacketWriting.cpp: the filter chain and the muxer behind WritePacket.
    void FilterPacket(TOutStream& ost, size_t level, AVPacket* packet);
    void ReportFilterFailure(const TOutStream& ost, const AVBSFContext& filter, int result);
    void MuxPacket(TOutStream& ost, AVPacket* packet);
    // Tells every bitstream filter that its stream ended and writes what it still held.
    void FlushWriteChains();
    double OutputTime(const TOutStream& ost) const;
    // How far ost has come, in seconds of output: where its output is, or for an encoded
    // stream whose input is already past the output length, where its input is (the encoder
    // may still hold frames, but nothing more will reach it).
    double ProgressTime(const TOutStream& ost, const TInStream& ist) const;

    // Targets.cpp
    enum class TNorm { PAL, NTSC, FILM };
    TNorm DecideNorm(const std::string& norm, const std::string& fallback);
    void ApplyTargetSettings(const std::string& name, TNorm norm);
    void SetDefaultAspect(const char* aspect);
};

} // namespace cw
