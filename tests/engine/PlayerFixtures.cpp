/*
 * Makes the player tests' media files on demand and keeps them for the rest of the test program,
 * sets up the libraries and SDL to run headless, reads back sound written by SDL's disk driver,
 * counts the process's threads, and records what a player reports. PlayerFixture caches each file
 * by recipe name in one temporary folder. MakeFixture makes a missing file in one of three ways:
 * it writes a text file, truncates a copy of "av", or runs the ffmpeg command line built by
 * Recipe. TPlayerWatch's callbacks store each report and wake waiters, so that WaitFor re-checks
 * its condition after every report.
 */
#include "engine/PlayerFixtures.h"

#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "support/TestSupport.h"
#include "util/SyncCall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace cw::test {
namespace {

// Builds the ffmpeg arguments for a recipe: the inputs, the encoding options and the quoted output
// path. An unknown name gives an empty string.
std::string Recipe(const std::string& name, const std::string& file) {
    const std::string out = ShellQuote(file);
    const std::string picture = "-f lavfi -i testsrc2=size=320x240:rate=25 ";
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=48000 ";
    if (name == "av")
        return picture + tone + "-t 2 -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 " + out;
    if (name == "long")
        return picture + tone + "-t 20 -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 " + out;
    if (name == "hd")
        return "-f lavfi -i testsrc2=size=1920x1080:rate=25 " + tone +
               "-t 1 -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 " + out;
    if (name == "tone")
        return "-f lavfi -i sine=frequency=440:sample_rate=44100 -t 10 -ac 2 " + out;
    if (name == "six")
        return tone + "-t 10 -af 'pan=5.1|c0=c0' -c:a aac " + out;
    if (name == "streams")
        return "-i " + ShellQuote(PlayerFixture("subtitle")) + " " + picture + tone +
               "-f lavfi -i anullsrc=sample_rate=48000 -map 0 -map 1 -map 2 -map 3 -t 2 "
               "-c:s srt -c:v libx264 -pix_fmt yuv420p -c:a aac " +
               out;
    if (name == "mp3")
        return tone + "-t 10 -ac 2 -c:a libmp3lame " + out;
    if (name == "ninety") // exactly 90 s: a WAV's duration comes from its sample count
        return "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 90 -ac 1 " + out;
    // At 25 frame/s, -g 250 places a key frame every 10 s, and -sc_threshold 0 keeps scene changes
    // from adding more. At 13.2 s (frame 5 of that second), red is 12*13 = 156 and green is 50.
    if (name == "keys") // the picture tells its time: red 12 per second, green 10 per frame
        return "-f lavfi -i \"color=c=black:s=160x120:r=25:d=20,format=rgb24,"
               "geq=r='12*floor(T)':g='10*mod(N,25)':b=128\" " +
               tone +
               "-t 20 -c:v libx264 -pix_fmt yuv420p -g 250 -keyint_min 250 "
               "-sc_threshold 0 -c:a aac -ac 2 " +
               out;
    if (name == "still")
        return "-f lavfi -i testsrc=size=64x48 -frames:v 1 " + out;
    return {};
}

std::string MakeFixture(const std::string& name, const std::filesystem::path& folder) {
    // Every recipe name needs an entry here: at() throws std::out_of_range for an unknown one.
    const std::map<std::string, std::string> files = {
        {"av", "av.mp4"},    {"long", "long.mp4"},       {"tone", "tone.wav"},
        {"six", "six.m4a"},  {"streams", "streams.mkv"}, {"still", "still.png"},
        {"cut", "cut.mp4"},  {"text", "notes.mp4"},      {"subtitle", "words.srt"},
        {"mp3", "tone.mp3"}, {"ninety", "ninety.wav"},   {"hd", "hd.mp4"},
        {"keys", "keys.mp4"}};
    const std::string file = (folder / files.at(name)).string();
    if (name == "text") {
        std::ofstream(file) << "These are notes, not a film.\n";
    } else if (name == "subtitle") {
        std::ofstream(file) << "1\n00:00:00,000 --> 00:00:01,500\nHello\n";
    } else if (name == "cut") {
        // The whole "av" file is made, or reused, before its copy is truncated to a third of its
        // size.
        const std::string whole = PlayerFixture("av");
        std::filesystem::copy_file(whole, file);
        std::filesystem::resize_file(file, std::filesystem::file_size(whole) / 3);
    } else {
        // EXPECT rather than ASSERT, so a failed run is recorded but the path is still returned.
        EXPECT_TRUE(RunFfmpeg(Recipe(name, file))) << name;
    }
    return file;
}

} // namespace

