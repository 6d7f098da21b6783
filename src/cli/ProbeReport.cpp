/*
 * Prints a text report of each file for --probe. Each file gets a fresh TAVProbe; a file that
 * fails to load is reported on err, sets the status to 1 and does not stop the rest.
 * PrintDescription combines the probe's summary with the format context's stream list, using
 * helpers that format the duration and one line per stream. Tags appear only when they are set.
 */
#include "cli/ProbeReport.h"

#include "cli/ProgressPrinter.h"
#include "loader/AVCodecStubs.h"
#include "probe/AVProbe.h"

#include <cinttypes>

namespace cw::cli {

namespace {

// A negative value means unknown. Example: 3 723 456 789 µs is 3 723 456 ms, printed as "01:02:03"
// plus ".456".
std::string DurationText(int64_t microseconds) {
    if (microseconds < 0)
        return "unknown";
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", int(microseconds / 1000 % 1000));
    return FormatClock(microseconds / 1000) + millis;
}

std::string StreamText(const AVStream& stream) {
    const AVCodecParameters& par = *stream.codecpar;
    // The codec's name goes in parentheses after the stream's details.
    std::string text = AVCodecStubs.avcodec_get_name(par.codec_id);
    char detail[96] = "";
    switch (par.codec_type) {
    case AVMEDIA_TYPE_VIDEO: {
        const AVRational rate = stream.avg_frame_rate;
        std::snprintf(detail, sizeof detail, "video %dx%d, %.3g fps", par.width, par.height,
                      rate.den ? double(rate.num) / rate.den : 0.0);
        break;
    }
    case AVMEDIA_TYPE_AUDIO:
        std::snprintf(detail, sizeof detail, "audio %d Hz, %d channel(s)", par.sample_rate,
                      par.ch_layout.nb_channels);
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        std::snprintf(detail, sizeof detail, "subtitle");
        break;
    // Every type other than video, audio and subtitle is reported as "data".
    default:
        std::snprintf(detail, sizeof detail, "data");
        break;
    }
    return std::string(detail) + " (" + text + ")";
}

void PrintTag(std::FILE* out, const char* name, const std::string& value) {
    if (!value.empty())
        std::fprintf(out, "  %s: %s\n", name, value.c_str());
}

void PrintDescription(TAVProbe& probe, const std::string& file, std::FILE* out) {
    const TFileStreamInfo info = probe.FileStreamInfo();
    const AVFormatContext* context = probe.Context();
    std::fprintf(out, "%s\n", file.c_str());
    // "?" when the probe has no context or the context has no input format.
    std::fprintf(out, "  Format: %s\n", context && context->iformat ? context->iformat->name : "?");
    std::fprintf(out, "  Duration: %s\n", DurationText(info.Duration).c_str());
    std::fprintf(out, "  Size: %" PRId64 " bytes\n", probe.FileSize());
    std::fprintf(out, "  Bit rate: %d bit/s\n", info.BitRate);
    std::fprintf(out, "  Streams: %d (video %d, audio %d, subtitle %d)\n", probe.StreamCount(),
                 probe.VideoStreamCount(), probe.AudioStreamCount(), probe.SubtitleStreamCount());
    // Without a context no stream lines are printed, though the counts above still are.
    for (unsigned i = 0; context && i < context->nb_streams; ++i)
        std::fprintf(out, "  Stream #%u: %s\n", i, StreamText(*context->streams[i]).c_str());
    PrintTag(out, "Title", info.Title);
    PrintTag(out, "Artist", info.Author);
    PrintTag(out, "Album", info.Album);
    PrintTag(out, "Comment", info.Comment);
    PrintTag(out, "Genre", info.Genre);
    PrintTag(out, "Copyright", info.Copyright);
    // Year and track are printed only when positive; 0 or less means unset.
    if (info.Year > 0)
        std::fprintf(out, "  Year: %d\n", info.Year);
    if (info.Track > 0)
        std::fprintf(out, "  Track: %d\n", info.Track);
}

} // namespace

int ProbeFiles(const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
    int status = 0;
    for (const std::string& file : files) {
        TAVProbe probe;
        if (!probe.LoadFile(file)) {
            std::fprintf(err, "%s: %s\n", file.c_str(), probe.LastErrMsg().c_str());
            status = 1;
            continue;
        }
        PrintDescription(probe, file, out);
        probe.Close();
    }
    return status;
}

} // namespace cw::cli
