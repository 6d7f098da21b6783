// The run's set-up: building its tables, the steps after the codecs are open (metadata,
// headers, the mapping report) and releasing the tables again.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/MyUtilStubs.h"
#include "loader/SwResampleStubs.h"
#include "loader/SwScaleStubs.h"
#include "log/FFmpegLogger.h"
#include "util/CodecLock.h"
#include "util/Format.h"
#include "util/ValueText.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace cw {
namespace {

// Sizes a table, turning an allocation failure into the run's own message.
template <typename T> void SizeTable(std::vector<T>& table, size_t count) {
    // assign replaces the table with count value-initialised entries. An allocation failure
    // becomes the same FFmpegException message that failed library allocations raise, so callers
    // only see one exception type.
    try {
        table.assign(count, T{});
    } catch (const std::bad_alloc&) {
        throw FFmpegException("av_mallocz fail");
    }
}

} // namespace

// Clearing first makes the object reusable across runs. If any step throws, the tables are freed
// again before rethrowing, so a failed set-up leaves no decoder, scaler or log file behind.
void TCustomFFmpeg::SetUpRun() {
    FreeTables(); // whatever an earlier run left
    Tables_.GlobalHeaderTotal = 0;
    // The order matters. CreateOutputStreams checks maps against the Files table that
    // AllocInputTables fills. CopyMetadata runs before WriteHeaders because the container writes
    // its metadata in the header.
    try {
        AllocInputTables();
        CreateOutputStreams();
        OpenEncoders();
        OpenDecoders();
        InitInputTimes();
        CopyMetadata();
        ClaimOutputs();
        WriteHeaders();
        DumpStreamMapping();
    } catch (...) {
        FreeTables();
        throw;
    }
}

void TCustomFFmpeg::AllocInputTables() {
    SizeTable(Tables_.Files, InputFiles_.size());
    int32_t total = 0;
    // FirstStream is a running offset into the flat InStreams table. With inputs of 2 and 3
    // streams, file 0 owns positions 0–1, file 1 owns 2–4, and total ends at 5.
    for (size_t f = 0; f < InputFiles_.size(); ++f) {
        Tables_.Files[f].FirstStream = total;
        Tables_.Files[f].StreamCount = int32_t(InputFiles_[f].Context->nb_streams);
        total += Tables_.Files[f].StreamCount;
    }
    SizeTable(Tables_.InStreams, size_t(total));
    for (size_t f = 0; f < InputFiles_.size(); ++f) {
        const AVFormatContext* input = InputFiles_[f].Context;
        for (int32_t s = 0; s < Tables_.Files[f].StreamCount; ++s) {
            const int position = Tables_.Files[f].FirstStream + s;
            TInStream& ist = Tables_.InStreams[size_t(position)];
            ist.FileIndex = int32_t(f);
            ist.Index = s;
            ist.Stream = input->streams[s];
            ist.Discard = 1;
            // With rate emulation, each stream's Start is the wall clock at set-up, in
            // microseconds.
            if (Options_.RateEmulation)
                ist.Start = AVUtilStubs.av_gettime();
            // Made for the decoder that will open it, so that the decoder's private options
            // can be applied before it opens.
            const AVCodecParameters* parameters = ist.Stream->codecpar;
            // A decoder forced for this flat position wins over the one found by codec id. It may
            // stay null, and avcodec_alloc_context3 then still makes a context with defaults.
            const AVCodec* decoder = ForcedDecoder(position);
            if (decoder == nullptr)
                decoder = AVCodecStubs.avcodec_find_decoder(parameters->codec_id);
            ist.Decoder = AVCodecStubs.avcodec_alloc_context3(decoder);
            // On failure the context already allocated stays in ist.Decoder, so the FreeTables in
            // SetUpRun's catch frees it.
            if (ist.Decoder == nullptr ||
                AVCodecStubs.avcodec_parameters_to_context(ist.Decoder, parameters) < 0)
                throw FFmpegException("av_mallocz fail");
            // Packet time stamps are read in the stream's time base, and the decoder is told the
            // stream's average frame rate.
            ist.Decoder->pkt_timebase = ist.Stream->time_base;
            ist.Decoder->framerate = ist.Stream->avg_frame_rate;
        }
    }
}

