// One conversion driven the way the converter component drives a task: the libraries loaded
// from the program's Dll folder, a format's preset applied as option lines, the run on this
// thread. bench/convert.sh times this program against the ffmpeg tool doing the same work.
//
//   transcode_bench <format> <preset> <input> <output>   converts; exit status 0 on success
//   transcode_bench --ffmpeg-args <format> <preset>       prints the ffmpeg tool's output
//                                                         options for the same preset
//   transcode_bench --list                                one line per format: its index,
//                                                         default preset, extension, name
// Formats and presets are indexes into the front end's tables (0 = 3GP ... 3 = MP3).
#include "job/FormatPresets.h"
#include "loader/AVCodecStubs.h"
#include "loader/FFmpegLoader.h"
#include "transcoder/CustomFFmpeg.h"
#include "util/PathUtils.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using TOptionLines = std::vector<std::pair<std::string, std::string>>;

struct TJob {
    const cw::rOutputFormat* Format = nullptr;
    const cw::rPreset* Preset = nullptr;
};

// The 3GP presets leave the audio encoder to the container, which needs AMR-NB; without one
// the front end asks for "aac".
std::string AudioCodecOf(const cw::rPreset& preset, bool librariesLoaded) {
    if (!preset.AudioCodec.empty())
        return std::string(preset.AudioCodec);
    const bool amr =
        librariesLoaded && cw::AVCodecStubs.avcodec_find_encoder(AV_CODEC_ID_AMR_NB) != nullptr;
    return cw::ThreeGPAudioCodec(amr);
}

// The preset's fields as option lines, in the order the converter component applies them.
TOptionLines PresetOptions(const cw::rPreset& preset, const std::string& audioCodec) {
    TOptionLines lines;
    auto add = [&](const char* name, const std::string& value) {
        if (!value.empty())
            lines.emplace_back(name, value);
    };
    auto number = [](int32_t value) { return value > 0 ? std::to_string(value) : std::string(); };
    add("acodec", audioCodec);
    add("ac", number(preset.AudioChannels));
    add("ar", number(preset.AudioSampleRate));
    add("ab", number(preset.AudioBitrate));
    add("vcodec", std::string(preset.VideoCodec));
    if (preset.VideoDisable)
        lines.emplace_back("vn", "1");
    add("r", std::string(preset.FrameRate));
    add("s", std::string(preset.FrameSize));
    add("vb", number(preset.VideoBitrate));
    return lines;
}

// The same settings for the ffmpeg tool.
std::string FfmpegArguments(const cw::rPreset& preset, const std::string& audioCodec) {
    static const std::vector<std::pair<std::string, std::string>> names = {
        {"acodec", "-c:a"}, {"ac", "-ac"}, {"ar", "-ar"}, {"ab", "-b:a"}, {"vcodec", "-c:v"},
        {"vn", "-vn"},      {"r", "-r"},   {"s", "-s"},   {"vb", "-b:v"},
    };
    std::string text;
    for (const auto& [name, value] : PresetOptions(preset, audioCodec))
        for (const auto& [option, flag] : names)
            if (option == name)
                text += flag + (name == "vn" ? std::string() : " " + value) + " ";
    return text;
}

TJob FindJob(const char* format, const char* preset) {
    TJob job;
    const int formatIndex = std::atoi(format);
    job.Preset = cw::FindPreset(formatIndex, std::atoi(preset));
    if (job.Preset != nullptr)
        job.Format = &cw::OutputFormats()[size_t(formatIndex)];
    return job;
}

int Convert(const TJob& job, const std::string& input, const std::string& output) {
    cw::FFmpegLoader().SetLibraryPath(cw::ProgramFolder() + "Dll/");
    if (!cw::FFmpegLoader().LoadLibs(cw::ConverterLibs)) {
        std::fprintf(stderr, "%s\n", cw::FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    cw::TCustomFFmpeg engine;
    engine.Reset();
    // An audio-only job switches video off before the input opens, so it is never decoded.
    if (cw::IsAudioOnlyExtension(cw::FormatExtension(job.Format->Text)))
        engine.SetOption("vn", "1");
    if (!engine.OpenInput(input)) {
        std::fprintf(stderr, "%s\n", engine.LastError().c_str());
        return 1;
    }
    for (const auto& [name, value] : PresetOptions(*job.Preset, AudioCodecOf(*job.Preset, true)))
        engine.SetOption(name, value);
    if (engine.OpenOutput(output, false) < 0) {
        std::fprintf(stderr, "%s\n", engine.LastError().c_str());
        return 1;
    }
    engine.Run();
    if (engine.Failed()) {
        std::fprintf(stderr, "%s\n", engine.FailureMessage().c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 1 && args[0] == "--list") {
            const auto formats = cw::OutputFormats();
            for (size_t f = 0; f < formats.size(); ++f)
                std::printf("%zu %d %s %.*s\n", f, formats[f].DefaultPreset,
                            cw::FormatExtension(formats[f].Text).c_str(),
                            int(formats[f].Text.size()), formats[f].Text.data());
            return 0;
        }
        if (args.size() == 3 && args[0] == "--ffmpeg-args") {
            const TJob job = FindJob(argv[2], argv[3]);
            if (job.Preset == nullptr)
                return 2;
            // Only the libraries can tell whether an AMR-NB encoder exists.
            cw::FFmpegLoader().SetLibraryPath(cw::ProgramFolder() + "Dll/");
            const bool loaded = cw::FFmpegLoader().LoadLibs(cw::ConverterLibs);
            std::printf("%s\n",
                        FfmpegArguments(*job.Preset, AudioCodecOf(*job.Preset, loaded)).c_str());
            return 0;
        }
        if (args.size() == 4) {
            const TJob job = FindJob(argv[1], argv[2]);
            if (job.Preset != nullptr)
                return Convert(job, args[2], args[3]);
        }
        std::fprintf(stderr, "usage: transcode_bench [--ffmpeg-args] <format> <preset> "
                             "[<input> <output>]\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
