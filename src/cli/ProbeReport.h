#pragma once

#include <cstdio>
#include <string>
#include <vector>

// --probe: what the media probe tells of each file, as text.
namespace cw::cli {

// Describes each file on out; a file the probe cannot open is reported on err as
// "FILE: message". Returns 0 when every file was described, 1 otherwise. The converter's
// libraries must be loaded.
int ProbeFiles(const std::vector<std::string>& files, std::FILE* out, std::FILE* err);

} // namespace cw::cli
