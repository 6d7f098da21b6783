#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace cw {

// Entry points of the codec library (libavcodec) that the program calls; a name is added here before its
// first use. Every one is required when the library is bound.
#define CW_AVCODEC_ENTRIES(X) \
    X(avcodec_version)

struct TAVCodecStubs {
    CW_AVCODEC_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVCodecStubs AVCodecStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVCodecEntrySlots();

} // namespace cw
