// The player's speed and timing, measured through the component as a window would use it.
//
//   player_bench [--runs N] [--seconds S] [--size WxH] [--fixture FILE] [--seeks N]
//                [--only first,seek,playback]
//
// 1. First picture: the time from Open to the first picture presented, over N opens (default
//    10), beside the time the libraries alone take to open the same file and decode its first
//    picture (the floor: nothing can show a picture sooner).
// 2. Seeks: while paused, N seeks (default 30) to targets spread over the file, each between
//    two key frames: the time from Seek to the position report of the picture asked for (the
//    exact seek the player makes by default), and to the report of the key frame before it
//    (SeekToAny off: no pictures to decode and leave out, the floor of any seek), beside the
//    time the libraries alone take to seek and decode to the picture asked for.
// 3. Playback: S seconds (default 30) played with SDL's disk audio driver, which takes the
//    sound at the pace of real time; for every picture shown, the difference between its time
//    and the master (audio) clock at that moment; pictures shown more than a frame late, and
//    pictures never shown.
// --only runs the measurements named (all three by default).
// Without --fixture, the first picture and the playback use an H.264 + AAC clip of WxH
// (default 640x480), 25 pictures a second, made with the ffmpeg tool; --size 1920x1080
// measures a full-HD preview. The seeks use two minute-long full-HD clips of the same kind,
// one with a key frame every 2 s and one every 10 s, kept in the temporary folder once made;
// with --fixture every measurement uses that file. SDL draws offscreen unless
// SDL_VIDEODRIVER says otherwise.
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
#include <functional>
#include <limits>
#include <mutex>
#include <random>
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

// One picture of a file: when it shows (microseconds from the file's start) and whether it is
// a key frame, where decoding can begin.
struct TPicture {
    int64_t Time = 0;
    bool Key = false;
};

// A file opened with the libraries alone, its first video stream's decoder open with the
// decoder threads the player would use: what the player's figures are held against. Times are
// microseconds from the file's start, reckoned as the player reckons its positions.
class TLibraryVideo {
public:
    explicit TLibraryVideo(const std::string& file);
    ~TLibraryVideo();
    TLibraryVideo(const TLibraryVideo&) = delete;
    TLibraryVideo& operator=(const TLibraryVideo&) = delete;

    bool Ready() const { return Codec_ != nullptr; }
    // Every picture from here to the end, read from the packets (nothing is decoded), in the
    // order they show.
    std::vector<TPicture> Pictures();
    // To the key frame at or before position, as the player's exact seek goes there.
    bool SeekBefore(int64_t position);
    // Decodes on until a picture at position or later comes out: its time, or -1 at the end.
    int64_t DecodeUntil(int64_t position);

private:
    int64_t Microseconds(int64_t stamp) const;
    bool Receive(int64_t position, int64_t& time);

    AVFormatContext* Format_ = nullptr;
    AVCodecContext* Codec_ = nullptr;
    AVPacket* Packet_ = nullptr;
    AVFrame* Frame_ = nullptr;
    int Video_ = -1;
    int64_t StartTime_ = 0;
};

TLibraryVideo::TLibraryVideo(const std::string& file) {
    if (AVFormatStubs.avformat_open_input(&Format_, file.c_str(), nullptr, nullptr) < 0 ||
        AVFormatStubs.avformat_find_stream_info(Format_, nullptr) < 0)
        return;
    StartTime_ = Format_->start_time == AV_NOPTS_VALUE ? 0 : Format_->start_time;
    for (unsigned i = 0; i < Format_->nb_streams; ++i) {
        const bool video = Format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        if (video && Video_ < 0)
            Video_ = int(i);
        else
            Format_->streams[i]->discard = AVDISCARD_ALL;
    }
    if (Video_ < 0)
        return;
    const AVStream* stream = Format_->streams[Video_];
    const AVCodec* decoder = AVCodecStubs.avcodec_find_decoder(stream->codecpar->codec_id);
    Codec_ = AVCodecStubs.avcodec_alloc_context3(decoder);
    AVCodecStubs.avcodec_parameters_to_context(Codec_, stream->codecpar);
    Codec_->pkt_timebase = stream->time_base;
    Codec_->thread_count = PreviewVideoDecoderThreads(Codec_->width, Codec_->height);
    Codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    Packet_ = AVCodecStubs.av_packet_alloc();
    Frame_ = AVUtilStubs.av_frame_alloc();
    if (AVCodecStubs.avcodec_open2(Codec_, decoder, nullptr) < 0)
        AVCodecStubs.avcodec_free_context(&Codec_);
}

