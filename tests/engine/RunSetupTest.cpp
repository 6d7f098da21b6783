// The run's set-up: which input feeds which output, the copy and encoding settings, the
// two-pass files, the open codecs, the headers and the mapping report, and every way the
// set-up refuses a job.
#include "engine/TranscoderTestSupport.h"

#include "loader/AVFormatStubs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace cw {
namespace {

using TOptionList = std::vector<std::pair<std::string, std::string>>;

// The set-up steps are the run's own; the loop calls them the same way.
class TTestTranscoder : public TCustomFFmpeg {
public:
    using TCustomFFmpeg::AllocInputTables;
    using TCustomFFmpeg::CreateOutputStreams;
    using TCustomFFmpeg::FreeTables;
    using TCustomFFmpeg::ReleaseOpenCodecs;
    using TCustomFFmpeg::SetUpRun;
    // Exposes the run tables that SetUpRun fills and FreeTables empties; Sources and Out read
    // through it, so they show whatever the last set-up left there.
    const TRunTables& Tables() const { return Tables_; }
};

struct TOutput {
    std::string Name;
    TOptionList Options; // set just before the output is opened
    // Passed as the second argument of OpenOutput; the joined-inputs test sets it so that two
    // inputs feed one output.
    bool Join = false;
};

// Prepare replays a job in a fixed order: inputs first, then each output after its own options,
// then RunOptions, so options such as map and passlogfile arrive after every output exists.
struct TJob {
    std::vector<std::string> Inputs; // fixture kinds
    std::vector<TOutput> Outputs;
    TOptionList RunOptions; // set after the last output
};

// Matroska output asking for MPEG-4 video and MP2 audio; cases reuse it whole or take only its
// Options.
const TOutput MpegMkv{"out.mkv", {{"vcodec", "mpeg4"}, {"acodec", "mp2"}}};

class RunSetup : public test::TranscoderTest {
protected:
    void SetUp() override {
        TranscoderTest::SetUp();
        // Every test starts from a reset transcoder, whatever the base fixture left in it.
        Transcoder.Reset();
    }
    void TearDown() override {
        // Codecs and tables a test left open are released before the base tear-down, and the
        // preview flags a test set are cleared.
        Release();
        Transcoder.SetPreviewFlags(0);
        TranscoderTest::TearDown();
    }
    // What the run does with its codecs and tables when it ends.
    void Release() {
        // Codecs are released before the tables that list them are freed.
        Transcoder.ReleaseOpenCodecs();
        Transcoder.FreeTables();
    }

