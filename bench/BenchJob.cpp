/*
 * Builds the same conversion job the front ends build for one input and output, loads the
 * converter's libraries for it, and renders the job's output settings as ffmpeg tool options so
 * both can be compared.
 */
#include "BenchJob.h"

#include "job/FormatPresets.h"
#include "loader/FFmpegLoader.h"
#include "util/PathUtils.h"

#include <cstdio>

namespace cw::bench {

bool LoadConverterLibraries() {
    // Set first, so that the load below looks in the program's Dll/ folder.
    FFmpegLoader().SetLibraryPath(ProgramFolder() + "Dll/");
    if (FFmpegLoader().LoadLibs(ConverterLibs))
        return true;
    std::fprintf(stderr, "%s\n", FFmpegLoader().LastErrMsg().c_str());
    return false;
}

rConversionJob BuildBenchJob(int format, int preset, const std::string& input,
                             const std::string& output) {
    rJobChoice choice;
    choice.FormatIndex = format;
    choice.PresetIndex = preset;
    SelectFormat(format, choice.Naming);
    // The output is split into the naming's folder and its pattern, the file name.
    choice.Naming.OutputFolder = ExtractFilePath(output);
    choice.Naming.Pattern = ExtractFileName(output);
    choice.AmrNbEncoderAvailable = AmrNbEncoderAvailable();
    rInputStreamInfo file;
    file.FileName = input;
    return BuildJob(file, choice);
}

std::string FfmpegArguments(const TOutputOptions& o) {
    std::string text;
    auto add = [&](const char* flag, const std::string& value) {
        // Each flag and value ends with a space, so a caller can append the output path directly.
        if (!value.empty())
            text += std::string(flag) + " " + value + " ";
    };
    // Zero or negative numbers become empty, so add drops the flag; an AudioBitrate of 0 gives no
    // -b:a.
    auto number = [](int32_t value) { return value > 0 ? std::to_string(value) : std::string(); };
    add("-c:a", o.AudioCodec);
    add("-ac", number(o.AudioChannels));
    add("-ar", number(o.AudioSampleRate));
    add("-b:a", number(o.AudioBitrate));
    if (o.VideoDisable)
        text += "-vn ";
    add("-c:v", o.VideoCodec);
    add("-r", o.FrameRate);
    add("-s", o.FrameSize);
    add("-b:v", number(o.VideoBitrate));
    return text;
}

} // namespace cw::bench
