/*
 * Names the utility library's entry points once, in the X-macro CW_AVUTIL_ENTRIES. That one list
 * is expanded twice: into the members of TAVUtilStubs here, and into the slot array that
 * AVUtilEntrySlots returns in AVUtilStubs.cpp. A name added to the list therefore gets its member
 * and its slot together, at the same place in both. The library's headers are included inside
 * extern "C" so that their declarations keep C linkage when this C++ code reads them.
 */
#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/samplefmt.h>
#include <libavutil/channel_layout.h>
#include <libavutil/rational.h>
#include <libavutil/time.h>
#include <libavutil/avstring.h>
#include <libavutil/display.h>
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
    X(av_get_sample_fmt_string) \
    X(av_mallocz) \
    X(av_find_nearest_q_idx) \
    X(av_d2q) \
    X(av_reduce) \
    X(av_dict_copy) \
    X(av_channel_layout_default) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_uninit) \
    X(av_channel_layout_compare) \
    X(av_channel_layout_from_mask) \
    X(av_opt_set_int) \
    X(av_gettime) \
    X(av_strlcpy) \
    X(av_rescale_q) \
    X(av_get_media_type_string) \
    X(av_get_picture_type_char) \
    X(av_audio_fifo_alloc) \
    X(av_audio_fifo_free) \
    X(av_frame_free) \
    X(av_frame_alloc) \
    X(av_frame_unref) \
    X(av_frame_get_buffer) \
    X(av_frame_make_writable) \
    X(av_frame_is_writable) \
    X(av_audio_fifo_write) \
    X(av_audio_fifo_read) \
    X(av_audio_fifo_size) \
    X(av_samples_set_silence) \
    X(av_get_bytes_per_sample) \
    X(av_rescale) \
    X(av_pix_fmt_desc_get) \
    X(av_frame_ref) \
    X(av_frame_move_ref) \
    X(av_frame_copy_props) \
    X(av_image_copy) \
    X(av_image_get_linesize) \
    X(av_strdup) \
    X(av_opt_set_bin) \
    X(av_sample_fmt_is_planar) \
    X(av_display_rotation_get) \
    X(av_image_alloc)

// Has one member for each name in CW_AVUTIL_ENTRIES, each declared by CW_DECLARE_ENTRY, so it is
// never written by hand.
struct TAVUtilStubs {
    // Expanding the list here gives the members the list's order, the same order the slot array in
    // AVUtilStubs.cpp follows.
    CW_AVUTIL_ENTRIES(CW_DECLARE_ENTRY)
};

// Defined once in AVUtilStubs.cpp, where the slot array is built from this object and each entry
// name of the list.
extern TAVUtilStubs AVUtilStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVUtilEntrySlots();

} // namespace cw
