// The progress report: how far a run has got — frames, frame rate, the encoder's quantiser,
// output size, output time and bit rate — handed to the progress notification, or logged as
// one progress line when none is installed. The last report also logs where the bytes went.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "util/Format.h"

#include <algorithm>
#include <cmath>

namespace cw {
namespace {

constexpr double LambdaPerQuantiser = FF_QP2LAMBDA;
constexpr double MinimumTime = 0.01; // seconds; keeps the bit rate finite

bool IsVideo(const TOutStream& ost) {
    return ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
}

// The rows the report reads, one per output stream. In join mode a stream has one row per
// input, and each group carries the counts of the one before it on, so the row that has got
// furthest speaks for the stream.
std::vector<const TOutStream*> ReportRows(const TRunTables& tables, bool join) {
    std::vector<const TOutStream*> rows;
    const size_t group = size_t(tables.GroupSize);
    if (!join || group == 0) {
        for (const TOutStream& ost : tables.OutStreams)
            rows.push_back(&ost);
        return rows;
    }
    for (size_t slot = 0; slot < std::min(group, tables.OutStreams.size()); ++slot) {
        const TOutStream* furthest = &tables.OutStreams[slot];
        for (size_t p = slot + group; p < tables.OutStreams.size(); p += group)
            if (tables.OutStreams[p].FrameNumber > furthest->FrameNumber)
                furthest = &tables.OutStreams[p];
        rows.push_back(furthest);
    }
    return rows;
}

// How far a stream's output has got, in seconds: its last written time stamp; 0 before the
// first packet.
double StreamTime(const TOutStream& ost) {
    if (ost.LastDts == AV_NOPTS_VALUE)
        return 0.0;
    return double(ost.LastDts) * av_q2d(ost.Stream->time_base);
}

// "PSNR=Y:.. U:.. V:.. *:.. ": of the latest packet while the run goes on; over the whole
// run (the encoder's accumulated sums over every frame) for the last report. The chroma
// planes have a quarter of the luma samples.
std::string PsnrText(const AVCodecContext& enc, const TWrittenStats& stats, int32_t frames,
                     bool last) {
    static constexpr char Planes[] = "YUV";
    std::string text = "PSNR=";
    double errorSum = 0.0;
    double scaleSum = 0.0;
    for (size_t plane = 0; plane < 3; ++plane) {
        const double error = double(last ? enc.error[plane] : stats.PlaneError[plane]);
        double scale = double(enc.width) * double(enc.height) * 255.0 * 255.0;
        if (last)
            scale *= frames;
        if (plane > 0)
            scale /= 4.0;
        errorSum += error;
        scaleSum += scale;
        text += Format("%c:%2.2f ", Planes[plane], Psnr(error / scale));
    }
    return text + Format("*:%2.2f ", Psnr(errorSum / scaleSum));
}

// The encoder's current quantiser for a row: -1 for a copied stream (no encoder of ours),
// 0 until the encoder has handed back its first statistics.
double RowQuality(const TOutStream& ost, const TWrittenStats& stats) {
    if (!ost.EncodingNeeded)
        return -1.0;
    return double(std::max(stats.Lambda, 0)) / LambdaPerQuantiser;
}

} // namespace

void TCustomFFmpeg::ReportIfDue() {
    const int64_t now = AVUtilStubs.av_gettime();
    if (now - LastReportTime_ < ProgressIntervalUs_)
        return;
    LastReportTime_ = now;
    PrintReport(false);
}

void TCustomFFmpeg::PrintReport(bool last) {
    if (OutputFiles_.empty())
        return;
    TProgressInfo progress;
    progress.TotalDurationMs = TotalDurationMs_;
    if (AVIOContext* io = OutputFiles_[0]->pb) {
        progress.CurrentSize = AVFormatStubs.avio_size(io);
        if (progress.CurrentSize < 0)
            progress.CurrentSize = AVFormatStubs.avio_seek(io, 0, SEEK_CUR);
    } else {
        // A muxer that writes no file of its own: what it was handed is the output's size.
        for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE})
            progress.CurrentSize += WrittenBytes(Tables_.OutStreams, type);
    }

    std::string line;
    double time = 0.0; // the smallest positive stream time; 0 while there is none
    bool videoSeen = false;
    for (const TOutStream* row : ReportRows(Tables_, JoinActive_)) {
        const TOutStream& ost = *row;
        if (IsVideo(ost)) {
            const TWrittenStats& stats = StatsRow(ost).Written;
            const double quality = RowQuality(ost, stats);
            if (videoSeen) {
                line += Format("q=%2.1f ", quality);
            } else {
                // Nothing to tell before the first picture is out, not even at the end.
                if (ost.FrameNumber < 1)
                    return;
                line += VideoReportText(ost, stats, quality, last, progress);
                videoSeen = true;
            }
        }
        const double streamTime = StreamTime(ost);
        if (streamTime > 0 && (time == 0.0 || streamTime < time))
            time = streamTime;
    }
    if (!ProgressNotify_ && Options_.Verbosity <= 0 && !last)
        return;
    // With no stream time yet the output has no length to measure a rate against.
    if (time > 0.0)
        time = std::max(time, MinimumTime);
    // Copied streams may carry time stamps far from zero; the milliseconds must still fit.
    progress.CurrentDurationMs = int32_t(std::min(std::trunc(time * 1000.0), double(INT32_MAX)));
    progress.BitRate =
        time > 0.0 ? float(double(progress.CurrentSize) * 8.0 / time / 1000.0) : 0.0f;
    line += Format("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                   double(progress.CurrentSize) / 1024.0, time, double(progress.BitRate));
    if (Options_.Verbosity > 1)
        line += Format(" dup=%d drop=%d", DuplicatedFrames_, DroppedFrames_);
    if (ProgressNotify_)
        ProgressNotify_(*this, progress);
    else if (Options_.Verbosity >= 0)
        Log(this, llVerbose, line);
    if (last && Options_.Verbosity >= 0)
        LogSizeSummary(progress.CurrentSize);
}

