// The conversion run: the packet loop that picks the next input, the joining of inputs into one
// output, the end of a run, and Run with its clean-up.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "util/CodecLock.h"
#include "util/DecoderThreads.h"
#include "util/Format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <thread>

namespace cw {
namespace {

struct TPacketFree {
    void operator()(AVPacket* packet) const { AVCodecStubs.av_packet_free(&packet); }
};

const AVRational Micro{1, 1000000};

// The frame limit of a media type; media without a limit of their own are never held back.
int32_t FrameLimit(const TOptionState& options, AVMediaType type) {
    return type >= 0 && size_t(type) < options.MaxFrames.size() ? options.MaxFrames[size_t(type)]
                                                                : INT32_MAX;
}

} // namespace

struct TCustomFFmpeg::TLoopState {
    int32_t File = 0; // -1: none
    std::array<bool, MaxInputFiles> NoPacket{};
    int32_t NoPacketCount = 0;
    double SmallestOutputTime = 1e100;

    void ClearNoPacket() {
        NoPacket.fill(false);
        NoPacketCount = 0;
    }
};

double TCustomFFmpeg::OutputTime(const TOutStream& ost) const {
    // An encoded video stream counts its frames in the encoder's time base; the others keep
    // no count that means time, so where their last packet ends tells.
    if (ost.EncodingNeeded && ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
        return double(ost.SyncOpts) * av_q2d(ost.Config->Codec->time_base);
    return ost.LastDts == AV_NOPTS_VALUE ? 0.0
                                         : double(ost.LastDts) * av_q2d(ost.Stream->time_base);
}

double TCustomFFmpeg::ProgressTime(const TOutStream& ost, const TInStream& ist) const {
    const double output = OutputTime(ost);
    if (!ost.EncodingNeeded || Options_.RecordingTime == INT64_MAX)
        return output;
    const double input = double(ist.Pts - Options_.StartTime) / 1000000.0;
    return input >= double(Options_.RecordingTime) / 1000000.0 ? std::max(output, input) : output;
}

// The input whose outputs lag furthest behind, so that the streams of an output stay abreast;
// -1 when a frame limit is reached or no input is left to read.
int TCustomFFmpeg::ChooseFile(TLoopState& loop) {
    loop.SmallestOutputTime = 1e100;
    auto limited = [this](const TOutStream& ost) {
        return ost.FrameNumber >= FrameLimit(Options_, ost.Stream->codecpar->codec_type);
    };
    if (JoinActive_) {
        const size_t first = size_t(loop.File) * size_t(Tables_.GroupSize);
        const size_t end = std::min(first + size_t(Tables_.GroupSize), Tables_.OutStreams.size());
        for (size_t p = first; p < end; ++p) {
            const TOutStream& ost = Tables_.OutStreams[p];
            const TInStream& ist = Tables_.InStreams[size_t(ost.SourceIndex)];
            loop.SmallestOutputTime = std::min(loop.SmallestOutputTime, ProgressTime(ost, ist));
            if (limited(ost))
                return -1;
        }
        return loop.File;
    }
    double smallestInput = 1e100;
    int file = -1;
    for (const TOutStream& ost : Tables_.OutStreams) {
        const TInStream& ist = Tables_.InStreams[size_t(ost.SourceIndex)];
        if (loop.NoPacket[size_t(ist.FileIndex)])
            continue;
        if (!Tables_.Files[size_t(ist.FileIndex)].EofReached) {
            if (double(ist.Pts) < smallestInput) {
                smallestInput = double(ist.Pts);
                if (Options_.InputSync)
                    file = ist.FileIndex;
            }
            const double time = ProgressTime(ost, ist);
            if (time < loop.SmallestOutputTime) {
                loop.SmallestOutputTime = time;
                if (!Options_.InputSync)
                    file = ist.FileIndex;
            }
        }
        if (limited(ost))
            return -1;
    }
    return file;
}

void TCustomFFmpeg::AdjustTimestamps(int file, AVPacket& packet) {
    TInFile& input = InputFiles_[size_t(file)];
    const AVRational base = input.Context->streams[packet.stream_index]->time_base;
    const int64_t offset = AVUtilStubs.av_rescale_q(input.TsOffset, Micro, base);
    if (packet.dts != AV_NOPTS_VALUE)
        packet.dts += offset;
    if (packet.pts != AV_NOPTS_VALUE)
        packet.pts += offset;
    // Streams past the scale table have no scale of their own.
    const size_t stream = size_t(packet.stream_index);
    const double scale = stream < input.TsScale.size() ? input.TsScale[stream] : 0.0;
    if (scale != 0) {
        if (packet.pts != AV_NOPTS_VALUE)
            packet.pts = std::llround(double(packet.pts) * scale);
        if (packet.dts != AV_NOPTS_VALUE)
            packet.dts = std::llround(double(packet.dts) * scale);
    }
    // Formats whose clock may jump (transport streams) are shifted back into line, so that the
    // output time stamps continue smoothly.
    const TInStream& ist =
        Tables_.InStreams[size_t(Tables_.Files[size_t(file)].FirstStream + packet.stream_index)];
    if (packet.dts == AV_NOPTS_VALUE || ist.NextPts == AV_NOPTS_VALUE ||
        !(input.Context->iformat->flags & AVFMT_TS_DISCONT) || Options_.CopyTimestamps)
        return;
    const int64_t time = AVUtilStubs.av_rescale_q(packet.dts, base, Micro);
    const int64_t delta = time - ist.NextPts;
    if (std::llabs(delta) <= int64_t(Options_.DtsDeltaThreshold * 1000000.0) && time + 1 >= ist.Pts)
        return;
    input.TsOffset -= delta;
    if (Options_.Verbosity > 2)
        Log(this, llVerbose,
            Format("timestamp discontinuity %lld, new offset= %lld", (long long)delta,
                   (long long)input.TsOffset));
    const int64_t shift = AVUtilStubs.av_rescale_q(delta, Micro, base);
    packet.dts -= shift;
    if (packet.pts != AV_NOPTS_VALUE)
        packet.pts -= shift;
}

bool TCustomFFmpeg::ReadAndOutput(TLoopState& loop) {
    const int file = loop.File;
    AVFormatContext* input = InputFiles_[size_t(file)].Context;
    std::unique_ptr<AVPacket, TPacketFree> packet(AVCodecStubs.av_packet_alloc());
    if (!packet)
        throw FFmpegException("av_mallocz fail");
    const int result = AVFormatStubs.av_read_frame(input, packet.get());
    if (result == AVERROR(EAGAIN)) {
        if (!loop.NoPacket[size_t(file)]) {
            loop.NoPacket[size_t(file)] = true;
            ++loop.NoPacketCount;
        }
        // Joined inputs are read strictly in turn, so the same file is asked again; a short
        // wait keeps that from spinning on a source that has nothing yet.
        if (JoinActive_)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    }
    if (result < 0) {
        Tables_.Files[size_t(file)].EofReached = 1;
        if (JoinActive_)
            return SwitchJoinedFile(loop);
        return !Options_.Shortest;
    }
    loop.ClearNoPacket();
    if (Options_.PacketDump)
        AVFormatStubs.av_pkt_dump_log2(nullptr, 48, packet.get(), Options_.HexDump,
                                       input->streams[packet->stream_index]);
    const TFileTableEntry& entry = Tables_.Files[size_t(file)];
    if (packet->stream_index >= entry.StreamCount)
        return true;
    const int position = entry.FirstStream + packet->stream_index;
    if (Tables_.InStreams[size_t(position)].Discard)
        return true;
    AdjustTimestamps(file, *packet);
    if (OutputPacket(position, packet.get()) < 0) {
        const TInStream& ist = Tables_.InStreams[size_t(position)];
        const std::string failure =
            Format("Error while decoding stream #%d.%d (%s)", ist.FileIndex, ist.Index,
                   MediaTypeName(ist.Stream->codecpar->codec_type).c_str());
        if (Options_.ExitOnError) {
            FreeTables();
            throw FFmpegException(failure);
        }
        if (Options_.Verbosity >= 0)
            Log(this, llVerbose, failure);
    }
    return true;
}

// Joining: the file that ended hands over to the next, whose time continues where this one's
// output ended.
//
// The encoders are not reopened at the switch: today's libraries cannot reopen a codec
// context, and a fresh context would have to reproduce the global header the muxer already
// wrote. They simply run on across the files and are drained once, at the end of the run.
// That also keeps the sound gapless: the audio path hands the samples that did not fill a
// whole encoder frame on to the next file's group instead of padding them with silence in
// mid-stream. Only the decoders of the ended file are drained here.
bool TCustomFFmpeg::SwitchJoinedFile(TLoopState& loop) {
    const int file = loop.File;
    const TFileTableEntry& entry = Tables_.Files[size_t(file)];
    for (int p = entry.FirstStream; p < entry.FirstStream + entry.StreamCount; ++p) {
        TInStream& ist = Tables_.InStreams[size_t(p)];
        if (!ist.DecodingNeeded)
            continue;
        OutputPacket(p, nullptr);
        AVCodecStubs.avcodec_flush_buffers(ist.Decoder);
        ist.Flushed = 1;
    }
    const size_t group = size_t(Tables_.GroupSize);
    // Pictures a filter graph still holds belong to the file that ended.
    for (size_t p = size_t(file) * group; p < (size_t(file) + 1) * group; ++p)
        FlushVideoFilters(Tables_.OutStreams[p]);
    double ended = 0;
    for (size_t p = size_t(file) * group; p < (size_t(file) + 1) * group; ++p)
        ended = std::max(ended, OutputTime(Tables_.OutStreams[p]));
    if (size_t(file) + 1 >= InputFiles_.size())
        return false;
    // The next group continues from the counts reached so far (and hands them on in turn).
    for (size_t p = size_t(file) * group; p < (size_t(file) + 1) * group; ++p)
        CarryOnJoinedStream(Tables_.OutStreams[p], Tables_.OutStreams[p + group]);
    InputFiles_[size_t(file) + 1].TsOffset += std::llround(ended * 1000000.0);
    loop.File = file + 1;
    Log(this, llVerbose,
        Format("Input file #%d ended at %0.3f s; joining input file #%d", file, ended, file + 1));
    return true;
}

void TCustomFFmpeg::CarryOnJoinedStream(const TOutStream& from, TOutStream& to) {
    to.SyncOpts = from.SyncOpts;
    to.FrameNumber = from.FrameNumber;
    to.LastDts = from.LastDts;
}

void TCustomFFmpeg::Transcode() {
    SetUpRun();
    OpenWriteChains();
    RunStartTime_ = AVUtilStubs.av_gettime();
    LastReportTime_ = RunStartTime_;
    TLoopState loop;
    for (;;) {
        WaitWhilePaused();
        if (StopRequested_)
            break;
        // In join mode the file being read stays known when a limit ends the loop: its group
        // feeds the encoders that the end of the run drains.
        const int chosen = ChooseFile(loop);
        if (chosen < 0) {
            if (JoinActive_ || loop.NoPacketCount == 0)
                break;
            // Every input that could go next answered "try again"; give them a moment.
            loop.ClearNoPacket();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        loop.File = chosen;
        if (double(Options_.RecordingTime) / 1000000.0 <= loop.SmallestOutputTime)
            break;
        AVIOContext* io = OutputFiles_[0]->pb;
        if (Options_.FileSizeLimit != 0 && io != nullptr &&
            AVFormatStubs.avio_seek(io, 0, SEEK_CUR) > Options_.FileSizeLimit)
            break;
        if (!ReadAndOutput(loop))
            break;
        ReportIfDue();
    }
    EndRun(loop.File);
}

// After the loop, also when it was stopped: whatever the decoders, encoders and bitstream
// filters still hold is written, then the trailers, so the output plays up to where the run
// ended. joinedFile: in join mode the input being read last, whose group feeds the encoders.
void TCustomFFmpeg::EndRun(int joinedFile) {
    for (size_t p = 0; p < Tables_.InStreams.size(); ++p)
        if (Tables_.InStreams[p].DecodingNeeded && Tables_.InStreams[p].Flushed != 1)
            OutputPacket(int(p), nullptr);
    if (JoinActive_ && size_t(joinedFile) < Tables_.Files.size()) {
        const TFileTableEntry& entry = Tables_.Files[size_t(joinedFile)];
        for (int p = 0; p < entry.StreamCount; ++p)
            DrainEncoders(entry.FirstStream + p);
    }
    FlushWriteChains();
    const size_t files =
        JoinActive_ ? std::min<size_t>(OutputFiles_.size(), 1) : OutputFiles_.size();
    for (size_t j = 0; j < files; ++j) {
        const int result = AVFormatStubs.av_write_trailer(OutputFiles_[j]);
        if (result < 0)
            throw FFmpegException(WriteErrorText("av_write_trailer()", result));
    }
    PrintReport(true);
    if (!StopRequested_)
        CheckEveryStreamWritten();
    CloseRunCodecs();
    Finished_ = !StopRequested_;
    FreeTables();
}

// A run that reached its end must have given every stream it created something: a damaged
// input can open with streams whose packets then all fail to decode, and an output holding
// only headers is no converted file.
void TCustomFFmpeg::CheckEveryStreamWritten() {
    // A frame limit of 0 asks for an output without frames (and ends the run at once).
    if (std::find(Options_.MaxFrames.begin(), Options_.MaxFrames.end(), 0) !=
        Options_.MaxFrames.end())
        return;
    std::string empty;
    for (size_t p = 0; p < Tables_.OutStreams.size(); ++p) {
        const TOutStream& ost = Tables_.OutStreams[p];
        const AVMediaType type = ost.Stream->codecpar->codec_type;
        if (&StatsRow(ost) != &ost || ost.Written.Packets > 0)
            continue;
        const std::string kind = type == AVMEDIA_TYPE_VIDEO   ? "video"
                                 : type == AVMEDIA_TYPE_AUDIO ? "audio"
                                                              : "subtitles";
        if (empty.find(kind) == std::string::npos)
            empty += empty.empty() ? kind : " or " + kind;
    }
    if (!empty.empty())
        throw FFmpegException("No " + empty + " could be decoded");
}

void TCustomFFmpeg::CloseRunCodecs() {
    const size_t encoders = JoinActive_
                                ? std::min(Tables_.OutStreams.size(), size_t(Tables_.GroupSize))
                                : Tables_.OutStreams.size();
    for (size_t p = 0; p < encoders; ++p) {
        const TOutStream& ost = Tables_.OutStreams[p];
        if (!ost.EncodingNeeded)
            continue;
        AVCodecContext* enc = ost.Config->Codec;
        AVUtilStubs.av_freep(&enc->stats_in);
        std::lock_guard lock(CodecLock());
        AVCodecStubs.avcodec_close(enc);
        std::erase(Tables_.OpenEncoders, enc);
    }
    for (size_t p = 0; p < Tables_.InStreams.size(); ++p) {
        TInStream& ist = Tables_.InStreams[p];
        if (!ist.DecodingNeeded)
            continue;
        std::lock_guard lock(CodecLock());
        AVCodecStubs.avcodec_free_context(&ist.Decoder);
        std::erase(Tables_.OpenDecoders, int32_t(p));
    }
}

void TCustomFFmpeg::Run() {
    Finished_ = false;
    Failed_ = false;
    FailureMessage_.clear();
    Claims_.clear();
    // The hooks' decisions and the preview clock start afresh with each run.
    FrameCounter_ = 0;
    HookAction_ = haContinue;
    HookRangeIndex_ = 0;
    LastPreviewTime_ = 0;
    try {
        const TDecoderThreadShare share;
        DecoderThreads_ = share.Threads();
        Transcode();
    } catch (const EEngineError& error) {
        Failed_ = true;
        FailureMessage_ = error.what();
    } catch (const std::exception& fault) {
        // A fault of the program, not of the file; the run still ends cleanly, and the user
        // is told it was not the file's fault.
        Failed_ = true;
        FailureMessage_ = std::string("Internal error: ") + fault.what();
    }
    if (Failed_)
        Log(this, llQuiet, FailureMessage_);
    ReleaseOpenCodecs();
    CloseAll();
    // Checked once its file is complete and closed, named only then.
    if (Finished_) {
        CheckOutputs();
        CommitOutputs();
    }
    // A truncated file that looks like a finished conversion would be lost data to the user.
    if (Failed_)
        RemoveUnfinishedOutputs();
}

} // namespace cw
