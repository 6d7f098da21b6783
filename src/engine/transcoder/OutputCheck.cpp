// The check of every finished output before it counts as done: the file is opened again with
// the probe, as a player would, and compared with what the run set out to write. A run can
// reach its end and still write less than asked: an input whose data ends before the length
// it declares (a cut download) gives a short file that nothing else would notice.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "probe/AVProbe.h"
#include "util/Format.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace cw {
namespace {

constexpr AVRational Micro{1, 1000000};

// Enough for the muxers' and decoders' rounding of where the first and the last packet lie.
constexpr int64_t BaseToleranceUs = 150000;

// A stream's length as its input tells it: its own duration, else the length a Matroska
// writer leaves in its "DURATION" tag, else the file's. -1 when the file only guessed it
// from its bit rate (a file cut short then looks whole) or does not say.
int64_t SourceLengthUs(const AVFormatContext* file, const AVStream* stream) {
    if (file->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE)
        return -1;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return AVUtilStubs.av_rescale_q(stream->duration, stream->time_base, Micro);
    if (const AVDictionaryEntry* tag =
            AVUtilStubs.av_dict_get(stream->metadata, "DURATION", nullptr, 0)) {
        unsigned hours = 0, minutes = 0;
        double seconds = 0;
        if (std::sscanf(tag->value, "%u:%u:%lf", &hours, &minutes, &seconds) == 3)
            return int64_t((hours * 3600.0 + minutes * 60.0 + seconds) * 1e6);
    }
    return file->duration != AV_NOPTS_VALUE && file->duration > 0 ? file->duration : -1;
}

int64_t FrameDurationUs(AVRational rate) {
    return rate.num > 0 && rate.den > 0 ? AVUtilStubs.av_rescale(1000000, rate.den, rate.num) : 0;
}

// The length of one coded unit of a stream, the granularity its length is measured in: a
// picture at its rate, or an audio frame at its sample rate.
int64_t UnitUs(const AVCodecContext* encoder, const AVStream* source) {
    const AVCodecParameters* in = source->codecpar;
    if (in->codec_type == AVMEDIA_TYPE_VIDEO) {
        const int64_t out =
            encoder ? FrameDurationUs(AVRational{encoder->time_base.den, encoder->time_base.num})
                    : 0;
        return std::max(out, FrameDurationUs(source->avg_frame_rate));
    }
    const int frameSize = encoder && encoder->frame_size > 0 ? encoder->frame_size : in->frame_size;
    const int rate = encoder && encoder->sample_rate > 0 ? encoder->sample_rate : in->sample_rate;
    return frameSize > 0 && rate > 0 ? int64_t(frameSize) * 1000000 / rate : 0;
}

// Where each stream's packets start and end, read from the file itself.
struct TStreamSpan {
    int64_t Packets = 0;
    int64_t StartUs = INT64_MAX;
    int64_t EndUs = INT64_MIN;
};

std::vector<TStreamSpan> ReadSpans(AVFormatContext* file) {
    std::vector<TStreamSpan> spans(file->nb_streams);
    AVPacket* packet = AVCodecStubs.av_packet_alloc();
    if (packet == nullptr)
        throw FFmpegException("av_packet_alloc fail");
    while (AVFormatStubs.av_read_frame(file, packet) >= 0) {
        const int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (size_t(packet->stream_index) < spans.size() && time != AV_NOPTS_VALUE) {
            const AVRational base = file->streams[packet->stream_index]->time_base;
            TStreamSpan& span = spans[size_t(packet->stream_index)];
            ++span.Packets;
            span.StartUs = std::min(span.StartUs, AVUtilStubs.av_rescale_q(time, base, Micro));
            span.EndUs = std::max(span.EndUs,
                                  AVUtilStubs.av_rescale_q(time + packet->duration, base, Micro));
        }
        AVCodecStubs.av_packet_unref(packet);
    }
    AVCodecStubs.av_packet_free(&packet);
    return spans;
}

const char* KindName(AVMediaType type) {
    return type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
}

// What the file read back lacks against what was expected (empty when it holds it all), and
// the length it was found to have (-1 when it has no packets with times).
std::string Compare(AVFormatContext* file, const TOutputExpectation& expected, int64_t& length) {
    length = -1;
    const std::vector<TStreamSpan> spans = ReadSpans(file);
    int64_t start = INT64_MAX, end = INT64_MIN;
    for (AVMediaType kind : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        int found = 0;
        for (unsigned i = 0; i < file->nb_streams; ++i) {
            if (file->streams[i]->codecpar->codec_type != kind)
                continue;
            ++found;
            if (spans[i].Packets == 0)
                return Format("The output's %s stream holds no data", KindName(kind));
            start = std::min(start, spans[i].StartUs);
            end = std::max(end, spans[i].EndUs);
        }
        const int asked =
            kind == AVMEDIA_TYPE_VIDEO ? expected.VideoStreams : expected.AudioStreams;
        if (found < asked)
            return Format("The output has no %s stream", KindName(kind));
    }
    if (end < start)
        return {};
    length = end - start;
    if (expected.LengthUs < 0)
        return {};
    // Outputs start at time 0, but a copied stream starts at its first key frame, which may
    // come later: the length from 0 counts as well as the length from the first packet.
    auto fits = [&](int64_t measured) {
        return std::abs(measured - expected.LengthUs) <= expected.ToleranceUs;
    };
    if (fits(length) || (start > 0 && fits(end)))
        return {};
    const double lasts = double(length) / 1e6, asked = double(expected.LengthUs) / 1e6;
    if (length < expected.LengthUs - expected.ToleranceUs)
        return Format("The output lasts %.1f s of the %.1f s expected: the input ends early or "
                      "is damaged",
                      lasts, asked);
    if (length > expected.LengthUs + expected.ToleranceUs)
        return Format("The output lasts %.1f s, longer than the %.1f s expected: the input's "
                      "stated length is wrong or it is damaged",
                      lasts, asked);
    return {};
}

// The demuxer of the muxer's own name, where there is one: the file being checked still has
// its temporary name, whose extension tells nothing.
std::string DemuxerFor(const AVOutputFormat* muxer) {
    if (muxer == nullptr || AVFormatStubs.av_find_input_format(muxer->name) == nullptr)
        return {};
    return muxer->name;
}

} // namespace

