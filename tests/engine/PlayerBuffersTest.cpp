// The buffers between the player's threads: the packet queues (order, byte accounting, the
// flush marker, abort waking a waiting decoder) and the audio output's buffer and clock
// (volume, mute, silence when starved, the end of a closing stream).
#include "loader/AVCodecStubs.h"
#include "player/AudioBuffer.h"
#include "player/PacketQueue.h"
#include "engine/PlayerFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <thread>
#include <vector>

namespace cw {
namespace {

// All tests share one packet, allocated through the loaded stubs after SetUp has asserted that the
// libraries are there.
class PacketQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::LoadPlayerLibraries());
        Packet = AVCodecStubs.av_packet_alloc();
    }
    void TearDown() override { AVCodecStubs.av_packet_free(&Packet); }

    // Queues a packet of size bytes (0: the end-of-stream packet without data).
    void Put(TPacketQueue& queue, int size) {
        // This relies on the previous Put having emptied Packet, checked below, so av_new_packet
        // fills a blank packet.
        if (size > 0) {
            ASSERT_EQ(AVCodecStubs.av_new_packet(Packet, size), 0);
        }
        ASSERT_TRUE(queue.Put(Packet));
        EXPECT_EQ(Packet->data, nullptr) << "the queue took the data over";
    }

    AVPacket* Packet = nullptr;
};

// Every entry, whether flush marker, empty packet or data, costs its data size plus EntryOverhead:
// 100 + 0 + 0 + 50 = 150 data bytes in four entries.
TEST_F(PacketQueueTest, GivesEntriesInOrderAndCountsTheirBytes) {
    TPacketQueue queue;
    Put(queue, 100);
    queue.PutFlush(1);
    Put(queue, 0);
    Put(queue, 50);
    constexpr int overhead = TPacketQueue::EntryOverhead;
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_EQ(queue.ByteSize(), 150 + 4 * overhead);

    const std::pair<TQueueTake, int> expected[] = {{TQueueTake::Packet, 100},
                                                   {TQueueTake::Flush, 0},
                                                   {TQueueTake::Packet, 0},
                                                   {TQueueTake::Packet, 50},
                                                   {TQueueTake::Empty, 0}};
    // left follows the expected ByteSize after each take, and an Empty take removes nothing.
    int left = 150 + 4 * overhead;
    for (const auto& [take, size] : expected) {
        ASSERT_EQ(queue.Get(Packet, false), take);
        if (take == TQueueTake::Packet) {
            EXPECT_EQ(Packet->size, size);
        }
        if (take != TQueueTake::Empty)
            left -= size + overhead;
        EXPECT_EQ(queue.ByteSize(), left);
        // Unreferencing after each take hands the next Get a blank packet.
        AVCodecStubs.av_packet_unref(Packet);
    }
}

// Flush drops the 10- and 20-byte packets, so the marker queued after it is taken first and then
// the 30-byte packet.
TEST_F(PacketQueueTest, AFlushDropsEverythingAndTheMarkerComesFirstAfterIt) {
    TPacketQueue queue;
    Put(queue, 10);
    Put(queue, 20);
    queue.Flush();
    queue.PutFlush(1);
    Put(queue, 30);
    EXPECT_EQ(queue.Get(Packet, false), TQueueTake::Flush);
    ASSERT_EQ(queue.Get(Packet, false), TQueueTake::Packet);
    EXPECT_EQ(Packet->size, 30);
}

// taken starts as Packet, so only a real Aborted passes; whether Abort comes before or after the
// thread starts waiting in Get, the abort stays in force and Get must return Aborted.
TEST_F(PacketQueueTest, AbortWakesAWaitingTakerAndEndsEveryLaterTake) {
    TPacketQueue queue;
    TQueueTake taken = TQueueTake::Packet;
    std::thread taker([&] {
        AVPacket* packet = AVCodecStubs.av_packet_alloc();
        taken = queue.Get(packet, true);
        AVCodecStubs.av_packet_free(&packet);
    });
    queue.Abort();
    taker.join();
    EXPECT_EQ(taken, TQueueTake::Aborted);
    Put(queue, 10);
    EXPECT_EQ(queue.Get(Packet, true), TQueueTake::Aborted) << "queued packets stay out of reach";
}

// Hands out a fixed script of results; chunks are filled with one sample value.
class TScriptedSource : public TAudioSource {
public:
    struct rStep {
        TChunkResult Result;
        int16_t Sample = 0;
        int Bytes = 0;
        double Time = -1; // < 0: the chunk has no time of its own
    };
    explicit TScriptedSource(std::vector<rStep> steps) : Steps_(steps.begin(), steps.end()) {}