void TCustomFFmpeg::CreateOutputStreams() {
    size_t total = 0;
    for (size_t j = 0; j < OutputFiles_.size(); ++j) {
        AVFormatContext* oc = OutputFiles_[j];
        // An output with no streams is dumped to the log before the error, so the user sees what
        // it holds.
        if (oc->nb_streams == 0) {
            AVFormatStubs.av_dump_format(oc, int(j), oc->url, 1);
            throw FFmpegException(Format("Output file #%d does not contain any stream", int(j)));
        }
        total += oc->nb_streams;
    }
    // GroupSize is the first output's stream count. In join mode the report reads OutStreams as
    // consecutive groups of this size.
    Tables_.GroupSize = OutputFiles_.empty() ? 0 : int32_t(OutputFiles_[0]->nb_streams);

    const std::vector<TStreamMap>& maps = Options_.StreamMaps;
    // Maps are optional, but when given there must be exactly one per output stream across all
    // outputs. For example, outputs of 2 and 1 streams need 3 maps.
    if (!maps.empty() && maps.size() != total)
        throw FFmpegException("Number of stream maps must match number of output streams");
    // This rejects a map to a file or stream outside what AllocInputTables counted before any
    // output table is sized, so MapStreams can index without checks. Negative indices fail too.
    auto exists = [this](int32_t file, int32_t stream) {
        return file >= 0 && size_t(file) < Tables_.Files.size() && stream >= 0 &&
               stream < Tables_.Files[size_t(file)].StreamCount;
    };
    for (const TStreamMap& map : maps) {
        if (!exists(map.FileIndex, map.StreamIndex))
            throw FFmpegException(
                Format("Could not find input stream #%d.%d", map.FileIndex, map.StreamIndex));
        if (!exists(map.SyncFileIndex, map.SyncStreamIndex))
            throw FFmpegException(Format("Could not find sync stream #%d.%d", map.SyncFileIndex,
                                         map.SyncStreamIndex));
    }
    // The table is sized once here, and MapStreams and SetupOutputStreams then fill the entries in
    // place.
    SizeTable(Tables_.OutStreams, total);
    MapStreams();
    SetupOutputStreams();
}

void TCustomFFmpeg::InitInputTimes() {
    for (TInStream& ist : Tables_.InStreams) {
        ist.Pts = 0;
        ist.NextPts = AV_NOPTS_VALUE;
        ist.IsStart = 1;
    }
}

void TCustomFFmpeg::CopyMetadata() {
    // Both indices are checked before any copy. A bad one dumps the mapping, logs and throws,
    // leaving the metadata of earlier maps already copied.
    for (const TMetaDataMap& map : Options_.MetaDataMaps) {
        const int o = map.OutFile, n = map.InFile;
        std::string failure;
        if (o < 0 || size_t(o) >= OutputFiles_.size())
            failure = Format("Invalid output file index %d map_meta_data(%d,%d)", o, o, n);
        else if (n < 0 || size_t(n) >= InputFiles_.size())
            failure = Format("Invalid input file index %d map_meta_data(%d,%d)", n, o, n);
        if (!failure.empty()) {
            DumpStreamMapping();
            Log(this, llError, failure);
            throw FFmpegException(failure);
        }
        AVFormatContext* output = OutputFiles_[size_t(o)];
        const AVDictionary* source = InputFiles_[size_t(n)].Context->metadata;
        const AVDictionaryEntry* entry = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous
        // entry walks the whole dictionary. Flags 0 make a key already present in the output be
        // overwritten.
        while ((entry = AVUtilStubs.av_dict_get(source, "", entry, AV_DICT_IGNORE_SUFFIX)))
            AVUtilStubs.av_dict_set(&output->metadata, StoredMetadataKey(entry->key), entry->value,
                                    0);
    }
}

