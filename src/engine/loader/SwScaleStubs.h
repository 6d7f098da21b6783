#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace cw {

// Entry points of the scaling library (libswscale) that the program calls; a name is added here
// before its first use. Every one is required when the library is bound.
#define CW_SWSCALE_ENTRIES(X) \
    X(swscale_version) \
    X(sws_getContext) \
    X(sws_getCachedContext) \
    X(sws_freeContext) \
    X(sws_scale) \
    X(sws_get_class)

struct TSwScaleStubs {
    CW_SWSCALE_ENTRIES(CW_DECLARE_ENTRY)
};

extern TSwScaleStubs SwScaleStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> SwScaleEntrySlots();

} // namespace cw
