#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace cw::test {

std::string BinFolder() {
    return CLIPWRIGHT_TEST_BIN_DIR "/";
}

std::string DllFolder() {
    return BinFolder() + "Dll/";
}

std::string StubFolder(const std::string& name) {
    return BinFolder() + "stubdll/" + name + "/";
}

TTempFolder::TTempFolder() {
    std::random_device seed;
    Path_ = std::filesystem::temp_directory_path() /
            ("clipwright-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(Path_);
}

TTempFolder::~TTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
}

std::string TTempFolder::File(const std::string& name) const {
    return (Path_ / name).string();
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool RunFfmpeg(const std::string& arguments) {
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

std::string RunFfprobe(const std::string& file, const std::string& entries) {
    std::string text;
    std::string command = "ffprobe -v error -of default=noprint_wrappers=1 -show_entries " +
                          entries + " " + ShellQuote(file);
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

unsigned RandomSeed() {
    const char* given = std::getenv("CLIPWRIGHT_TEST_SEED");
    const unsigned seed = given != nullptr ? unsigned(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    std::printf("random seed %u (set CLIPWRIGHT_TEST_SEED=%u to repeat)\n", seed, seed);
    return seed;
}

bool MakeToneFile(const std::string& fileName, double seconds) {
    return RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                     std::to_string(seconds) + " " + ShellQuote(fileName));
}

} // namespace cw::test
