// Memory over a long batch: one converter component converting file after file, one task at
// a time, as the window's queue drives it (ClearTasks, AddInput, AddOutput, Start, wait for
// the end). A component that keeps something of every task grows from file to file; one that
// frees each task stays flat once the libraries are loaded and warm.
//
//   batch_memory_bench [--files N] [--seconds S] [--format F]
//
// Makes a short 320x240 H.264 + AAC clip of S seconds (default 2) with the ffmpeg tool and
// converts it N times (default 100) with the default preset of format F (default 2, MP4).
// Prints the process's peak and current resident memory after the 10th file and after the
// last, and beside them the ffmpeg tool's peak for converting the same file once with the same
// codecs, sizes, rates and bit rates.
#include "BenchJob.h"
#include "converter/Ravelin.h"
#include "job/FormatPresets.h"
#include "util/SyncCall.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace cw;
using namespace cw::bench;
namespace fs = std::filesystem;

constexpr double KiBPerMiB = 1024.0;

// Resident memory now, in KiB (from /proc/self/statm), or -1.
long CurrentResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = -1;
    statm >> size >> resident;
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the command (split at spaces, no quoting) and returns the peak resident memory of that
// child alone in KiB, or -1 when it could not run or failed.
long ChildPeakKiB(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream split(command);
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// Converts one file as the window's queue does with one row: the component's earlier task is
// cleared, the new one added and started on a worker thread, and the main thread waits for
// the end while serving the calls handed to it. False when the task failed.
bool ConvertOne(TRavelin& ravelin, const rConversionJob& job) {
    ravelin.ClearTasks();
    TInputOptions input = job.Input;
    TOutputOptions output = job.Output;
    const int index = ravelin.AddInput(input.FileName, input);
    if (index < 0 || !ravelin.AddOutput(index, job.OutputPath, output)) {
        std::fprintf(stderr, "%s\n", ravelin.LastErrMsg().c_str());
        return false;
    }
    std::atomic<bool> ended{false}, failed{false};
    ravelin.SetOnTerminate([&](int32_t i, bool finished, bool, const std::string&) {
        if (i < 0)
            ended = true;
        else if (!finished)
            failed = true;
        WakeWaiters();
    });
    ravelin.Start(1);
    WaitUntil([&ended] { return ended.load(); });
    ravelin.SetOnTerminate({});
    return !failed;
}

void PrintMemory(int files, long peak, long current) {
    std::printf("after file %3d: peak %.1f MiB, now %.1f MiB\n", files, peak / KiBPerMiB,
                current / KiBPerMiB);
}

} // namespace

int main(int argc, char** argv) {
    int files = 100, seconds = 2, format = 2;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--files")
            files = std::max(10, value);
        else if (option == "--seconds")
            seconds = std::max(1, value);
        else if (option == "--format")
            format = value;
    }
    if (format < 0 || size_t(format) >= OutputFormats().size()) {
        std::fprintf(stderr, "batch_memory_bench: no format %d\n", format);
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / "batch_memory_bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string clip = (folder / "clip.mp4").string();
    const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                             "testsrc2=size=320x240:rate=25 -f lavfi -i "
                             "sine=frequency=440:sample_rate=48000 -t " +
                             std::to_string(seconds) +
                             " -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 " + clip;
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "batch_memory_bench: could not make the clip with ffmpeg\n");
        return 1;
    }
    DeclareMainThread();
    if (!LoadConverterLibraries())
        return 1;

    const int preset = OutputFormats()[size_t(format)].DefaultPreset;
    const std::string extension = FormatExtension(OutputFormats()[size_t(format)].Text);
    TRavelin ravelin;
    for (int file = 1; file <= files; ++file) {
        const std::string output = (folder / ("out-" + std::to_string(file) + extension)).string();
        const rConversionJob job = BuildBenchJob(format, preset, clip, output);
        if (!ConvertOne(ravelin, job)) {
            std::fprintf(stderr, "batch_memory_bench: file %d failed\n", file);
            return 1;
        }
        fs::remove(job.OutputPath);
        if (file == 1 || file == 10 || file == files)
            PrintMemory(file, PeakResidentKiB(), CurrentResidentKiB());
    }
    ravelin.ClearTasks();

    const rConversionJob job =
        BuildBenchJob(format, preset, clip, (folder / ("ffmpeg" + extension)).string());
    const long tool = ChildPeakKiB("ffmpeg -nostdin -loglevel error -y -i " + clip + " " +
                                   FfmpegArguments(job.Output) + job.OutputPath);
    std::printf("ffmpeg tool, one file: peak %.1f MiB\n", tool / KiBPerMiB);
    fs::remove_all(folder);
    return tool < 0 ? 1 : 0;
}
