// The player component end to end, headless: opening and its failures, stopping (also while
// the input trickles in), the end of a file, every picture shown whatever the decoder threads,
// seeking past the end, still pictures, and what the display shows (aspect, redraw, hooked
// pictures, the waveform of a file without video).
#include "engine/PlayerFixtures.h"
#include "ffutils/FFUtils.h"
#include "loader/FFmpegLoader.h"
#include "loader/SDLStubs.h"
#include "player/Player.h"
#include "support/FileServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace cw {
namespace {

using test::PlayerFixture;
using test::TPlayerWatch;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::LoadPlayerLibraries()) << FFmpegLoader().LastErrMsg();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

// Nothing of SDL is left initialised: no window, device or timer. While a player exists it
// keeps SDL's video up between its playbacks; a playback's own subsystems end with it.
bool SdlIdle(bool playerAlive) {
    return SDLStubs.SDL_WasInit(playerAlive ? SDL_INIT_AUDIO | SDL_INIT_TIMER : 0) == 0;
}

TEST_F(PlayerTest, BadInputFailsWithItsTextLeavesNothingRunningAndTheNextFilePlays) {
    test::TTempFolder folder;
    const std::string missing = folder.File("missing.mp4");
    struct rCase {
        const char* Name;
        std::string File, Text;
    };
    const rCase cases[] = {
        {"missing", missing, ErrorText(missing, AVERROR(ENOENT))},
        {"text", PlayerFixture("text"), ErrorText(PlayerFixture("text"), AVERROR_INVALIDDATA)},
        {"cut short", PlayerFixture("cut"), ErrorText(PlayerFixture("cut"), AVERROR_INVALIDDATA)},
        {"nothing to play", PlayerFixture("subtitle"),
         PlayerFixture("subtitle") + ": could not open codecs, no stream to play."},
    };
    TFFPlayer player;
    TPlayerWatch watch(player);
    const int threads = test::ThreadCount();
    for (const rCase& c : cases) {
        EXPECT_FALSE(player.Open(c.File)) << c.Name;
        EXPECT_EQ(player.LastErrMsg(), c.Text) << c.Name;
        EXPECT_FALSE(player.Playing()) << c.Name;
        // (A thread of the libraries may take a moment to end after the call returned.)
        EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return test::ThreadCount() <= threads; }, 5))
            << c.Name << ": " << test::ThreadCount() << " threads, " << threads << " before";
        EXPECT_TRUE(SdlIdle(true)) << c.Name;
    }
    ASSERT_TRUE(player.Open(PlayerFixture("av"))) << player.LastErrMsg();
    EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Presents() > 0; }));
    player.Stop(true);
    EXPECT_EQ(watch.States().front(), psPlay) << "a failed open raises no state";
    EXPECT_EQ(watch.States().back(), psStop);
}

// Leaves the process `room` bytes of address space beyond what it has mapped now.
void LimitAddressSpace(size_t room) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t mapped = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            mapped = std::stoull(line.substr(7)) * 1024;
    const rlimit limit{mapped + room, mapped + room};
    setrlimit(RLIMIT_AS, &limit);
}

// A thread the system refuses (here: no address space left for its stack) fails the open
// with its text instead of ending the program.
TEST_F(PlayerTest, AThreadTheSystemRefusesFailsTheOpenWithItsText) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory needs the address space this takes away";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string file = PlayerFixture("av");
    EXPECT_EXIT(
        {
            TFFPlayer player;
            // SDL's own threads (its timer's) are up before the limit: the player's are the
            // ones refused.
            SDLStubs.SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS | SDL_INIT_AUDIO);
            LimitAddressSpace(1 << 20); // far less than a thread's stack
            const bool opened = player.Open(file);
            std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
            std::_Exit(opened ? 1 : 0);
        },
        testing::ExitedWithCode(0), "SDL_CreateThread\\(\\) failed\\.");
}

TEST_F(PlayerTest, WithoutItsLibrariesNothingOpens) {
    FFmpegLoader().UnloadLib(TLibraryId::libSDL);
    TFFPlayer player;
    EXPECT_FALSE(player.Open(PlayerFixture("av")));
    EXPECT_EQ(player.LastErrMsg(), "libav or libsdl not loaded.");
    EXPECT_TRUE(player.LoadAVLibs(test::DllFolder())) << player.LastErrMsg();
    EXPECT_TRUE(TCustomPlayer::AVLibsLoaded());
}

