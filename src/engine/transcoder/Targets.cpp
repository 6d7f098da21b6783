// Target shortcuts: the settings of a disc or tape standard in one of three TV norms.
#include "transcoder/CustomFFmpeg.h"

#include "log/FFmpegLogger.h"
#include "util/Format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace cw {
namespace {

// One of a target's further settings, applied in table order.
struct TTargetStep {
    // How each kind is applied: LibraryOption offers Key and Value to the library, SampleRate,
    // Channels and MuxPreload overwrite the option state with Number, AtLeastStereo only lifts a
    // channel count of exactly 1 to 2, and DefaultAspect passes Key on only when no aspect ratio
    // is set yet.
    enum TKind { LibraryOption, SampleRate, Channels, AtLeastStereo, MuxPreload, DefaultAspect };
    TKind Kind;
    const char* Key = nullptr;   // LibraryOption: the option; DefaultAspect: the ratio text
    const char* Value = nullptr; // LibraryOption: its value
    double Number = 0;           // SampleRate, Channels, MuxPreload
};

using S = TTargetStep;

// A target's fixed settings; only the PAL norm picks the Pal fields, so NTSC and FILM share the
// other size and GOP.
struct TTarget {
    const char* Name;
    const char* Format;
    const char* VideoCodec; // null: unchanged
    const char* AudioCodec; // null: unchanged
    const char* SizePal;
    const char* SizeNtsc; // also for FILM
    const char* GopPal;   // null: "g" not set
    const char* GopNtsc;  // also for FILM
    bool DvPixelFormat;   // sets "pix_fmt" after the size
    std::vector<TTargetStep> Steps;
};

// The table is built once, on the first call, and shared by every lookup; "dv" and "dv50" both
// write the "dv" format and differ only in the pixel format ApplyTargetSettings picks by name.
const std::array<TTarget, 5>& Targets() {
    static const std::array<TTarget, 5> targets{{
        {"vcd",
         "vcd",
         "mpeg1video",
         "mp2",
         "352x288",
         "352x240",
         "15",
         "18",
         false,
         {{S::LibraryOption, "b", "1150000"},
          {S::LibraryOption, "maxrate", "1150000"},
          {S::LibraryOption, "minrate", "1150000"},
          {S::LibraryOption, "bufsize", "327680"},
          {S::LibraryOption, "ab", "224000"},
          {S::SampleRate, nullptr, nullptr, 44100},
          {S::Channels, nullptr, nullptr, 2},
          {S::LibraryOption, "packetsize", "2324"},
          {S::LibraryOption, "muxrate", "1411200"},
          {S::MuxPreload, nullptr, nullptr, 0.44},
          {S::DefaultAspect, "4:3"}}},
        {"svcd",
         "svcd",
         "mpeg2video",
         "mp2",
         "480x576",
         "480x480",
         "15",
         "18",
         false,
         {{S::LibraryOption, "b", "2040000"},
          {S::LibraryOption, "maxrate", "2516000"},
          {S::LibraryOption, "minrate", "0"},
          {S::LibraryOption, "bufsize", "1835008"},
          {S::LibraryOption, "flags", "+scan_offset"},
          {S::LibraryOption, "ab", "224000"},
          {S::SampleRate, nullptr, nullptr, 44100},
          {S::LibraryOption, "packetsize", "2324"},
          {S::AtLeastStereo},
          {S::DefaultAspect, "4:3"}}},
        {"dvd",
         "dvd",
         "mpeg2video",
         "ac3",
         "720x576",
         "720x480",
         "15",
         "18",
         false,
         {{S::LibraryOption, "b", "6000000"},
          {S::LibraryOption, "maxrate", "9000000"},
          {S::LibraryOption, "minrate", "0"},
          {S::LibraryOption, "bufsize", "1835008"},
          {S::LibraryOption, "packetsize", "2048"},
          {S::LibraryOption, "muxrate", "10080000"},
          {S::LibraryOption, "ab", "448000"},
          {S::SampleRate, nullptr, nullptr, 48000},
          {S::AtLeastStereo},
          {S::DefaultAspect, "16:9"}}},
        {"dv",
         "dv",
         nullptr,
         nullptr,
         "720x576",
         "720x480",
         nullptr,
         nullptr,
         true,
         {{S::SampleRate, nullptr, nullptr, 48000}, {S::Channels, nullptr, nullptr, 2}}},
        {"dv50",
         "dv",
         nullptr,
         nullptr,
         "720x576",
         "720x480",
         nullptr,
         nullptr,
         true,
         {{S::SampleRate, nullptr, nullptr, 48000}, {S::Channels, nullptr, nullptr, 2}}},
    }};
    return targets;
}

// The frame-rate text of each norm.
const char* NormFrameRate(int norm) {
    // ApplyTargetSettings indexes this with a TNorm cast to int, so the order here has to match
    // how TNorm numbers PAL, NTSC and FILM.
    static const char* const rates[] = {"25", "30000/1001", "24000/1001"};
    return rates[norm];
}

// 25 fps is PAL, 29.97 and 23.976 are NTSC; anything else decides nothing.
std::optional<bool> IsPalRate(int64_t numerator, int64_t denominator) {
    // A zero denominator decides nothing rather than dividing by zero.
    if (denominator == 0)
        return std::nullopt;
    // Rounding to millihertz lets the fractional rates match: 30000/1001 gives 29970.03, so 29970;
    // 24000/1001 gives 23976.02, so 23976; 25/1 gives 25000. A rate such as 30/1 (30000) or 50/1
    // decides nothing.
    auto milliHertz = static_cast<int64_t>(std::nearbyint(numerator * 1000.0 / denominator));
    if (milliHertz == 25000)
        return true;
    if (milliHertz == 29970 || milliHertz == 23976)
        return false;
    return std::nullopt;
}

} // namespace

