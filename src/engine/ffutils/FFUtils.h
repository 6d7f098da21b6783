#pragma once

#include <array>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

// What the engines share with the libraries' own option system: option contexts that take
// any option name the libraries know, the copy of accepted options into real contexts, error
// texts for library error codes, media type names and metadata lookup.
namespace cw {

// Media types in the order the option contexts keep them (the library's AVMediaType values).
inline constexpr int OptionMediaTypes = 5; // video, audio, data, subtitle, attachment

// An accepted option that only the private option class of some muxer or encoder knows
// ("muxrate", "preload", libx264's "coder" ...). No option context can hold its value, so the
// text is kept until a real muxer or encoder context exists.
struct TPrivateOption {
    std::string Name;
    std::string Value;
};

// One transcoder's library options. Every transcoder owns its own, so options of one task
// never leak into another.
struct TOptionContexts {
    // The names accepted so far, in order of acceptance (a name accepted twice is listed twice).
    // Private options are listed here too, and their values are in PrivateOptions.
    std::vector<std::string> Names;
    // Codec option values, one context per media type (AVMediaType order).
    std::array<AVCodecContext*, OptionMediaTypes> Codec{};
    AVFormatContext* Format = nullptr; // format option values
    SwsContext* Scaler = nullptr;      // scaler option values
    // Accepted private options, in order of acceptance.
    std::vector<TPrivateOption> PrivateOptions;
};

// Every field empty; nothing is freed.
void InitOptionContexts(TOptionContexts& contexts);
// Frees what the contexts hold, then creates the option contexts afresh (the libraries must be
// loaded). The scaler context is made with scalerFlags.
void CreateOptionContexts(TOptionContexts& contexts, int scalerFlags);
// Frees every context and forgets every accepted option.
void FreeOptionContexts(TOptionContexts& contexts);

// Offers one option to the libraries. True when some context accepted it; a value the library
// rejects for a known option logs "Invalid value ..." at error level and gives false; an
// unknown name gives false silently. Never throws.
bool SetLibraryOption(TOptionContexts& contexts, const std::string& name, const std::string& value);

// Whether SetLibraryOption would find an option of that name anywhere (whatever the value).
bool IsLibraryOptionName(const TOptionContexts& contexts, const std::string& name);

// Copies every accepted option whose flags hold all bits of flags from source (one of the
// option contexts) into target (a real codec or format context), in order of acceptance.
// Accepted private options are then set on target's private data when target's muxer or
// encoder has an option of that name with all bits of flags.
void ApplyContextOptions(const TOptionContexts& contexts, void* target, void* source, int flags);

// The library no longer has an error code for an image file name without a frame number
// pattern; the output side reports that case with this code, which ErrorText knows.
inline constexpr int ImageNumberExpected = AVERROR(EDOM);

// The message for a library error code, with name filled in ("movie.avi: no such file or
// directory").
std::string ErrorText(const std::string& name, int code);

// The message for a failed write or filter step: name, then the library's own text for the
// code ("av_interleaved_write_frame(): File too large"). A disk that fills up must not read
// like a file that could not be opened.
std::string WriteErrorText(const std::string& name, int code);

// Cover art and the like: a still picture that a file carries as a video stream but that is
// not the file's video.
inline bool IsAttachedPicture(const AVStream& stream) {
    return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
}

// Whether subtitles of the codec `from` can be re-encoded with the codec `to`: text to text or
// bitmap to bitmap. Turning text into pictures or pictures into text needs a renderer or a
// reader of letters, which the libraries do not have.
bool SubtitleKindsFit(AVCodecID from, AVCodecID to);

// How far a video stream's pictures must be turned clockwise to stand upright, by its display
// matrix: 0, 90, 180 or 270 degrees. 0 also for a matrix that mirrors or turns by another
// angle (which is not turned).
int UprightRotation(const AVStream& stream);

// "Video", "Audio", "Data", "Subtitle", "Attachment", or "Unknown".
std::string MediaTypeName(int type);

// The key a tag is stored under today: the old "author" is read as "artist" by muxers and
// players, the old "year" as "date" (letter case ignored); other keys are kept.
const char* StoredMetadataKey(const char* key);

// The value stored under key (letter case ignored), or defaultValue when there is none.
std::string MetadataValue(const AVDictionary* metadata, const std::string& key,
                          const std::string& defaultValue);

} // namespace cw