// Bytes the program has allocated and not freed (all of malloc's arenas).
size_t BytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST_F(PlayerTest, OpeningStopsWhatPlaysAndManyCyclesLeaveNothingBehind) {
    const int threads = test::ThreadCount();
    {
        TFFPlayer player, other;
        TPlayerWatch watch(player);
        ASSERT_TRUE(player.Open(PlayerFixture("long"))) << player.LastErrMsg();
        ASSERT_TRUE(player.Open(PlayerFixture("av"))) << player.LastErrMsg();
        EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return watch.StateCount(psPlay) == 2; }));
        EXPECT_EQ(watch.States()[1], psStop) << "the first file stopped before the second played";
        // Another player in the process takes over: one plays at a time.
        ASSERT_TRUE(other.Open(PlayerFixture("av"))) << other.LastErrMsg();
        EXPECT_FALSE(player.Playing());
        EXPECT_EQ(watch.States().back(), psStop);
        other.Stop(true);

        [[maybe_unused]] size_t warmedUp = 0;
        for (int cycle = 0; cycle < 110; ++cycle) {
            if (cycle == 10)
                warmedUp = BytesInUse();
            ASSERT_TRUE(player.Open(PlayerFixture("av"))) << cycle << ": " << player.LastErrMsg();
            player.Stop(true);
        }
        EXPECT_TRUE(SdlIdle(true));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // (Sanitizers keep their own books, and find leaks by themselves.)
        EXPECT_LT(BytesInUse(), warmedUp + 256 * 1024) << "100 playbacks kept memory";
#endif
    }
    EXPECT_EQ(test::ThreadCount(), threads);
    EXPECT_TRUE(SdlIdle(false));
}

TEST_F(PlayerTest, TheEndIsRaisedUntilStoppedAndTheDurationReportedOnce) {
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("av"))) << player.LastErrMsg();
    // The end may be raised a little before the clock has reached the duration.
    ASSERT_TRUE(TPlayerWatch::WaitFor(
        [&] { return watch.StateCount(psEnd) >= 2 && watch.LastPosition() == watch.Duration(); }));
    player.Stop(false);
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.StateCount(psStop) == 1; }));

    const std::vector<TPlayState> states = watch.States();
    EXPECT_EQ(states.front(), psPlay);
    EXPECT_EQ(states.back(), psStop);
    const std::vector<int64_t> positions = watch.Positions();
    ASSERT_GT(watch.Duration(), 0);
    EXPECT_EQ(positions.back(), watch.Duration());
    EXPECT_EQ(std::count(positions.begin(), positions.end(), watch.Duration()), 1);
    for (size_t i = 1; i < positions.size(); ++i) {
        if (positions[i] != watch.Duration()) {
            EXPECT_GT(std::abs(positions[i] - positions[i - 1]), 10000) << "report " << i;
        }
    }
}

// Every picture is shown once, whether one decoder thread decodes it or, above 720 lines, two
// frame threads, which hand each picture out a packet later and the last one only when the
// end of the file drains them.
TEST_F(PlayerTest, EveryPictureIsShownOnceWhateverTheDecoderThreads) {
    const struct {
        std::string Recipe;
        int Pictures;
    } cases[] = {{"av", 50}, {"hd", 25}};
    for (const auto& [recipe, pictures] : cases) {
        SCOPED_TRACE(recipe);
        TFFPlayer player;
        TPlayerWatch watch(player);
        ASSERT_TRUE(player.Open(PlayerFixture(recipe))) << player.LastErrMsg();
        EXPECT_TRUE(TPlayerWatch::WaitFor(
            [&] { return watch.Presents() >= pictures && watch.StateCount(psEnd) > 0; }));
        player.Stop(true);
        EXPECT_EQ(watch.Presents(), pictures);
    }
}

TEST_F(PlayerTest, StopWithoutWaitingReturnsAtOnceEvenInsideAPositionReport) {
    // The event loop waits for this handler; a Stop that waited for the loop would never
    // return.
    TFFPlayer player;
    TPlayerWatch watch(player);
    bool stopped = false;
    watch.AfterPosition = [&](int64_t) {
        if (!std::exchange(stopped, true))
            player.Stop(false);
    };
    ASSERT_TRUE(player.Open(PlayerFixture("long"))) << player.LastErrMsg();
    EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return watch.StateCount(psStop) == 1; }));
    EXPECT_FALSE(player.Playing());
}

TEST_F(PlayerTest, SeekingPastTheEndGoesToTheEnd) {
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("long"))) << player.LastErrMsg();
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.LastPosition() >= 0; }));
    player.Seek(watch.Duration() * 3);
    EXPECT_TRUE(TPlayerWatch::WaitFor(
        [&] { return watch.LastPosition() == watch.Duration() && watch.StateCount(psEnd) > 0; }));
    const std::vector<int64_t> positions = watch.Positions();
    int64_t jump = 0;
    for (size_t i = 1; i < positions.size(); ++i)
        jump = std::max(jump, positions[i] - positions[i - 1]);
    EXPECT_GT(jump, 10'000'000) << "it jumped instead of playing 20 s through";
    player.Stop(true);
}

