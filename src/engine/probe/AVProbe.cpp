#include "probe/AVProbe.h"

#include "ffutils/FFUtils.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/FFmpegLoader.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/Format.h"
#include "util/PathUtils.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace cw {
namespace {

constexpr const char* NotLoadedText = "file not loaded.";

// The number the text starts with (after blanks), read up to maxDigits digits; 0 when it
// starts with none. "3/12" gives 3, "2009-05-01" with four digits gives 2009.
int LeadingNumber(const std::string& text, int maxDigits) {
    size_t position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
        ++position;
    int number = 0;
    for (int digits = 0; digits < maxDigits && position < text.size() &&
                         std::isdigit(static_cast<unsigned char>(text[position]));
         ++digits, ++position)
        number = number * 10 + (text[position] - '0');
    return number;
}

bool StartsWithDigit(const std::string& text) {
    size_t position = text.find_first_not_of(" \t");
    return position != std::string::npos &&
           std::isdigit(static_cast<unsigned char>(text[position]));
}

int64_t KnownTime(int64_t time) {
    return time == AV_NOPTS_VALUE ? -1 : time;
}

} // namespace

TCustomAVProbe::~TCustomAVProbe() {
    TCustomAVProbe::Close();
}

bool TCustomAVProbe::LoadFile(const std::string& fileName, const std::string& formatName) {
    FFmpegLoader().CheckLibsReady();
    Close();

    const AVInputFormat* format = nullptr;
    if (!formatName.empty()) {
        format = AVFormatStubs.av_find_input_format(formatName.c_str());
        if (format == nullptr) {
            LastErrMsg_ = Format("Unknown input format: %s", formatName.c_str());
            return false;
        }
    }

    // The opening routine makes the context itself and frees it again on failure, so a
    // failed open leaves nothing to close.
    AVFormatContext* context = nullptr;
    int result = LibOpenInput(&context, ToLibFileName(fileName), format, nullptr);
    if (result < 0) {
        LastErrMsg_ = ErrorText(fileName, result);
        return false;
    }
    Context_ = context;
    OwnsContext_ = true;

    // Finding the stream parameters reads the file, which may take as long as the disk or
    // the network does: no lock of ours is held across it. The decoders it opens inside the
    // library are serialised there where they need it.
    result = AVFormatStubs.avformat_find_stream_info(Context_, nullptr);
    if (result < 0) {
        LastErrMsg_ = Format("%s: could not find codec parameters", fileName.c_str());
        Close();
        return false;
    }
    CountStreams();
    FormatName_ = formatName;
    return true;
}

void TCustomAVProbe::Attach(AVFormatContext* context) {
    FFmpegLoader().CheckLibsReady();
    Close();
    OwnsContext_ = false;
    Context_ = context;
    CountStreams();
}

void TCustomAVProbe::Close() {
    FormatName_.clear();
    if (Context_ != nullptr && OwnsContext_)
        LibCloseInput(&Context_);
    // An attached context belongs to whoever opened it and stays open.
    Context_ = nullptr;
    OwnsContext_ = false;
    CountStreams();
}

void TCustomAVProbe::CountStreams() {
    StreamCount_ = ProgramCount_ = -1;
    AudioStreamCount_ = VideoStreamCount_ = SubtitleStreamCount_ = -1;
    FirstAudioStream_ = FirstVideoStream_ = FirstSubtitleStream_ = -1;
    if (Context_ == nullptr)
        return;
    StreamCount_ = static_cast<int>(Context_->nb_streams);
    ProgramCount_ = static_cast<int>(Context_->nb_programs);
    AudioStreamCount_ = VideoStreamCount_ = SubtitleStreamCount_ = 0;
    for (int index = 0; index < StreamCount_; ++index) {
        const AVCodecParameters* parameters = Context_->streams[index]->codecpar;
        switch (parameters ? parameters->codec_type : AVMEDIA_TYPE_UNKNOWN) {
        case AVMEDIA_TYPE_AUDIO:
            ++AudioStreamCount_;
            if (FirstAudioStream_ < 0)
                FirstAudioStream_ = index;
            break;
        case AVMEDIA_TYPE_VIDEO:
            ++VideoStreamCount_;
            if (FirstVideoStream_ < 0)
                FirstVideoStream_ = index;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            ++SubtitleStreamCount_;
            if (FirstSubtitleStream_ < 0)
                FirstSubtitleStream_ = index;
            break;
        default:
            break; // other kinds are not counted
        }
    }
}

void TCustomAVProbe::NotLoaded() {
    if (AVUtilStubs.av_log)
        AVUtilStubs.av_log(nullptr, AV_LOG_WARNING, "%s\n", NotLoadedText);
    LastErrMsg_ = NotLoadedText;
}

std::string TCustomAVProbe::Tag(const char* key) const {
    std::string value = MetadataValue(Context_->metadata, key, {});
    // Some containers (Ogg, FLAC) keep their tags with the audio stream, not the file.
    if (value.empty() && FirstAudioStream_ >= 0)
        value = MetadataValue(Context_->streams[FirstAudioStream_]->metadata, key, {});
    return value;
}

TFileStreamInfo TCustomAVProbe::FileStreamInfo() {
    TFileStreamInfo info;
    if (Context_ == nullptr) {
        NotLoaded();
        return info;
    }
    info.StartTime = KnownTime(Context_->start_time);
    info.Duration = KnownTime(Context_->duration);
    info.BitRate = static_cast<int32_t>(
        std::min<int64_t>(Context_->bit_rate, std::numeric_limits<int32_t>::max()));

    // The libraries no longer keep a time stamp of their own; the creation time tag is what
    // containers record for it.
    info.Timestamp = 0;
    std::string created = Tag("creation_time");
    int64_t microseconds = 0;
    if (!created.empty() && AVUtilStubs.av_parse_time(&microseconds, created.c_str(), 0) >= 0)
        info.Timestamp = microseconds / AV_TIME_BASE;

    // Today's libraries name the old "author" and "year" fields "artist" and "date"; files of
    // other programs may still carry the old names.
    std::string date = Tag("date");
    info.Year = StartsWithDigit(date) ? LeadingNumber(date, 4) : LeadingNumber(Tag("year"), 9);
    info.Track = LeadingNumber(Tag("track"), 9);

    info.Title = Tag("title");
    info.Author = Tag("artist");
    if (info.Author.empty())
        info.Author = Tag("author");
    info.Copyright = Tag("copyright");
    info.Comment = Tag("comment");
    info.Album = Tag("album");
    info.Genre = Tag("genre");
    return info;
}

int64_t TCustomAVProbe::FileSize() {
    if (Context_ == nullptr) {
        NotLoaded();
        return -1;
    }
    int64_t size = Context_->pb ? AVFormatStubs.avio_size(Context_->pb) : 0;
    if (size > 0)
        return size;
    std::string fileName = FromLibFileName(Context_->url ? Context_->url : "");
    if (FileExists(fileName))
        return cw::FileSize(fileName);
    // The container cannot tell (a pipe, a network stream): 0 rather than an error code.
    return std::max<int64_t>(size, 0);
}

} // namespace cw
