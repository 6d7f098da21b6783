// One conversion driven exactly as the front ends drive one: the job built by BuildJob from a
// format and preset, handed to the converter component, which runs it on this thread.
// bench/convert.py times this program against the ffmpeg tool doing the same work.
//
//   transcode_bench <format> <preset> <input> <output>   converts; exit status 0 on success
//   transcode_bench --ffmpeg-args <format> <preset>       prints the ffmpeg tool's output
//                                                         options for the same job
//   transcode_bench --list                                one line per format: its index,
//                                                         default preset, extension, name
// Formats and presets are indexes into the front ends' tables (0 = 3GP ... 3 = MP3).
#include "BenchJob.h"
#include "converter/Ravelin.h"
#include "job/FormatPresets.h"
#include "util/DecoderThreads.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace cw::bench;

int Convert(const cw::rConversionJob& job) {
    cw::TRavelin ravelin;
    cw::TInputOptions input = job.Input;
    cw::TOutputOptions output = job.Output;
    const int index = ravelin.AddInput(input.FileName, input);
    if (index < 0 || !ravelin.AddOutput(index, job.OutputPath, output)) {
        std::fprintf(stderr, "%s\n", ravelin.LastErrMsg().c_str());
        return 1;
    }
    std::string failure;
    ravelin.SetOnTerminate([&](int32_t i, bool finished, bool, const std::string& message) {
        if (i >= 0 && !finished)
            failure = message.empty() ? "not finished" : message;
    });
    ravelin.Start(0);
    if (!failure.empty())
        std::fprintf(stderr, "%s\n", failure.c_str());
    return failure.empty() ? 0 : 1;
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
        const bool arguments = args.size() == 3 && args[0] == "--ffmpeg-args";
        const bool convert = args.size() == 4 && args[0] != "--ffmpeg-args";
        if (!arguments && !convert) {
            std::fprintf(stderr, "usage: transcode_bench [--ffmpeg-args] <format> <preset> "
                                 "[<input> <output>]\n");
            return 2;
        }
        // Only the libraries can tell whether an AMR-NB encoder exists.
        if (!LoadConverterLibraries())
            return 1;
        const size_t first = arguments ? 1 : 0;
        const int format = std::atoi(args[first].c_str());
        const int preset = std::atoi(args[first + 1].c_str());
        if (cw::FindPreset(format, preset) == nullptr)
            return 2;
        if (arguments) {
            const auto job = BuildBenchJob(
                format, preset, "input",
                "/output" + cw::FormatExtension(cw::OutputFormats()[size_t(format)].Text));
            std::printf("%s\n", FfmpegArguments(job.Output).c_str());
            return 0;
        }
        // The one-thread comparison caps the decoders as the tool is capped.
        if (const char* threads = std::getenv("CLIPWRIGHT_BENCH_DECODER_THREADS"))
            cw::SetDecoderThreadCeiling(std::atoi(threads));
        return Convert(BuildBenchJob(format, preset, args[2], args[3]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