    TChunkResult NextChunk(TAudioChunk& chunk) override {
        if (Steps_.empty())
            return TChunkResult::None;
        const rStep step = Steps_.front();
        Steps_.pop_front();
        if (step.Result == TChunkResult::Chunk) {
            // Data_ holds Bytes / 2 samples of one value, and chunk.Data points into it until the
            // next call reassigns it.
            Data_.assign(size_t(step.Bytes) / 2, step.Sample);
            chunk.Data = reinterpret_cast<const uint8_t*>(Data_.data());
            chunk.Size = step.Bytes;
            chunk.HasTime = step.Time >= 0;
            chunk.Time = step.Time;
        }
        // Results other than Chunk leave chunk untouched.
        return step.Result;
    }

private:
    std::deque<rStep> Steps_;
    std::vector<int16_t> Data_;
};

// The bytes are read as native-endian 16-bit samples, and an odd trailing byte is dropped.
std::vector<int16_t> Samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// 1000 samples a second in stereo: 4000 bytes a second, so 1000 bytes are 0.25 s.
constexpr int BytesPerSecond = 4000;

struct rVolumeCase {
    const char* Name;
    int Volume;
    bool Mute;
    int16_t In, Out;
};

// One 4000-byte chunk (1 s) is stamped 2.0 s and the device takes 1000 bytes (0.25 s); volume
// scales by Volume / 128, so 64 gives 500 and 192 gives 1500, and muting zeroes the samples but
// not the clock.
TEST(AudioBuffer, MixesAtTheVolumeAndKeepsTheClockRunningWhenMuted) {
    ASSERT_TRUE(test::LoadPlayerLibraries());
    const rVolumeCase cases[] = {
        {"full volume reproduces the samples", 128, false, 1000, 1000},
        {"half volume", 64, false, 1000, 500},
        {"volume 0 is silence", 0, false, 1000, 0},
        {"192 is handed on and amplifies", 192, false, 1000, 1500},
        {"muted", 128, true, 1000, 0},
    };
    for (const auto& c : cases) {
        TAudioBuffer buffer;
        buffer.SetBytesPerSecond(BytesPerSecond);
        TScriptedSource source({{TChunkResult::Chunk, c.In, 4000, 2.0}});
        // The 0xAA fill makes any byte that Fill leaves unwritten show up as a wrong sample.
        std::vector<uint8_t> output(1000, 0xAA);
        buffer.Fill(output.data(), int(output.size()), source, c.Volume, c.Mute);
        for (int16_t sample : Samples(output))
            ASSERT_EQ(sample, c.Out) << c.Name;
        // The chunk starts at 2.0 s and a quarter of it has gone to the device.
        EXPECT_DOUBLE_EQ(buffer.ClockReading(), 2.25) << c.Name;
    }
}

// The trace is 400 bytes of 100 (200 samples, 0.1 s from 1.0 s), then None, which the test expects
// as 1024 bytes of silence, then 400 bytes of 200 with no time of its own, then Aborted, which
// leaves the last 600 bytes zero.
TEST(AudioBuffer, PlaysSilenceWhileStarvedAndStopsFillingWhenTheStreamCloses) {
    ASSERT_TRUE(test::LoadPlayerLibraries());
    TAudioBuffer buffer;
    buffer.SetBytesPerSecond(BytesPerSecond);
    TScriptedSource source({{TChunkResult::Chunk, 100, 400, 1.0},
                            {TChunkResult::None},
                            {TChunkResult::Chunk, 200, 400},
                            {TChunkResult::Aborted}});
    std::vector<uint8_t> output(400 + 1024 + 400 + 600, 0xAA);
    buffer.Fill(output.data(), int(output.size()), source, 128, false);
    const std::vector<int16_t> samples = Samples(output);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The boundaries are 200 samples of the first chunk, 512 of silence, 200 of the second
        // chunk, and zeros after the abort.
        const int16_t expected = i < 200 ? 100 : i < 200 + 512 ? 0 : i < 200 + 512 + 200 ? 200 : 0;
        ASSERT_EQ(samples[i], expected) << "sample " << i;
    }
    // Two chunks of 0.1 s from 1.0 s, both handed out whole; the silence did not count.
    EXPECT_DOUBLE_EQ(buffer.ClockReading(), 1.2);
}

} // namespace
} // namespace cw