void TCustomFFmpeg::WriteHeaders() {
    // A joined output stands once per input in the table but is written once.
    const size_t count =
        JoinActive_ ? std::min<size_t>(OutputFiles_.size(), 1) : OutputFiles_.size();
    // With no outputs this starts false, so no SDP is logged. It stays true only if every written
    // output uses the rtp muxer, and one SDP then describes them all.
    bool allRtp = count > 0;
    for (size_t j = 0; j < count; ++j) {
        AVFormatContext* oc = OutputFiles_[j];
        if (AVFormatStubs.avformat_write_header(oc, nullptr) < 0) {
            std::string failure =
                Format("Could not write header for output file #%d (incorrect codec parameters ?)",
                       int(j));
            DumpStreamMapping();
            Log(this, llError, failure);
            throw FFmpegException(failure);
        }
        allRtp = allRtp && std::strcmp(oc->oformat->name, "rtp") == 0;
    }
    if (allRtp) {
        // The SDP text is limited to this fixed buffer. TrimText drops the surrounding line breaks
        // before logging.
        char sdp[2048] = {};
        AVFormatStubs.av_sdp_create(OutputFiles_.data(), int(count), sdp, sizeof sdp);
        Log(this, llInfo, "SDP:\r\n" + TrimText(sdp));
    }
}

// This is also called on failure paths after the output tables exist. The library dump always
// happens; the per-stream lines only appear at verbosity 0 or above.
void TCustomFFmpeg::DumpStreamMapping() {
    const size_t count =
        JoinActive_ ? std::min<size_t>(OutputFiles_.size(), 1) : OutputFiles_.size();
    for (size_t j = 0; j < count; ++j)
        AVFormatStubs.av_dump_format(OutputFiles_[j], int(j), OutputFiles_[j]->url, 1);
    if (Options_.Verbosity < 0)
        return;
    Log(this, llVerbose, "Stream mapping:");
    for (const TOutStream& ost : Tables_.OutStreams) {
        const TInStream& ist = Tables_.InStreams[size_t(ost.SourceIndex)];
        const std::string type = MediaTypeName(ost.Stream->codecpar->codec_type);
        Log(this, llVerbose,
            Format("  Stream #%d.%d -> #%d.%d (%s)", ist.FileIndex, ist.Index,
                   JoinActive_ ? 0 : ost.FileIndex, ost.Index, type.c_str()));
        // The sync stream is only shown when it differs from the source stream.
        if (ost.SyncInput != nullptr && ost.SyncInput != &ist)
            Log(this, llVerbose,
                Format(" [sync #%d.%d (%s)]", ost.SyncInput->FileIndex, ost.SyncInput->Index,
                       type.c_str()));
    }
}

// Every pointer is freed and then nulled, so this can run twice in a row, as SetUpRun does at its
// start and on failure.
void TCustomFFmpeg::FreeTables() {
    {
        // Freeing a decoder that is still open closes it.
        std::lock_guard lock(CodecLock());
        for (TInStream& ist : Tables_.InStreams)
            AVCodecStubs.avcodec_free_context(&ist.Decoder);
        // The open-decoder list is emptied under the same lock that freed those decoders.
        Tables_.OpenDecoders.clear();
    }
    for (TOutStream& ost : Tables_.OutStreams) {
        if (ost.LogFile != nullptr)
            MyUtilStubs.my_fclose(ost.LogFile);
        ost.LogFile = nullptr;
        if (ost.Fifo != nullptr)
            AVUtilStubs.av_audio_fifo_free(ost.Fifo);
        ost.Fifo = nullptr;
        AVUtilStubs.av_frame_free(&ost.TempPicture);
        if (ost.ScaleContext != nullptr)
            SwScaleStubs.sws_freeContext(ost.ScaleContext);
        ost.ScaleContext = nullptr;
        SwResampleStubs.swr_free(&ost.Resampler);
        SwResampleStubs.swr_free(&ost.ReformatContext);
        // Pass-2 statistics were read for the encoder by the set-up; the library leaves them
        // to the caller. Join groups share contexts, and av_freep leaves a null behind.
        if (ost.Config != nullptr && ost.Config->Codec != nullptr)
            AVUtilStubs.av_freep(&ost.Config->Codec->stats_in);
    }
    Tables_.Files.clear();
    Tables_.InStreams.clear();
    Tables_.OutStreams.clear();
    Tables_.GroupSize = 0;
    // Swapping with an empty vector releases the buffer's memory, not just its size.
    std::vector<uint8_t>().swap(Tables_.BitBuffer);
}

} // namespace cw