    // "av": 160×120 video with sound and tags; "v": that video alone; "a": a tone; "vaa":
    // video and two tones; "pal": 720×576 video; "mp3": an MP3 tone in a WAV file with a
    // block align of 1.
    static std::string Fixture(const std::string& kind) {
        static test::TTempFolder folder;
        // 160×120 at 25 fps for 0.4 s, which is 10 frames.
        const std::string small = "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 ";
        const std::string tone = "-f lavfi -i sine=sample_rate=22050:duration=0.4 ";
        // Tone at a different frequency, so the "vaa" fixture holds two distinct audio streams.
        const std::string high = "-f lavfi -i sine=frequency=880:sample_rate=22050:duration=0.4 ";
        const std::map<std::string, std::pair<std::string, std::string>> recipes = {
            {"av",
             {small + tone + "-c:v mpeg4 -c:a mp2 -metadata title=Clip -metadata author=Someone",
              "mkv"}},
            {"v", {small + "-c:v mpeg4", "mkv"}},
            {"a", {tone + "-c:a pcm_s16le", "wav"}},
            {"vaa", {small + tone + high + "-map 0 -map 1 -map 2 -c:v mpeg4 -c:a mp2", "mkv"}},
            {"pal", {"-f lavfi -i testsrc=size=720x576:rate=25:duration=0.2 -c:v mpeg4", "mkv"}},
            {"mp3", {"-f lavfi -i sine=sample_rate=44100:duration=0.4 -c:a libmp3lame", "wav"}},
        };
        // at throws std::out_of_range for a kind that has no recipe.
        const auto& [recipe, extension] = recipes.at(kind);
        std::string path = folder.File(kind + "." + extension);
        if (!std::filesystem::exists(path)) {
            // EXPECT rather than ASSERT, because ASSERT_* cannot be used in a function that
            // returns a value; a failed generation is recorded and the path is still returned.
            EXPECT_TRUE(test::RunFfmpeg(recipe + " " + test::ShellQuote(path)));
            // Patched right after generation, so the cached copy already carries a block align of
            // 1 when later tests reuse it.
            if (kind == "mp3")
                SetWavBlockAlign(path, 1);
        }
        return path;
    }
    // The tool writes a frame's size as the block align of MP3 in WAV; some writers put 1.
    static void SetWavBlockAlign(const std::string& path, uint16_t blockAlign) {
        // Opened for both reading and writing in binary mode, so two bytes can be overwritten in
        // place without truncating the file.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        char chunk[4] = {};
        // Offset 12 skips the RIFF header ("RIFF", a 4-byte size, "WAVE"), where the first chunk's
        // identifier begins.
        file.seekg(12).read(chunk, 4);
        // The offset written below holds only if the format chunk comes first, so the test stops
        // here otherwise.
        ASSERT_EQ(std::string(chunk, 4), "fmt ") << "format chunk first";
        // Little-endian order: a block align of 1 becomes bytes 0x01 0x00.
        const char bytes[2] = {char(blockAlign & 0xFF), char(blockAlign >> 8)};
        // The chunk data starts at 12 + 8 = 20; format tag (2), channels (2), sample rate (4) and
        // byte rate (4) come before nBlockAlign, giving 20 + 12 = 32.
        file.seekp(20 + 12).write(bytes, 2); // nBlockAlign inside the format chunk
    }

    // Opens the job's files afresh; outputs are named after the case so that none is reused.
    void Prepare(const TJob& job, const std::string& caseName = "") {
        // Each case starts from empty tables and no open files, so nothing from a previous job
        // leaks into this one.
        Release();
        Transcoder.Reset();
        // Afterwards it lists only this job's outputs, which the failure test checks were never
        // created.
        OutputNames.clear();
        for (const std::string& input : job.Inputs)
            ASSERT_TRUE(Transcoder.OpenInput(Fixture(input))) << Transcoder.LastError();
        for (const TOutput& output : job.Outputs) {
            for (const auto& [name, value] : output.Options)
                Transcoder.SetOption(name, value);
            // The case prefix keeps outputs apart across cases, e.g. case 3 writes "3out.mkv".
            OutputNames.push_back(Folder.File(caseName + output.Name));
            // A return of 0 or below stops the test and reports the transcoder's last error.
            ASSERT_GT(Transcoder.OpenOutput(OutputNames.back(), output.Join), 0)
                << Transcoder.LastError();
        }
        // Run options come last, after every output has been opened.
        for (const auto& [name, value] : job.RunOptions)
            Transcoder.SetOption(name, value);
    }

    // Turns SetUpRun's FFmpegException into its message, with "" for success, so each case
    // compares a single string; exceptions of other types propagate and fail the test.
    std::string SetUpFailure() {
        try {
            Transcoder.SetUpRun();
            return "";
        } catch (const FFmpegException& error) {
            return error.what();
        }
    }

    // Input stream index feeding each output stream, in output order.
    std::vector<int> Sources() const {
        std::vector<int> sources;
        for (const TOutStream& ost : Transcoder.Tables().OutStreams)
            sources.push_back(ost.SourceIndex);
        return sources;
    }

    // at() throws on a position past the end instead of reading beyond the table.
    const TOutStream& Out(size_t position) const {
        return Transcoder.Tables().OutStreams.at(position);
    }

