// The progress report: how far a run has got, handed to the progress notification or logged
// as one progress line.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "util/Format.h"

#include <cmath>

namespace cw {

void TCustomFFmpeg::ReportIfDue() {
    const int64_t now = AVUtilStubs.av_gettime();
    if (now - LastReportTime_ < ProgressIntervalUs_)
        return;
    LastReportTime_ = now;
    PrintReport(false);
}

void TCustomFFmpeg::PrintReport(bool last) {
    if (OutputFiles_.empty() || OutputFiles_[0]->pb == nullptr)
        return;
    TProgressInfo progress;
    progress.TotalDurationMs = TotalDurationMs_;
    AVIOContext* io = OutputFiles_[0]->pb;
    progress.CurrentSize = AVFormatStubs.avio_size(io);
    if (progress.CurrentSize < 0)
        progress.CurrentSize = AVFormatStubs.avio_seek(io, 0, SEEK_CUR);
    std::string line;
    double time = 1e10;
    bool videoSeen = false;
    for (const TOutStream& ost : Tables_.OutStreams) {
        if (ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !videoSeen) {
            const double elapsed = double(AVUtilStubs.av_gettime() - RunStartTime_) / 1000000.0;
            if (ost.FrameNumber < 1)
                return;
            progress.FrameNumber = ost.FrameNumber;
            progress.Fps = elapsed > 1 ? int32_t(double(ost.FrameNumber) / elapsed + 0.5) : 0;
            line += Format("frame=%5d fps=%3d q=%3.1f ", progress.FrameNumber, progress.Fps,
                           double(progress.Quality));
            if (last)
                line += "L";
            videoSeen = true;
        }
        const double streamTime = OutputTime(ost);
        if (streamTime > 0 && streamTime < time)
            time = streamTime;
    }
    time = std::max(time, 0.01);
    if (!ProgressNotify_ && Options_.Verbosity <= 0 && !last)
        return;
    progress.BitRate = float(double(progress.CurrentSize) * 8.0 / time / 1000.0);
    progress.CurrentDurationMs = int32_t(std::trunc(time * 1000.0));
    line += Format("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s",
                   double(progress.CurrentSize) / 1024.0, time, double(progress.BitRate));
    if (ProgressNotify_)
        ProgressNotify_(*this, progress);
    else if (Options_.Verbosity >= 0)
        Log(this, llVerbose, line);
}

} // namespace cw
