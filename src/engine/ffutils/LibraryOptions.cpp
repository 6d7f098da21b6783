// The option contexts, SetLibraryOption and ApplyContextOptions.
#include "ffutils/FFUtils.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/SwScaleStubs.h"
#include "log/FFmpegLogger.h"

#include <algorithm>

namespace cw {
namespace {

// The option flags that mark an option as one for a media type, in AVMediaType order. Data
// and attachment have none, so every codec option counts for them.
constexpr std::array<int, OptionMediaTypes> TypeMask = {
    AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0, AV_OPT_FLAG_SUBTITLE_PARAM, 0};

// The outcome of offering a name and value to one object.
struct TOffer {
    const AVOption* Found = nullptr; // the option of that name, none when the object lacks it
    int Result = 0;                  // the library's result of setting it (< 0: rejected)
};

// Sets an option of the object's own class (not of its children) and says which option that
// was, so that a rejected value can be told from an unknown name.
TOffer OfferTo(void* object, const char* name, const char* value) {
    const AVOption* option = AVUtilStubs.av_opt_find(object, name, nullptr, 0, 0);
    if (option == nullptr)
        return {};
    return {option, AVUtilStubs.av_opt_set(object, name, value, 0)};
}

// True when the text is empty once blanks and control characters are cut from both ends.
bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// "vb": a codec option meant for one kind of stream only, by its first letter (audio, video,
// subtitle); AVMEDIA_TYPE_UNKNOWN for a name without such a letter before the option's name.
int PrefixedKind(const std::string& name) {
    if (name.size() < 2)
        return AVMEDIA_TYPE_UNKNOWN;
    return name[0] == 'a'   ? AVMEDIA_TYPE_AUDIO
           : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
           : name[0] == 's' ? AVMEDIA_TYPE_SUBTITLE
                            : AVMEDIA_TYPE_UNKNOWN;
}

// Private option classes are looked up without an instance: the library searches a class
// through a pointer to a pointer to it.
const AVOption* FindInClass(const AVClass* const& klass, const char* name) {
    if (klass == nullptr)
        return nullptr;
    return AVUtilStubs.av_opt_find2(const_cast<const AVClass**>(&klass), name, nullptr, 0,
                                    AV_OPT_SEARCH_FAKE_OBJ, nullptr);
}

// Tries the value on a scratch context of the muxer: the private data of a freshly made output
// context carries the muxer's defaults and the library's own range and parse checks.
int TryOnMuxer(const AVOutputFormat* muxer, const char* name, const char* value) {
    AVFormatContext* scratch = nullptr;
    int result = AVFormatStubs.avformat_alloc_output_context2(&scratch, muxer, nullptr, nullptr);
    if (result < 0)
        return result;
    result = scratch->priv_data ? AVUtilStubs.av_opt_set(scratch->priv_data, name, value, 0)
                                : AVERROR(EINVAL);
    AVFormatStubs.avformat_free_context(scratch);
    return result;
}

// As TryOnMuxer, on an encoder context that is allocated but never opened.
int TryOnEncoder(const AVCodec* encoder, const char* name, const char* value) {
    AVCodecContext* scratch = AVCodecStubs.avcodec_alloc_context3(encoder);
    if (scratch == nullptr)
        return AVERROR(ENOMEM);
    int result = scratch->priv_data ? AVUtilStubs.av_opt_set(scratch->priv_data, name, value, 0)
                                    : AVERROR(EINVAL);
    AVCodecStubs.avcodec_free_context(&scratch);
    return result;
}

// Options that moved from the generic tables into one muxer's or encoder's private class.
// The first class that knows the name and accepts the value settles it; when classes know the
// name but every one rejects the value, the result is that of the last one tried.
TOffer OfferToPrivateClasses(const char* name, const char* value) {
    TOffer offer;
    void* iterator = nullptr;
    while (const AVOutputFormat* muxer = AVFormatStubs.av_muxer_iterate(&iterator)) {
        if (const AVOption* option = FindInClass(muxer->priv_class, name)) {
            offer = {option, TryOnMuxer(muxer, name, value)};
            if (offer.Result >= 0)
                return offer;
        }
    }
    iterator = nullptr;
    while (const AVCodec* codec = AVCodecStubs.av_codec_iterate(&iterator)) {
        if (!AVCodecStubs.av_codec_is_encoder(codec))
            continue;
        if (const AVOption* option = FindInClass(codec->priv_class, name)) {
            offer = {option, TryOnEncoder(codec, name, value)};
            if (offer.Result >= 0)
                return offer;
        }
    }
    return offer;
}

} // namespace

void InitOptionContexts(TOptionContexts& contexts) {
    contexts = TOptionContexts{};
}

void CreateOptionContexts(TOptionContexts& contexts, int scalerFlags) {
    FreeOptionContexts(contexts);
    for (int type = 0; type < OptionMediaTypes; ++type) {
        AVCodecContext* codec = AVCodecStubs.avcodec_alloc_context3(nullptr);
        // Made without a codec, the context has every option's default; the type says which
        // kind of stream its values are meant for.
        if (codec)
            codec->codec_type = static_cast<AVMediaType>(type);
        contexts.Codec[type] = codec;
    }
    contexts.Format = AVFormatStubs.avformat_alloc_context();
    contexts.Scaler =
        SwScaleStubs.sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_YUV420P,
                                    scalerFlags, nullptr, nullptr, nullptr);
}

