#include "player/ReadThread.h"

#include "ffutils/FFUtils.h"
#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/SDLStubs.h"
#include "log/FFmpegLogger.h"
#include "player/AudioOutput.h"
#include "player/Player.h"
#include "player/PlayContext.h"
#include "player/StreamChoice.h"
#include "player/VideoDecoder.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/CodecLock.h"
#include "util/DecoderThreads.h"
#include "util/Format.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace cw {
namespace {

using namespace std::chrono_literals;

// The most a queue may hold before the reader waits (bytes, see TPacketQueue::ByteSize).
constexpr int AudioQueueLimit = 5 * 65536;
constexpr int VideoQueueLimit = 20 * 65536;

// The library asks this while it waits for input: a stopping playback makes it give up.
int InterruptCallback(void* opaque) {
    return static_cast<TPlayContext*>(opaque)->Abort.Requested() ? 1 : 0;
}

// Still pictures: the image file demuxers ("image2" and the "..._pipe" family).
bool IsStillImageFormat(const AVInputFormat* format) {
    if (format == nullptr || format->name == nullptr)
        return false;
    const std::string_view name = format->name;
    return name == "image2" || name.ends_with("_pipe");
}

TStreamKind KindOf(const AVStream& stream) {
    switch (stream.codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        return TStreamKind::Audio;
    case AVMEDIA_TYPE_VIDEO:
        return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) ? TStreamKind::Other
                                                                  : TStreamKind::Video;
    case AVMEDIA_TYPE_SUBTITLE:
        return TStreamKind::Subtitle;
    default:
        return TStreamKind::Other;
    }
}

// The reader: one per playback, on the read thread.
class TReader {
public:
    explicit TReader(TPlayContext& context) : Context_(context) {}
    void Run();

private:
    bool Open();
    bool OpenInput();
    void ChooseAndOpenStreams();
    void OpenStream(int index);
    bool OpenDecoder(AVStream& stream, AVCodecContext*& codec);
    void CloseStreams();
    void CloseDecoder(TStreamSide& side);
    void Fail(std::string message);

    void ReadLoop();
    void FollowPause();
    void CarryOutSeek();
    bool QueuesFull() const;
    bool AtEndOfInput() const;
    void ReadFailed(int result);
    void Distribute(AVPacket* packet);

    TPlayContext& Context_;
    TCustomPlayer& Player() { return Context_.Owner; }
    bool LastPaused_ = false;
    bool EndOfFile_ = false;     // av_read_frame reported the end since the last seek
    bool ErrorReported_ = false; // the read error was logged since the last seek
};

void TReader::Fail(std::string message) {
    Context_.OpenError = std::move(message);
}

bool TReader::OpenInput() {
    AVFormatContext* format = AVFormatStubs.avformat_alloc_context();
    if (format == nullptr) {
        Fail(ErrorText(Context_.FileName, AVERROR(ENOMEM)));
        return false;
    }
    // Per context, so that stopping one playback never disturbs other users of the library.
    format->interrupt_callback = {InterruptCallback, &Context_};
    AVDictionary* options = nullptr;
    if (Context_.Settings.FrameWidth > 0 && Context_.Settings.FrameHeight > 0)
        AVUtilStubs.av_dict_set(
            &options, "video_size",
            Format("%dx%d", Context_.Settings.FrameWidth, Context_.Settings.FrameHeight).c_str(),
            0);
    const int result = LibOpenInput(&format, ToLibFileName(Context_.FileName), nullptr, &options);
    AVUtilStubs.av_dict_free(&options);
    if (result < 0) {
        Fail(ErrorText(Context_.FileName, result));
        return false;
    }
    Context_.Format = format;
    // Reads the file, however long that takes: no lock of ours is held across it (the
    // decoders it opens inside the library are serialised there where they need it).
    const int found = AVFormatStubs.avformat_find_stream_info(format, nullptr);
    if (found < 0) {
        Fail(Format("%s: could not find codec parameters", Context_.FileName.c_str()));
        return false;
    }
    if (format->pb)
        format->pb->eof_reached = 0;
    Context_.StillImage = IsStillImageFormat(format->iformat);
    Context_.StartTime = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
    Context_.Duration = format->duration == AV_NOPTS_VALUE ? -1 : format->duration;
    return true;
}

