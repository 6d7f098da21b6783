#pragma once

#include <span>
#include <string>

namespace cw {

// A named list of codec options, one "key=value" per line.
struct TOptionsPreset {
    std::string Name;
    std::string Options;
};

// The presets every transcoder knows without a file, in lookup order.
std::span<const TOptionsPreset> BuiltinPresets();

} // namespace cw