// The first video stream's part of the line; also fills the frame values of progress.
std::string TCustomFFmpeg::VideoReportText(const TOutStream& ost, const TWrittenStats& stats,
                                           double quality, bool last, TProgressInfo& progress) {
    const double elapsed = double(AVUtilStubs.av_gettime() - RunStartTime_) / 1000000.0;
    const int32_t frames = ost.FrameNumber;
    progress.FrameNumber = frames;
    progress.Fps = elapsed > 1.0 ? int32_t(std::trunc(double(frames) / elapsed + 0.5)) : 0;
    progress.Quality = float(quality);
    std::string text =
        Format("frame=%5d fps=%3d q=%3.1f ", frames, progress.Fps, double(progress.Quality));
    if (last)
        text += "L";
    if (Options_.QpHistogram) {
        // A copied stream has no quantiser of ours to count.
        if (ost.EncodingNeeded)
            CountQuantiser(int32_t(std::lrint(quality)));
        text += QuantiserHistogramText();
    }
    const AVCodecContext* enc = ost.Config->Codec;
    if (ost.EncodingNeeded && (enc->flags & AV_CODEC_FLAG_PSNR))
        text += PsnrText(*enc, stats, frames, last);
    return text;
}

// Where the output's bytes went: the streams' payload, the encoders' global headers, and
// what the container added on top.
void TCustomFFmpeg::LogSizeSummary(int64_t size) {
    const int64_t video = WrittenBytes(Tables_.OutStreams, AVMEDIA_TYPE_VIDEO);
    const int64_t audio = WrittenBytes(Tables_.OutStreams, AVMEDIA_TYPE_AUDIO);
    const int64_t raw = video + audio + Tables_.GlobalHeaderTotal;
    // Nothing written, nothing to compare the container's share with.
    const std::string overhead =
        raw > 0 ? Format("%f%%", double(size - raw) * 100.0 / double(raw)) : "unknown";
    Log(this, llVerbose,
        Format("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %s",
               double(video) / 1024.0, double(audio) / 1024.0,
               double(Tables_.GlobalHeaderTotal) / 1024.0, overhead.c_str()));
}

} // namespace cw