void TReader::ChooseAndOpenStreams() {
    AVFormatContext& format = *Context_.Format;
    std::vector<TStreamKind> kinds;
    for (unsigned index = 0; index < format.nb_streams; ++index) {
        format.streams[index]->discard = AVDISCARD_ALL;
        kinds.push_back(KindOf(*format.streams[index]));
    }
    const TStreamChoice choice =
        ChooseStreams(kinds, Context_.Settings.DisableAudio, Context_.Settings.DisableVideo);
    OpenStream(choice.Audio);
    OpenStream(choice.Video);
    Context_.SubtitleIndex = choice.Subtitle;
    Context_.ShowWaveform = !Context_.VideoOpen && !Context_.Settings.DisableDisplay;
}

bool TReader::OpenDecoder(AVStream& stream, AVCodecContext*& codec) {
    const AVCodec* decoder = AVCodecStubs.avcodec_find_decoder(stream.codecpar->codec_id);
    codec = decoder ? AVCodecStubs.avcodec_alloc_context3(decoder) : nullptr;
    bool opened =
        codec != nullptr && AVCodecStubs.avcodec_parameters_to_context(codec, stream.codecpar) >= 0;
    if (opened) {
        codec->pkt_timebase = stream.time_base;
        // The player's fixed decoder settings.
        codec->workaround_bugs = FF_BUG_AUTODETECT;
        codec->lowres = 0;
        codec->idct_algo = FF_IDCT_AUTO;
        codec->skip_frame = codec->skip_idct = codec->skip_loop_filter = AVDISCARD_DEFAULT;
        codec->err_recognition = AV_EF_CAREFUL;
        codec->error_concealment = FF_EC_GUESS_MVS | FF_EC_DEBLOCK;
        codec->thread_count = codec->codec_type == AVMEDIA_TYPE_VIDEO
                                  ? PreviewVideoDecoderThreads(codec->width, codec->height)
                                  : 1;
        // Frame threads where the codec has them, slice threads otherwise: most files hold
        // one slice per picture, which slice threads cannot share out. Frame threads hold back
        // one picture per extra thread, which playback absorbs: every picture keeps its own
        // time stamp, the end of the file drains the decoder and a seek flushes it.
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        std::lock_guard lock(CodecLock());
        opened = AVCodecStubs.avcodec_open2(codec, decoder, nullptr) >= 0;
    }
    if (!opened) {
        Log(&Player(), llError, "avcodec_open() failed.");
        std::lock_guard lock(CodecLock());
        AVCodecStubs.avcodec_free_context(&codec);
    }
    return opened;
}

void TReader::OpenStream(int index) {
    AVFormatContext& format = *Context_.Format;
    if (index < 0 || index >= int(format.nb_streams))
        return;
    AVStream& stream = *format.streams[index];
    const bool audio = stream.codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    TStreamSide& side = audio ? Context_.Audio : Context_.Video;
    if (!OpenDecoder(stream, side.Codec))
        return;
    side.Index = index;
    side.Stream = &stream;
    stream.discard = AVDISCARD_DEFAULT;
    if (audio) {
        // SDL's hints are process-wide and unguarded: the audio thread SDL starts reads them
        // while the event loop's window creation may still be adding some. So the device
        // opens once the event loop has made its window.
        WaitUntil([this] { return Context_.LoopStatus.load() != 0 || Context_.Abort.Requested(); });
        std::string error;
        if (!OpenAudioOutput(Context_, error)) {
            Log(&Player(), llError, "SDL_OpenAudio() failed: " + error);
            CloseDecoder(side);
            return;
        }
        Context_.AudioOpen = true;
        StartAudioOutput(Context_);
    } else {
        // A phone's portrait video is stored on its side; it is shown turned upright.
        Context_.Rotation = UprightRotation(stream);
        const bool sideways = Context_.Rotation % 180 != 0;
        Context_.VideoWidth = sideways ? side.Codec->height : side.Codec->width;
        Context_.VideoHeight = sideways ? side.Codec->width : side.Codec->height;
        Context_.StreamSar = stream.sample_aspect_ratio;
        {
            std::lock_guard lock(Context_.TimingLock);
            Context_.VideoTiming = StartVideoTiming(AVUtilStubs.av_gettime());
        }
        Context_.VideoOpen = true;
        TPlayContext* context = &Context_;
        Context_.DecodeThread =
            std::make_unique<TEngineThread>([context] { RunVideoDecoder(*context); });
    }
}