// A seek shows the picture asked for, not the key frame before it (10 s earlier here), and
// the position it reports is that picture's.
TEST_F(PlayerTest, ASeekLandsOnThePictureAskedFor) {
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("keys"))) << player.LastErrMsg();
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.LastPosition() >= 0; }));
    player.Seek(13'000'000);
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.LastPosition() >= 5'000'000; }));
    TBitmap24 shot;
    ASSERT_TRUE(player.CaptureDisplay(shot));
    int64_t landed = -1;
    for (int64_t position : watch.Positions())
        if (landed < 0 && position >= 5'000'000)
            landed = position;
    EXPECT_GE(landed, 13'000'000);
    EXPECT_LT(landed, 13'200'000);
    // Still within the first few pictures of second 13 (blue-green-red order).
    const uint8_t* pixel = shot.ScanLine(shot.Height() / 2) + shot.Width() / 2 * 3;
    EXPECT_NEAR(pixel[2], 12 * 13, 8);
    EXPECT_LT(pixel[1], 80);
    player.Stop(true);
}

// Paused, each seek shows its own landing: a seek placed while the one before is still
// decoding its way to its picture is not taken as answered by that picture.
TEST_F(PlayerTest, ASeekWhilePausedAndStillLandingShowsItsOwnPicture) {
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("keys"))) << player.LastErrMsg();
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.LastPosition() >= 0; }));
    player.Pause();
    // The first lands on a key frame, so its picture is on its way at once; the second is
    // placed as soon as the first is taken. (The moment is a matter of timing: a few rounds.)
    for (int round = 0; round < 10; ++round) {
        const int64_t second = 1'000'000 + round * 40'000;
        ASSERT_TRUE(player.Seek(10'000'000));
        bool placed = false;
        ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return placed = placed || player.Seek(second); }));
        EXPECT_TRUE(TPlayerWatch::WaitFor(
            [&] { return std::abs(watch.LastPosition() - second) < 1000; }, 10))
            << "showing " << watch.LastPosition() << " instead of " << second;
    }
    player.Stop(true);
}

TEST_F(PlayerTest, AStillPictureHasNoDurationAndNoPositions) {
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("still"))) << player.LastErrMsg();
    EXPECT_EQ(watch.Duration(), 0);
    EXPECT_EQ(watch.FrameWidth(), 64);
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Presents() > 0; }));
    // A capture is served after the refresh that showed the picture has reported (or not).
    TBitmap24 shot;
    EXPECT_TRUE(player.CaptureDisplay(shot));
    EXPECT_TRUE(watch.Positions().empty());
    player.Stop(true);
}

bool ColumnBlack(const TBitmap24& bitmap, int x) {
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* pixel = bitmap.ScanLine(y) + x * 3;
        if (pixel[0] > 16 || pixel[1] > 16 || pixel[2] > 16)
            return false;
    }
    return true;
}

TEST_F(PlayerTest, TheDisplayKeepsTheAspectAndRedrawsWhenItChanges) {
    TFFPlayer player;
    TPlayerWatch watch(player, 400, 250);
    ASSERT_TRUE(player.Open(PlayerFixture("av"))) << player.LastErrMsg();
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Presents() > 0; }));
    TBitmap24 shot;
    ASSERT_TRUE(player.CaptureDisplay(shot));
    ASSERT_EQ(shot.Width(), 400);
    ASSERT_EQ(shot.Height(), 250);
    // 4:3 in 400x250: 332x250 at x = 34.
    EXPECT_TRUE(ColumnBlack(shot, 33));
    EXPECT_FALSE(ColumnBlack(shot, 34));
    EXPECT_FALSE(ColumnBlack(shot, 365));
    EXPECT_TRUE(ColumnBlack(shot, 366));

    player.SetAspectRatio(-1);
    ASSERT_TRUE(player.CaptureDisplay(shot));
    EXPECT_FALSE(ColumnBlack(shot, 0)) << "filled";
    EXPECT_FALSE(ColumnBlack(shot, 399));
    player.Stop(true);
}

