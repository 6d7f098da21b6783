#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
}

namespace cw {

// Entry points of the codec library (libavcodec) that the program calls; a name is added here
// before its first use. Every one is required when the library is bound.
#define CW_AVCODEC_ENTRIES(X) \
    X(avcodec_version) \
    X(avcodec_alloc_context3) \
    X(avcodec_free_context) \
    X(avcodec_get_class) \
    X(av_codec_iterate) \
    X(av_codec_is_encoder) \
    X(av_codec_is_decoder) \
    X(avcodec_find_decoder) \
    X(avcodec_find_encoder) \
    X(avcodec_find_decoder_by_name) \
    X(avcodec_find_encoder_by_name) \
    X(avcodec_descriptor_get) \
    X(av_bsf_get_by_name) \
    X(avcodec_parameters_to_context) \
    X(avcodec_open2) \
    X(avcodec_string) \
    X(avcodec_parameters_from_context) \
    X(avcodec_get_name) \
    X(avcodec_get_type) \
    X(avcodec_close) \
    X(avcodec_send_packet) \
    X(avcodec_receive_frame) \
    X(avcodec_send_frame) \
    X(avcodec_receive_packet) \
    X(avcodec_flush_buffers) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_unref) \
    X(av_packet_ref) \
    X(av_packet_rescale_ts) \
    X(av_packet_get_side_data) \
    X(av_bsf_alloc) \
    X(av_bsf_init) \
    X(av_bsf_send_packet) \
    X(av_bsf_receive_packet) \
    X(av_bsf_free) \
    X(avcodec_parameters_copy) \
    X(avcodec_encode_subtitle) \
    X(avsubtitle_free) \
    X(avcodec_decode_subtitle2) \
    X(av_new_packet) \
    X(av_packet_move_ref)

struct TAVCodecStubs {
    CW_AVCODEC_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVCodecStubs AVCodecStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVCodecEntrySlots();

} // namespace cw
