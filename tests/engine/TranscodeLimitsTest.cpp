// Limits that end a conversion early: a recording time, a file size, a frame count, and the
// end of the shortest input. Each ends the run as finished, with a complete output.
#include "engine/TranscodeFixtures.h"

#include <filesystem>

namespace cw {
namespace {

class TranscodeLimits : public test::TranscodeRun {};

TEST_F(TranscodeLimits, RecordingTimeCutsEveryStreamAtItsValue) {
    struct TCase {
        const char* Name;
        test::TOptionList Options;
    };
    const TCase cases[] = {
        {"copied", {{"vcodec", "copy"}, {"acodec", "copy"}, {"t", "1.5"}}},
        {"encoded", {{"vcodec", "mpeg4"}, {"acodec", "mp2"}, {"t", "1.5"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output =
            Prepare({{test::PatternFixture(3)}}, c.Options, std::string(c.Name) + ".mkv");
        RunToEnd();
        EXPECT_TRUE(Engine.Finished());
        // The loop stops once the stream furthest behind has reached 1.5 s: video ends with
        // the frame that crossed the line (the 38th of 40 ms, or one the decoder still held);
        // the sound, read ahead in the input and given whole 52 ms frames, may reach a little
        // further, never less far.
        const auto video = test::ProbePackets(output, "v");
        const auto audio = test::ProbePackets(output, "a");
        EXPECT_GE(video.size(), 38u);
        EXPECT_LE(video.size(), 39u);
        ASSERT_FALSE(audio.empty());
        const double audioLength = audio.back().Pts + audio.back().Duration - audio.front().Pts;
        EXPECT_GE(audioLength, 1.5);
        EXPECT_LT(audioLength, 1.7);
    }
}

TEST_F(TranscodeLimits, FrameLimitCountsWrittenFrames) {
    struct TCase {
        const char* Name;
        test::TOptionList Options;
        size_t Frames;
    };
    const TCase cases[] = {
        {"copied", {{"vcodec", "copy"}, {"an", ""}, {"vframes", "7"}}, 7},
        {"encoded", {{"vcodec", "mpeg4"}, {"an", ""}, {"vframes", "7"}}, 7},
        {"first frame only", {{"vcodec", "mpeg4"}, {"an", ""}, {"vframes", "1"}}, 1},
        {"limit beyond the input", {{"vcodec", "mpeg4"}, {"an", ""}, {"vframes", "1000"}}, 25},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = Prepare({{test::PatternFixture(1)}}, c.Options, "frames.mkv");
        RunToEnd();
        EXPECT_TRUE(Engine.Finished());
        EXPECT_EQ(test::ProbePackets(output, "v").size(), c.Frames);
    }
}

TEST_F(TranscodeLimits, FileSizeLimitStopsJustPastIt) {
    // AVI writes each packet as it comes, so the file grows by one packet per iteration and the
    // limit is overstepped by at most one packet (a key frame is below 12 kB here) plus the
    // index written at the end (16 bytes a packet).
    const int64_t limit = 100000;
    const std::string output = Prepare(
        {{test::LongFixture()}}, {{"vcodec", "copy"}, {"fs", std::to_string(limit)}}, "fs.avi");
    RunToEnd();
    EXPECT_TRUE(Engine.Finished());
    const auto size = int64_t(std::filesystem::file_size(output));
    EXPECT_GT(size, limit);
    EXPECT_LT(size, limit + 14000);
    const auto packets = test::ProbePackets(output, "v");
    ASSERT_FALSE(packets.empty());
    EXPECT_LT(packets.back().Pts, 5.0); // far from the 20 s of the input
}

TEST_F(TranscodeLimits, ShortestInputEndsTheRun) {
    // Video of 1 s from one file, a 3 s tone from another.
    struct TCase {
        const char* Name;
        bool Shortest;
        double AudioEnd;
    };
    const TCase cases[] = {{"shortest", true, 1.0}, {"both to their end", false, 3.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TOptionList options{{"vcodec", "mpeg4"}, {"acodec", "mp2"}};
        if (c.Shortest)
            options.push_back({"shortest", ""});
        const std::string output =
            Prepare({{test::PatternFixture(1, true)}, {test::ToneFixture(3)}}, options, "s.mkv");
        RunToEnd();
        EXPECT_TRUE(Engine.Finished());
        const auto video = test::ProbePackets(output, "v");
        const auto audio = test::ProbePackets(output, "a");
        EXPECT_EQ(video.size(), 25u);
        ASSERT_FALSE(audio.empty());
        EXPECT_NEAR(audio.back().Pts + audio.back().Duration, c.AudioEnd, 0.15);
    }
}

} // namespace
} // namespace cw
