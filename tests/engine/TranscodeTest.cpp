// The conversion run: copied and encoded streams reach their end, bitstream filters are
// flushed, a corrupt packet is survived or fatal as asked, and outputs that received nothing
// are removed.
#include "engine/TranscodeFixtures.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace cw {
namespace {

class Transcode : public test::TranscodeRun {
protected:
    // A 2 s MPEG-4 video in AVI whose frame a third into the file has its header wiped.
    static std::string CorruptFixture() {
        const std::string path = test::MediaFixture(
            "corrupt.avi", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v mpeg4");
        static bool corrupted = false;
        if (!corrupted) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            std::string data((std::istreambuf_iterator<char>(file)), {});
            const size_t chunk = data.find("00dc", data.size() / 3);
            EXPECT_NE(chunk, std::string::npos);
            file.seekp(std::streamoff(chunk + 8)).write(std::string(12, '\0').data(), 12);
            corrupted = true;
        }
        return path;
    }

    static std::string Probe(const std::string& file, const std::string& type) {
        return test::RunFfprobe(
            file, "stream=codec_name,nb_read_packets -count_packets -select_streams " + type);
    }
};

TEST_F(Transcode, CopiesAndEncodesStreamsToTheirEnd) {
    // 0.4 s: ten frames of video, 8820 samples of sound.
    const std::string input = test::PatternFixture(0.4);
    struct TCase {
        const char* Name;
        test::TOptionList Options;
        const char* Video;
        const char* Audio;
    };
    const TCase cases[] = {
        {"copied through a filter",
         {{"vcodec", "copy"}, {"acodec", "copy"}, {"vbsf", "null"}},
         "codec_name=mpeg4\nnb_read_packets=10\n",
         "codec_name=pcm_s16le\nnb_read_packets=9\n"},
        // MP2 frames of 1152 samples: eight frames, the last one padded.
        {"encoded",
         {{"vcodec", "mpeg4"}, {"acodec", "mp2"}},
         "codec_name=mpeg4\nnb_read_packets=10\n",
         "codec_name=mp2\nnb_read_packets=8\n"},
        // Twice the rate in stereo: 17640 samples a channel, sixteen frames.
        {"resampled",
         {{"vn", ""}, {"acodec", "mp2"}, {"ar", "44100"}, {"ac", "2"}},
         "",
         "codec_name=mp2\nnb_read_packets=16\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = Prepare({{input}}, c.Options, "out.mkv");
        RunToEnd();
        EXPECT_TRUE(Engine.Finished());
        EXPECT_EQ(Probe(output, "v"), c.Video);
        EXPECT_EQ(Probe(output, "a"), c.Audio);
    }
}

TEST_F(Transcode, FiltersGiveUpWhatTheyHoldAtTheEnd) {
    // 8820 samples of PCM in packets of 1024: the rechunking filter holds the last 628 samples
    // back, waiting for a whole packet, until it learns that the stream has ended.
    const std::string input = test::MediaFixture(
        "pcm.mkv", "-f lavfi -i sine=sample_rate=22050:duration=0.4 -c:a pcm_s16le");
    const std::string output =
        Prepare({{input}}, {{"acodec", "copy"}, {"absf", "pcm_rechunk"}}, "rechunked.mkv");
    RunToEnd();
    const auto packets = test::ProbePackets(output, "a");
    ASSERT_EQ(packets.size(), 9u);
    for (size_t i = 1; i < packets.size(); ++i)
        EXPECT_GT(packets[i].Pts, packets[i - 1].Pts) << "packet " << i;
    // The filter counts in samples; the file in its own time base.
    EXPECT_NEAR(packets.back().Pts, 8 * 1024 / 22050.0, 0.002);
    EXPECT_EQ(Engine.OutputWarning(), "");
}

TEST_F(Transcode, CorruptPacketIsLoggedOnceAndTheRunGoesOn) {
    const std::string text = "Error while decoding stream #0.0 (Video)";
    const std::string output = Prepare({{CorruptFixture()}}, {{"vcodec", "mpeg4"}}, "on.mkv");
    RunToEnd();
    EXPECT_TRUE(Engine.Finished());
    EXPECT_EQ(CountLogLines(llVerbose, text), 1);
    // Only the broken frame is missing.
    const size_t frames = test::ProbePackets(output, "v").size();
    EXPECT_GE(frames, 48u);
    EXPECT_LE(frames, 49u);
}

TEST_F(Transcode, CorruptPacketFailsTheRunWithExitOnError) {
    const std::string output =
        Prepare({{CorruptFixture()}}, {{"vcodec", "mpeg4"}, {"xerror", ""}}, "strict.mkv");
    test::RunOnWorker(Engine);
    EXPECT_TRUE(Engine.Failed());
    EXPECT_FALSE(Engine.Finished());
    EXPECT_EQ(Engine.FailureMessage(), "Error while decoding stream #0.0 (Video)");
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(Transcode, AJobThatNeverWroteCreatesNoFile) {
    // Refused by the set-up: the file was never created.
    const std::string refused = Prepare({{test::PatternFixture(0.4)}}, {}, "refused.mkv");
    Engine.SetOption("map", "0:0");
    test::RunOnWorker(Engine);
    EXPECT_EQ(Engine.FailureMessage(), "Number of stream maps must match number of output streams");
    EXPECT_FALSE(std::filesystem::exists(refused));
    EXPECT_TRUE(Engine.OutputClaims().empty());

    // Closed without running: nothing was ever written.
    const std::string unused = Prepare({{test::PatternFixture(0.4)}}, {}, "unused.mkv");
    EXPECT_FALSE(std::filesystem::exists(unused));
    Engine.CloseAll();
    EXPECT_FALSE(std::filesystem::exists(unused));
}

} // namespace
} // namespace cw
