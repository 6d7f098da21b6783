// The player's arithmetic, with the worked examples its display and schedule are built on:
// picture placement, the refresh delays against the audio clock, stream choice, position
// reports and seek requests.
#include "player/Clocks.h"
#include "player/PictureGeometry.h"
#include "player/PlayContext.h"
#include "player/PositionReport.h"
#include "player/StreamChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace cw {

// How failures show a rectangle (found by argument lookup, so beside the type's namespace).
void PrintTo(const TDisplayRect& r, std::ostream* os) {
    *os << "{" << r.X << ", " << r.Y << ", " << r.W << ", " << r.H << "}";
}

namespace {

struct rPlacementCase {
    const char* Name;
    float AspectRatio;
    int DisplayWidth, DisplayHeight;
    AVRational StreamSar, CodecSar;
    int PictureWidth, PictureHeight;
    TDisplayRect Expected;
};

TEST(PictureGeometry, PlacesThePictureCentredAtItsAspectWithEvenSizes) {
    const rPlacementCase cases[] = {
        // round(250 * 4/3) = 333, lowest bit cleared.
        {"4:3 in 400x250", 0, 400, 250, {1, 1}, {1, 1}, 640, 480, {34, 0, 332, 250}},
        {"fill", -1, 400, 250, {1, 1}, {1, 1}, 640, 480, {0, 0, 400, 250}},
        // 587 is too wide: w = 340, h = round(340 / 2.35) = 145 -> 144.
        {"forced 2.35", 2.35f, 340, 250, {1, 1}, {1, 1}, 640, 480, {0, 53, 340, 144}},
        {"no aspect at all is square pixels",
         0,
         400,
         300,
         {0, 1},
         {0, 1},
         320,
         240,
         {0, 0, 400, 300}},
        {"the stream's aspect before the decoder's",
         0,
         400,
         400,
         {2, 1},
         {1, 1},
         100,
         100,
         {0, 100, 400, 200}},
        // 16:15 pixels of a 720x576 picture are 4:3.
        {"the decoder's aspect without the stream's",
         0,
         1000,
         600,
         {0, 1},
         {16, 15},
         720,
         576,
         {100, 0, 800, 600}},
    };
    for (const auto& c : cases) {
        const float aspect =
            PictureAspect(c.AspectRatio, c.DisplayWidth, c.DisplayHeight, c.StreamSar, c.CodecSar,
                          c.PictureWidth, c.PictureHeight);
        EXPECT_EQ(PlacePicture(aspect, c.DisplayWidth, c.DisplayHeight), c.Expected) << c.Name;
    }
}

struct rDelayCase {
    const char* Name;
    double LastPictureTime, LastFrameDelay, PictureTime;
    bool HasAudio;
    double MasterClock;
    double ExpectedDelay, ExpectedLastFrameDelay;
    int ExpectedMilliseconds;
};

TEST(RefreshDelay, FollowsTheAudioClockWithinTenSeconds) {
    const rDelayCase cases[] = {
        // 25 pictures a second in step: exactly 0.04 s, and 40.5 rounds to the even 40.
        {"in step", 0, 0.04, 0.04, true, 0.03, 0.04, 0.04, 40},
        // Late: shown at once (the shortest wait, 10 ms) until caught up.
        {"0.5 s behind", 0, 0.04, 0.04, true, 0.54, 0.01, 0.04, 10},
        // Early: twice the picture's duration.
        {"0.5 s ahead", 0, 0.04, 0.04, true, -0.46, 0.08, 0.04, 80},
        // A jump of the picture times is not a frame duration.
        {"3 s jump", 1.00, 0.04, 4.00, true, 4.00, 0.04, 0.04, 40},
        {"12 s apart", 0, 0.04, 0.04, true, 12.04, 0.04, 0.04, 40},
        // Without audio the pictures keep their own rate (here 4 a second).
        {"video only", 1.00, 0.04, 1.25, false, 99.0, 0.25, 0.25, 250},
        {"picture time going back", 1.00, 0.05, 0.50, false, 0, 0.05, 0.05, 50},
    };
    for (const auto& c : cases) {
        TVideoTiming timing = StartVideoTiming(0);
        timing.LastPictureTime = c.LastPictureTime;
        timing.LastFrameDelay = c.LastFrameDelay;
        // The frame timer starts at the wall clock's 0, so the delay is the frame timer's step.
        const double delay = TargetDelay(timing, c.PictureTime, c.HasAudio, c.MasterClock, 0);
        EXPECT_NEAR(delay, c.ExpectedDelay, 1e-9) << c.Name;
        EXPECT_DOUBLE_EQ(timing.LastFrameDelay, c.ExpectedLastFrameDelay) << c.Name;
        EXPECT_DOUBLE_EQ(timing.LastPictureTime, c.PictureTime) << c.Name;
        EXPECT_EQ(RefreshMilliseconds(delay), c.ExpectedMilliseconds) << c.Name;
    }
}

TEST(RefreshSchedule, IdleRefreshesAndRounding) {
    EXPECT_EQ(IdleRefreshMilliseconds(false, true, false), 40) << "audio only: the waveform";
    EXPECT_EQ(IdleRefreshMilliseconds(false, false, false), 100);
    EXPECT_EQ(IdleRefreshMilliseconds(true, true, false), 1) << "a picture is about to come";
    EXPECT_EQ(IdleRefreshMilliseconds(true, true, true), 10) << "paused: none is coming";
    EXPECT_EQ(RefreshMilliseconds(0.04), 40);
    EXPECT_EQ(RefreshMilliseconds(0.0415), 42);
    EXPECT_EQ(RefreshMilliseconds(0), 1);
}

TEST(VideoClock, StandsWhilePausedAndGoesOnFromThereAfterResuming) {
    TVideoTiming timing = StartVideoTiming(1'000'000);
    timing.CurrentPictureTime = 5.0;
    EXPECT_DOUBLE_EQ(VideoClockReading(timing, false, 1'020'000), 5.02);
    EXPECT_DOUBLE_EQ(VideoClockReading(timing, true, 9'000'000), 5.0);
    const double frameTimer = timing.FrameTimer;
    ResumeVideoTiming(timing, 9'000'000);
    EXPECT_DOUBLE_EQ(VideoClockReading(timing, false, 9'010'000), 5.01);
    EXPECT_DOUBLE_EQ(timing.FrameTimer, frameTimer + 8.0);
}

struct rChoiceCase {
    const char* Name;
    std::vector<TStreamKind> Kinds;
    bool DisableAudio, DisableVideo;
    TStreamChoice Expected;
};

TEST(StreamChoice, TakesTheFirstAudioAndVideoStreamAndNoSubtitle) {
    using K = TStreamKind;
    const rChoiceCase cases[] = {
        {"subtitle first", {K::Subtitle, K::Video, K::Audio}, false, false, {2, 1, -1}},
        {"two audio streams", {K::Audio, K::Audio, K::Video}, false, false, {0, 2, -1}},
        {"audio disabled", {K::Video, K::Audio}, true, false, {-1, 0, -1}},
        {"video disabled", {K::Video, K::Audio, K::Subtitle}, false, true, {1, -1, -1}},
        {"cover art is no video", {K::Audio, K::Other}, false, false, {0, -1, -1}},
        {"nothing to play", {K::Subtitle, K::Other}, false, false, {-1, -1, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseStreams(c.Kinds, c.DisableAudio, c.DisableVideo), c.Expected) << c.Name;
}

TEST(PositionReport, ReportsMovesOfMoreThanTenMillisecondsAndTheEndOnce) {
    constexpr int64_t duration = 1'000'000;
    const std::pair<int64_t, std::optional<int64_t>> steps[] = {
        {0, 0},
        {5'000, std::nullopt},
        {10'000, std::nullopt}, // exactly 10 ms is not more
        {10'001, 10'001},
        {3'000, std::nullopt}, // backwards counts the same
        {-1, -1},
        {995'000, 995'000},
        {1'002'000, duration}, // past the end: the end, although only 5 ms away
        {1'500'000, std::nullopt},
        {400'000, 400'000},
    };
    TPositionReporter reporter;
    for (const auto& [position, expected] : steps)
        EXPECT_EQ(reporter.Update(position, duration), expected) << "at " << position;
    EXPECT_EQ(reporter.Update(2'000'000, -1), 2'000'000) << "an unknown duration is no end";
}

TEST(SeekRequest, ASecondRequestIsIgnoredWhileTheFirstIsPending) {
    TSeekRequest seek;
    EXPECT_TRUE(seek.Place(1'000'000, 0, 4));
    EXPECT_FALSE(seek.Place(9'000'000, 0, 4));
    int64_t target = 0, relative = -1;
    int flags = 0;
    ASSERT_TRUE(seek.Peek(target, relative, flags));
    EXPECT_EQ(target, 1'000'000);
    EXPECT_EQ(relative, 0);
    EXPECT_EQ(flags, 4);
    seek.Done();
    EXPECT_FALSE(seek.Pending());
    EXPECT_TRUE(seek.Place(9'000'000, 0, 4));
}

} // namespace
} // namespace cw
