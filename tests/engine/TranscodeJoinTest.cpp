// Joining: several inputs read one after another into one output, each continuing where the
// one before ended.
#include "engine/TranscodeFixtures.h"

namespace cw {
namespace {

class TranscodeJoin : public test::TranscodeRun {
protected:
    // An MP2 frame lasts 52.2 ms at 22050 Hz; Matroska rounds time stamps to milliseconds.
    static constexpr double MaxAudioStep = 0.054;

    std::string PrepareJoined(const std::vector<std::string>& inputs,
                              const test::TOptionList& options) {
        std::vector<TInput> opened;
        for (const std::string& input : inputs)
            opened.emplace_back(input);
        return Prepare(opened, options, "joined.mkv", true);
    }

    // Every packet follows the one before by at most a frame's length (no gap, no overlap).
    static void ExpectContinuous(const std::vector<test::TPacket>& packets, double maxStep) {
        for (size_t i = 1; i < packets.size(); ++i) {
            const double step = packets[i].Pts - packets[i - 1].Pts;
            ASSERT_GT(step, 0.0) << "packet " << i << " at " << packets[i].Pts;
            ASSERT_LT(step, maxStep) << "packet " << i << " at " << packets[i].Pts;
        }
    }

    // From the start of the first packet to the end of the last.
    static double Span(const std::vector<test::TPacket>& packets) {
        return packets.empty() ? 0.0
                               : packets.back().Pts + packets.back().Duration - packets.front().Pts;
    }
};

TEST_F(TranscodeJoin, InputsFollowOneAnotherWithoutGaps) {
    const std::string one = test::PatternFixture(1);
    const std::string two = test::PatternFixture(2);
    struct TCase {
        const char* Name;
        std::vector<std::string> Inputs;
        test::TOptionList Options;
        double Seconds;
        int Switches;
    };
    const TCase cases[] = {
        {"encoded, 1 s and 2 s", {one, two}, {{"vcodec", "mpeg4"}, {"acodec", "mp2"}}, 3.0, 1},
        {"copied, 1 s and 2 s", {one, two}, {{"vcodec", "copy"}, {"acodec", "copy"}}, 3.0, 1},
        {"encoded, three inputs",
         {one, one, one},
         {{"vcodec", "mpeg4"}, {"acodec", "mp2"}},
         3.0,
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = PrepareJoined(c.Inputs, c.Options);
        LogLines.clear();
        RunToEnd();
        EXPECT_TRUE(Engine.Finished());
        EXPECT_EQ(CountLogLines(llVerbose, "Input file #"), c.Switches);
        const auto video = test::ProbePackets(output, "v");
        EXPECT_EQ(video.size(), size_t(c.Seconds * 25 + 0.5));
        ExpectContinuous(video, 0.041);
        ASSERT_FALSE(video.empty());
        // (An MP2 encoder's delay may move the whole output a little later.)
        EXPECT_NEAR(video.back().Pts - video.front().Pts, c.Seconds - 0.04, 0.002);
        // All the sound of every input, and no more: what did not fill a whole MP2 frame
        // (1152 samples, 52 ms) at a switch is carried over rather than padded in mid-stream,
        // so only the last frame is padded.
        const auto audio = test::ProbePackets(output, "a");
        ExpectContinuous(audio, MaxAudioStep);
        EXPECT_GE(Span(audio), c.Seconds - 0.002);
        EXPECT_LT(Span(audio), c.Seconds + 0.053);
    }
}

TEST_F(TranscodeJoin, InputsOfOtherRatesAreResampledAcrossTheSwitch) {
    const std::string output =
        PrepareJoined({test::ToneFixture(1, 22050), test::ToneFixture(1, 44100)},
                      {{"acodec", "mp2"}, {"ar", "22050"}});
    RunToEnd();
    EXPECT_TRUE(Engine.Finished());
    const auto audio = test::ProbePackets(output, "a");
    ExpectContinuous(audio, MaxAudioStep);
    EXPECT_GE(Span(audio), 1.998);
    EXPECT_LT(Span(audio), 2.053);
}

// A filter that holds every picture until its input ends: each file's graph gives them up at
// the switch, so no picture of the first file is lost.
TEST_F(TranscodeJoin, BufferingFiltersGiveUpTheirPicturesAtTheSwitch) {
    const std::string one = test::PatternFixture(1, true);
    const std::string output =
        PrepareJoined({one, one}, {{"vcodec", "mpeg4"}, {"vfilters", "reverse"}});
    RunToEnd();
    EXPECT_EQ(test::ProbePackets(output, "v").size(), 50u);
}

TEST_F(TranscodeJoin, FrameLimitEndsTheJoinedRunInItsSecondInput) {
    const std::string output = PrepareJoined({test::PatternFixture(1), test::PatternFixture(1)},
                                             {{"vcodec", "mpeg4"}, {"an", ""}, {"vframes", "30"}});
    RunToEnd();
    EXPECT_TRUE(Engine.Finished());
    const auto video = test::ProbePackets(output, "v");
    EXPECT_EQ(video.size(), 30u);
    ExpectContinuous(video, 0.041);
}

} // namespace
} // namespace cw
