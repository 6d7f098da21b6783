// The player's sound, heard through SDL's disk driver (which plays in real time into a file):
// volume and mute, pause, the conversion of any decoder's output to 16-bit stereo, the
// choice of the audio stream, and playing on without a sound device.
#include "engine/PlayerFixtures.h"
#include "loader/FFmpegLoader.h"
#include "player/Player.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace cw {
namespace {

using test::PlayerFixture;
using test::TPlayerWatch;

class PlayerAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::LoadPlayerLibraries()) << FFmpegLoader().LastErrMsg();
        Output = Folder.File("sound.raw");
        test::UseDiskAudio(Output);
    }
    void TearDown() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Plays the file until the position has reached atLeast microseconds, then stops.
    void PlayUntil(TFFPlayer& player, const std::string& file, int64_t atLeast) {
        TPlayerWatch watch(player);
        ASSERT_TRUE(player.Open(file)) << player.LastErrMsg();
        EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return watch.LastPosition() >= atLeast; }))
            << "the clock did not run";
        player.Stop(true);
    }

    test::TTempFolder Folder;
    std::string Output;
};

// The loudest sample of each channel of interleaved stereo, leaving out the first 0.1 s
// (the decoder's start-up).
std::pair<int, int> Peaks(const std::vector<int16_t>& samples, int rate) {
    int left = 0, right = 0;
    for (size_t i = size_t(rate / 10) * 2; i + 1 < samples.size(); i += 2) {
        left = std::max(left, std::abs(int(samples[i])));
        right = std::max(right, std::abs(int(samples[i + 1])));
    }
    return {left, right};
}

TEST_F(PlayerAudioTest, VolumeAndMuteDecideWhatIsHeardWhileTheClockRuns) {
    struct rCase {
        const char* Name;
        int Volume;
        bool Mute, Silent;
    } const cases[] = {
        {"full volume", 128, false, false},
        {"volume 0", 0, false, true},
        {"muted", 128, true, true},
    };
    for (const rCase& c : cases) {
        TFFPlayer player;
        player.SetAudioVolume(c.Volume);
        player.SetMute(c.Mute);
        PlayUntil(player, PlayerFixture("tone"), 500'000);
        const auto [left, right] = Peaks(test::ReadSamples(Output), 44100);
        EXPECT_EQ(left == 0 && right == 0, c.Silent)
            << c.Name << ": peaks " << left << ", " << right;
    }
}

TEST_F(PlayerAudioTest, PauseGivesSilenceAndStopsTheClock) {
    constexpr size_t bytesPerSecond = 44100 * 4;
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("tone"))) << player.LastErrMsg();
    ASSERT_TRUE(TPlayerWatch::WaitFor([&] { return watch.LastPosition() >= 300'000; }));
    player.Pause();
    EXPECT_TRUE(player.Paused());
    EXPECT_EQ(watch.States().back(), psPause);
    // What was already on its way to the device plays out first.
    const size_t paused = test::FileSize(Output);
    ASSERT_TRUE(TPlayerWatch::WaitFor(
        [&] { return test::FileSize(Output) >= paused + bytesPerSecond / 4; }));
    const size_t reports = watch.Positions().size();
    const size_t silentFrom = test::FileSize(Output);
    ASSERT_TRUE(TPlayerWatch::WaitFor(
        [&] { return test::FileSize(Output) >= silentFrom + bytesPerSecond / 2; }));
    EXPECT_EQ(watch.Positions().size(), reports) << "the clock stood still";
    const std::vector<int16_t> silence = test::ReadSamples(Output, silentFrom);
    ASSERT_FALSE(silence.empty());
    EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](int16_t s) { return s == 0; }));

    player.Resume();
    EXPECT_EQ(watch.States().back(), psResume);
    EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return watch.Positions().size() > reports; }));
    player.Stop(true);
}

TEST_F(PlayerAudioTest, AnyDecoderOutputPlaysAsSixteenBitStereo) {
    // Both are decoded to 32-bit float planes; the 6-channel one has its tone in front-left
    // only, which the mix-down puts on the left.
    struct rCase {
        const char* Recipe;
        bool LeftLoud, RightLoud;
    } const cases[] = {{"six", true, false}, {"av", true, true}};
    for (const rCase& c : cases) {
        TFFPlayer player;
        PlayUntil(player, PlayerFixture(c.Recipe), 500'000);
        const auto [left, right] = Peaks(test::ReadSamples(Output), 48000);
        EXPECT_EQ(left > 1000, c.LeftLoud) << c.Recipe << ": left peak " << left;
        EXPECT_EQ(right > 1000, c.RightLoud) << c.Recipe << ": right peak " << right;
        EXPECT_LT(std::min(left, right), c.LeftLoud && c.RightLoud ? 32767 : 100) << c.Recipe;
    }
}

TEST_F(PlayerAudioTest, TheFirstAudioStreamPlaysWhateverComesBeforeIt) {
    // Subtitles first, then video, a tone and a silent stream.
    TFFPlayer player;
    TPlayerWatch watch(player);
    ASSERT_TRUE(player.Open(PlayerFixture("streams"))) << player.LastErrMsg();
    EXPECT_EQ(watch.FrameWidth(), 320);
    EXPECT_TRUE(TPlayerWatch::WaitFor([&] { return watch.LastPosition() >= 500'000; }));
    player.Stop(true);
    EXPECT_GT(Peaks(test::ReadSamples(Output), 48000).first, 1000) << "the tone, not the silence";
}

TEST_F(PlayerAudioTest, WithoutSoundVideoPlaysOnItsOwnClockAndSoundAloneDoesNotOpen) {
    TFFPlayer player;
    player.SetDisableAudio(true);
    PlayUntil(player, PlayerFixture("av"), 500'000);
    EXPECT_EQ(test::FileSize(Output), 0u) << "DisableAudio: no device was opened";

    // A device that cannot be opened: the disk driver's file in a folder that does not exist.
    test::UseDiskAudio(Folder.File("missing/sound.raw"));
    TFFPlayer deaf;
    PlayUntil(deaf, PlayerFixture("av"), 500'000);
    EXPECT_FALSE(deaf.Open(PlayerFixture("tone")));
    EXPECT_EQ(deaf.LastErrMsg(),
              PlayerFixture("tone") + ": could not open codecs, no stream to play.");
}

} // namespace
} // namespace cw
