#pragma once

#include <optional>

namespace cw {

// `clipwright --help` and `clipwright --version`, answered before any window (or display) is
// needed: the exit status when the first argument asks for one of them, else none (the
// arguments are files, as always).
std::optional<int> AnswerInfoOption(int argc, char* argv[]);

} // namespace cw
