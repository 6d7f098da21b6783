// Memory over a long batch: the conversion queue's runner converting file after file, one at a
// time, as the window and the command line drive it (each file a row of the queue, converted
// on a thread of its own by a converter of its own). A queue that keeps something of every
// file grows from file to file; one that frees each stays flat once the libraries are loaded
// and warm.
//
//   batch_memory_bench [--files N] [--seconds S] [--format F]
//
// Makes a short 320x240 H.264 + AAC clip of S seconds (default 2) with the ffmpeg tool and
// converts it N times (default 100) with the default preset of format F (default 2, MP4).
// Prints the process's peak and current resident memory after the 10th file and after the
// last, and beside them the ffmpeg tool's peak for converting the same file once with the same
// codecs, sizes, rates and bit rates.
#include "BenchJob.h"
#include "job/FormatPresets.h"
#include "job/QueueRunner.h"
#include "util/SyncCall.h"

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

// Converts one file as a queue of one row, while the main thread serves the runner's reports
// and the calls handed to it; the row goes again afterwards. The output's name, or empty when
// the file failed.
std::string ConvertOne(TQueueModel& rows, TQueueRunner& runner, const rJobChoice& choice,
                       const std::string& input) {
    rQueueRow row;
    row.Record.FileName = input;
    const uint64_t id = rows.Append(row);
    runner.Start(choice, 1);
    WaitUntil([&] { return runner.State() == TQueueState::qsIdle; });
    const rQueueRow& done = *rows.Row(id);
    const std::string output = done.Status == TFileStatus::fsDone ? done.OutputPath : "";
    if (output.empty())
        std::fprintf(stderr, "%s\n", done.Message.c_str());
    runner.Remove(id);
    return output;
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
    rJobChoice choice;
    choice.FormatIndex = format;
    choice.PresetIndex = preset;
    SelectFormat(format, choice.Naming);
    choice.Naming.OutputFolder = (folder / "out").string() + "/";
    choice.AmrNbEncoderAvailable = AmrNbEncoderAvailable();
    TQueueModel rows;
    TQueueRunner runner(rows);
    for (int file = 1; file <= files; ++file) {
        const std::string output = ConvertOne(rows, runner, choice, clip);
        if (output.empty()) {
            std::fprintf(stderr, "batch_memory_bench: file %d failed\n", file);
            return 1;
        }
        fs::remove(output);
        if (file == 1 || file == 10 || file == files)
            PrintMemory(file, PeakResidentKiB(), CurrentResidentKiB());
    }
    const rConversionJob job =
        BuildBenchJob(format, preset, clip, (folder / ("ffmpeg" + extension)).string());
    const long tool = ChildPeakKiB("ffmpeg -nostdin -loglevel error -y -i " + clip + " " +
                                   FfmpegArguments(job.Output) + job.OutputPath);
    std::printf("ffmpeg tool, one file: peak %.1f MiB\n", tool / KiBPerMiB);
    fs::remove_all(folder);
    return tool < 0 ? 1 : 0;
}
