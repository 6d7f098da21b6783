// The video path: frame rate keeping by "vsync", crop, scale and pad with and without a filter
// graph, pictures that change size mid-stream, deinterlacing and two-pass encoding, judged by
// ffprobe; and the plane helpers and band arithmetic under them.
#include "engine/TranscodeFixtures.h"

#include "loader/AVCodecStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/SwScaleStubs.h"
#include "transcoder/VideoPictures.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace cw {
namespace {

using test::MediaFixture;
using test::ShellQuote;
using test::TOptionList;

// The test pattern at a frame rate ("25/3" allowed) and size, MPEG-4 in AVI.
std::string Pattern(const std::string& rate, const std::string& seconds,
                    const std::string& size = "160x120") {
    // The name carries size, rate and length, so each pattern variant gets a file of its own; the
    // slash of a rate such as "25/3" would name a folder, so it becomes "25_3", giving
    // pattern-160x120-25_3-1.2.avi.
    std::string name = "pattern-" + size + "-" + rate + "-" + seconds + ".avi";
    std::replace(name.begin(), name.end(), '/', '_');
    return MediaFixture(name, "-f lavfi -i testsrc=size=" + size + ":rate=" + rate +
                                  ":duration=" + seconds + " -c:v mpeg4");
}

// One second at 25 frame/s with pictures 5 to 9 left out: a gap of 0.2 s.
std::string GapFixture() {
    // The select expression drops pictures 5 to 9, five slots of 0.04 s, so 20 pictures remain.
    // The escaped commas keep the expression in one filter, and the variable frame rate mode keeps
    // the gap instead of filling it.
    return MediaFixture("gap.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -vf " +
                                       ShellQuote("select=not(between(n\\,5\\,9))") +
                                       " -fps_mode vfr -c:v mpeg4");
}

// Black with white bands: the left 8 columns and the top 4 lines (lossless).
std::string BandsFixture() {
    // Two filled boxes draw the left band (8×48) and the top band (64×4). Lossless coding keeps
    // the samples exact, so cropping 8 columns and 4 lines leaves nothing but black.
    return MediaFixture("bands.mkv", "-f lavfi -i color=black:size=64x48:rate=25:duration=0.2 "
                                     "-vf drawbox=x=0:y=0:w=8:h=48:color=white:t=fill,"
                                     "drawbox=x=0:y=0:w=64:h=4:color=white:t=fill "
                                     "-pix_fmt yuv420p -c:v ffv1");
}

// Lines alternately 0 and 255, as two fields of very different content look (lossless).
std::string CombFixture() {
    return MediaFixture("comb.mkv", "-f lavfi -i nullsrc=size=64x48:rate=25:duration=0.2 -vf " +
                                        ShellQuote("format=yuv420p,geq=lum=255*mod(Y\\,2):cb=128:"
                                                   "cr=128") +
                                        " -c:v ffv1");
}

// 640×480 for one second, then 320×240 for one, in one MPEG transport stream.
std::string SizeChangeFixture() {
    const std::string first = MediaFixture(
        "size1.ts", "-f lavfi -i testsrc=size=640x480:rate=25:duration=1 -c:v mpeg2video");
    // The offset of 1 s starts the second stream's clock where the first one's ends, so the joined
    // stream runs on without a jump and only the picture size changes.
    const std::string second =
        MediaFixture("size2.ts", "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                                 "-c:v mpeg2video -output_ts_offset 1");
    // The joined file sits beside the fixtures and is built only on the first call; later calls in
    // the loop reuse it.
    const std::string joined = std::filesystem::path(first).parent_path() / "sizes.ts";
    if (!std::filesystem::exists(joined)) {
        const std::string command =
            "cat " + ShellQuote(first) + " " + ShellQuote(second) + " > " + ShellQuote(joined);
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    return joined;
}

// The -count_frames option makes ffprobe decode the stream and report "nb_read_frames=N". The
// number after the first '=' is returned, or -1 when the output has no '=' at all.
int CountFrames(const std::string& file) {
    const std::string text =
        test::RunFfprobe(file, "stream=nb_read_frames -count_frames -select_streams v");
    const size_t equals = text.find('=');
    return equals == std::string::npos ? -1 : std::atoi(text.c_str() + equals + 1);
}

// Luma extremes over all pictures and the chroma averages of the last, after the filter
// (which may cut out an area to look at).
struct TSignal {
    // The minimum starts above any 8-bit value and the maximum below, so the first frame sets
    // both. Averages of -1 mean no frame reported them.
    int YMin = 1000, YMax = -1;
    double UAvg = -1, VAvg = -1;
};

TSignal MeasureSignal(const std::string& file, const std::string& filter) {
    // The area filter goes straight before signalstats, so a non-empty one must end in a comma, as
    // "crop=8:ih:iw-8:0," in the cases does.
    const std::string source = "movie=" + file + "," + filter + "signalstats";
    std::istringstream lines(
        test::RunFfprobe(source, "frame_tags=lavfi.signalstats.YMIN,lavfi.signalstats.YMAX,"
                                 "lavfi.signalstats.UAVG,lavfi.signalstats.VAVG -f lavfi"));
    TSignal signal;
    // Each tag line reads key=value. Luma extremes are folded over all frames, while each chroma
    // average overwrites the last, so only the final frame's averages remain.
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const double value = std::atof(line.c_str() + equals + 1);
        if (key.ends_with("YMIN"))
            signal.YMin = std::min(signal.YMin, int(value));
        else if (key.ends_with("YMAX"))
            signal.YMax = std::max(signal.YMax, int(value));
        else if (key.ends_with("UAVG"))
            signal.UAvg = value;
        else if (key.ends_with("VAVG"))
            signal.VAvg = value;
    }
    return signal;
}

// Shows what the report reads and the steps of the video path.
class TVideoTranscoder : public TCustomFFmpeg {
public:
    // These counters are the protected duplicate and drop counts of the base transcoder, exposed
    // for the frame rate cases.
    int32_t Duplicated() const { return DuplicatedFrames_; }
    int32_t Dropped() const { return DroppedFrames_; }
    using TCustomFFmpeg::FollowPictureGeometry;
};

class VideoPath : public test::TranscoderTest {
protected:
    // Opens input, sets options and adds the output; later options come after the output.
    std::string Prepare(const std::string& input, const TOptionList& options,
                        const std::string& name, const TOptionList& later = {}) {
        // Reset runs before every Prepare, so a test can prepare and run several cases in one loop
        // on the same transcoder.
        Transcoder.Reset();
        EXPECT_TRUE(Transcoder.OpenInput(input)) << Transcoder.LastError();
        for (const auto& [option, value] : options)
            Transcoder.SetOption(option, value);
        const std::string output = Folder.File(name);
        EXPECT_GT(Transcoder.OpenOutput(output, false), 0) << Transcoder.LastError();
        // These options are set after the output exists; the filter conflict cases use this to add
        // a crop or a second filter text once the output has been added.
        for (const auto& [option, value] : later)
            Transcoder.SetOption(option, value);
        return output;
    }
    void RunToEnd() {
        // The run goes through RunOnWorker, so log lines raised on other threads are served while
        // the job runs.
        test::RunOnWorker(Transcoder);
        EXPECT_FALSE(Transcoder.Failed()) << Transcoder.FailureMessage();
    }

    TVideoTranscoder Transcoder;
    test::TTempFolder Folder;
};

TEST_F(VideoPath, FrameRateIsKeptByDroppingAndDuplicating) {
    struct TCase {
        const char* Name;
        std::string Input;
        std::string Output;
        TOptionList Options;
        int Frames, Duplicated, Dropped; // -1: not checked
    };
    // Expected counts: 2 s at 30 frame/s is 60 pictures, less 9 drops gives 51; 2 s at 12.5
    // frame/s is 25 pictures plus 23 duplicates gives 48; 1.2 s at 25/3 frame/s is 10 pictures,
    // the same as the limit; the gap file's 20 pictures plus 4 duplicates gives 24.
    const TCase cases[] = {
        // From the 8th picture on, every sixth one comes too early.
        {"30 to 25 frame/s", Pattern("30", "2"), "drop.avi", {{"v", "3"}}, 51, 0, 9},
        // From the third picture on, each is written twice.
        {"12.5 to 25 frame/s", Pattern("12.5", "2"), "dup.avi", {{"v", "3"}}, 48, 23, 0},
        // The fifth picture would be written three times; the limit leaves room for one.
        {"frame limit", Pattern("25/3", "1.2"), "limit.avi", {{"vframes", "10"}}, 10, -1, 0},
        {"pass-through", Pattern("25", "0.4"), "pass.avi", {{"vsync", "0"}}, 10, 0, 0},
        // A constant rate fills the gap with the picture after it...
        {"gap at constant rate", GapFixture(), "gap.avi", {}, 24, 4, 0},
        {"gap forced constant", GapFixture(), "gap-cfr.mkv", {{"vsync", "1"}}, 24, 4, 0},
        // ...a format that stores a variable rate keeps the gap.
        {"gap at variable rate", GapFixture(), "gap.mkv", {}, 20, 0, 0},
        {"one picture", Pattern("25", "0.04"), "one.avi", {{"s", "80x60"}}, 1, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case writes MPEG-4 at 25 frame/s; the case's own options are appended and so are
        // set after these two.
        TOptionList options = {{"vcodec", "mpeg4"}, {"r", "25"}};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        const std::string output = Prepare(c.Input, options, c.Output);
        RunToEnd();
        EXPECT_EQ(CountFrames(output), c.Frames);
        // A Duplicated of -1 skips the check, as in the frame limit case, where the count depends
        // on where the limit stops the run.
        if (c.Duplicated >= 0) {
            EXPECT_EQ(Transcoder.Duplicated(), c.Duplicated);
        }
        EXPECT_EQ(Transcoder.Dropped(), c.Dropped);
    }
    // Verbose runs log each drop and each duplication.
    EXPECT_TRUE(Logged(llVerbose, "*** drop!"));
    EXPECT_TRUE(Logged(llVerbose, "*** 1 dup!"));
}

TEST_F(VideoPath, StopBetweenDuplicatesWritesNoFurtherCopy) {
    // At 5 frame/s the second picture is due four times at 25 frame/s; the stop comes as its
    // three duplicates are logged, before the first copy is written.
    Prepare(Pattern("5", "1"), {{"vcodec", "mpeg4"}, {"r", "25"}, {"v", "3"}}, "stop.avi");
    // This replaces the capturing callback from SetUp, so LogLines stays unchanged during this
    // run; TearDown removes it afterwards. The callback runs on this main thread while the worker
    // waits.
    DefaultLogger().SetOnLog([this](const void*, uint64_t, TLogLevel, const std::string& text) {
        if (text == "*** 3 dup!")
            Transcoder.RequestStop();
    });
    test::RunOnWorker(Transcoder);
    EXPECT_FALSE(Transcoder.Failed()) << Transcoder.FailureMessage();
    // WrittenFile looks in the temporary file when the stopped run left the output unnamed; only
    // the first picture may be in it.
    EXPECT_EQ(CountFrames(test::WrittenFile(Transcoder)), 1);
}

TEST_F(VideoPath, PicturesAreCroppedScaledAndPadded) {
    struct TCase {
        const char* Name;
        std::string Input;
        TOptionList Options;
        const char* Expected; // width, height, pixel format
    };
    const TOptionList crop8 = {
        {"croptop", "8"}, {"cropbottom", "8"}, {"cropleft", "8"}, {"cropright", "8"}};
    const TOptionList pad16 = {
        {"padtop", "16"}, {"padbottom", "16"}, {"padleft", "16"}, {"padright", "16"}};
    auto join = [](TOptionList a, const TOptionList& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::string small = Pattern("25", "0.4"), odd = Pattern("25", "0.2", "721x481");
    // Sizes follow from the options: crop8 takes 16 from each side length (160×120 to 144×104),
    // pad16 adds 32 (192×152), and scaling to 96×64 with 8 on the left and right gives 112×64.
    const TCase cases[] = {
        {"as is", small, {}, "160x120 yuv420p"},
        {"scale", small, {{"s", "96x64"}}, "96x64 yuv420p"},
        {"crop", small, crop8, "144x104 yuv420p"},
        {"crop and scale", small, join(crop8, {{"s", "80x60"}}), "80x60 yuv420p"},
        {"pad", small, pad16, "192x152 yuv420p"},
        {"scale and pad",
         small,
         {{"s", "96x64"}, {"padleft", "8"}, {"padright", "8"}},
         "112x64 yuv420p"},
        {"crop, scale, pad", small, join(crop8, {{"s", "64x48"}, {"padtop", "4"}}),
         "64x52 yuv420p"},
        {"pixel format", small, {{"pix_fmt", "yuv444p"}}, "160x120 yuv444p"},
        {"padded RGB", small, {{"pix_fmt", "bgr0"}, {"padleft", "6"}}, "166x120 bgr0"},
        {"filters", small, {{"vfilters", "hflip"}}, "160x120 yuv420p"},
        {"filters resize", small, {{"vfilters", "scale=80:60"}}, "80x60 yuv420p"},
        {"filters and size", small, {{"s", "96x64"}, {"vfilters", "hflip"}}, "96x64 yuv420p"},
        {"filters and pad", small, join(pad16, {{"vfilters", "hflip"}}), "192x152 yuv420p"},
        {"filters and format",
         small,
         {{"vfilters", "hflip"}, {"pix_fmt", "yuv444p"}},
         "160x120 yuv444p"},
        {"odd size", odd, {}, "721x481 yuv420p"},
        {"odd size scaled", odd, {{"s", "360x240"}}, "360x240 yuv420p"},
        {"odd bands", odd, {{"cropleft", "3"}, {"croptop", "1"}}, "718x480 yuv420p"},
        {"odd padding", odd, {{"padleft", "1"}, {"padtop", "3"}}, "722x484 yuv420p"},
        {"odd size filtered", odd, {{"vfilters", "vflip"}}, "721x481 yuv420p"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Lossless FFV1 keeps the requested pixel format, so the probe shows the format the video
        // path produced.
        const std::string output =
            Prepare(c.Input, join({{"vcodec", "ffv1"}}, c.Options), "geometry.mkv");
        RunToEnd();
        std::istringstream probe(
            test::RunFfprobe(output, "stream=width,height,pix_fmt,nb_read_frames -count_frames"));
        // ffprobe prints width, height, pix_fmt and nb_read_frames in that order, each as
        // key=value; the substr offsets 6, 7 and 8 skip "width=", "height=" and "pix_fmt=".
        std::string width, height, format, frames;
        std::getline(probe, width);
        std::getline(probe, height);
        std::getline(probe, format);
        std::getline(probe, frames);
        EXPECT_EQ(width.substr(6) + "x" + height.substr(7) + " " + format.substr(8), c.Expected);
        // The odd-size pattern lasts 0.2 s and the small one 0.4 s, which at 25 frame/s is 5 and
        // 10 pictures.
        EXPECT_EQ(frames, c.Input == odd ? "nb_read_frames=5" : "nb_read_frames=10");
    }
}

TEST_F(VideoPath, CropTakesTheBandsAndPadPaintsTheColour) {
    struct TCase {
        const char* Name;
        std::string Input;
        TOptionList Options;
        const char* Area; // filter that picks the area measured
        int YMin, YMax;
        double UAvg, VAvg; // -1: not checked
    };
    // Limited range black reads as luma 16 and white as 235. The crop=8:ih:iw-8:0 area is the 8
    // right columns, which here are the padding, and crop=iw:8:0:ih-8 is the 8 bottom lines.
    const TCase cases[] = {
        {"bands kept", BandsFixture(), {}, "", 16, 235, -1, -1},
        {"bands cropped",
         BandsFixture(),
         {{"croptop", "4"}, {"cropleft", "8"}},
         "",
         16,
         16,
         -1,
         -1},
        {"only the left band cropped", BandsFixture(), {{"cropleft", "8"}}, "", 16, 235, -1, -1},
        {"black padding",
         BandsFixture(),
         {{"cropleft", "8"}, {"padright", "8"}},
         "crop=8:ih:iw-8:0,",
         16,
         16,
         128,
         128},
        // 0x0000FF is red: Y 76, Cb 85, Cr 255.
        {"red padding",
         BandsFixture(),
         {{"padcolor", "255"}, {"padbottom", "8"}},
         "crop=iw:8:0:ih-8,",
         76,
         76,
         85,
         255},
        {"combed without deinterlace", CombFixture(), {}, "", 0, 255, -1, -1},
        {"deinterlaced", CombFixture(), {{"deinterlace", ""}}, "", 128, 128, 128, 128},
        {"deinterlaced and filtered",
         CombFixture(),
         {{"deinterlace", ""}, {"vfilters", "hflip"}},
         "",
         128,
         128,
         -1,
         -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOptionList options = {{"vcodec", "ffv1"}};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        const std::string output = Prepare(c.Input, options, "content.mkv");
        RunToEnd();
        // The case's Area is put in front of signalstats, so only that part of each picture is
        // measured.
        const TSignal signal = MeasureSignal(output, c.Area);
        EXPECT_EQ(signal.YMin, c.YMin);
        EXPECT_EQ(signal.YMax, c.YMax);
        // A UAvg of -1 skips both chroma checks; a tolerance of 1 absorbs rounding in the colour
        // conversion.
        if (c.UAvg >= 0) {
            EXPECT_NEAR(signal.UAvg, c.UAvg, 1.0);
            EXPECT_NEAR(signal.VAvg, c.VAvg, 1.0);
        }
    }
}

TEST_F(VideoPath, FilterConflictsFailTheSetUp) {
    struct TCase {
        const char* Name;
        TOptionList Options, Later;
        std::string Message;
    };
    const TOptionList pad16 = {
        {"padtop", "16"}, {"padbottom", "16"}, {"padleft", "16"}, {"padright", "16"}};
    // The padded list ends with a non-resizing filter; the resizing filter comes later, after the
    // output is added.
    TOptionList padded = pad16;
    padded.emplace_back("vfilters", "hflip");
    const TCase cases[] = {
        {"crop with filters",
         {{"vfilters", "hflip"}},
         {{"croptop", "10"}},
         "Error opening filters: Cannot enable crop options and filters at the same time."},
        {"pad with a resizing filter",
         padded,
         {{"vfilters", "scale=100:80"}},
         "Error opening filters: Cannot enable pad options and the filters which resize frame at "
         "the same time. (crop, rotate, scale, transpose, etc.)"},
        {"unknown filter", {{"vfilters", "nosuchfilter"}}, {}, "Error opening filters!"},
        {"bad filter text", {{"vfilters", "hflip,,,["}}, {}, "Error opening filters!"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOptionList options = {{"vcodec", "mpeg4"}};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        const std::string output = Prepare(Pattern("25", "0.4"), options, "refused.avi", c.Later);
        // RunOnWorker is called directly here because RunToEnd would expect the run to succeed.
        test::RunOnWorker(Transcoder);
        EXPECT_TRUE(Transcoder.Failed());
        EXPECT_EQ(Transcoder.FailureMessage(), c.Message);
        // The set-up fails before anything is written, so no output file may exist under the name.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
}

TEST_F(VideoPath, SizeChangeMidStreamKeepsTheOutputSize) {
    struct TCase {
        const char* Name;
        TOptionList Options;
        const char* Size;
    };
    // The output keeps the size of the first pictures: 640×480, or 624×464 after 8 is cropped from
    // each side. With a halving filter the output starts at 320×240 and stays there.
    const TCase cases[] = {
        {"scaler", {}, "width=640\nheight=480\n"},
        {"scaler after crop",
         {{"croptop", "8"}, {"cropbottom", "8"}, {"cropleft", "8"}, {"cropright", "8"}},
         "width=624\nheight=464\n"},
        {"filters", {{"vfilters", "hflip"}}, "width=640\nheight=480\n"},
        {"resizing filters", {{"vfilters", "scale=iw/2:ih/2"}}, "width=320\nheight=240\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TOptionList options = {{"vcodec", "mpeg4"}, {"r", "25"}};
        options.insert(options.end(), c.Options.begin(), c.Options.end());
        // Cleared before each case, so the size change message checked below has to come from this
        // case's run.
        LogLines.clear();
        const std::string output = Prepare(SizeChangeFixture(), options, "sizes.mkv");
        RunToEnd();
        EXPECT_EQ(test::RunFfprobe(output, "stream=width,height"), c.Size);
        // At least 48 of the 50 pictures are expected, which allows for pictures lost where the
        // size changes.
        EXPECT_GE(CountFrames(output), 48);
        EXPECT_TRUE(Logged(llQuiet, "Input Stream #0.0 frame size changed to 320x240, yuv420p"));
    }
}

TEST_F(VideoPath, CropBandsFollowANewPictureSizeInProportion) {
    struct TCase {
        int Band;          // on every side, for 640×480
        int Width, Height; // of the new pictures
        int Top, Left;     // bands now
        bool Scaler;
    };
    // Bands scale with the picture and are rounded down to an even number: 8 × 330 / 640 = 4.125
    // becomes 4, and 5 × 320 / 640 = 2.5 becomes 2. The last case keeps the odd 5 because the
    // picture has the size the bands were given for.
    const TCase cases[] = {
        {8, 640, 480, 8, 8, false},   // unchanged
        {8, 320, 240, 4, 4, true},    // halved
        {8, 1280, 960, 16, 16, true}, // doubled
        {8, 330, 250, 4, 4, true},    // rounded down to even
        {5, 320, 240, 2, 2, true},    // 2.5 rounded down to even
        {5, 640, 480, 5, 5, false},   // the size they were given for: exactly as given
    };
    // Reset runs once; each case builds its own encoder context, stream config and stream state,
    // so nothing carries over between cases.
    Transcoder.Reset();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Band) + " at " + std::to_string(c.Width));
        AVCodecContext* enc = AVCodecStubs.avcodec_alloc_context3(nullptr);
        // The encoder size is the base picture less both bands on each axis, e.g. 640 − 16 = 624
        // for a band of 8.
        enc->width = 640 - 2 * c.Band;
        enc->height = 480 - 2 * c.Band;
        enc->pix_fmt = AV_PIX_FMT_YUV420P;
        TOutStreamConfig config;
        config.Codec = enc;
        TOutStream ost;
        ost.Config = &config;
        // The crop flag together with equal base and current bands describes a stream that was
        // cropped for 640×480 pictures.
        ost.VideoCrop = 1;
        ost.BaseWidth = 640;
        ost.BaseHeight = 480;
        ost.TopBand = ost.BottomBand = ost.LeftBand = ost.RightBand = c.Band;
        ost.BaseTopBand = ost.BaseBottomBand = ost.BaseLeftBand = ost.BaseRightBand = c.Band;
        ost.ResampleWidth = enc->width;
        ost.ResampleHeight = enc->height;
        ost.ResamplePixFmt = AV_PIX_FMT_YUV420P;
        AVFrame* picture = AVUtilStubs.av_frame_alloc();
        picture->width = c.Width;
        picture->height = c.Height;
        picture->format = AV_PIX_FMT_YUV420P;
        TInStream ist;
        // The picture gives the new size; the default input stream is all the call gets besides
        // the output stream.
        Transcoder.FollowPictureGeometry(ost, ist, picture);
        EXPECT_EQ(ost.TopBand, c.Top);
        EXPECT_EQ(ost.BottomBand, c.Top);
        EXPECT_EQ(ost.LeftBand, c.Left);
        // The resample size is the new picture less the new bands, e.g. 320 − 2 × 4 = 312 for the
        // halved case.
        EXPECT_EQ(ost.ResampleWidth, c.Width - 2 * c.Left);
        EXPECT_EQ(ost.ResampleHeight, c.Height - 2 * c.Top);
        // A scaler exists, and resampling is on, only when the cropped picture no longer matches
        // the encoder size; the 640×480 cases need none.
        EXPECT_EQ(ost.ScaleContext != nullptr, c.Scaler);
        EXPECT_EQ(ost.VideoResample != 0, c.Scaler);
        // The scaler and temporary picture the call may have allocated are freed with the frames
        // and context made here, before the next case.
        SwScaleStubs.sws_freeContext(ost.ScaleContext);
        AVUtilStubs.av_frame_free(&ost.TempPicture);
        AVUtilStubs.av_frame_free(&picture);
        AVCodecStubs.avcodec_free_context(&enc);
    }
}

TEST_F(VideoPath, TwoPassEncodingWritesAndReadsItsLog) {
    // The library's own encoders hand their statistics over; libx264 writes its own file,
    // which must be the one the job names, not one in the working folder.
    for (const std::string encoder : {"mpeg4", "libx264"}) {
        SCOPED_TRACE(encoder);
        const std::string prefix = Folder.File(encoder + "-stats");
        const TOptionList options = {{"vcodec", encoder}, {"b", "100000"}, {"passlogfile", prefix}};
        TOptionList first = options, second = options;
        first.emplace_back("pass", "1");
        second.emplace_back("pass", "2");
        Prepare(Pattern("25", "1"), first, "pass1.mkv");
        RunToEnd();
        // The log name is the passlogfile prefix followed by "-0.log", for the first output
        // stream.
        const std::string log = prefix + "-0.log";
        ASSERT_TRUE(std::filesystem::exists(log));
        EXPECT_GT(std::filesystem::file_size(log), 0u);

        const std::string output = Prepare(Pattern("25", "1"), second, "pass2.mkv");
        RunToEnd();
        EXPECT_EQ(CountFrames(output), 25);
        EXPECT_EQ(test::RunFfprobe(output, "stream=codec_name"),
                  "codec_name=" + std::string(encoder == "mpeg4" ? "mpeg4" : "h264") + "\n");
        // The check covers the working folder, where x264_2pass.log is the file name checked for,
        // so the statistics must have gone to the named prefix instead.
        EXPECT_FALSE(std::filesystem::exists("x264_2pass.log"));
    }
}

// --- The plane helpers

struct TPicture {
    TPicture(AVPixelFormat format, int width, int height) {
        Frame = AVUtilStubs.av_frame_alloc();
        Frame->format = format;
        Frame->width = width;
        Frame->height = height;
        // Alignment 0 lets the library choose the buffer alignment, so a row's linesize can be
        // wider than its used bytes.
        EXPECT_GE(AVUtilStubs.av_frame_get_buffer(Frame, 0), 0);
    }
    ~TPicture() { AVUtilStubs.av_frame_free(&Frame); }
    uint8_t* At(int plane, int y, int byte) const {
        // Rows are addressed through linesize, not width, since padding may follow each row's
        // samples.
        return Frame->data[plane] + y * Frame->linesize[plane] + byte;
    }
    AVFrame* Frame;
};

TEST_F(VideoPath, CropViewsStartAtTheBandsInEveryPlane) {
    TPicture picture(AV_PIX_FMT_YUV420P, 8, 6);
    // Each luma sample holds 10 × row + column, so a read value names its position: 23 is row 2,
    // column 3.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            *picture.At(0, y, x) = uint8_t(10 * y + x);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            *picture.At(1, y, x) = uint8_t(100 + 10 * y + x);
    // The view's own 1×1 buffer is only a starting point; CropPicture sets its size, as the checks
    // on width and height show.
    TPicture view(AV_PIX_FMT_YUV420P, 1, 1);
    ASSERT_TRUE(CropPicture(view.Frame, picture.Frame, 2, 3, 4, 3));
    EXPECT_EQ(view.Frame->width, 4);
    EXPECT_EQ(view.Frame->height, 3);
    // With a top band of 2 and a left band of 3, the first luma sample is row 2, column 3, so 23.
    EXPECT_EQ(view.Frame->data[0][0], 23);
    // Chroma at 4:2:0 is halved on both axes: row 2 / 2 = 1 and column 3 / 2 = 1, so 100 + 10 + 1
    // = 111.
    EXPECT_EQ(view.Frame->data[1][0], 111); // odd left band: chroma from column 1
    EXPECT_FALSE(CropPicture(view.Frame, picture.Frame, 0, 5, 4, 3)) << "beyond the right edge";
    EXPECT_FALSE(CropPicture(view.Frame, picture.Frame, 4, 0, 4, 3)) << "beyond the bottom";
    EXPECT_FALSE(CropPicture(view.Frame, picture.Frame, 0, 0, 0, 3)) << "empty";

    TPicture packed(AV_PIX_FMT_YUYV422, 8, 2);
    // YUYV422 stores two pixels per shared chroma pair, so an odd left band of 1 would split a
    // pair; a band of 2 does not.
    EXPECT_FALSE(CropPicture(view.Frame, packed.Frame, 0, 1, 4, 2)) << "splits shared chroma";
    EXPECT_TRUE(CropPicture(view.Frame, packed.Frame, 0, 2, 4, 2));
    TPicture palette(AV_PIX_FMT_PAL8, 8, 2);
    EXPECT_FALSE(CropPicture(view.Frame, palette.Frame, 0, 2, 4, 2));
}

TEST_F(VideoPath, PaintingFillsEachComponentInItsFormat) {
    const TPadColor black; // 16, 128, 128
    const TPadColor red{76, 85, 255};
    struct TCase {
        AVPixelFormat Format;
        TPadColor Colour;
        int Plane, Row, Byte; // where to look, in the last row of that plane
        std::vector<int> Bytes;
    };
    // Picture size is 7×5, so 4:2:0 chroma planes are 4×3, and the last rows are 4 for luma and 2
    // for chroma. Ten-bit black 16 × 4 = 64 is stored little-endian as 64, 0. Grey keeps only
    // red's luma of 76, YUYV422 writes Y, Cb, Y, Cr, and RGB24 red reads 254 within the tolerance.
    const TCase cases[] = {
        {AV_PIX_FMT_YUV420P, black, 0, 4, 6, {16}},
        {AV_PIX_FMT_YUV420P, black, 2, 2, 3, {128}}, // odd size: chroma 4×3
        {AV_PIX_FMT_NV12, red, 1, 2, 0, {85, 255}},
        {AV_PIX_FMT_YUV420P10LE, black, 0, 0, 0, {64, 0}},
        {AV_PIX_FMT_YUVA420P, black, 3, 4, 6, {255}},
        {AV_PIX_FMT_GRAY8, red, 0, 4, 6, {76}},
        {AV_PIX_FMT_RGB24, red, 0, 4, 0, {254, 0, 0}},
        {AV_PIX_FMT_YUYV422, red, 0, 4, 0, {76, 85, 76, 255}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(AVUtilStubs.av_get_pix_fmt_name(c.Format));
        TPicture picture(c.Format, 7, 5);
        ASSERT_TRUE(PaintPicture(picture.Frame, c.Colour));
        // Each expected byte is compared within 1 to allow for rounding in the colour conversion.
        for (size_t i = 0; i < c.Bytes.size(); ++i)
            EXPECT_NEAR(*picture.At(c.Plane, c.Row, c.Byte + int(i)), c.Bytes[i], 1) << i;
    }
    TPicture palette(AV_PIX_FMT_PAL8, 8, 2);
    EXPECT_FALSE(PaintPicture(palette.Frame, black));
}

TEST_F(VideoPath, BlendingRemovesCombingAndKeepsFlatAreas) {
    struct TCase {
        AVPixelFormat Format;
        int Width, Height;
        int Even, Odd; // sample values of even and odd lines
        int Expected;  // every sample afterwards
    };
    // Blending averages neighbouring lines, so alternating 0 and 200 becomes 100 on every line; a
    // single line has no neighbour and keeps 90.
    const TCase cases[] = {
        {AV_PIX_FMT_YUV420P, 7, 5, 0, 200, 100},
        {AV_PIX_FMT_RGB24, 3, 4, 40, 80, 60},
        {AV_PIX_FMT_GRAY16LE, 5, 6, 0, 4000, 2000},
        {AV_PIX_FMT_GRAY8, 4, 1, 90, 90, 90}, // one line: nothing to blend with
        {AV_PIX_FMT_GRAY8, 4, 2, 0, 100, 50},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(AVUtilStubs.av_get_pix_fmt_name(c.Format));
        TPicture source(c.Format, c.Width, c.Height), target(c.Format, c.Width, c.Height);
        const bool wide = c.Format == AV_PIX_FMT_GRAY16LE;
        // The byte count of one luma row comes from the format; for 16-bit grey it is halved to
        // get the sample count.
        const int bytes = AVUtilStubs.av_image_get_linesize(c.Format, c.Width, 0);
        for (int y = 0; y < c.Height; ++y)
            for (int i = 0; i < bytes / (wide ? 2 : 1); ++i) {
                const int value = y % 2 ? c.Odd : c.Even;
                if (wide)
                    reinterpret_cast<uint16_t*>(source.At(0, y, 0))[i] = uint16_t(value);
                else
                    *source.At(0, y, i) = uint8_t(value);
            }
        ASSERT_TRUE(BlendDeinterlace(target.Frame, source.Frame));
        for (int y = 0; y < c.Height; ++y) {
            // For 8-bit formats the last byte of each row is read, so the blend must reach the
            // row's end; for 16-bit grey the second sample is read.
            const int value = wide ? reinterpret_cast<uint16_t*>(target.At(0, y, 0))[1]
                                   : *target.At(0, y, bytes - 1);
            EXPECT_EQ(value, c.Expected) << "line " << y;
        }
    }
    // Monochrome packs eight pixels into a byte and cannot be averaged per sample, so blending is
    // refused.
    TPicture bits(AV_PIX_FMT_MONOWHITE, 8, 2), other(AV_PIX_FMT_MONOWHITE, 8, 2);
    EXPECT_FALSE(BlendDeinterlace(other.Frame, bits.Frame));
    TPicture small(AV_PIX_FMT_GRAY8, 4, 4), large(AV_PIX_FMT_GRAY8, 8, 4);
    // Source and target must have the same size; an 8×4 target for a 4×4 source is refused.
    EXPECT_FALSE(BlendDeinterlace(large.Frame, small.Frame)) << "sizes differ";
}

} // namespace
} // namespace cw
