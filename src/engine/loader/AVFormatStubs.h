#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
}

namespace cw {

// Entry points of the format library (libavformat) that the program calls; a name is added here
// before its first use. Every one is required when the library is bound.
#define CW_AVFORMAT_ENTRIES(X) \
    X(avformat_version) \
    X(avformat_alloc_context) \
    X(avformat_free_context) \
    X(avformat_open_input) \
    X(avformat_close_input) \
    X(avformat_find_stream_info) \
    X(avio_alloc_context) \
    X(avio_context_free) \
    X(avio_open) \
    X(avio_closep) \
    X(avio_write) \
    X(avio_flush) \
    X(av_find_input_format) \
    X(av_guess_format) \
    X(avformat_get_class) \
    X(av_muxer_iterate) \
    X(av_demuxer_iterate) \
    X(avformat_alloc_output_context2) \
    X(avio_size) \
    X(avformat_new_stream) \
    X(av_guess_codec) \
    X(av_filename_number_test) \
    X(avformat_write_header) \
    X(av_write_trailer) \
    X(av_dump_format) \
    X(av_seek_frame) \
    X(avformat_seek_file) \
    X(av_read_frame) \
    X(av_interleaved_write_frame) \
    X(av_sdp_create) \
    X(av_codec_get_id) \
    X(av_codec_get_tag) \
    X(avio_seek) \
    X(av_pkt_dump_log2) \
    X(av_stream_get_side_data) \
    X(av_read_pause) \
    X(av_read_play) \
    X(avio_feof)

struct TAVFormatStubs {
    CW_AVFORMAT_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVFormatStubs AVFormatStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVFormatEntrySlots();

} // namespace cw
