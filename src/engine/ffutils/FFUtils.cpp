// Error texts, media type names and metadata lookup.
#include "ffutils/FFUtils.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "unicode/LibFileIO.h"
#include "util/Format.h"

#include <cmath>
#include <strings.h>
#include <utility>

namespace cw {
namespace {

struct TErrorTemplate {
    int Code;
    const char* Template; // one "%s" for the name; "%%" stands for "%"
};

// The messages users know from the older libraries, keyed by today's codes of the same
// meaning. Today's demuxer probe reports data no demuxer recognises as invalid data, which
// is what the old "unknown format" code meant; a plain invalid argument is what a demuxer
// gives for a header it cannot make sense of.
constexpr TErrorTemplate ErrorTemplates[] = {
    {AVERROR_INVALIDDATA, "%s: Unknown format"},
    {AVERROR_DEMUXER_NOT_FOUND, "%s: Unknown format"},
    {ImageNumberExpected, "%s: Incorrect image filename syntax.\r\n"
                          "Use '%%d' to specify the image number:\r\n"
                          "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\r\n"
                          "  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'."},
    {AVERROR(EINVAL), "%s: Error while parsing header"},
    {AVERROR(ENOMEM), "%s: memory allocation error occurred"},
    {AVERROR(EIO), "%s: I/O error occurred\r\n"
                   "Usually that means that input file is truncated and/or corrupted."},
    {AVERROR(ENOENT), "%s: no such file or directory"},
    {NotARegularFile, "%s: not a regular file (a folder, a named pipe or a device)"},
};

constexpr const char* OtherErrorTemplate = "%s: Error while opening file";

constexpr const char* MediaTypeNames[] = {"Video", "Audio", "Data", "Subtitle", "Attachment"};

} // namespace

std::string ErrorText(const std::string& name, int code) {
    const char* pattern = OtherErrorTemplate;
    for (const TErrorTemplate& entry : ErrorTemplates) {
        if (entry.Code == code) {
            pattern = entry.Template;
            break;
        }
    }
    return Format(pattern, name.c_str());
}

std::string WriteErrorText(const std::string& name, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (AVUtilStubs.av_strerror(code, text, sizeof text) < 0)
        return ErrorText(name, code);
    return name + ": " + text;
}

bool SubtitleKindsFit(AVCodecID from, AVCodecID to) {
    const AVCodecDescriptor* source = AVCodecStubs.avcodec_descriptor_get(from);
    const AVCodecDescriptor* target = AVCodecStubs.avcodec_descriptor_get(to);
    if (source == nullptr || target == nullptr)
        return false;
    constexpr int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
    return (source->props & kinds) != 0 && (source->props & kinds) == (target->props & kinds);
}

int UprightRotation(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* data = AVFormatStubs.av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX,
                                                               &size);
    if (data == nullptr || size < 9 * sizeof(int32_t))
        return 0;
    const auto* matrix = reinterpret_cast<const int32_t*>(data);
    // A negative determinant mirrors the picture; such files are rare and left as they are.
    if (int64_t(matrix[0]) * matrix[4] - int64_t(matrix[1]) * matrix[3] < 0)
        return 0;
    // The matrix tells the counter-clockwise angle that displays the picture right.
    const double angle = -AVUtilStubs.av_display_rotation_get(matrix);
    if (std::isnan(angle))
        return 0;
    const int quarter = int(std::lround(angle / 90.0));
    if (std::fabs(angle - quarter * 90.0) > 1.0)
        return 0;
    return ((quarter % 4) + 4) % 4 * 90;
}

std::string MediaTypeName(int type) {
    if (type < 0 || type >= static_cast<int>(std::size(MediaTypeNames)))
        return "Unknown";
    return MediaTypeNames[type];
}

std::string MetadataValue(const AVDictionary* metadata, const std::string& key,
                          const std::string& defaultValue) {
    if (metadata == nullptr)
        return defaultValue;
    const AVDictionaryEntry* entry = AVUtilStubs.av_dict_get(metadata, key.c_str(), nullptr, 0);
    return entry && entry->value ? std::string(entry->value) : defaultValue;
}

const char* StoredMetadataKey(const char* key) {
    static constexpr std::pair<const char*, const char*> renames[] = {{"author", "artist"},
                                                                      {"year", "date"}};
    for (const auto& [from, to] : renames)
        if (strcasecmp(key, from) == 0)
            return to;
    return key;
}

} // namespace cw