TOutputExpectation TCustomFFmpeg::ExpectedOutput(int outputIndex) const {
    TOutputExpectation expected;
    expected.Demuxer = DemuxerFor(OutputFiles_[size_t(outputIndex)]->oformat);
    int64_t length = 0, unit = 0;
    for (const TOutStream& ost : Tables_.OutStreams) {
        if (ost.FileIndex != outputIndex)
            continue;
        const AVMediaType kind = ost.Stream->codecpar->codec_type;
        if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO)
            continue;
        ++(kind == AVMEDIA_TYPE_VIDEO ? expected.VideoStreams : expected.AudioStreams);
        const TInStream& ist = Tables_.InStreams[size_t(ost.SourceIndex)];
        const int64_t source =
            SourceLengthUs(InputFiles_[size_t(ist.FileIndex)].Context, ist.Stream);
        // With "shortest" the output ends with its shortest stream.
        length = source < 0 || length < 0          ? -1
                 : Options_.Shortest && length > 0 ? std::min(length, source)
                                                   : std::max(length, source);
        unit = std::max(unit, UnitUs(ost.EncodingNeeded ? ost.Config->Codec : nullptr, ist.Stream));
    }
    if (JoinActive_)
        length = TotalDurationMs_ > 0 ? int64_t(TotalDurationMs_) * 1000 : -1;
    expected.LengthUs = LengthLimited(length);
    expected.ToleranceUs = BaseToleranceUs + 3 * unit;
    return expected;
}

// The length the run writes of inputs lasting length: from the start time, at most the
// recording time. -1 when something else decides where the output ends or starts (a size or
// frame limit, inputs played in a loop or at another speed, sound stretched or padded to keep
// in step, the inputs' own time stamps kept).
int64_t TCustomFFmpeg::LengthLimited(int64_t length) const {
    const bool otherLimits =
        Options_.FileSizeLimit != 0 || Options_.LoopInput || Options_.AudioSyncMethod != 0 ||
        Options_.CopyTimestamps ||
        std::any_of(Options_.MaxFrames.begin(), Options_.MaxFrames.end(),
                    [](int32_t limit) { return limit != INT32_MAX; }) ||
        std::any_of(InputFiles_.begin(), InputFiles_.end(), [](const TInFile& input) {
            return std::any_of(input.TsScale.begin(), input.TsScale.end(),
                               [](double scale) { return scale != 0; });
        });
    if (length <= 0 || otherLimits)
        return -1;
    length -= Options_.StartTime;
    if (length <= 0)
        return -1;
    return std::min(length, Options_.RecordingTime);
}

void TCustomFFmpeg::CheckOutputs() {
    for (TOutputClaim& claim : Claims_) {
        const std::string& path =
            claim.Temporary.Exists() ? claim.Temporary.Path() : claim.FileName;
        struct stat info {};
        if (!claim.Local || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        int64_t length = -1;
        try {
            claim.Warning = CheckOutput(path, claim.Expected, length);
        } catch (const EEngineError& error) {
            claim.Warning = std::string("The output cannot be read back: ") + error.what();
        }
        Log(this, llVerbose,
            Format("%s lasts %.3f s; %.3f s expected, give or take %.3f s", claim.FileName.c_str(),
                   double(length) / 1e6, double(claim.Expected.LengthUs) / 1e6,
                   double(claim.Expected.ToleranceUs) / 1e6));
        if (!claim.Warning.empty())
            Log(this, llWarning, Format("%s: %s", claim.FileName.c_str(), claim.Warning.c_str()));
    }
}

std::string TCustomFFmpeg::CheckOutput(const std::string& path, const TOutputExpectation& expected,
                                       int64_t& length) {
    TAVProbe probe;
    if (!probe.LoadFile(path, expected.Demuxer) &&
        (expected.Demuxer.empty() || !probe.LoadFile(path))) {
        // The probe names the file, whose temporary name means nothing to the user.
        std::string reason = probe.LastErrMsg();
        if (reason.starts_with(path + ": "))
            reason.erase(0, path.size() + 2);
        return "The output cannot be read back: " + reason;
    }
    return Compare(probe.Context(), expected, length);
}

} // namespace cw
