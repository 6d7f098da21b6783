// The player's speed and timing, measured through the component as a window would use it.
//
//   player_bench [--runs N] [--seconds S] [--size WxH] [--fixture FILE]
//
// 1. First picture: the time from Open to the first picture presented, over N opens (default
//    10), beside the time the libraries alone take to open the same file and decode its first
//    picture (the floor: nothing can show a picture sooner).
// 2. Playback: S seconds (default 30) played with SDL's disk audio driver, which takes the
//    sound at the pace of real time; for every picture shown, the difference between its time
//    and the master (audio) clock at that moment; pictures shown more than a frame late, and
//    pictures never shown.
// Without --fixture an H.264 + AAC clip of WxH (default 640x480) is made with the ffmpeg tool,
// 25 pictures a second; --size 1920x1080 measures a full-HD preview. SDL draws
// offscreen unless SDL_VIDEODRIVER says otherwise.
#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "player/Player.h"
#include "util/DecoderThreads.h"
#include "util/PathUtils.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace cw;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t index = size_t(std::lround(fraction * double(values.size() - 1)));
    return values[index];
}

// Opens the file and decodes its first picture with the libraries alone (with the decoder
// threads the player would use); milliseconds, or NaN when that fails.
double FloorOnce(const std::string& file) {
    const auto start = Clock::now();
    AVFormatContext* format = nullptr;
    if (AVFormatStubs.avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return NAN;
    double result = NAN;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = AVCodecStubs.av_packet_alloc();
    AVFrame* frame = AVUtilStubs.av_frame_alloc();
    int video = -1;
    if (AVFormatStubs.avformat_find_stream_info(format, nullptr) >= 0) {
        for (unsigned i = 0; i < format->nb_streams && video < 0; ++i) {
            if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                video = int(i);
        }
    }
    if (video >= 0) {
        const AVCodecParameters* parameters = format->streams[video]->codecpar;
        const AVCodec* decoder = AVCodecStubs.avcodec_find_decoder(parameters->codec_id);
        codec = AVCodecStubs.avcodec_alloc_context3(decoder);
        AVCodecStubs.avcodec_parameters_to_context(codec, parameters);
        codec->thread_count = PreviewVideoDecoderThreads(codec->width, codec->height);
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (AVCodecStubs.avcodec_open2(codec, decoder, nullptr) < 0)
            video = -1;
    }
    while (video >= 0 && std::isnan(result) && AVFormatStubs.av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == video && AVCodecStubs.avcodec_send_packet(codec, packet) >= 0 &&
            AVCodecStubs.avcodec_receive_frame(codec, frame) == 0)
            result = Milliseconds(Clock::now() - start);
        AVCodecStubs.av_packet_unref(packet);
    }
    AVUtilStubs.av_frame_free(&frame);
    AVCodecStubs.av_packet_free(&packet);
    AVCodecStubs.avcodec_free_context(&codec);
    AVFormatStubs.avformat_close_input(&format);
    return result;
}

// What one playback presented, recorded on the event-loop thread.
struct TPresentations {
    std::mutex Lock;
    Clock::time_point First{}; // guarded by Lock: first picture shown
    std::vector<double> Diffs; // guarded by Lock: picture time - master clock (s)
    std::vector<double> Times; // guarded by Lock: picture times (s)
    std::atomic<bool> Shown{false};

    void Add(double pictureTime, double masterClock) {
        if (std::isnan(pictureTime))
            return;
        {
            std::lock_guard lock(Lock);
            if (!Shown)
                First = Clock::now();
            Diffs.push_back(pictureTime - masterClock);
            Times.push_back(pictureTime);
        }
        Shown = true;
        WakeWaiters();
    }
};

