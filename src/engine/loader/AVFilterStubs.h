#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavfilter/avfilter.h>
}

namespace cw {

// Entry points of the filter library (libavfilter) that the program calls; a name is added here
// before its first use. Every one is required when the library is bound.
#define CW_AVFILTER_ENTRIES(X) X(avfilter_version)

struct TAVFilterStubs {
    CW_AVFILTER_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVFilterStubs AVFilterStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVFilterEntrySlots();

} // namespace cw
