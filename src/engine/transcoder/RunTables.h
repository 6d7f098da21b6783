#pragma once

#include "transcoder/OutputStream.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct AVAudioFifo;
struct AVBSFContext;
struct AVFilterContext;
struct SwrContext;
struct SwsContext;

// The state of one conversion run: a record per input stream, per output stream and per input
// file, built by the set-up and read by the packet loop. Everything here lives on the task's
// thread; nothing is shared with other tasks.
namespace cw {

// One stream of an input file.
struct TInStream {
    int32_t FileIndex = 0;
    int32_t Index = 0;          // in its file
    AVStream* Stream = nullptr; // owned by the input file
    // The stream's own decoder, made from its codec parameters when the tables are built
    // (today's streams carry no codec context). Owned here; freed by FreeTables, or earlier by
    // ReleaseOpenCodecs once it was opened.
    AVCodecContext* Decoder = nullptr;
    int32_t Discard = 0;        // 1 while no output stream takes its data
    int32_t DecodingNeeded = 0; // some output stream fed by it is encoded
    int64_t Start = 0;          // µs of the wall clock when the run began (rate emulation)
    int64_t NextPts = 0;        // µs
    int64_t Pts = 0;            // µs
    int32_t IsStart = 0;
    int32_t Flushed = 0;                     // decoder drained at the end of its file (joining)
    AVFilterContext* OutputFilter = nullptr; // owned by the filter graph
    AVFilterContext* InputFilter = nullptr;  // owned by the filter graph
    AVFrame* FilteredPicture = nullptr;      // owned here
};

// One stream of an output file. In join mode every input has a group of these, and the groups
// share the output file's streams and encoder contexts.
struct TOutStream {
    int32_t FileIndex = 0;      // entry in the output-file table
    int32_t Index = 0;          // in its output file
    int32_t SourceIndex = 0;    // position of the feeding stream in the input stream table
    AVStream* Stream = nullptr; // owned by the output file
    // What creating the stream settled; its Codec is the encoder context (owned there).
    TOutStreamConfig* Config = nullptr;
    int32_t EncodingNeeded = 0; // 0: packets are copied
    int32_t FrameNumber = 0;    // packets (copy) or frames (encode) written
    TInStream* SyncInput = nullptr;
    int64_t SyncOpts = 0; // frames (video) or samples (audio) in the encoder's time base
    // The last time stamp written, in the stream's time base. The libraries no longer show
    // how far a stream has got, so the loop keeps it here; none until the first packet.
    int64_t LastDts = AV_NOPTS_VALUE;
    // The bitstream filters every written packet passes, in order; made when the run starts.
    // Shared so that the table rows stay copyable; the last owner frees a filter.
    std::vector<std::shared_ptr<AVBSFContext>> WriteChain;

    // Video: scaler input and picture geometry.
    int32_t VideoResample = 0;
    AVFrame* TempPicture = nullptr;     // owned here
    SwsContext* ScaleContext = nullptr; // owned here
    int32_t ResampleHeight = 0, ResampleWidth = 0, ResamplePixFmt = 0;
    int32_t BaseHeight = 0, BaseWidth = 0; // decoder size at set-up
    int32_t VideoCrop = 0;
    int32_t TopBand = 0, BottomBand = 0, LeftBand = 0, RightBand = 0;
    int32_t BaseTopBand = 0, BaseBottomBand = 0, BaseLeftBand = 0, BaseRightBand = 0;
    int32_t VideoPad = 0;
    int32_t PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;

    // Audio. Decoded audio is turned into interleaved signed 16-bit samples right after
    // decoding, so the FIFO holds those, with the encoder's channel count.
    int32_t AudioResample = 0;
    SwrContext* Resampler = nullptr;       // owned here; made on the first audio frame
    int32_t ReformatPair = 0;              // encoder format + 5 × decoder format; -6 for none
    SwrContext* ReformatContext = nullptr; // owned here
    AVAudioFifo* Fifo = nullptr;           // owned here

    FILE* LogFile = nullptr; // pass-1 statistics, opened and closed through myutil
};

// One input file.
struct TFileTableEntry {
    int32_t EofReached = 0;
    int32_t FirstStream = 0; // position of its stream 0 in the input stream table
    int32_t StreamCount = 0; // when the run began
};

// The tables are sized once per run, so references into them stay valid for the whole run.
struct TRunTables {
    static constexpr int InitialBitBufferSize = 262144;

    std::vector<TFileTableEntry> Files;
    std::vector<TInStream> InStreams;
    std::vector<TOutStream> OutStreams;
    int32_t GroupSize = 0; // join mode: the streams of output file 0, one group per input

    // The encoded-packet buffer shared by all output streams. Its size only grows from run to
    // run; the buffer itself is released with the tables.
    int32_t BitBufferSize = InitialBitBufferSize;
    std::vector<uint8_t> BitBuffer;

    int64_t GlobalHeaderTotal = 0; // bytes of the encoders' global headers

    // Codecs opened by the run, kept so that a run ending by an exception can still close
    // each of them. Encoder contexts belong to their TOutStreamConfig; decoders are listed by
    // their position in InStreams. Entries are added under CodecLock.
    std::vector<AVCodecContext*> OpenEncoders;
    std::vector<int32_t> OpenDecoders;
};

} // namespace cw