    TTestTranscoder Transcoder;
    test::TTempFolder Folder;
    std::vector<std::string> OutputNames;
};

TEST_F(RunSetup, FailuresNameTheirCauseReleaseTheTablesAndWriteNothing) {
    // The folder does not exist, so pass 1 cannot create its statistics file and pass 2 finds none
    // to read.
    const std::string logs = Folder.File("missing-folder/stats");
    // MpegMkv takes the video and the audio, and out.wav takes the audio, so three output streams:
    // the accepted case gives three maps and two maps are refused.
    const TJob twoOutputs{{"av"}, {MpegMkv, {"out.wav", {}}}, {}};
    // Each map is appended as a "map" run option in the order given, e.g. "0:1" is input file 0,
    // stream 1.
    auto withMaps = [&](std::vector<std::string> maps) {
        TJob job = twoOutputs;
        for (const std::string& map : maps)
            job.RunOptions.push_back({"map", map});
        return job;
    };
    struct Case {
        TJob Job;
        std::string Failure;   // "" when the set-up succeeds
        bool Reported = false; // logged at error level after the stream mapping
    } const cases[] = {
        {withMaps({"0:0", "0:1", "0:1"}), ""},
        {withMaps({"0:0", "0:1"}), "Number of stream maps must match number of output streams"},
        {withMaps({"0:0", "0:2", "0:1"}), "Could not find input stream #0.2"},
        {withMaps({"0:0", "1:0", "0:1"}), "Could not find input stream #1.0"},
        {withMaps({"0:0:0:5", "0:1", "0:1"}), "Could not find sync stream #0.5"},
        {withMaps({"0:1", "0:0", "0:1"}),
         "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"},
        {{{"v"}, {{"out.wav", {}}}, {}}, "Output file #0 does not contain any stream"},
        {{{"av", "a"}, {{"out.mkv", MpegMkv.Options, true}}, {}},
         "Could not find input stream matching output stream #1.0 (Video)"},
        {{{"av"}, {{"out.mkv", {{"acodec", "copy"}, {"vn", ""}}}}, {{"vol", "256"}}}, ""},
        {{{"av"}, {{"out.mkv", {{"acodec", "copy"}, {"vn", ""}}}}, {{"vol", "512"}}},
         "-acodec copy and -vol are incompatible (frames are not decoded)"},
        {{{"v"}, {{"out.mkv", {{"vcodec", "mpeg4"}, {"pass", "1"}}}}, {{"passlogfile", logs}}},
         "Cannot write log file " + logs + "-0.log for pass-1 encoding"},
        {{{"v"}, {{"out.mkv", {{"vcodec", "mpeg4"}, {"pass", "2"}}}}, {{"passlogfile", logs}}},
         "Cannot read log file " + logs + "-0.log for pass-2 encoding"},
        {{{"av"}, {MpegMkv}, {{"map_meta_data", "1:0"}}},
         "Invalid output file index 1 map_meta_data(1,0)",
         true},
        {{{"av"}, {MpegMkv}, {{"map_meta_data", "0:3"}}},
         "Invalid input file index 3 map_meta_data(0,3)",
         true},
    };
    // Numbers the cases, so outputs are named "0out.mkv", "1out.mkv" and so on.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Failure.empty() ? "accepted case" : c.Failure);
        Prepare(c.Job, std::to_string(index++));
        // Cleared after Prepare, so the checks below see only lines logged by the set-up itself.
        LogLines.clear();
        EXPECT_EQ(SetUpFailure(), c.Failure);
        if (c.Failure.empty())
            continue;
        // Only the map_meta_data cases fail late enough to log at error level and to have printed
        // the stream mapping first; the others fail before the mapping report.
        EXPECT_EQ(Logged(llError, c.Failure), c.Reported);
        EXPECT_EQ(Logged(llVerbose, "Stream mapping:"), c.Reported);
        const TRunTables& tables = Transcoder.Tables();
        // Every failing case must leave all tables and the bit buffer empty.
        EXPECT_TRUE(tables.Files.empty() && tables.InStreams.empty() && tables.OutStreams.empty());
        EXPECT_TRUE(tables.OpenDecoders.empty() && tables.BitBuffer.empty());
        // Files are created just before their headers, after every check above.
        for (const std::string& name : OutputNames)
            EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
}

// A previewer that is never asked to show anything: its factory only has to exist.
class TIdlePreviewer : public TPreviewer {
    // Never called in these cases; the override only has to exist.
    void PaintFrame(const TBitmap24&, int32_t, int64_t) override {}
};

TEST_F(RunSetup, VideoCopyIsRefusedOnlyByHooksAndPreviewsThatWouldGetPictures) {
    const std::string hook = test::StubFolder("hooks") + "libinvert_luma_hook.so";
    const std::string custom =
        "-vcodec copy and CustomHook are incompatible (frames are not decoded)";
    const std::string vhook = "-vcodec copy and -vhook are incompatible (frames are not decoded)";
    const std::string post = "-vcodec copy and PostHooks are incompatible (frames are not decoded)";
    // CustomHook, BitmapNotify and WindowLayer decide which callbacks and previewer factory are
    // installed before the set-up; Failure "" means the set-up is accepted.
    struct Case {
        const char* Name;
        TOptionList RunOptions;
        bool CustomHook, BitmapNotify, WindowLayer;
        uint32_t PreviewFlags;
        std::string Failure;
    } const cases[] = {
        {"custom hook", {}, true, false, false, 0, custom},
        {"custom hook and vhook", {{"vhook", hook}}, true, false, false, 0, custom},
        {"vhook", {{"vhook", hook}}, false, false, false, 0, vhook},
        {"preview bitmap", {}, false, true, false, pfPreviewBitmap, post},
        {"preview bitmap nobody takes", {}, false, false, false, pfPreviewBitmap, ""},
        {"preview window", {}, false, false, true, pfPreviewWindow, post},
        {"preview window without a window layer", {}, false, false, false, pfPreviewWindow, ""},
        {"a notification without its flag", {}, false, true, true, 0, ""},
        {"deinterlace", {{"deinterlace", ""}}, false, false, false, 0, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Video-only input whose video is copied, so frames are never decoded.
        Prepare({{"v"}, {{"out.mkv", {{"vcodec", "copy"}}}}, c.RunOptions},
                "copy" + std::to_string(index++));
        // Set after Prepare, just before the set-up is run.
        Transcoder.SetPreviewFlags(c.PreviewFlags);
        if (c.CustomHook)
            Transcoder.SetCustomHookNotify(
                [](TCustomFFmpeg&, TBitmap24&, int32_t, int64_t, bool&, bool&) {});
        if (c.BitmapNotify)
            Transcoder.SetPreviewBitmapNotify([](TCustomFFmpeg&, TBitmap24&, int32_t, int64_t) {});
        if (c.WindowLayer)
            InstallPreviewerFactory([] { return std::make_unique<TIdlePreviewer>(); });
        EXPECT_EQ(SetUpFailure(), c.Failure);
        // Factory, callbacks and flags are all removed after each case, so the next case starts
        // with none installed.
        InstallPreviewerFactory({});
        Transcoder.SetCustomHookNotify(nullptr);
        Transcoder.SetPreviewBitmapNotify(nullptr);
        Transcoder.SetPreviewFlags(0);
    }
}

TEST_F(RunSetup, AutomaticMappingTakesFreeStreamsInOrderThenTheLastOfTheKind) {
    const TOptionList copy = {{"acodec", "copy"}};
    const TOptionList another = {{"acodec", "copy"}, {"newaudio", ""}};
    TOptionList twoMore = another;
    // Two "another" entries in a row, which asks for two extra audio streams.
    twoMore.insert(twoMore.end(), another.begin(), another.end());
    // The "vaa" input has video at 0 and two tones at 1 and 2; a Discard of 0 marks a stream that
    // is used. Three audio outputs with only two audio inputs make the third reuse stream 2, the
    // last one of its kind.
    struct Case {
        TOutput Output;
        TOptionList More; // further streams on the output
        std::vector<int> Sources;
        std::vector<int32_t> Discards;
    } const cases[] = {
        {{"out.mka", copy}, {}, {1}, {1, 0, 1}},
        {{"out.mka", copy}, another, {1, 2}, {1, 0, 0}},
        {{"out.mka", copy}, twoMore, {1, 2, 2}, {1, 0, 0}},
        {{"out.mkv", {{"vcodec", "copy"}, {"an", ""}}}, {}, {0}, {0, 1, 1}},
    };
    int index = 0;
    for (const Case& c : cases) {
        // More goes in as run options, after the output is opened, so its newaudio entries add
        // streams to that output.
        Prepare({{"vaa"}, {c.Output}, c.More}, std::to_string(index++));
        ASSERT_EQ(SetUpFailure(), "");
        EXPECT_EQ(Sources(), c.Sources);
        std::vector<int32_t> discards;
        for (const TInStream& ist : Transcoder.Tables().InStreams)
            discards.push_back(ist.Discard);
        EXPECT_EQ(discards, c.Discards);
    }
}

TEST_F(RunSetup, JoinedInputsFeedTheirOwnGroupThroughTheEncodersOfTheFirst) {
    // The same tone file is opened twice and joined into one output.
    Prepare({{"a", "a"}, {{"out.wav", {}, true}}, {}});
    ASSERT_EQ(SetUpFailure(), "");
    const TRunTables& tables = Transcoder.Tables();
    // Each input brings one stream, so a group is one stream wide, and output stream 1 is fed by
    // input stream 1.
    EXPECT_EQ(tables.GroupSize, 1);
    EXPECT_EQ(Sources(), (std::vector<int>{0, 1}));
    EXPECT_EQ(tables.OpenEncoders.size(), 1u) << "the groups share one encoder";
    EXPECT_EQ(tables.OpenDecoders.size(), 2u);
    // The second group uses the first group's configuration, which is why one encoder serves both
    // while each input has its own decoder.
    EXPECT_EQ(Out(0).Config, Out(1).Config);
}

TEST_F(RunSetup, EncodedRunOpensCodecsWritesHeadersAndReportsTheMapping) {
    // AVI keeps its streams even without a packet; Matroska and MP4 files without one cannot
    // be read back. The video asks for a global header.
    TOptionList options = MpegMkv.Options;
    // Asks the video encoder for a global header, which GlobalHeaderTotal counts below.
    options.push_back({"vglobal", "1"});
    // "0:1:0:0" maps the audio and syncs it to stream #0.0; map_meta_data "0:0" copies input 0's
    // tags to output 0.
    Prepare({{"av"},
             {{"out.avi", options}},
             {{"map", "0:0"}, {"map", "0:1:0:0"}, {"map_meta_data", "0:0"}}});
    // Cleared after Prepare, so only the set-up's mapping report is compared.
    LogLines.clear();
    ASSERT_EQ(SetUpFailure(), "");
    const TRunTables& tables = Transcoder.Tables();
    EXPECT_EQ(tables.OpenEncoders.size(), 2u);
    EXPECT_EQ(tables.OpenDecoders.size(), 2u);
    for (const TInStream& ist : tables.InStreams)
        EXPECT_TRUE(ist.DecodingNeeded && ist.IsStart && ist.NextPts == AV_NOPTS_VALUE);
    for (const TOutStream& ost : tables.OutStreams)
        EXPECT_TRUE(ost.EncodingNeeded && ost.LastDts == AV_NOPTS_VALUE);
    // The sync field of the second map makes SyncInput point at the table entry for input stream
    // #0.0.
    EXPECT_EQ(Out(1).SyncInput, &tables.InStreams[0]);
    EXPECT_TRUE(Out(1).Fifo != nullptr && Out(1).ReformatPair == -6);
    // Only the video asked for a global header, so the total equals its extradata size.
    EXPECT_EQ(tables.GlobalHeaderTotal, Out(0).Config->Codec->extradata_size);
    EXPECT_GT(tables.GlobalHeaderTotal, 0);

    const std::vector<std::string> report = {"Stream mapping:", "  Stream #0.0 -> #0.0 (Video)",
                                             "  Stream #0.1 -> #0.1 (Audio)",
                                             " [sync #0.0 (Audio)]"};
    std::vector<std::string> logged;
    // Keeps verbose lines that start with "Stream" or a space, which drops unrelated verbose
    // output.
    for (const auto& [level, text] : LogLines)
        if (level == llVerbose && (text.starts_with("Stream") || text.starts_with(" ")))
            logged.push_back(text);
    EXPECT_EQ(logged, report);

    // Releasing codecs empties the open lists and clears each input's Decoder, but the output file
    // stays open, so the trailer can still be written.
    Transcoder.ReleaseOpenCodecs();
    EXPECT_TRUE(tables.OpenEncoders.empty() && tables.OpenDecoders.empty());
    for (const TInStream& ist : tables.InStreams)
        EXPECT_EQ(ist.Decoder, nullptr);
    // The trailer completes the AVI file, so ffprobe can read it back once the transcoder is
    // reset.
    ASSERT_GE(AVFormatStubs.av_write_trailer(Transcoder.OutputFiles()[0]), 0);
    const std::string written = test::WrittenFile(Transcoder);
    Transcoder.Reset();
    // The input's author tag comes back as artist, next to the title.
    EXPECT_EQ(test::RunFfprobe(written, "stream=codec_name:format_tags=artist,title"),
              "codec_name=mpeg4\ncodec_name=mp2\nTAG:artist=Someone\nTAG:title=Clip\n");
}

TEST_F(RunSetup, Mp3CopyDropsABlockAlignOfOne) {
    Prepare({{"mp3"}, {{"out.mkv", {{"acodec", "copy"}}}}, {}});
    ASSERT_EQ(SetUpFailure(), "");
    const TRunTables& tables = Transcoder.Tables();
    // Confirms that the fixture's patch took effect: the input decoder sees a block align of 1.
    ASSERT_EQ(tables.InStreams[0].Decoder->block_align, 1) << "fixture";
    EXPECT_EQ(Out(0).Config->Codec->codec_id, AV_CODEC_ID_MP3);
    EXPECT_EQ(Out(0).Stream->codecpar->block_align, 0);
    // Stream copy: nothing is decoded or encoded, so no codec is opened.
    EXPECT_FALSE(Out(0).EncodingNeeded || tables.InStreams[0].DecodingNeeded);
    EXPECT_TRUE(tables.OpenEncoders.empty() && tables.OpenDecoders.empty());
}

TEST_F(RunSetup, BitBufferGrowsForLargePictures) {
    // Smaller pictures first: the size only grows over the transcoder's life.
    const struct {
        const char* Input;
        int32_t Size;
    } cases[] = {{"v", 262144}, {"pal", 6 * 720 * 576 + 200}};
    for (const auto& c : cases) {
        // The input kind is the case prefix: "vout.avi" and "palout.avi".
        Prepare({{c.Input}, {{"out.avi", {{"vcodec", "mpeg4"}}}}, {}}, c.Input);
        ASSERT_EQ(SetUpFailure(), "");
        EXPECT_EQ(Transcoder.Tables().BitBufferSize, c.Size) << c.Input;
        EXPECT_EQ(Transcoder.Tables().BitBuffer.size(), size_t(c.Size));
    }
}

TEST_F(RunSetup, TwoPassStatisticsFiles) {
    // Pass 1 with no prefix writes ffmpeg2pass-<position>.log in the working folder.
    const std::filesystem::path before = std::filesystem::current_path();
    // Switched to the temporary folder so the default log file lands there.
    std::filesystem::current_path(Folder.Path());
    Prepare({{"v"}, {{"out.mkv", {{"vcodec", "mpeg4"}, {"pass", "1"}}}}, {}});
    std::string failure = SetUpFailure();
    const bool created = std::filesystem::exists(Folder.File("ffmpeg2pass-0.log"));
    // Restored before any ASSERT can return early, so a failure never leaves the process in the
    // temporary folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(created);
    EXPECT_NE(Out(0).LogFile, nullptr);

    // Pass 2 hands the whole file, zero-terminated, to the encoder.
    const std::string prefix = Folder.File("stats");
    const std::string statistics = "in:0 out:0 type:1 q:2\nin:1 out:1 type:2 q:3\n";
    // The temporary stream flushes and closes at the end of the statement, so the file is complete
    // before Prepare runs.
    std::ofstream(prefix + "-0.log") << statistics;
    Prepare({{"v"}, {{"out.mkv", {{"vcodec", "mpeg4"}, {"pass", "2"}}}}, {{"passlogfile", prefix}}},
            "pass2");
    // Only table allocation and output-stream creation are run, which is enough to load stats_in.
    Transcoder.AllocInputTables();
    Transcoder.CreateOutputStreams();
    ASSERT_NE(Out(0).Config->Codec->stats_in, nullptr);
    EXPECT_EQ(std::string(Out(0).Config->Codec->stats_in), statistics);
}

} // namespace
} // namespace cw
