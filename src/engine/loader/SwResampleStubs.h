#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace cw {

// Entry points of the resampling library (libswresample) that the program calls; a name is added
// here before its first use. Every one is required when the library is bound.
#define CW_SWRESAMPLE_ENTRIES(X) \
    X(swresample_version) \
    X(swr_free) X(swr_alloc_set_opts2) X(swr_init) X(swr_convert) X(swr_set_compensation) \
        X(swr_get_out_samples)

struct TSwResampleStubs {
    CW_SWRESAMPLE_ENTRIES(CW_DECLARE_ENTRY)
};

extern TSwResampleStubs SwResampleStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> SwResampleEntrySlots();

} // namespace cw
