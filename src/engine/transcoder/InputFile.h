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
    // Opened at a start time: reading began at the key frame before it, so decoded pictures
    // and sound before the start (time stamps below 0 once offset) are left out.
    bool CutBeforeStart = false;
};

} // namespace cw