void TReader::CloseDecoder(TStreamSide& side) {
    if (side.Stream)
        side.Stream->discard = AVDISCARD_ALL;
    {
        std::lock_guard lock(CodecLock());
        AVCodecStubs.avcodec_free_context(&side.Codec);
    }
    side.Index = -1;
    side.Stream = nullptr;
}

void TReader::CloseStreams() {
    if (Context_.Audio.Codec) {
        Context_.AudioQueue.Abort();
        CloseAudioOutput(Context_);
        CloseDecoder(Context_.Audio);
    }
    if (Context_.Video.Codec) {
        Context_.VideoQueue.Abort();
        Context_.Slot.Abort();
        if (Context_.DecodeThread)
            Context_.DecodeThread->Join();
        Context_.DecodeThread.reset();
        CloseDecoder(Context_.Video);
    }
    Context_.SubtitleQueue.Abort();
}

bool TReader::Open() {
    if (!OpenInput())
        return false;
    ChooseAndOpenStreams();
    if (!Context_.AudioOpen && !Context_.VideoOpen) {
        Fail(Format("%s: could not open codecs, no stream to play.", Context_.FileName.c_str()));
        return false;
    }
    return true;
}

void TReader::Run() {
    if (!Open()) {
        CloseStreams();
        Context_.OpenStatus = -1;
        WakeWaiters();
        return;
    }
    Context_.OpenStatus = 1;
    WakeWaiters();
    ReadLoop();
    // Reading has ended (an input error); the playback goes on until it is stopped.
    while (!Context_.Abort.SleepFor(100ms)) {
    }
    CloseStreams();
}

void TReader::FollowPause() {
    const bool paused = Context_.Paused.load();
    if (paused == LastPaused_)
        return;
    LastPaused_ = paused;
    // Network inputs stop sending while paused; files do not mind.
    if (paused)
        AVFormatStubs.av_read_pause(Context_.Format);
    else
        AVFormatStubs.av_read_play(Context_.Format);
}

void TReader::CarryOutSeek() {
    int64_t target, relative;
    int flags;
    if (!Context_.Seek.Peek(target, relative, flags))
        return;
    // Landing on any frame (SeekToAny) means landing on the frame asked for: the file is
    // sought to the key frame at or before it, and the decoders leave out what comes before.
    // (Asking the library for any frame instead starts decoding without a key frame, which
    // shows damaged pictures until the next one.)
    const bool exact = (flags & AVSEEK_FLAG_ANY) != 0 && (flags & AVSEEK_FLAG_BYTE) == 0;
    if (exact)
        flags &= ~AVSEEK_FLAG_ANY;
    const int64_t low = relative > 0 ? target - relative + 2 : std::numeric_limits<int64_t>::min();
    int64_t high = relative < 0 ? target - relative - 2 : std::numeric_limits<int64_t>::max();
    if (exact)
        high = std::min(high, target);
    Context_.LandAt = exact ? target : AV_NOPTS_VALUE;
    if (AVFormatStubs.avformat_seek_file(Context_.Format, -1, low, target, high, flags) < 0) {
        Log(&Player(), llError, Format("%s: error while seeking", Context_.FileName.c_str()));
    } else {
        const uint64_t seek = Context_.SeeksMade.load() + 1;
        Context_.SeeksMade = seek;
        Context_.PictureWanted = Context_.Paused.load() ? seek : 0;
        // Each decoder drops what it holds before the first packet from the new place.
        for (auto [open, queue] : {std::pair{Context_.AudioOpen, &Context_.AudioQueue},
                                   std::pair{Context_.SubtitleIndex >= 0, &Context_.SubtitleQueue},
                                   std::pair{Context_.VideoOpen, &Context_.VideoQueue}}) {
            if (open) {
                queue->Flush();
                queue->PutFlush(seek);
            }
        }
    }
    ErrorReported_ = false;
    EndOfFile_ = false;
    Context_.ReaderAtEnd = false;
    Context_.Seek.Done();
}

