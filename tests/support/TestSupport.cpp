/*
 * Helpers shared by the tests: folders beside the test binaries, temporary folders deleted with
 * their contents, and shell quoting. It also runs the ffmpeg and ffprobe command-line tools, reads
 * files whole and picks a repeatable random seed. Its media helpers make tone files, half-length
 * copies, and MP4 copies with a rewritten display matrix.
 */
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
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
    // Two random draws make it unlikely that two test programs running at once share a folder.
    Path_ = std::filesystem::temp_directory_path() /
            ("clipwright-test-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(Path_);
}

TTempFolder::~TTempFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(Path_, ignored);
}

std::string TTempFolder::File(const std::string& name) const {
    return (Path_ / name).string();
}

std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    // Each quote closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

bool RunFfmpeg(const std::string& arguments) {
    // -nostdin keeps ffmpeg off the terminal, and -y overwrites outputs; success means exit status
    // 0.
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments;
    return std::system(command.c_str()) == 0;
}

std::string RunFfprobe(const std::string& file, const std::string& entries) {
    return CommandOutput("ffprobe -v error -of default=noprint_wrappers=1 -show_entries " +
                         entries + " " + ShellQuote(file));
}

std::string FileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string FirstPictureRgb(const std::string& file, int width, int height) {
    TTempFolder folder;
    const std::string pixels = folder.File("pixels.rgb");
    // Returns width*height*3 bytes of rgb24 for the first picture, or an empty string on failure.
    if (!RunFfmpeg("-i " + ShellQuote(file) + " -frames:v 1 -vf scale=" + std::to_string(width) +
                   ':' + std::to_string(height) + " -f rawvideo -pix_fmt rgb24 " +
                   ShellQuote(pixels)))
        return {};
    return FileBytes(pixels);
}

std::string CommandOutput(const std::string& command) {
    std::string text;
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
    // A value that is not a number reads as 0.
    const unsigned seed =
        given != nullptr ? unsigned(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::printf("random seed %u (set CLIPWRIGHT_TEST_SEED=%u to repeat)\n", seed, seed);
    return seed;
}

bool SetDisplayRotation(const std::string& mp4File, int degrees) {
    // a, b, c, d of the matrix in 16.16 fixed point; u, v stay 0 and w is 1.0 in 2.30.
    int32_t turn[4];
    switch (degrees) {
    case 90:
        // 0x10000 is 1.0 in 16.16, so 90 degrees is a=0, b=1, c=-1, d=0.
        std::copy_n(std::array<int32_t, 4>{0, 0x10000, -0x10000, 0}.begin(), 4, turn);
        break;
    case 180:
        std::copy_n(std::array<int32_t, 4>{-0x10000, 0, 0, -0x10000}.begin(), 4, turn);
        break;
    case 270:
        std::copy_n(std::array<int32_t, 4>{0, -0x10000, 0x10000, 0}.begin(), 4, turn);
        break;
    default:
        return false;
    }
    std::string bytes = FileBytes(mp4File);
    // The first "tkhd" anywhere in the file is taken as the box type, so box+4 is its version
    // byte.
    const size_t box = bytes.find("tkhd");
    if (box == std::string::npos || box + 4 >= bytes.size())
        return false;
    // After the version and flags, the times, track id and duration (wider in version 1),
    // two reserved words, layer, group, volume and a reserved half word.
    const bool wide = bytes[box + 4] == 1;
    // Version 0 gives box+4+4+8+4+4+4+8+8 = box+44; version 1 gives box+56.
    const size_t matrix = box + 4 + 4 + (wide ? 16 : 8) + 4 + 4 + (wide ? 8 : 4) + 8 + 8;
    const int32_t values[9] = {turn[0], turn[1], 0, turn[2], turn[3], 0, 0, 0, 0x40000000};
    if (matrix + sizeof values > bytes.size())
        return false;
    for (int i = 0; i < 9; ++i)
        for (int b = 0; b < 4; ++b)
            bytes[matrix + size_t(i) * 4 + size_t(b)] = char(uint32_t(values[i]) >> (24 - 8 * b));
    std::ofstream(mp4File, std::ios::binary) << bytes;
    return true;
}

bool MakeCutShortCopy(const std::string& source, const std::string& copy) {
    const std::string bytes = FileBytes(source);
    std::ofstream out(copy, std::ios::binary);
    // The copy keeps the first half of the bytes; it fails if the source is empty or unreadable.
    out << bytes.substr(0, bytes.size() / 2);
    return !bytes.empty() && out.good();
}

bool MakeToneFile(const std::string& fileName, double seconds) {
    return RunFfmpeg("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=" +
                     std::to_string(seconds) + " " + ShellQuote(fileName));
}

} // namespace cw::test
