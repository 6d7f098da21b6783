#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
}

namespace cw {

// Entry points of the utility library (libavutil) that the program calls; a name is added here
// before its first use. Every one is required when the library is bound.
#define CW_AVUTIL_ENTRIES(X) \
    X(avutil_version) \
    X(av_log) \
    X(av_log_set_callback) \
    X(av_log_set_level) \
    X(av_malloc) \
    X(av_free) \
    X(av_strerror) \
    X(av_freep) \
    X(av_opt_find) \
    X(av_opt_find2) \
    X(av_opt_set) \
    X(av_opt_get) \
    X(av_opt_get_int) \
    X(av_opt_set_defaults) \
    X(av_opt_next) \
    X(av_dict_get) \
    X(av_dict_set) \
    X(av_dict_free) \
    X(av_image_get_buffer_size) \
    X(av_image_fill_arrays) \
    X(av_parse_video_size) \
    X(av_parse_video_rate) \
    X(av_parse_time) \
    X(av_get_pix_fmt) \
    X(av_get_pix_fmt_name) \
    X(av_get_pix_fmt_string) \
    X(av_get_sample_fmt) \
    X(av_get_sample_fmt_name) \
    X(av_get_sample_fmt_string)

struct TAVUtilStubs {
    CW_AVUTIL_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVUtilStubs AVUtilStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVUtilEntrySlots();

} // namespace cw