// Left half red, right half blue, stored on its side (320x180, a quarter turn clockwise to
// show): the player reports it 180x320 and shows it portrait, red on top.
TEST_F(PlayerTest, APortraitPhoneVideoIsShownUpright) {
    test::TTempFolder folder;
    const std::string phone = folder.File("phone.mp4");
    ASSERT_TRUE(test::RunFfmpeg(
        "-f lavfi -i 'color=c=red:s=160x180:d=2[l];color=c=blue:s=160x180:d=2[r];[l][r]hstack' "
        "-c:v libx264 -pix_fmt yuv420p " +
        test::ShellQuote(phone)));
    ASSERT_TRUE(test::SetDisplayRotation(phone, 90));
    TFFPlayer player;
    TPlayerWatch watch(player, 400, 250);
    ASSERT_TRUE(player.Open(phone)) << player.LastErrMsg();
    EXPECT_EQ(watch.FrameWidth(), 180);
    EXPECT_EQ(watch.FrameHeight(), 320);
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Presents() > 0; }));
    TBitmap24 shot;
    ASSERT_TRUE(player.CaptureDisplay(shot));
    ASSERT_EQ(shot.Height(), 250);
    // 9:16 in 400x250: about 140x250 in the middle.
    EXPECT_TRUE(ColumnBlack(shot, 120));
    EXPECT_FALSE(ColumnBlack(shot, 200));
    EXPECT_TRUE(ColumnBlack(shot, 280));
    const uint8_t* top = shot.ScanLine(20) + 200 * 3;
    const uint8_t* bottom = shot.ScanLine(230) + 200 * 3;
    EXPECT_GT(top[2], 150) << "red on top";
    EXPECT_LT(top[0], 100);
    EXPECT_GT(bottom[0], 150) << "blue at the bottom";
    EXPECT_LT(bottom[2], 100);
    player.Stop(true);
}

TEST_F(PlayerTest, AHookedPictureIsWhatTheDisplayShows) {
    TFFPlayer player;
    TPlayerWatch watch(player);
    std::atomic<int64_t> firstPts{-1};
    player.SetHook(true);
    player.SetOnHook([&](TBitmap24& bitmap, int64_t pts) {
        int64_t none = -1;
        firstPts.compare_exchange_strong(none, pts);
        for (int y = 0; y < bitmap.Height(); ++y) {
            uint8_t* pixel = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x, pixel += 3) {
                pixel[0] = 0;   // blue
                pixel[1] = 0;   // green
                pixel[2] = 255; // red
            }
        }
    });
    ASSERT_TRUE(player.Open(PlayerFixture("av"))) << player.LastErrMsg();
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Presents() > 0; }));
    TBitmap24 shot;
    ASSERT_TRUE(player.CaptureDisplay(shot));
    const uint8_t* centre = shot.ScanLine(shot.Height() / 2) + shot.Width() / 2 * 3;
    EXPECT_GT(centre[2], 200);
    EXPECT_LT(centre[1], 60);
    EXPECT_LT(centre[0], 60);
    EXPECT_EQ(firstPts.load(), 0) << "the first picture, from the start of the file";
    player.Stop(true);
}

TEST_F(PlayerTest, AFileWithoutVideoShowsItsWaveformWhiteOnBlackOneBandPerChannel) {
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("tone"))) << player.LastErrMsg();
    EXPECT_EQ(watch.FrameWidth(), -1);
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Presents() >= 5; }));
    TBitmap24 shot;
    ASSERT_TRUE(player.CaptureDisplay(shot));
    ASSERT_EQ(shot.Width(), 640);
    ASSERT_EQ(shot.Height(), 480);
    auto white = [&](int x, int y) {
        const uint8_t* p = shot.ScanLine(y) + x * 3;
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    int whiteInBand[2] = {0, 0}, otherColours = 0, whiteFarFromCentre = 0;
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x) {
            const uint8_t* p = shot.ScanLine(y) + x * 3;
            const bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (!black && !white(x, y))
                ++otherColours;
            if (white(x, y) && y != 240) {
                const int band = y / 240, centre = band * 240 + 120;
                ++whiteInBand[band];
                // The tone's amplitude (1/8 of full scale) reaches 9/20 of it: 13 rows.
                if (std::abs(y - centre) > 14)
                    ++whiteFarFromCentre;
            }
        }
    }
    EXPECT_EQ(otherColours, 0);
    EXPECT_GT(whiteInBand[0], 640) << "left channel";
    EXPECT_GT(whiteInBand[1], 640) << "right channel";
    EXPECT_EQ(whiteFarFromCentre, 0);
    for (int x = 0; x < 640; ++x)
        ASSERT_TRUE(white(x, 240)) << "the line between the bands, at " << x;
    player.Stop(true);
}

TEST_F(PlayerTest, StoppingWhileTheInputTricklesInReturnsThroughTheInterrupt) {
    // The first half at once (enough to open and play a little), then a byte every 100 ms.
    const std::string file = PlayerFixture("streams");
    test::TSlowFileServer server(file, test::FileBytes(file).size() / 2,
                                 std::chrono::milliseconds(100));
    TFFPlayer player;
    TPlayerWatch watch(player);
    const bool opened = player.Open(server.Url());
    EXPECT_TRUE(opened) << player.LastErrMsg();
    if (opened) {
        EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Presents() > 0; }));
        player.Stop(true);
    }
    EXPECT_FALSE(player.Playing());
}

} // namespace
} // namespace cw
