#pragma once

#include "job/JobBuilder.h"

#include <stdexcept>
#include <string>
#include <vector>

// The command line of clipwright-cli, read into one plain record.
namespace cw::cli {

enum class TCliAction { Convert, DryRun, Probe, ListPresets, Help, Version, Play };

struct rCliOptions {
    TCliAction Action = TCliAction::Convert;
    int FormatIndex = 0;
    int PresetIndex = -1;  // -1: the format's default preset
    std::string OutputDir; // empty: the configured folder, else the default one
    std::string Pattern;   // empty: the input's own name
    int Jobs = 0;          // 0: one file after another; n > 0: n at once
    bool Quiet = false;
    rInputStreamInfo Tags;         // trim range and tags; FileName unused
    std::string InputOptionLines;  // "name=value" lines for every input
    std::string OutputOptionLines; // "name=value" lines for every output
    std::vector<std::string> Files;
};

// Wrong usage: the message says what was wrong; the program exits with status 2.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments (without the program name). Throws EUsageError.
rCliOptions ParseCommandLine(const std::vector<std::string>& args);

// The --help text.
std::string UsageText();

} // namespace cw::cli
