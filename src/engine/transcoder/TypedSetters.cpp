// The setters the converter component calls with typed values. Each keeps the guard of its
// option: values that mean "not set" (0 or negative where the option needs a positive value)
// leave the state alone, so a job record's unset fields change nothing.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVFormatStubs.h"
#include "transcoder/OptionParsers.h"
#include "util/Format.h"

namespace cw {
namespace {

// Only values above zero reach the field, so 0 and negatives keep the earlier value;
// SetStartTime(0) cannot clear a start time that is already set.
template <typename T> void StoreIfPositive(T& field, T value) {
    if (value > 0)
        field = value;
}

// Here zero is a real value (program 0, volume 0, no padding), and only negatives are ignored.
template <typename T> void StoreIfNotNegative(T& field, T value) {
    if (value >= 0)
        field = value;
}

} // namespace

// An empty name keeps the current input format; a name the library does not know throws.
void TCustomFFmpeg::SetInputFormat(const std::string& name) {
    if (name.empty())
        return;
    Options_.InputFormat = AVFormatStubs.av_find_input_format(name.c_str());
    if (Options_.InputFormat == nullptr)
        throw FFmpegException(Format("Unknown input format: %s", name.c_str()));
}

// The format is looked up by short name only; ApplyTargetSettings also comes through here with the
// target's format.
void TCustomFFmpeg::SetOutputFormat(const std::string& name) {
    if (name.empty())
        return;
    Options_.OutputFormat = AVFormatStubs.av_guess_format(name.c_str(), nullptr, nullptr);
    if (Options_.OutputFormat == nullptr)
        throw FFmpegException(Format("Unknown output format: %s", name.c_str()));
}

void TCustomFFmpeg::SetStartTime(int64_t microseconds) {
    StoreIfPositive(Options_.StartTime, microseconds);
}

void TCustomFFmpeg::SetProgramId(int32_t id) {
    StoreIfNotNegative(Options_.ProgramId, id);
}

// The recording limit and the duration used for progress are set together; the integer division
// drops sub-millisecond parts, so 1500 µs gives 1 ms.
void TCustomFFmpeg::SetRecordingTime(int64_t microseconds) {
    if (microseconds <= 0)
        return;
    Options_.RecordingTime = microseconds;
    TotalDurationMs_ = static_cast<int32_t>(microseconds / 1000);
}

// The value is widened before multiplying so that large values fit: 3,000,000 ms becomes
// 3,000,000,000 µs, which is beyond int32_t.
void TCustomFFmpeg::SetRecordingTimeMs(int32_t milliseconds) {
    if (milliseconds <= 0)
        return;
    Options_.RecordingTime = int64_t(milliseconds) * 1000;
    TotalDurationMs_ = milliseconds;
}

void TCustomFFmpeg::SetMuxMaxDelay(float seconds) {
    StoreIfPositive(Options_.MuxMaxDelay, seconds);
}

void TCustomFFmpeg::SetMuxPreload(float seconds) {
    StoreIfPositive(Options_.MuxPreload, seconds);
}

void TCustomFFmpeg::SetAudioVolume(int32_t volume) {
    StoreIfNotNegative(Options_.AudioVolume, volume);
}

// The sync methods have no guard: every value, including 0 and negatives, is stored.
void TCustomFFmpeg::SetAudioSyncMethod(int32_t method) {
    Options_.AudioSyncMethod = method;
}

void TCustomFFmpeg::SetVideoSyncMethod(int32_t method) {
    Options_.VideoSyncMethod = method;
}

void TCustomFFmpeg::SetAudioSampleRate(int32_t rate) {
    StoreIfPositive(Options_.AudioSampleRate, rate);
}

void TCustomFFmpeg::SetAudioChannels(int32_t channels) {
    StoreIfPositive(Options_.AudioChannels, channels);
}

// The flag passed to ApplyCrop is true for the top and bottom edges and false for left and right.
void TCustomFFmpeg::SetCropTop(int32_t size) {
    ApplyCrop(Options_.CropTop, size, true);
}
void TCustomFFmpeg::SetCropBottom(int32_t size) {
    ApplyCrop(Options_.CropBottom, size, true);
}
void TCustomFFmpeg::SetCropLeft(int32_t size) {
    ApplyCrop(Options_.CropLeft, size, false);
}
void TCustomFFmpeg::SetCropRight(int32_t size) {
    ApplyCrop(Options_.CropRight, size, false);
}

void TCustomFFmpeg::SetPadTop(int32_t size) {
    StoreIfNotNegative(Options_.PadTop, size);
}

void TCustomFFmpeg::SetPadBottom(int32_t size) {
    StoreIfNotNegative(Options_.PadBottom, size);
}

void TCustomFFmpeg::SetPadLeft(int32_t size) {
    StoreIfNotNegative(Options_.PadLeft, size);
}

void TCustomFFmpeg::SetPadRight(int32_t size) {
    StoreIfNotNegative(Options_.PadRight, size);
}

// The color is stored unguarded after conversion by PadColorFromRgb, so every value, 0 included,
// replaces the earlier one.
void TCustomFFmpeg::SetPadColor(uint32_t color) {
    Options_.PadColor = PadColorFromRgb(color);
}

void TCustomFFmpeg::SetAudioDisable(bool disable) {
    Options_.AudioDisable = disable;
}
void TCustomFFmpeg::SetVideoDisable(bool disable) {
    Options_.VideoDisable = disable;
}
void TCustomFFmpeg::SetSubtitleDisable(bool disable) {
    Options_.SubtitleDisable = disable;
}
void TCustomFFmpeg::SetCopyTimestamps(bool copy) {
    Options_.CopyTimestamps = copy;
}

void TCustomFFmpeg::SetAudioLanguage(const std::string& language) {
    Options_.AudioLanguage = language;
}

void TCustomFFmpeg::SetSubtitleLanguage(const std::string& language) {
    Options_.SubtitleLanguage = language;
}

void TCustomFFmpeg::SetVerbosity(int32_t verbosity) {
    Options_.Verbosity = verbosity;
}

// Pairs are appended in call order, and a repeated key adds a second entry instead of replacing
// the first.
void TCustomFFmpeg::AddMetadata(const std::string& key, const std::string& value) {
    Metadata_.emplace_back(key, value);
}

// The value is offered as decimal text, and the result of OfferLibraryOption is passed back
// unchanged.
bool TCustomFFmpeg::SetLibraryOptionInt(const std::string& name, int32_t value) {
    return OfferLibraryOption(name, std::to_string(value));
}

} // namespace cw