TLibraryVideo::~TLibraryVideo() {
    AVUtilStubs.av_frame_free(&Frame_);
    AVCodecStubs.av_packet_free(&Packet_);
    AVCodecStubs.avcodec_free_context(&Codec_);
    AVFormatStubs.avformat_close_input(&Format_);
}

int64_t TLibraryVideo::Microseconds(int64_t stamp) const {
    // In doubles, as the player turns stamps into positions, so that both round alike.
    return std::llround(double(stamp) * av_q2d(Format_->streams[Video_]->time_base) * 1e6) -
           StartTime_;
}

std::vector<TPicture> TLibraryVideo::Pictures() {
    std::vector<TPicture> pictures;
    while (Ready() && AVFormatStubs.av_read_frame(Format_, Packet_) >= 0) {
        if (Packet_->stream_index == Video_ && Packet_->pts != AV_NOPTS_VALUE)
            pictures.push_back(
                {Microseconds(Packet_->pts), (Packet_->flags & AV_PKT_FLAG_KEY) != 0});
        AVCodecStubs.av_packet_unref(Packet_);
    }
    std::sort(pictures.begin(), pictures.end(),
              [](const TPicture& a, const TPicture& b) { return a.Time < b.Time; });
    return pictures;
}

bool TLibraryVideo::SeekBefore(int64_t position) {
    const int64_t target = position + StartTime_;
    if (!Ready() || AVFormatStubs.avformat_seek_file(
                        Format_, -1, std::numeric_limits<int64_t>::min(), target, target, 0) < 0)
        return false;
    AVCodecStubs.avcodec_flush_buffers(Codec_);
    return true;
}

// Takes the pictures the decoder has ready; true (with its time) once one is at position or
// later.
bool TLibraryVideo::Receive(int64_t position, int64_t& time) {
    while (AVCodecStubs.avcodec_receive_frame(Codec_, Frame_) == 0) {
        time = Microseconds(Frame_->best_effort_timestamp);
        AVUtilStubs.av_frame_unref(Frame_);
        if (time >= position)
            return true;
    }
    return false;
}

int64_t TLibraryVideo::DecodeUntil(int64_t position) {
    int64_t time = -1;
    while (Ready() && AVFormatStubs.av_read_frame(Format_, Packet_) >= 0) {
        const bool video = Packet_->stream_index == Video_;
        if (video)
            AVCodecStubs.avcodec_send_packet(Codec_, Packet_);
        AVCodecStubs.av_packet_unref(Packet_);
        if (video && Receive(position, time))
            return time;
    }
    // The end of the file: the pictures the decoder still holds.
    if (Ready() && AVCodecStubs.avcodec_send_packet(Codec_, nullptr) >= 0 &&
        Receive(position, time))
        return time;
    return -1;
}

