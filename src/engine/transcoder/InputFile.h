#pragma once

#include "transcoder/OptionState.h"

#include <array>
#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace cw {

// One opened input file of a transcoder.
struct TInFile {
    AVFormatContext* Context = nullptr;       // owned; closed with LibCloseInput
    int64_t TsOffset = 0;                     // microseconds added to every time stamp
    std::array<double, MaxStreams> TsScale{}; // per stream; 0 = none
};

} // namespace cw