// An explicit norm wins. Otherwise the frame-rate option decides, then the first video stream in
// input order whose r_frame_rate decides. If nothing decides, the fallback is used. A rate never
// yields FILM, because 23.976 counts as NTSC.
TCustomFFmpeg::TNorm TCustomFFmpeg::DecideNorm(const std::string& norm,
                                               const std::string& fallback) {
    if (norm == "pal")
        return TNorm::PAL;
    if (norm == "ntsc")
        return TNorm::NTSC;
    if (norm == "film")
        return TNorm::FILM;
    // A zero denominator in the option is rejected here instead of falling through to the inputs.
    if (Options_.FrameRate.den == 0)
        throw FFmpegException("frame_rate is invalid.");
    std::optional<bool> pal = IsPalRate(Options_.FrameRate.num, Options_.FrameRate.den);
    for (const TInFile& input : InputFiles_) {
        for (unsigned i = 0; !pal && i < input.Context->nb_streams; ++i) {
            const AVStream* stream = input.Context->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                pal = IsPalRate(stream->r_frame_rate.num, stream->r_frame_rate.den);
        }
    }
    // When nothing decided, the fallback "film" or "ntsc" picks that norm, and any other text,
    // including empty, picks PAL.
    TNorm decided = pal                  ? (*pal ? TNorm::PAL : TNorm::NTSC)
                    : fallback == "film" ? TNorm::FILM
                    : fallback == "ntsc" ? TNorm::NTSC
                                         : TNorm::PAL;
    if (Options_.Verbosity > 0)
        Log(this, llVerbose,
            Format("Assuming %s for target.", decided == TNorm::PAL ? "PAL" : "NTSC"));
    return decided;
}

void TCustomFFmpeg::ApplyTarget(const std::string& name, const std::string& norm,
                                const std::string& fallback) {
    TNorm decided = DecideNorm(norm, fallback);
    ApplyTargetSettings(name, decided);
}

// Steps run in a fixed order: codecs, format, size, pixel format, frame rate, GOP, then the
// table's steps in order. A Channels step therefore overwrites a channel count set earlier, while
// AtLeastStereo keeps it unless it is mono. An unknown name throws before anything is changed.
void TCustomFFmpeg::ApplyTargetSettings(const std::string& name, TNorm norm) {
    const auto& targets = Targets();
    auto target = std::find_if(targets.begin(), targets.end(),
                               [&](const TTarget& t) { return name == t.Name; });
    if (target == targets.end())
        throw FFmpegException("Unknown target type");
    const bool pal = norm == TNorm::PAL;
    if (target->VideoCodec)
        SetCodecName('v', target->VideoCodec);
    if (target->AudioCodec)
        SetCodecName('a', target->AudioCodec);
    SetOutputFormat(target->Format);
    FrameSizeOption("s", pal ? target->SizePal : target->SizeNtsc);
    if (target->DvPixelFormat)
        PixelFormatOption("pix_fmt", name == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p");
    FrameRateOption("r", NormFrameRate(static_cast<int>(norm)));
    // The table gives both GOP values or neither, so checking GopPal alone is enough.
    if (target->GopPal)
        OfferLibraryOption("g", pal ? target->GopPal : target->GopNtsc);
    for (const TTargetStep& step : target->Steps) {
        switch (step.Kind) {
        case S::LibraryOption:
            OfferLibraryOption(step.Key, step.Value); // a rejection is not the user's fault
            break;
        case S::SampleRate:
            // Number is a double in the table and is cast to int32_t here, so 44100 stays 44100.
            Options_.AudioSampleRate = static_cast<int32_t>(step.Number);
            break;
        case S::Channels:
            Options_.AudioChannels = static_cast<int32_t>(step.Number);
            break;
        case S::AtLeastStereo:
            if (Options_.AudioChannels == 1)
                Options_.AudioChannels = 2;
            break;
        case S::MuxPreload:
            // This writes the field directly, so the positive guard of SetMuxPreload does not
            // apply; vcd sets 0.44.
            Options_.MuxPreload = static_cast<float>(step.Number);
            break;
        case S::DefaultAspect:
            SetDefaultAspect(step.Key);
            break;
        }
    }
}

// A nonzero FrameAspectRatio means one was already chosen. The target's ratio is then skipped
// without a log line; otherwise it is logged and parsed through AspectOption.
void TCustomFFmpeg::SetDefaultAspect(const char* aspect) {
    if (Options_.FrameAspectRatio != 0.0f)
        return;
    Log(this, llInfo, Format("Assuming %s for aspect ratio", aspect));
    AspectOption("aspect", aspect);
}

} // namespace cw
