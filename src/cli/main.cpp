// clipwright-cli: converts files with the formats, presets and naming of the Clipwright
// window, without a display.
#include "cli/CliOptions.h"
#include "cli/CliSettings.h"
#include "cli/ConvertRun.h"
#include "cli/Interrupt.h"
#include "cli/PlayRun.h"
#include "cli/ProbeReport.h"
#include "cli/ProgressPrinter.h"
#include "config/AppIdentity.h"
#include "job/FormatPresets.h"
#include "loader/FFmpegLoader.h"
#include "util/PathUtils.h"
#include "util/SyncCall.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace cw;
using namespace cw::cli;

constexpr int kUsageStatus = 2;

void PrintPresets() {
    const auto formats = OutputFormats();
    for (size_t f = 0; f < formats.size(); ++f) {
        std::printf("%zu  %.*s\n", f, int(formats[f].Text.size()), formats[f].Text.data());
        for (size_t p = 0; p < formats[f].Presets.size(); ++p) {
            const std::string_view text = formats[f].Presets[p].Text;
            std::printf("    %zu%s %.*s\n", p, int(p) == formats[f].DefaultPreset ? "*" : " ",
                        int(text.size()), text.data());
        }
    }
    std::printf("(* the format's default preset)\n");
}

// The libraries come from the Dll folder beside the program, else from the system.
bool LoadConverterLibraries() {
    FFmpegLoader().SetLibraryPath(ProgramFolder() + "Dll/");
    if (FFmpegLoader().LoadLibs(ConverterLibs))
        return true;
    std::fprintf(stderr, "clipwright-cli: %s\n", FFmpegLoader().LastErrMsg().c_str());
    return false;
}

// -o as given (made absolute, so the name stays right whatever the engine does with the
// current folder), else the window's configured folder.
std::string OutputFolder(const rCliOptions& options) {
    if (options.OutputDir.empty())
        return ConfiguredOutputFolder();
    std::string folder = std::filesystem::absolute(options.OutputDir).lexically_normal().string();
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

int RunAction(const rCliOptions& options) {
    switch (options.Action) {
    case TCliAction::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case TCliAction::Version:
        std::printf("clipwright-cli %s\n", kAppVersion);
        return 0;
    case TCliAction::ListPresets:
        PrintPresets();
        return 0;
    case TCliAction::Probe:
        return LoadConverterLibraries() ? ProbeFiles(options.Files, stdout, stderr) : 1;
    case TCliAction::DryRun:
        LoadConverterLibraries(); // without them the job is still shown, with "aac" for 3GP
        DescribeJobs(options, OutputFolder(options), stdout);
        return 0;
    case TCliAction::Play:
        return PlayFile(options.Files.front());
    case TCliAction::Convert:
        break;
    }
    if (!LoadConverterLibraries())
        return 1;
    TProgressPrinter printer(stderr, isatty(STDERR_FILENO) != 0, options.Quiet);
    return ConvertFiles(options, OutputFolder(options), printer);
}

} // namespace

int main(int argc, char* argv[]) {
    DeclareMainThread();
    InstallInterruptHandlers();
    rCliOptions options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsageError& error) {
        std::fprintf(stderr, "clipwright-cli: %s\nTry 'clipwright-cli --help'.\n", error.what());
        return kUsageStatus;
    }
    return RunAction(options);
}
