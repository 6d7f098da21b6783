#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace cw {

// Entry points of the utility library (libavutil) that the program calls; a name is added here before its
// first use. Every one is required when the library is bound.
#define CW_AVUTIL_ENTRIES(X) \
    X(avutil_version) \
    X(av_log) \
    X(av_log_set_callback) \
    X(av_log_set_level) \
    X(av_malloc) \
    X(av_free) \
    X(av_strerror)

struct TAVUtilStubs {
    CW_AVUTIL_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVUtilStubs AVUtilStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVUtilEntrySlots();

} // namespace cw
