// Decoders sharing the machine's cores: their pictures are the same at any thread count.
#include "engine/TranscodeFixtures.h"
#include "util/DecoderThreads.h"

namespace cw {
namespace {

class DecoderThreads : public test::TranscodeRun {
protected:
    void TearDown() override { SetDecoderThreadCeiling(0); }
};

// Pictures of four slices each, decoded by one thread and by several: a slice decoded out of
// turn, or its edges filtered before its neighbour is there, changes the pictures; a picture
// held back by a frame thread must still get its own time, and the last ones must come out.
TEST_F(DecoderThreads, SeveralThreadsGiveTheSamePicturesAsOne) {
    const struct {
        std::string Codec, Slices;
    } cases[] = {{"libx264", "-slices 4"}, {"libx265", "-x265-params slices=4:log-level=error"}};
    for (const auto& [codec, slices] : cases) {
        SCOPED_TRACE(codec);
        const std::string input =
            test::MediaFixture("threads-" + codec + ".mkv",
                               "-f lavfi -i testsrc2=size=640x360:rate=25:duration=2 -c:v " +
                                   codec + " " + slices + " -pix_fmt yuv420p -g 50 -bf 3");
        std::vector<std::string> pictures;
        for (int threads : {1, 4}) {
            SetDecoderThreadCeiling(threads);
            const std::string output =
                Prepare({{input}}, {{"vcodec", "rawvideo"}, {"s", "320x180"}},
                        codec + "-" + std::to_string(threads) + ".nut");
            RunToEnd();
            pictures.push_back(
                test::RunFfprobe(output, "packet=pts,data_hash -show_data_hash md5"));
        }
        EXPECT_EQ(std::count(pictures[0].begin(), pictures[0].end(), '\n'), 2 * 50); // time, hash
        EXPECT_EQ(pictures[0], pictures[1]);
    }
}

TEST(DecoderThreadShare, RunningConversionsShareTheCeilingAtLeastOneEach) {
    SetDecoderThreadCeiling(8);
    {
        const TDecoderThreadShare first;
        EXPECT_EQ(first.Threads(), 8 + 1);
        const TDecoderThreadShare second, third;
        EXPECT_EQ(second.Threads(), 4 + 1);
        EXPECT_EQ(third.Threads(), 2 + 1);
        const TDecoderThreadShare fourth, fifth;
        EXPECT_EQ(fifth.Threads(), 1) << "one core each: one thread";
        std::vector<std::unique_ptr<TDecoderThreadShare>> many;
        for (int i = 0; i < 10; ++i)
            many.push_back(std::make_unique<TDecoderThreadShare>());
        EXPECT_EQ(many.back()->Threads(), 1);
    }
    EXPECT_EQ(TDecoderThreadShare().Threads(), 8 + 1) << "every share was given back";
    SetDecoderThreadCeiling(0);
}

// Two threads only above 720 lines, counted on the shorter side: a portrait 720p video is no
// bigger than a landscape one, and an unknown size gets the safe single thread.
TEST(PreviewVideoDecoderThreads, TwoAbove720LinesOnTheShorterSide) {
    const struct {
        int Width, Height, Threads;
    } cases[] = {{1920, 1080, 2}, {1080, 1920, 2}, {1280, 720, 1}, {720, 1280, 1},
                 {1280, 721, 2},  {3840, 2160, 2}, {640, 480, 1},  {0, 0, 1}};
    for (const auto& [width, height, threads] : cases)
        EXPECT_EQ(PreviewVideoDecoderThreads(width, height), threads) << width << "x" << height;
}

} // namespace
} // namespace cw