void FreeOptionContexts(TOptionContexts& contexts) {
    for (AVCodecContext*& codec : contexts.Codec) {
        if (codec)
            AVCodecStubs.avcodec_free_context(&codec);
    }
    if (contexts.Format)
        AVFormatStubs.avformat_free_context(contexts.Format);
    if (contexts.Scaler)
        SwScaleStubs.sws_freeContext(contexts.Scaler);
    InitOptionContexts(contexts);
}

bool SetLibraryOption(TOptionContexts& contexts, const std::string& name,
                      const std::string& value) {
    if (IsBlank(name) || IsBlank(value))
        return false;
    AVCodecContext* video = contexts.Codec[AVMEDIA_TYPE_VIDEO];
    if (video == nullptr || contexts.Format == nullptr || contexts.Scaler == nullptr)
        return false; // contexts not created: nothing can hold a value
    const char* optionName = name.c_str();
    const char* text = value.c_str();

    // A codec option goes into every media type's context whose kind it serves; the first
    // rejection ends the round.
    TOffer offer;
    for (int type = 0; type < OptionMediaTypes; ++type) {
        if (AVUtilStubs.av_opt_find(video, optionName, nullptr, TypeMask[type], 0) == nullptr)
            continue;
        offer = OfferTo(contexts.Codec[type], optionName, text);
        if (offer.Result < 0)
            break;
    }
    if (offer.Found == nullptr)
        offer = OfferTo(contexts.Format, optionName, text);
    if (offer.Found == nullptr)
        offer = OfferTo(contexts.Scaler, optionName, text);
    if (const int type = PrefixedKind(name); offer.Found == nullptr && type != AVMEDIA_TYPE_UNKNOWN)
        offer = OfferTo(contexts.Codec[type], optionName + 1, text);
    bool isPrivate = false;
    if (offer.Found == nullptr) {
        offer = OfferToPrivateClasses(optionName, text);
        isPrivate = offer.Found != nullptr;
    }

    if (offer.Found == nullptr)
        return false;
    if (offer.Result < 0) {
        AVUtilStubs.av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", text,
                           optionName);
        return false;
    }
    contexts.Names.emplace_back(offer.Found->name);
    if (isPrivate)
        contexts.PrivateOptions.push_back({offer.Found->name, value});
    if (video->debug != 0 || contexts.Format->debug != 0)
        DefaultLogger().SetLogLevel(llDebug);
    return true;
}

bool IsLibraryOptionName(const TOptionContexts& contexts, const std::string& name) {
    if (IsBlank(name))
        return false;
    const char* optionName = name.c_str();
    auto has = [](void* object, const char* key) {
        return object != nullptr && AVUtilStubs.av_opt_find(object, key, nullptr, 0, 0) != nullptr;
    };
    if (std::any_of(contexts.Codec.begin(), contexts.Codec.end(),
                    [&](AVCodecContext* codec) { return has(codec, optionName); }) ||
        has(contexts.Format, optionName) || has(contexts.Scaler, optionName))
        return true;
    if (const int type = PrefixedKind(name);
        type != AVMEDIA_TYPE_UNKNOWN && has(contexts.Codec[type], optionName + 1))
        return true;
    void* iterator = nullptr;
    while (const AVOutputFormat* muxer = AVFormatStubs.av_muxer_iterate(&iterator))
        if (FindInClass(muxer->priv_class, optionName))
            return true;
    iterator = nullptr;
    while (const AVCodec* codec = AVCodecStubs.av_codec_iterate(&iterator))
        if (AVCodecStubs.av_codec_is_encoder(codec) && FindInClass(codec->priv_class, optionName))
            return true;
    return false;
}

void ApplyContextOptions(const TOptionContexts& contexts, void* target, void* source, int flags) {
    if (target == nullptr)
        return;
    if (source != nullptr) {
        for (const std::string& name : contexts.Names) {
            const AVOption* option = AVUtilStubs.av_opt_find(source, name.c_str(), nullptr, 0, 0);
            if (option == nullptr || (option->flags & flags) != flags)
                continue;
            uint8_t* text = nullptr;
            if (AVUtilStubs.av_opt_get(source, name.c_str(), 0, &text) >= 0 && text != nullptr)
                AVUtilStubs.av_opt_set(target, name.c_str(), reinterpret_cast<char*>(text), 0);
            AVUtilStubs.av_free(text);
        }
    }
    // A private option lands only where the real muxer or encoder has it: the same name in
    // another class may mean something else entirely.
    for (const TPrivateOption& option : contexts.PrivateOptions) {
        if (AVUtilStubs.av_opt_find(target, option.Name.c_str(), nullptr, flags,
                                    AV_OPT_SEARCH_CHILDREN) != nullptr)
            AVUtilStubs.av_opt_set(target, option.Name.c_str(), option.Value.c_str(),
                                   AV_OPT_SEARCH_CHILDREN);
    }
}

} // namespace cw
