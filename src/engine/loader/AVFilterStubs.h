#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

namespace cw {

// Entry points of the filter library (libavfilter) that the program calls; a name is added here
// before its first use. Every one is required when the library is bound.
#define CW_AVFILTER_ENTRIES(X) \
    X(avfilter_version) \
    X(avfilter_get_by_name) \
    X(avfilter_graph_alloc) \
    X(avfilter_graph_free) \
    X(avfilter_graph_create_filter) \
    X(avfilter_graph_alloc_filter) \
    X(avfilter_init_str) \
    X(avfilter_link) \
    X(avfilter_inout_alloc) \
    X(avfilter_inout_free) \
    X(avfilter_graph_parse_ptr) \
    X(avfilter_graph_config) \
    X(av_buffersrc_add_frame_flags) \
    X(av_buffersink_get_frame) \
    X(av_buffersink_get_w) \
    X(av_buffersink_get_h) \
    X(av_buffersink_get_time_base) \
    X(av_buffersink_get_sample_aspect_ratio)

struct TAVFilterStubs {
    CW_AVFILTER_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVFilterStubs AVFilterStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVFilterEntrySlots();

} // namespace cw
