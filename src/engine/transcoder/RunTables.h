#pragma once

#include "transcoder/OutputStream.h"
#include "transcoder/VideoStats.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

struct AVAudioFifo;
struct AVBSFContext;
struct AVFilterContext;
struct AVFilterGraph;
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
    int32_t Flushed = 0; // decoder drained at the end of its file (joining)
    // A decoder on frame threads hands each picture out this many packets after its packet
    // went in. The times of the packets held meanwhile (µs, or AV_NOPTS_VALUE), oldest first,
    // move the clock when their pictures come out, as they would at one thread.
    int32_t DecoderDelay = 0;
    std::deque<int64_t> HeldPacketTimes;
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
    // How far the stream has got, in the stream's time base: where the last packet written
    // ends (its time stamp plus its duration). The libraries no longer show it, so the loop
    // keeps it here; none until the first packet.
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
    // With "vfilters" the graph crops and scales instead of the scaler. Each encoded video
    // stream has a graph of its own, because its sink hands out the encoder's pixel format.
    // Built at set-up, rebuilt when the pictures change size or format; shared so that the
    // table rows stay copyable. The source and sink belong to the graph.
    std::shared_ptr<AVFilterGraph> FilterGraph;
    AVFilterContext* InputFilter = nullptr;
    AVFilterContext* OutputFilter = nullptr;
    int32_t FilterWidth = 0, FilterHeight = 0, FilterPixFmt = -1; // what the source takes
    // Degrees the graph turns the pictures clockwise to stand them upright (display matrix).
    int32_t Rotation = 0;

    // Audio (AudioOut.cpp). Resampler turns each decoded frame into interleaved signed 16-bit
    // samples with the encoder's channels and rate; Fifo gathers those until a whole encoder
    // frame is there; ReformatContext gives each frame the encoder's own sample format.
    int32_t AudioResample = 0;       // the rate or the channels change, or drift is stretched
    SwrContext* Resampler = nullptr; // owned here; made on the first audio frame
    // The input Resampler was made for; a frame that differs gets a new one.
    int32_t ResampleInFormat = -1, ResampleInRate = 0, ResampleInChannels = 0;
    uint64_t ResampleInMask = 0;           // 0 unless the input names its channels
    int32_t ReformatPair = 0;              // encoder format + 5 × FIFO format; -6 for none
    SwrContext* ReformatContext = nullptr; // owned here
    AVAudioFifo* Fifo = nullptr;           // owned here
    // Samples, in the encoder's rate: where the last frame handed to the encoder ended. No
    // frame starts before it, so a clock that steps back cannot make time stamps go back.
    int64_t NextAudioPts = AV_NOPTS_VALUE;
    // Scratch for the resampler's output and for the frame being cut; holds nothing between
    // calls, kept only so that its memory is reused.
    std::vector<int16_t> AudioBuffer;

    FILE* LogFile = nullptr; // pass-1 statistics, opened and closed through myutil

    TWrittenStats Written; // counted by NoteWrittenPacket as packets reach the muxer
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
