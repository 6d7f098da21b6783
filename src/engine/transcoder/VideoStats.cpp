// Written-packet statistics: byte counts and the encoder's own account of each packet (quality,
// picture type, error sums), kept per output stream for the progress report, and the video
// statistics file with one line per encoded video packet.
//
// Today's encoders hand packets back when they are ready, not one per frame sent, so the
// statistics follow the packets as they reach the muxer: a packet carries its encoder's
// quality statistics as side data, which says exactly what that packet cost.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/MyUtilStubs.h"
#include "util/Format.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace cw {
namespace {

constexpr double LambdaPerQuantiser = FF_QP2LAMBDA;
constexpr int HistogramSize = 52;
constexpr int HistogramShown = 32;

// Shared by every transcoder in the process; tasks running side by side count into it, so
// the counters are atomic (the counts themselves need no ordering).
std::array<std::atomic<int32_t>, HistogramSize> QuantiserCounts{};

uint64_t ReadLittleEndian(const uint8_t* data, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | data[i];
    return value;
}

// AV_PKT_DATA_QUALITY_STATS: u32le quality (lambda), u8 picture type, u8 error count,
// u16 reserved, then u64le error sums, one per plane.
void ReadQualityStats(const AVPacket& packet, TWrittenStats& stats) {
    size_t size = 0;
    const uint8_t* data =
        AVCodecStubs.av_packet_get_side_data(&packet, AV_PKT_DATA_QUALITY_STATS, &size);
    if (data == nullptr || size < 8)
        return;
    stats.Lambda = int32_t(std::min<uint64_t>(ReadLittleEndian(data, 4), INT32_MAX));
    stats.PictureType = AVPictureType(data[4]);
    const size_t errors = std::min<size_t>({data[5], stats.PlaneError.size(), (size - 8) / 8});
    stats.PlaneError.fill(0);
    for (size_t plane = 0; plane < errors; ++plane)
        stats.PlaneError[plane] = ReadLittleEndian(data + 8 + 8 * plane, 8);
}

double Seconds(int64_t ticks, AVRational timeBase) {
    return double(ticks) * av_q2d(timeBase);
}

} // namespace

double Psnr(double x) {
    return -10.0 * std::log10(x);
}

void CountQuantiser(int32_t quantiser) {
    if (quantiser >= 0 && quantiser < HistogramSize)
        QuantiserCounts[size_t(quantiser)].fetch_add(1, std::memory_order_relaxed);
}

std::string QuantiserHistogramText() {
    std::string text;
    for (int q = 0; q < HistogramShown; ++q) {
        const int32_t count = QuantiserCounts[size_t(q)].load(std::memory_order_relaxed);
        text += Format("%X", int(std::lrint(std::log2(double(count) + 1.0))));
    }
    return text;
}

int64_t WrittenBytes(const std::vector<TOutStream>& rows, AVMediaType type) {
    int64_t total = 0;
    for (const TOutStream& row : rows)
        if (row.Stream->codecpar->codec_type == type)
            total += row.Written.Bytes;
    return total;
}

TOutStream& TCustomFFmpeg::StatsRow(const TOutStream& ost) {
    const size_t position = size_t(&ost - Tables_.OutStreams.data());
    const size_t group = size_t(Tables_.GroupSize);
    return Tables_.OutStreams[JoinActive_ && group > 0 ? position % group : position];
}

void TCustomFFmpeg::NoteWrittenPacket(TOutStream& ost, const AVPacket& packet) {
    TWrittenStats& stats = StatsRow(ost).Written;
    stats.Bytes += packet.size;
    ++stats.Packets;
    if (!ost.EncodingNeeded)
        return; // a copied packet's side data tells of some other encoder
    ++stats.EncodedPackets;
    ReadQualityStats(packet, stats);
    if (ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && Options_.VideoStatsFileName)
        WriteVideoStats(ost, packet);
}

// One line per encoded video packet. The frame count and the time are the packet's own: the
// encoder may hand a packet back several frames after it was given the picture.
void TCustomFFmpeg::WriteVideoStats(const TOutStream& ost, const AVPacket& packet) {
    if (VideoStatsFile_ == nullptr) {
        const std::string& name = *Options_.VideoStatsFileName;
        VideoStatsFile_ = MyUtilStubs.my_fopen(name.c_str(), "w");
        if (VideoStatsFile_ == nullptr)
            throw FFmpegException("fopen fail: " + name);
    }
    const AVCodecContext* enc = ost.Config->Codec;
    if (enc->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    const TWrittenStats& stats = StatsRow(ost).Written;
    std::string line = Format("frame= %5d q= %2.1f ", stats.EncodedPackets,
                              double(std::max(stats.Lambda, 0)) / LambdaPerQuantiser);
    if (enc->flags & AV_CODEC_FLAG_PSNR)
        line += Format("PSNR= %6.2f ", Psnr(double(stats.PlaneError[0]) /
                                            (double(enc->width) * enc->height * 255.0 * 255.0)));
    line += Format("f_size= %6d ", packet.size);

    // The time reached is the end of this frame: its presentation time plus one frame, a
    // frame lasting one tick of the encoder's time base.
    int64_t frameEnd = ost.SyncOpts;
    if (packet.pts != AV_NOPTS_VALUE)
        frameEnd = AVUtilStubs.av_rescale_q(packet.pts, ost.Stream->time_base, enc->time_base) + 1;
    const double time = std::max(Seconds(frameEnd, enc->time_base), 0.01);
    const int64_t videoTotal = WrittenBytes(Tables_.OutStreams, AVMEDIA_TYPE_VIDEO);
    const double bitRate = double(packet.size) * 8.0 / av_q2d(enc->time_base) / 1000.0;
    const double average = double(videoTotal) * 8.0 / time / 1000.0;
    line += Format("s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                   double(videoTotal) / 1024.0, time, bitRate, average);
    line += Format("type= %c\n", AVUtilStubs.av_get_picture_type_char(stats.PictureType));
    MyUtilStubs.my_fprintf(VideoStatsFile_, "%s", line.c_str());
}

void TCustomFFmpeg::CloseVideoStats() {
    if (VideoStatsFile_ != nullptr)
        MyUtilStubs.my_fclose(VideoStatsFile_);
    VideoStatsFile_ = nullptr;
}

} // namespace cw
