// Time stamps on their way through a run: per-input offsets and scales, the correction of a
// transport stream's clock jump, and where a stream copy starts.
#include "engine/TranscodeFixtures.h"

namespace cw {
namespace {

class TranscodeTimestamps : public test::TranscodeRun {
protected:
    // Two 1 s transport streams one after the other in one file, the second one's clock
    // starting `jump` seconds after the first one's, so jump − 1 s after the first ended: the
    // way a recording looks whose source changed its clock. Read as it is, the frames span
    // jump + 0.96 s; with the jump taken out, 1.96 s.
    std::string JumpingStream(int jump) {
        const std::string first = test::MediaFixture(
            "ts0.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4 -f mpegts");
        const std::string second = test::MediaFixture(
            "ts" + std::to_string(jump) + ".ts",
            "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4 -output_ts_offset " +
                std::to_string(jump) + " -f mpegts");
        const std::string joined = Folder.File("jump" + std::to_string(jump) + ".ts");
        const std::string command = "cat " + test::ShellQuote(first) + " " +
                                    test::ShellQuote(second) + " > " + test::ShellQuote(joined);
        EXPECT_EQ(std::system(command.c_str()), 0);
        return joined;
    }
};

TEST_F(TranscodeTimestamps, ClockJumpInATransportStreamIsSmoothedUnlessCopied) {
    struct TCase {
        const char* Name;
        int Jump;
        test::TOptionList Options;
        double Span; // seconds from the first packet to the last
        int Corrections;
    };
    const TCase cases[] = {
        {"jump beyond the threshold", 30, {}, 1.96, 1},
        {"jump kept with copyts", 30, {{"copyts", ""}}, 30.96, 0},
        {"jump below the threshold", 5, {}, 5.96, 0},
        {"jump beyond a lowered threshold", 5, {{"dts_delta_threshold", "2"}}, 1.96, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TOptionList inputOptions = c.Options;
        inputOptions.push_back({"v", "3"}); // the correction is logged from verbosity 3 on
        const std::string output =
            Prepare({{JumpingStream(c.Jump), inputOptions}}, {{"vcodec", "copy"}}, "jump.ts");
        LogLines.clear();
        RunToEnd();
        const auto packets = test::ProbePackets(output, "v");
        ASSERT_EQ(packets.size(), 50u);
        EXPECT_NEAR(packets.back().Pts - packets.front().Pts, c.Span, 0.005);
        for (size_t i = 1; i < packets.size(); ++i)
            ASSERT_GT(packets[i].Pts, packets[i - 1].Pts) << "packet " << i;
        EXPECT_EQ(CountLogLines(llVerbose, "timestamp discontinuity "), c.Corrections);
    }
}

TEST_F(TranscodeTimestamps, InputOffsetAndScaleMoveTheCopiedStream) {
    struct TCase {
        const char* Name;
        test::TOptionList InputOptions;
        double FirstPts;
        double Span;
    };
    // 25 frames of 0.04 s.
    const TCase cases[] = {
        {"as it is", {}, 0.0, 0.96},
        {"offset", {{"itsoffset", "2"}}, 2.0, 0.96},
        {"scaled", {{"itsscale", "0:2"}}, 0.0, 1.92},
        {"scale of another stream", {{"itsscale", "1:2"}}, 0.0, 0.96},
        {"offset, then scaled", {{"itsoffset", "1"}, {"itsscale", "0:2"}}, 2.0, 1.92},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = Prepare({{test::PatternFixture(1, true), c.InputOptions}},
                                           {{"vcodec", "copy"}}, "moved.mkv");
        RunToEnd();
        const auto packets = test::ProbePackets(output, "v");
        ASSERT_EQ(packets.size(), 25u);
        EXPECT_NEAR(packets.front().Pts, c.FirstPts, 0.005);
        EXPECT_NEAR(packets.back().Pts - packets.front().Pts, c.Span, 0.005);
    }
}

TEST_F(TranscodeTimestamps, CopyStartsOnAKeyFrame) {
    // Key frames every 0.4 s in the pattern. A copy of a file that begins with five frames
    // before its first key frame, as a cut of a longer recording does.
    const std::string pattern = test::PatternFixture(3, true);
    const std::string cut = test::MediaFixture("cut.avi", "-i " + test::ShellQuote(pattern) +
                                                              " -ss 0.2 -c copy -copyinkf");
    struct TCase {
        const char* Name;
        std::string Input;
        test::TOptionList Options;
        size_t Packets;
        double FirstPts;
        bool FirstIsKey;
    };
    const TCase cases[] = {
        {"leading frames that cannot be decoded are left out", cut, {}, 65, 0.2, true},
        {"kept with copyinkf", cut, {{"copyinkf", "1"}}, 70, 0.0, false},
        // "ss" 1.0 s: frames before it are read but not written, then the copy waits for the
        // key frame at 1.2 s, which lands at 0.2 s.
        {"start time", pattern, {{"ss", "1"}}, 45, 0.2, true},
        {"start time with copyinkf", pattern, {{"ss", "1"}, {"copyinkf", "1"}}, 50, 0.0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TOptionList options = c.Options;
        options.push_back({"vcodec", "copy"});
        const std::string output = Prepare({{c.Input}}, options, "copy.mkv");
        RunToEnd();
        const auto packets = test::ProbePackets(output, "v");
        ASSERT_EQ(packets.size(), c.Packets);
        EXPECT_NEAR(packets.front().Pts, c.FirstPts, 0.005);
        EXPECT_EQ(packets.front().Key, c.FirstIsKey);
    }
}

// A transport stream's codec tag means something else in other containers: a copy carries it
// only where the output reads it as the same codec, so the header can be written.
TEST_F(TranscodeTimestamps, CopyFromATransportStreamIntoOtherContainers) {
    for (const char* name : {"copy.mkv", "copy.avi", "copy.mp4"}) {
        SCOPED_TRACE(name);
        const std::string output = Prepare({{JumpingStream(30)}}, {{"vcodec", "copy"}}, name);
        RunToEnd();
        EXPECT_EQ(test::ProbePackets(output, "v").size(), 50u);
    }
}

} // namespace
} // namespace cw