// Opens the file and decodes its first picture with the libraries alone; milliseconds, or NaN
// when that fails.
double FloorOnce(const std::string& file) {
    const auto start = Clock::now();
    TLibraryVideo video(file);
    if (video.DecodeUntil(std::numeric_limits<int64_t>::min()) < 0)
        return NAN;
    return Milliseconds(Clock::now() - start);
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

// A seek the bench asks for, and where each kind of seek should land (microseconds from the
// file's start).
struct TSeekTarget {
    int64_t Target = 0;    // asked for
    int64_t Picture = 0;   // the picture showing at Target: where an exact seek lands
    int64_t KeyFrame = 0;  // the key frame at or before that picture: where a key-frame seek lands
    int64_t HalfFrame = 0; // a landing this close to the picture is on it
    double FromKeyFrame = 0; // pictures from the key frame to the one asked for, both counted
};

// Targets spread over the whole file and the same in every run (a fixed seed): a quarter of a
// frame into pictures that are not key frames, since an exact seek to a key frame would have
// nothing to decode before it. The last second is left out, where the end of the file plays
// its own part.
std::vector<TSeekTarget> ChooseTargets(const std::vector<TPicture>& pictures, int count) {
    std::vector<TSeekTarget> targets;
    if (pictures.size() < 2)
        return targets;
    const int64_t last = pictures.back().Time - 1000000;
    std::mt19937 random(20261211);
    for (int attempt = 0; attempt < count * 1000 && int(targets.size()) < count; ++attempt) {
        const size_t index = 1 + random() % (pictures.size() - 2);
        if (pictures[index].Key || pictures[index].Time > last)
            continue;
        const int64_t frame = pictures[index + 1].Time - pictures[index].Time;
        TSeekTarget target;
        target.Picture = pictures[index].Time;
        target.Target = target.Picture + frame / 4;
        target.HalfFrame = frame / 2;
        for (size_t key = index; key-- > 0;) {
            if (pictures[key].Key) {
                target.KeyFrame = pictures[key].Time;
                target.FromKeyFrame = double(index - key + 1);
                break;
            }
        }
        targets.push_back(target);
    }
    return targets;
}

// The average distance between key frames, in seconds.
double KeyFrameInterval(const std::vector<TPicture>& pictures) {
    std::vector<int64_t> keys;
    for (const TPicture& picture : pictures) {
        if (picture.Key)
            keys.push_back(picture.Time);
    }
    return keys.size() < 2 ? NAN
                           : double(keys.back() - keys.front()) / 1e6 / double(keys.size() - 1);
}

// What one seek showed, as a window would learn of it.
struct TLanding {
    double ToPicture = NAN; // ms from Seek to the first picture presented after it
    double ToReport = NAN;  // ms from Seek to the first position reported after it
    int64_t Position = -1;  // that position; -1 when none came in time
    int64_t Expected = 0;   // where it should have landed
    int64_t Tolerance = 0;
    bool OnTarget() const { return Position >= 0 && std::llabs(Position - Expected) <= Tolerance; }
};

// Follows one seek at a time. While paused the player shows nothing but the pictures seeks
// land on, so the first picture presented and the first position reported after a seek are
// its landing.
class TSeekWatch {
public:
    // Main thread, just before the seek is asked for.
    void Begin(int64_t expected, int64_t tolerance) {
        std::lock_guard lock(Lock_);
        Landing_ = {};
        Landing_.Expected = expected;
        Landing_.Tolerance = tolerance;
        Start_ = Clock::now();
    }
    // Event-loop thread.
    void Presented() {
        std::lock_guard lock(Lock_);
        if (std::isnan(Landing_.ToPicture))
            Landing_.ToPicture = Milliseconds(Clock::now() - Start_);
    }
    // Main thread (the player hands position reports over to it).
    void Reported(int64_t position) {
        std::lock_guard lock(Lock_);
        if (Landing_.Position >= 0)
            return;
        Landing_.ToReport = Milliseconds(Clock::now() - Start_);
        Landing_.Position = position;
    }
    bool Landed() const {
        std::lock_guard lock(Lock_);
        return Landing_.Position >= 0;
    }
    TLanding Landing() const {
        std::lock_guard lock(Lock_);
        return Landing_;
    }

private:
    mutable std::mutex Lock_;
    Clock::time_point Start_; // guarded by Lock_, as is Landing_
    TLanding Landing_;
};

// WaitUntil with a limit: false when the condition did not come true in time.
bool WaitAtMost(Clock::duration limit, const std::function<bool()>& ready) {
    const auto deadline = Clock::now() + limit;
    bool met = false;
    WaitUntil([&] { return (met = ready()) || Clock::now() >= deadline; });
    return met;
}

// Lets the time pass on the main thread, serving the player's hand-overs to it meanwhile.
void Linger(Clock::duration time) {
    WaitAtMost(time, [] { return false; });
}

// A seek that has not landed after this is counted as lost, not timed.
constexpr auto LandingLimit = std::chrono::seconds(5);
// Between one landing and the next seek, as a user looks at the picture before the next
// click: the reader fills its queues again meanwhile, so every seek starts from the same rest.
constexpr auto LookingTime = std::chrono::milliseconds(200);

TLanding SeekOnce(TFFPlayer& player, TSeekWatch& watch, const TSeekTarget& target, bool exact) {
    player.SetSeekToAny(exact);
    watch.Begin(exact ? target.Picture : target.KeyFrame, target.HalfFrame);
    if (WaitAtMost(LandingLimit, [&] { return player.Seek(target.Target); }))
        WaitAtMost(LandingLimit, [&] { return watch.Landed(); });
    const TLanding landing = watch.Landing();
    Linger(LookingTime);
    return landing;
}

// The libraries alone, from the seek to the picture asked for decoded: the work an exact seek
// cannot do without (milliseconds; NaN when the picture did not come).
double LibrarySeekOnce(TLibraryVideo& video, const TSeekTarget& target) {
    const auto start = Clock::now();
    if (video.SeekBefore(target.Target) && video.DecodeUntil(target.Picture) == target.Picture)
        return Milliseconds(Clock::now() - start);
    return NAN;
}

// Each target's seeks: the libraries', the player's exact one, the player's key-frame one.
struct TSeekRound {
    std::vector<double> Library;
    std::vector<TLanding> Exact, KeyFrame;
};

// The three seeks to each target in turn, the player's within one paused playback: the three
// meet the machine in the same state, however its load drifts over the round. The key-frame
// seek never lands where the exact one before it did (the picture asked for is never a key
// frame), so every landing moves the position and gets a report.
TSeekRound SeekRound(const std::string& file, TLibraryVideo& library,
                     const std::vector<TSeekTarget>& targets) {
    TSeekRound round;
    TSeekWatch watch; // outlives the player, whose threads call it
    TFFPlayer player;
    player.SetOnPresent([&watch](double, double) { watch.Presented(); });
    player.SetOnPosition([&watch](int64_t position) { watch.Reported(position); });
    watch.Begin(0, 0);
    if (!player.Open(file)) {
        std::fprintf(stderr, "player_bench: %s\n", player.LastErrMsg().c_str());
        return round;
    }
    WaitAtMost(LandingLimit, [&] { return watch.Landed(); });
    player.Pause();
    Linger(LookingTime);
    for (const TSeekTarget& target : targets) {
        // While the player rests, paused: its threads only look for work now and then.
        round.Library.push_back(LibrarySeekOnce(library, target));
        round.Exact.push_back(SeekOnce(player, watch, target, true));
        round.KeyFrame.push_back(SeekOnce(player, watch, target, false));
    }
    player.Stop(true);
    return round;
}

struct TLandingFigures {
    std::vector<double> ToPicture, ToReport;
    std::vector<double> ReportAfterPicture; // the hand-over of the report to the main thread
    int OnTarget = 0, Lost = 0;
};

TLandingFigures Summarise(const std::vector<TLanding>& landings) {
    TLandingFigures figures;
    for (const TLanding& landing : landings) {
        if (landing.Position < 0) {
            ++figures.Lost;
            continue;
        }
        figures.ToReport.push_back(landing.ToReport);
        if (!std::isnan(landing.ToPicture)) {
            figures.ToPicture.push_back(landing.ToPicture);
            figures.ReportAfterPicture.push_back(landing.ToReport - landing.ToPicture);
        }
        if (landing.OnTarget())
            ++figures.OnTarget;
    }
    return figures;
}

void PrintLandings(const char* kind, const char* where, const TLandingFigures& figures) {
    std::printf("  %s: %d on %s, %d lost; picture presented after median %.1f ms, p95 %.1f ms; "
                "reported %.1f ms after it at the median, %.1f ms at most\n",
                kind, figures.OnTarget, where, figures.Lost, Percentile(figures.ToPicture, 0.5),
                Percentile(figures.ToPicture, 0.95), Percentile(figures.ReportAfterPicture, 0.5),
                Percentile(figures.ReportAfterPicture, 1));
}

void MeasureSeeks(const std::string& file, int seeks) {
    TLibraryVideo library(file);
    const std::vector<TPicture> pictures = library.Pictures();
    const std::vector<TSeekTarget> targets = ChooseTargets(pictures, seeks);
    if (targets.empty()) {
        std::fprintf(stderr, "player_bench: no picture to seek to in %s\n", file.c_str());
        return;
    }
    const TSeekRound round = SeekRound(file, library, targets);
    const TLandingFigures exact = Summarise(round.Exact), key = Summarise(round.KeyFrame);
    std::vector<double> floor, decoded;
    for (size_t i = 0; i < round.Library.size(); ++i) {
        if (!std::isnan(round.Library[i]))
            floor.push_back(round.Library[i]);
        decoded.push_back(targets[i].FromKeyFrame);
    }

    std::printf("key frames every %.1f s, %zu seeks: exact seek median %.1f ms, p95 %.1f ms; "
                "key-frame seek median %.1f ms, p95 %.1f ms\n",
                KeyFrameInterval(pictures), targets.size(), Percentile(exact.ToReport, 0.5),
                Percentile(exact.ToReport, 0.95), Percentile(key.ToReport, 0.5),
                Percentile(key.ToReport, 0.95));
    PrintLandings("exact", "the picture asked for", exact);
    PrintLandings("key frame", "the key frame before", key);
    std::printf("  libraries alone, seek and decode to the picture asked for: median %.1f ms, "
                "p95 %.1f ms (%zu of %zu decoded; pictures from the key frame to it: median "
                "%.0f)\n",
                Percentile(floor, 0.5), Percentile(floor, 0.95), floor.size(), targets.size(),
                Percentile(decoded, 0.5));
}

// Whether the comma-separated list of measurements names this one.
bool Chosen(const std::string& list, const std::string& measurement) {
    size_t begin = 0;
    for (;;) {
        const size_t end = std::min(list.find(',', begin), list.size());
        if (list.compare(begin, end - begin, measurement) == 0)
            return true;
        if (end == list.size())
            return false;
        begin = end + 1;
    }
}

// Makes a clip with the ffmpeg tool: testsrc2 pictures in H.264 at 25 a second and a 48 kHz
// stereo tone in AAC. False when the tool failed.
bool MakeClip(const std::string& file, const std::string& size, int seconds,
              const std::string& videoOptions) {
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + size +
        ":rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + std::to_string(seconds) +
        " -c:v libx264 " + videoOptions + " -pix_fmt yuv420p -c:a aac -ac 2 -f mp4 '" + file + "'";
    if (std::system(command.c_str()) == 0)
        return true;
    std::fprintf(stderr, "player_bench: could not make %s with ffmpeg\n", file.c_str());
    return false;
}

// The seek fixture with a key frame every keyInterval pictures: a minute of full HD, which
// takes the tool the better part of a minute to make, so it is kept in the folder and made
// again only when missing. It is made under a passing name, so an interrupted bench never
// leaves half a fixture behind.
std::string SeekFixture(const std::filesystem::path& folder, int keyInterval) {
    const std::string interval = std::to_string(keyInterval);
    const std::filesystem::path file = folder / ("seek-1920x1080-60s-key" + interval + ".mp4");
    if (std::filesystem::exists(file))
        return file.string();
    const std::filesystem::path partial = file.string() + ".part";
    // A fixed distance: no extra key frames at scene cuts, none closer than the interval.
    const std::string keys = "-g " + interval + " -keyint_min " + interval + " -sc_threshold 0";
    if (!MakeClip(partial.string(), "1920x1080", 60, keys))
        return {};
    std::filesystem::rename(partial, file);
    return file.string();
}

} // namespace

