#pragma once

#include "cli/CliOptions.h"
#include "cli/ProgressPrinter.h"

#include <string>

// The conversion of every file of the command line through the converter component, with
// the window's formats, presets and naming.
namespace cw::cli {

// Converts options.Files into outputFolder (which need not exist yet). The component's
// libraries must be loaded. Returns the exit status: 0 when every file converted, 1 when any
// failed, 128 + the signal when interrupted (the running conversions are stopped and their
// partial outputs removed).
int ConvertFiles(const rCliOptions& options, const std::string& outputFolder,
                 TProgressPrinter& printer);

} // namespace cw::cli