bool TReader::QueuesFull() const {
    // A seek while paused decodes its picture while the sound waits: its queue grows by the
    // sound from the key frame to the picture (a key-frame distance at most) meanwhile.
    const bool soundWaits = Context_.Paused.load() && Context_.IsPictureWanted();
    return (!soundWaits && Context_.AudioQueue.ByteSize() > AudioQueueLimit) ||
           Context_.VideoQueue.ByteSize() > VideoQueueLimit;
}

bool TReader::AtEndOfInput() const {
    const AVIOContext* io = Context_.Format->pb;
    return EndOfFile_ || (io != nullptr && AVFormatStubs.avio_feof(const_cast<AVIOContext*>(io)));
}

void TReader::ReadFailed(int result) {
    if (!Context_.StillImage && !ErrorReported_) {
        Log(&Player(), llError, Format("%s: error or end of file", Context_.FileName.c_str()));
        ErrorReported_ = true;
    }
    if (result == AVERROR_EOF)
        EndOfFile_ = true;
    Context_.ReaderAtEnd = true;
}

void TReader::Distribute(AVPacket* packet) {
    TPacketQueue* queue = nullptr;
    if (packet->stream_index == Context_.Audio.Index && Context_.AudioOpen)
        queue = &Context_.AudioQueue;
    else if (packet->stream_index == Context_.Video.Index && Context_.VideoOpen)
        queue = &Context_.VideoQueue;
    else if (packet->stream_index == Context_.SubtitleIndex)
        queue = &Context_.SubtitleQueue;
    if (queue == nullptr || !queue->Put(packet))
        AVCodecStubs.av_packet_unref(packet);
}

void TReader::ReadLoop() {
    AVPacket* packet = AVCodecStubs.av_packet_alloc();
    if (packet == nullptr)
        return;
    while (!Context_.Abort.Requested()) {
        FollowPause();
        CarryOutSeek();
        if (QueuesFull()) {
            Context_.Abort.SleepFor(10ms);
            continue;
        }
        if (AtEndOfInput()) {
            // The video decoder gets end-of-stream packets so that it gives out the pictures
            // it still holds; they keep coming (harmlessly) until a seek or the stop.
            if (Context_.VideoOpen) {
                packet->stream_index = Context_.Video.Index;
                Context_.VideoQueue.Put(packet);
            }
            Context_.ReaderAtEnd = true;
            Context_.Abort.SleepFor(10ms);
            continue;
        }
        Context_.Reading = true;
        const int result = AVFormatStubs.av_read_frame(Context_.Format, packet);
        Context_.Reading = false;
        if (result < 0) {
            ReadFailed(result);
            if (Context_.Format->pb && Context_.Format->pb->error)
                break;
            Context_.Abort.SleepFor(100ms);
            continue;
        }
        Distribute(packet);
    }
    AVCodecStubs.av_packet_free(&packet);
}

} // namespace

void RunReadThread(TPlayContext& context) {
    TReader reader(context);
    reader.Run();
    // The audio device was opened and closed here; SDL frees its per-thread data by itself
    // only for threads it started.
    SDLStubs.SDL_TLSCleanup();
}

} // namespace cw
