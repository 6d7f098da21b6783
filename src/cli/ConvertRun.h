#pragma once

#include "cli/CliOptions.h"
#include "cli/ProgressPrinter.h"

#include <cstdio>
#include <string>

// The conversion of every file of the command line through the queue runner the window
// converts its list with, and with the window's formats, presets and naming.
namespace cw::cli {

// Converts options.Files into outputFolder (which need not exist yet), up to options.Jobs at
// once, each file starting as soon as another ends. The converter's libraries must be loaded.
// Returns the exit status: 0 when every file converted, 1 when any failed, 3 when every file
// converted but some output with a warning (printed for each), 128 + the signal when
// interrupted (the running conversions are stopped and their partial outputs removed).
int ConvertFiles(const rCliOptions& options, const std::string& outputFolder,
                 TProgressPrinter& printer);

// Prints to out the job each of options.Files would get (see DescribeJob) and converts
// nothing. The libraries should be loaded: the 3GP sound encoder depends on them.
void DescribeJobs(const rCliOptions& options, const std::string& outputFolder, FILE* out);

} // namespace cw::cli
