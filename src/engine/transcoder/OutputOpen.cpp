// OpenOutput: creating one output file with its streams, joining inputs into it, and
// releasing the outputs of a job.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/Format.h"

#include <algorithm>
#include <cctype>
#include <ctime>

extern "C" {
#include <libavutil/opt.h>
}

namespace cw {
namespace {

// The longest file name an output context keeps.
constexpr size_t MaxOutputNameLength = 1023;

// Filters that change the frame size. The pad options size the encoded picture from the frame
// size the options know, which such a filter would make wrong.
constexpr const char* ResizingFilters = ",crop,rotate,scale,transpose,";

bool HoldsResizingFilter(const std::string& filters) {
    std::string text = filters;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::string list = ResizingFilters;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = std::min(text.find(',', start), text.size());
        std::string item = text.substr(start, end - start);
        std::string name = item.substr(0, item.find('='));
        if (list.find("," + name + ",") != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

// Muxers record the time of recording as "creation_time", in ISO 8601 UTC.
std::string CreationTimeText(int64_t secondsSince1970) {
    std::time_t seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    return text;
}

// A private option of the output's muxer, when the muxer has one of that name.
const AVOption* MuxerOption(AVFormatContext* oc, const char* name) {
    if (oc->oformat->priv_class == nullptr || oc->priv_data == nullptr)
        return nullptr;
    return AVUtilStubs.av_opt_find(oc->priv_data, name, nullptr, 0, 0);
}

void SetMuxerOption(AVFormatContext* oc, const char* name, int64_t value) {
    if (MuxerOption(oc, name) != nullptr)
        AVUtilStubs.av_opt_set_int(oc->priv_data, name, value, 0);
}

// Whether the file name must carry a frame number. The image muxer no longer says so by its
// flags, but it still writes one file per frame and needs the number to name them, unless it
// was told to overwrite a single file ("update").
bool NeedsFrameNumber(AVFormatContext* oc) {
    if (oc->oformat->flags & AVFMT_NEEDNUMBER)
        return true;
    int64_t update = 0;
    return MuxerOption(oc, "update") != nullptr &&
           AVUtilStubs.av_opt_get_int(oc->priv_data, "update", 0, &update) >= 0 && update == 0;
}

// Crop and pad work on the picture before the filter graph, so they cannot be combined with
// filters that crop or resize it themselves. The failure text, or "" when there is no
// conflict.
std::string FilterConflict(const TOptionState& options) {
    int32_t crop = options.CropTop + options.CropBottom + options.CropLeft + options.CropRight;
    if (!options.VideoFilters.empty() && crop != 0)
        return "Cannot enable crop options and filters at the same time.";
    int32_t pad = options.PadTop + options.PadBottom + options.PadLeft + options.PadRight;
    if (pad != 0 && HoldsResizingFilter(options.VideoFilters))
        return "Cannot enable pad options and the filters which resize frame at the same time. "
               "(crop, rotate, scale, transpose, etc.)";
    return "";
}

// The recording time stamp (0: none) and the job's tags, taken from the list last pair first
// (of two pairs with the same key the earlier one is written last and so stays). The list
// ends empty.
void WriteMetadata(AVFormatContext* oc, int64_t timestamp,
                   std::vector<std::pair<std::string, std::string>>& pairs) {
    if (timestamp != 0)
        AVUtilStubs.av_dict_set(&oc->metadata, "creation_time", CreationTimeText(timestamp).c_str(),
                                0);
    for (; !pairs.empty(); pairs.pop_back())
        AVUtilStubs.av_dict_set(&oc->metadata, StoredMetadataKey(pairs.back().first.c_str()),
                                pairs.back().second.c_str(), 0);
}

// Interleaving limits and looping. Seconds in the options, microseconds in the library, in
// float arithmetic as the options are floats (0.7 s is 700000 µs).
void SetMuxerParameters(AVFormatContext* oc, const TOptionState& options) {
    oc->max_delay = static_cast<int>(options.MuxMaxDelay * 1000000.0f);
    SetMuxerOption(oc, "preload", static_cast<int64_t>(options.MuxPreload * 1000000.0f));
    SetMuxerOption(oc, "loop", options.LoopOutput);
    oc->flags |= AVFMT_FLAG_NONBLOCK;
}

void FreeStreamCodec(AVCodecContext*& codec) {
    if (codec == nullptr)
        return;
    // The override list is ours to free; the library documents it as the user's.
    AVUtilStubs.av_freep(&codec->rc_override);
    codec->rc_override_count = 0;
    AVCodecStubs.avcodec_free_context(&codec);
}

// Closes an output's file (if it was opened) and frees the context with its streams.
void FreeOutput(AVFormatContext* oc) {
    if (oc->pb != nullptr && !(oc->oformat->flags & AVFMT_NOFILE))
        LibCloseIO(&oc->pb);
    AVFormatStubs.avformat_free_context(oc);
}

// Frees the codec contexts of the streams created for oc and drops them from the table.
void DropStreamsOf(std::vector<TOutStreamConfig>& streams, const AVFormatContext* oc) {
    for (TOutStreamConfig& stream : streams)
        if (stream.File == oc)
            FreeStreamCodec(stream.Codec);
    std::erase_if(streams, [oc](const TOutStreamConfig& stream) { return stream.File == oc; });
}

// The joined output's length: the known input durations added up, -1 when none is known.
int32_t JoinedDurationMs(const std::vector<TInFile>& inputs) {
    int64_t total = 0;
    for (const TInFile& input : inputs)
        if (input.Context->duration != AV_NOPTS_VALUE)
            total += input.Context->duration / 1000;
    return total == 0 ? -1 : static_cast<int32_t>(total);
}

} // namespace

int TCustomFFmpeg::OpenOutput(const std::string& fileName, bool join) {
    AVFormatContext* oc = nullptr;
    bool registered = false;
    // Every failure leaves the tables as they were, nothing allocated and the forced formats
    // spent.
    auto fail = [&](const std::string& message) {
        LastError_ = message;
        if (registered)
            OutputFiles_.pop_back();
        if (oc != nullptr) {
            DropStreamsOf(OutputStreams_, oc);
            FreeOutput(oc);
        }
        Options_.OutputFormat = nullptr;
        Options_.InputFormat = nullptr;
        return -1;
    };

    if (JoinActive_)
        return fail("Cannot join more than one output file.");
    size_t entries = join && InputFiles_.size() > 1 ? InputFiles_.size() : 1;
    if (OutputFiles_.size() + entries > size_t(MaxOutputFiles))
        return fail(Format("Too many output files (at most %d)", MaxOutputFiles));
    if (std::string conflict = FilterConflict(Options_); !conflict.empty())
        return fail(conflict);
    UseFilters_ = !Options_.VideoFilters.empty();

    // There is no feed muxer ("ffm") any more, so a feed URL fails here like any name whose
    // format is unknown.
    const std::string libName = ToLibFileName(fileName);
    const AVOutputFormat* format = Options_.OutputFormat;
    if (format == nullptr)
        format = AVFormatStubs.av_guess_format(nullptr, libName.c_str(), nullptr);
    if (format == nullptr)
        return fail(Format("Unable to find a suitable output format for '%s'", fileName.c_str()));
    // Made with its muxer so that the muxer's private options exist from the start.
    if (AVFormatStubs.avformat_alloc_output_context2(
            &oc, format, nullptr, libName.substr(0, MaxOutputNameLength).c_str()) < 0 ||
        oc == nullptr)
        throw FFmpegException("avformat_alloc_context failed");

    // A kind is wanted when the format has a default codec for it or the job asked for it,
    // and possible only when some input holds it.
    auto wanted = [](AVCodecID byDefault, int32_t copy, const std::optional<std::string>& name) {
        return byDefault != AV_CODEC_ID_NONE || copy != 0 || name.has_value();
    };
    TStreamKinds use{
        wanted(format->video_codec, Options_.VideoStreamCopy, Options_.VideoCodecName),
        wanted(format->audio_codec, Options_.AudioStreamCopy, Options_.AudioCodecName),
        wanted(format->subtitle_codec, Options_.SubtitleStreamCopy, Options_.SubtitleCodecName)};
    if (!InputFiles_.empty()) {
        TStreamKinds present;
        try {
            present = CheckInputStreamKinds(join);
        } catch (const FFmpegException& error) {
            return fail(Format("check_audio_video_sub_inputs fail: %s", error.what()));
        }
        use = {use.Video && present.Video, use.Audio && present.Audio,
               use.Subtitle && present.Subtitle && DefaultSubtitlesFit(oc, join)};
    }
    const struct {
        bool Use;
        void (TCustomFFmpeg::*Create)(AVFormatContext*);
        const char* Failure;
    } streamSteps[] = {
        {use.Video && !Options_.VideoDisable, &TCustomFFmpeg::NewVideoStream,
         "new_video_stream fail: %s"},
        {use.Audio && !Options_.AudioDisable, &TCustomFFmpeg::NewAudioStream,
         "new_audio_stream fail: %s"},
        {use.Subtitle && !Options_.SubtitleDisable, &TCustomFFmpeg::NewSubtitleStream,
         "new_subtitle_stream fail: %s"},
    };
    for (const auto& step : streamSteps) {
        if (!step.Use)
            continue;
        try {
            (this->*step.Create)(oc);
        } catch (const FFmpegException& error) {
            return fail(Format(step.Failure, error.what()));
        }
    }

    WriteMetadata(oc, Options_.RecordingTimestamp, Metadata_);
    OutputFiles_.push_back(oc);
    registered = true;

    SetMuxerParameters(oc, Options_);
    oc->interrupt_callback = InterruptHandler();
    // After the parameters above, so that options the job set by name win over them.
    ApplyContextOptions(LibraryOptions_, oc, LibraryOptions_.Format, AV_OPT_FLAG_ENCODING_PARAM);

    if (NeedsFrameNumber(oc) && AVFormatStubs.av_filename_number_test(oc->url) == 0)
        return fail(ErrorText(fileName, ImageNumberExpected));

    // Joined inputs are written one after another into the same output, which therefore
    // stands once per input in the table (the run writes input k through entry k).
    if (join && InputFiles_.size() > 1) {
        JoinActive_ = true;
        TotalDurationMs_ = JoinedDurationMs(InputFiles_);
        for (size_t i = 1; i < InputFiles_.size(); ++i)
            OutputFiles_.push_back(oc);
    }
    Options_.OutputFormat = nullptr;
    Options_.InputFormat = nullptr;
    return static_cast<int>(OutputFiles_.size());
}

TCustomFFmpeg::TStreamKinds TCustomFFmpeg::CheckInputStreamKinds(bool firstInputOnly) const {
    TStreamKinds kinds;
    size_t count = firstInputOnly ? std::min<size_t>(InputFiles_.size(), 1) : InputFiles_.size();
    for (size_t i = 0; i < count; ++i) {
        const AVFormatContext* input = InputFiles_[i].Context;
        for (unsigned j = 0; j < input->nb_streams; ++j) {
            switch (input->streams[j]->codecpar->codec_type) {
            case AVMEDIA_TYPE_VIDEO:
                kinds.Video = kinds.Video || !IsAttachedPicture(*input->streams[j]);
                break;
            case AVMEDIA_TYPE_AUDIO:
                kinds.Audio = true;
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                kinds.Subtitle = true;
                break;
            case AVMEDIA_TYPE_DATA:
            case AVMEDIA_TYPE_ATTACHMENT:
            case AVMEDIA_TYPE_UNKNOWN:
                break;
            default:
                throw FFmpegException("invalid codec_type of input file");
            }
        }
    }
    return kinds;
}

void TCustomFFmpeg::ReleaseOutputs() {
    for (TOutStreamConfig& stream : OutputStreams_)
        FreeStreamCodec(stream.Codec);
    OutputStreams_.clear();
    // A joined output stands several times in the table but is freed once.
    for (auto entry = OutputFiles_.begin(); entry != OutputFiles_.end(); ++entry)
        if (std::find(OutputFiles_.begin(), entry, *entry) == entry)
            FreeOutput(*entry);
    OutputFiles_.clear();
}

} // namespace cw
