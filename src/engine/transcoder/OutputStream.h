#pragma once

#include "transcoder/OptionState.h"

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace cw {

// What creating an output stream settles for it. The codec context carries the encoder
// settings (today's libraries keep them apart from the stream); its values are copied into
// the stream's codec parameters when the stream is created and again when the encoder opens.
struct TOutStreamConfig {
    AVFormatContext* File = nullptr;  // the output the stream belongs to
    int FileIndex = 0;                // that output's index in the output table
    AVStream* Stream = nullptr;       // owned by File
    AVCodecContext* Codec = nullptr;  // owned here; freed when the job is released
    const AVCodec* Encoder = nullptr; // forced by name; none for copy and default encoders
    bool StreamCopy = false;
    std::vector<const AVBitStreamFilter*> BitstreamFilters; // the chain taken at creation
};

} // namespace cw