bool LoadPlayerLibraries() {
    // The last argument 0 keeps any driver the environment already names.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    FFmpegLoader().SetLibraryPath(DllFolder());
    if (!FFmpegLoader().LoadLibs(PlayerLibs))
        return false;
    DefaultLogger().SetLogLevel(llQuiet);
    return true;
}

std::string PlayerFixture(const std::string& recipe) {
    // Both statics are created on the first call, so every test in the program shares one folder
    // and each file is made only once.
    static TTempFolder folder;
    static std::map<std::string, std::string> made;
    auto found = made.find(recipe);
    if (found == made.end())
        found = made.emplace(recipe, MakeFixture(recipe, folder.Path())).first;
    return found->second;
}

void UseDiskAudio(const std::string& file) {
    // Overwrites any setting. It takes effect when SDL's audio is next initialised.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
}

std::vector<int16_t> ReadSamples(const std::string& file, size_t offset) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(std::streamoff(offset));
    std::vector<int16_t> samples;
    int16_t sample;
    // Reads native-order 16-bit values until no whole one is left. A trailing odd byte is dropped,
    // and an offset past the end gives an empty vector.
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample))
        samples.push_back(sample);
    return samples;
}

size_t FileSize(const std::string& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A missing or unreadable file gives 0 instead of throwing.
    return error ? 0 : size_t(size);
}

int ThreadCount() {
    // The first thread a program starts may bring a sanitizer's own along for good: one is
    // started before the first count, so that counts compare what the code under test left.
    static const bool warmedUp = (std::thread([] {}).join(), true);
    (void)warmedUp;
    int count = 0;
    // On Linux, each entry of /proc/self/task is one thread of this process.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TPlayerWatch::TPlayerWatch(TCustomPlayer& player, int screenWidth, int screenHeight)
    : ScreenWidth_(screenWidth), ScreenHeight_(screenHeight) {
    player.SetOnFileOpen([this](int64_t duration, int32_t width, int32_t height,
                                int32_t& screenWidth, int32_t& screenHeight) {
        Duration_ = duration;
        FrameWidth_ = width;
        FrameHeight_ = height;
        // The player's screen size is overridden only when the constructor was given a positive
        // width.
        if (ScreenWidth_ > 0) {
            screenWidth = ScreenWidth_;
            screenHeight = ScreenHeight_;
        }
    });
    player.SetOnPosition([this](int64_t position) {
        {
            std::lock_guard lock(Lock_);
            Positions_.push_back(position);
        }
        // Runs outside the lock, so the hook may call Positions() or LastPosition() without
        // deadlocking on the non-recursive mutex.
        if (AfterPosition)
            AfterPosition(position);
        WakeWaiters();
    });
    player.SetOnState([this](TPlayState state) {
        {
            std::lock_guard lock(Lock_);
            States_.push_back(state);
        }
        WakeWaiters();
    });
    player.SetOnPresent([this](double, double) {
        // Presents_ is atomic, so it needs no lock.
        ++Presents_;
        WakeWaiters();
    });
}

std::vector<TPlayState> TPlayerWatch::States() const {
    std::lock_guard lock(Lock_);
    return States_;
}

int TPlayerWatch::StateCount(TPlayState state) const {
    std::lock_guard lock(Lock_);
    return int(std::count(States_.begin(), States_.end(), state));
}

std::vector<int64_t> TPlayerWatch::Positions() const {
    std::lock_guard lock(Lock_);
    return Positions_;
}

int64_t TPlayerWatch::LastPosition() const {
    std::lock_guard lock(Lock_);
    return Positions_.empty() ? -1 : Positions_.back();
}

bool TPlayerWatch::WaitFor(const std::function<bool()>& ready, int seconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // WaitUntil also stops once the limit has passed. The final ready() then decides the result,
    // so a timeout returns false unless the condition came true at the last moment.
    WaitUntil([&] { return ready() || std::chrono::steady_clock::now() > limit; });
    return ready();
}

} // namespace cw::test
