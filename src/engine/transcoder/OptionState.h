#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace cw {

// Fixed sizes of the transcoder's tables.
inline constexpr int MaxInputFiles = 20;
inline constexpr int MaxOutputFiles = 20;
inline constexpr int MaxStreams = 20; // streams per file, time-stamp scales per input
inline constexpr int MaxStreamMaps = 400;
inline constexpr int MaxMetaDataMaps = 20;

// Source stream of an output stream, and the stream it is synchronised with.
struct TStreamMap {
    int32_t FileIndex = 0;
    int32_t StreamIndex = 0;
    int32_t SyncFileIndex = 0;
    int32_t SyncStreamIndex = 0;
};

// Which input file's metadata an output file takes.
struct TMetaDataMap {
    int32_t OutFile = 0;
    int32_t InFile = 0;
};

struct TPadColor {
    uint8_t Y = 16;
    uint8_t Cb = 128;
    uint8_t Cr = 128;
};

using TQuantMatrix = std::array<uint16_t, 64>;

// Everything a job's options set, with the defaults a fresh transcoder starts from.
// Reset assigns a default-constructed value, so a default here is the only place a default
// lives. Owned names are plain values: replacing one releases the old.
struct TOptionState {
    // Formats and picture geometry
    const AVInputFormat* InputFormat = nullptr;
    const AVOutputFormat* OutputFormat = nullptr;
    bool ImageCompatibility = false; // "pgmyuv": the input is forced to the PGM-YUV decoder
    int32_t FrameWidth = 0;
    int32_t FrameHeight = 0;
    float FrameAspectRatio = 0.0f;
    int32_t FramePixFmt = -1;
    int32_t AudioSampleFmt = -1;
    int32_t PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
    TPadColor PadColor;
    int32_t CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
    // Frame limits by media type: video, audio, data, subtitle.
    std::array<int32_t, 4> MaxFrames{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    AVRational FrameRate{0, 0};

    // Video
    float VideoQScale = 0.0f;
    std::optional<TQuantMatrix> IntraMatrix;
    std::optional<TQuantMatrix> InterMatrix;
    std::optional<std::string> RcOverride;
    bool VideoDisable = false;
    int32_t VideoDiscard = 0;
    std::optional<std::string> VideoCodecName;
    uint32_t VideoCodecTag = 0;
    bool SameQuality = false;
    bool Deinterlace = false;
    int32_t TopFieldFirst = -1;
    int32_t MeThreshold = 0;
    int32_t IntraDcPrecision = 8;
    bool LoopInput = false;
    int32_t LoopOutput = -1;
    bool QpHistogram = false;
    std::string VideoFilters;
    bool IntraOnly = false;
    int32_t VideoChannel = 0;
    std::optional<std::string> VideoStandard;
    bool ForceFps = false;

    // Audio
    int32_t AudioSampleRate = 44100;
    int64_t ChannelLayout = 0;
    float AudioQScale = -99999.0f; // not set
    bool AudioDisable = false;
    int32_t AudioChannels = 2;
    std::optional<std::string> AudioCodecName;
    uint32_t AudioCodecTag = 0;
    std::string AudioLanguage;
    int32_t AudioVolume = 256;

    // Subtitles
    bool SubtitleDisable = false;
    std::optional<std::string> SubtitleCodecName;
    std::string SubtitleLanguage;
    uint32_t SubtitleCodecTag = 0;

    // Stream copy flags, set by a codec name of "copy"
    int32_t VideoStreamCopy = 0;
    int32_t AudioStreamCopy = 0;
    int32_t SubtitleStreamCopy = 0;

    // Timing (microseconds unless stated)
    float MuxPreload = 0.5f;  // seconds
    float MuxMaxDelay = 0.7f; // seconds
    int64_t RecordingTime = INT64_MAX;
    int64_t StartTime = 0;
    int64_t RecordingTimestamp = 0; // seconds since 1970
    int64_t InputTsOffset = 0;
    int32_t VideoSyncMethod = -1; // automatic
    int32_t AudioSyncMethod = 0;
    float AudioDriftThreshold = 0.1f; // seconds
    float DtsDeltaThreshold = 10.0f;  // seconds
    bool CopyTimestamps = false;
    bool Shortest = false;
    bool InputSync = false;
    bool RateEmulation = false;
    // Time-stamp scales per input file (by its index when opened) and stream; 0 = none.
    std::array<std::array<double, MaxStreams>, MaxInputFiles> InputTsScale{};

    // Diagnostics and passes
    bool HexDump = false;
    bool PacketDump = false;
    bool Psnr = false;
    int32_t PassNumber = 0;
    std::string PassLogFilePrefix;
    std::optional<std::string> VideoStatsFileName;
    int32_t Verbosity = 1;
    bool ExitOnError = false;

    // Output behaviour
    int32_t VideoGlobalHeader = 0;
    int32_t ProgramId = 0;
    int32_t CopyInitialNonKeyFrames = 0;
    int64_t FileSizeLimit = 0; // bytes; 0 = none
    int32_t ThreadCount = 1;
    int32_t ScalerFlags = 4; // bicubic

    // Bitstream filter chains, taken by the next created output stream of their kind
    std::vector<const AVBitStreamFilter*> VideoBitstreamFilters;
    std::vector<const AVBitStreamFilter*> AudioBitstreamFilters;
    std::vector<const AVBitStreamFilter*> SubtitleBitstreamFilters;

    // Maps, checked against the open files when the run is set up
    std::vector<TStreamMap> StreamMaps;
    std::vector<TMetaDataMap> MetaDataMaps;
};

} // namespace cw
