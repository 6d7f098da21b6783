/*
 * Answers --help and --version from the first argument alone: it prints the usage or the version
 * to standard output and returns exit status 0. For any other first argument, or for none, it
 * returns nothing, and the arguments stay for the file list.
 */
#include "startup/InfoOptions.h"

#include <cstdio>
#include <string_view>

namespace cw {
namespace {

constexpr const char* kUsage =
    "Usage: clipwright [FILE...]\n"
    "Opens the Clipwright window with the FILEs (paths or file:// addresses) in its list.\n"
    "\n"
    "  -h, --help     print this help and end\n"
    "      --version  print the version and end\n"
    "\n"
    "Qt's own options (-platform NAME, ...) are taken as well. A file whose name starts with\n"
    "'-' is named with its folder (./-name). clipwright-cli converts from a terminal.\n";

} // namespace

std::optional<int> AnswerInfoOption(int argc, char* argv[]) {
    // Only argv[1] counts, so for "clipwright a.mp4 --help" nothing is answered here.
    if (argc < 2)
        return std::nullopt;
    const std::string_view option = argv[1];
    if (option == "--help" || option == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (option == "--version") {
        std::printf("clipwright %s\n", CLIPWRIGHT_VERSION);
        return 0;
    }
    return std::nullopt;
}

} // namespace cw
