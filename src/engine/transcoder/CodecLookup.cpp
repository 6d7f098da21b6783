/*
 * Looks up codec ids by name and parses time texts. FindCodecId reports a failure through its
 * result and LastError_, while ParseTime raises FFmpegException with the option's name in the
 * text.
 */
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "util/Format.h"

namespace cw {

bool TCustomFFmpeg::FindCodecId(const std::string& name, AVMediaType type, bool encoder,
                                AVCodecID& id) {
    id = AV_CODEC_ID_NONE;
    // An empty name succeeds with AV_CODEC_ID_NONE, so an unset codec option is not an error.
    if (name.empty())
        return true;
    const char* role = encoder ? "encoder" : "decoder";
    const AVCodec* codec = encoder ? AVCodecStubs.avcodec_find_encoder_by_name(name.c_str())
                                   : AVCodecStubs.avcodec_find_decoder_by_name(name.c_str());
    if (codec == nullptr) {
        LastError_ = Format("Unknown %s '%s'", role, name.c_str());
        return false;
    }
    // A codec found under the name but of another media kind is refused, e.g. an audio encoder
    // asked for as video.
    if (codec->type != type) {
        LastError_ = Format("Invalid %s type '%s'", role, name.c_str());
        return false;
    }
    id = codec->id;
    return true;
}

int64_t TCustomFFmpeg::ParseTime(const std::string& option, const std::string& text,
                                 bool isDuration) {
    // INT64_MIN serves as a marker: a parse that reports success but leaves the value unwritten is
    // still refused.
    int64_t microseconds = INT64_MIN;
    if (AVUtilStubs.av_parse_time(&microseconds, text.c_str(), isDuration) < 0 ||
        microseconds == INT64_MIN)
        throw FFmpegException(Format("Invalid %s specification for %s: %s",
                                     isDuration ? "duration" : "date", option.c_str(),
                                     text.c_str()));
    return microseconds;
}

} // namespace cw