// Milliseconds from Open to the first picture presented, or NaN.
double FirstPictureOnce(TFFPlayer& player, const std::string& file) {
    TPresentations shown;
    player.SetOnPresent([&shown](double time, double master) { shown.Add(time, master); });
    const auto start = Clock::now();
    double result = NAN;
    if (player.Open(file)) {
        WaitUntil([&] { return shown.Shown.load(); });
        std::lock_guard lock(shown.Lock);
        result = Milliseconds(shown.First - start);
    } else {
        std::fprintf(stderr, "player_bench: %s\n", player.LastErrMsg().c_str());
    }
    player.Stop(true);
    player.SetOnPresent(nullptr);
    return result;
}

void MeasureFirstPicture(const std::string& file, int runs) {
    std::vector<double> player, floor;
    TFFPlayer component;
    for (int run = 0; run < runs; ++run) {
        // Alternating, so that neither side always finds the file in a warmer cache.
        floor.push_back(FloorOnce(file));
        player.push_back(FirstPictureOnce(component, file));
    }
    const double playerMedian = Percentile(player, 0.5), floorMedian = Percentile(floor, 0.5);
    std::printf("first picture after Open: median %.1f ms (min %.1f, max %.1f) over %d opens\n",
                playerMedian, Percentile(player, 0), Percentile(player, 1), runs);
    std::printf("libraries alone (open + first picture decoded): median %.1f ms\n", floorMedian);
    std::printf("above the floor: %.1f ms\n", playerMedian - floorMedian);
}

void MeasurePlayback(const std::string& file, int seconds) {
    const std::string sink = "/dev/null";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", sink.c_str(), 1);
    TFFPlayer player;
    TPresentations shown;
    std::atomic<int64_t> position{0};
    player.SetOnPresent([&shown](double time, double master) { shown.Add(time, master); });
    player.SetOnPosition([&position](int64_t pts) { position = pts; });
    if (!player.Open(file)) {
        std::fprintf(stderr, "player_bench: %s\n", player.LastErrMsg().c_str());
        return;
    }
    const int64_t end = int64_t(seconds) * 1000000;
    WaitUntil([&] { return position.load() >= end || !player.Playing(); });
    player.Stop(true);

    std::lock_guard lock(shown.Lock);
    std::vector<double> absolute;
    int late = 0, missing = 0;
    constexpr double frame = 0.04; // the fixture's 25 pictures a second
    for (size_t i = 0; i < shown.Diffs.size(); ++i) {
        absolute.push_back(std::fabs(shown.Diffs[i]) * 1000);
        if (-shown.Diffs[i] > frame)
            ++late;
        if (i > 0)
            missing +=
                std::max(0, int(std::lround((shown.Times[i] - shown.Times[i - 1]) / frame)) - 1);
    }
    std::printf("%d s played: %zu pictures shown, %d more than a frame late, %d never shown\n",
                seconds, shown.Diffs.size(), late, missing);
    std::printf(
        "|picture time - audio clock|: median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n",
        Percentile(absolute, 0.5), Percentile(absolute, 0.95), Percentile(absolute, 1));
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 10, seconds = 30;
    std::string fixture, size = "640x480";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--fixture")
            fixture = argv[i + 1];
        else if (option == "--size")
            size = argv[i + 1];
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "player_bench";
    if (fixture.empty()) {
        std::filesystem::create_directories(folder);
        fixture = (folder / ("clip-" + size + ".mp4")).string();
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + size +
            ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " +
            std::to_string(seconds + 5) + " -c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2 '" +
            fixture + "'";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "player_bench: could not make the fixture with ffmpeg\n");
            return 1;
        }
    }
    FFmpegLoader().SetLibraryPath(ProgramFolder() + "Dll/");
    if (!FFmpegLoader().LoadLibs(PlayerLibs)) {
        std::fprintf(stderr, "player_bench: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    DefaultLogger().SetLogLevel(llQuiet);
    std::printf("fixture %s, video driver %s\n", fixture.c_str(), std::getenv("SDL_VIDEODRIVER"));
    MeasureFirstPicture(fixture, runs);
    MeasurePlayback(fixture, seconds);
    return 0;
}
