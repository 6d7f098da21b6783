#pragma once

// Conversion jobs for the benchmarks, built exactly as the front ends build them, and the
// ffmpeg tool's options for the same work.
#include "job/JobBuilder.h"

#include <string>

namespace cw::bench {

// Loads the converter's libraries from the program's Dll/ folder (or the system's); false
// with the loader's text on stderr.
bool LoadConverterLibraries();

// The job BuildJob makes for input with the format's preset (indexes into the front ends'
// tables), written to output.
rConversionJob BuildBenchJob(int format, int preset, const std::string& input,
                             const std::string& output);

// The job's output settings as the ffmpeg tool's output options: the same codecs, sizes, rates
// and bit rates, separated by spaces.
std::string FfmpegArguments(const TOutputOptions& output);

} // namespace cw::bench