int main(int argc, char* argv[]) {
    int runs = 10, seconds = 30, seeks = 30;
    std::string fixture, size = "640x480", only = "first,seek,playback";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--seconds")
            seconds = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--seeks")
            seeks = std::max(1, std::atoi(argv[i + 1]));
        else if (option == "--fixture")
            fixture = argv[i + 1];
        else if (option == "--size")
            size = argv[i + 1];
        else if (option == "--only")
            only = argv[i + 1];
    }
    const bool first = Chosen(only, "first"), seek = Chosen(only, "seek"),
               playback = Chosen(only, "playback");
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "player_bench";
    std::filesystem::create_directories(folder);
    std::string clip = fixture;
    if (clip.empty() && (first || playback)) {
        clip = (folder / ("clip-" + size + ".mp4")).string();
        if (!MakeClip(clip, size, seconds + 5, ""))
            return 1;
    }
    std::vector<std::string> seekFixtures;
    if (seek && !fixture.empty())
        seekFixtures.push_back(fixture);
    else if (seek)
        seekFixtures = {SeekFixture(folder, 50), SeekFixture(folder, 250)}; // 2 s and 10 s
    for (const std::string& file : seekFixtures) {
        if (file.empty())
            return 1;
    }
    FFmpegLoader().SetLibraryPath(ProgramFolder() + "Dll/");
    if (!FFmpegLoader().LoadLibs(PlayerLibs)) {
        std::fprintf(stderr, "player_bench: %s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    DefaultLogger().SetLogLevel(llQuiet);
    std::printf("video driver %s\n", std::getenv("SDL_VIDEODRIVER"));
    if (first || playback)
        std::printf("fixture %s\n", clip.c_str());
    if (first)
        MeasureFirstPicture(clip, runs);
    // Before the playback, which turns to SDL's disk audio driver for the rest of the process.
    for (const std::string& file : seekFixtures) {
        std::printf("seek fixture %s\n", file.c_str());
        MeasureSeeks(file, seeks);
    }
    if (playback)
        MeasurePlayback(clip, seconds);
    return 0;
}
