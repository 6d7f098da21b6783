// The progress report and the statistics of a run, taken from real conversions: what the
// progress notification receives, the progress line and size summary logged without one, and
// the video statistics file. ffprobe says what the output really holds.
#include "engine/TranscoderTestSupport.h"

#include "util/Format.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace cw {
namespace {

using TOptionList = std::vector<std::pair<std::string, std::string>>;

const std::regex ProgressLine(R"(frame=\s*\d+ fps=\s*\d+ q=-?\d+\.\d (L)?(\S*)(PSNR=.*)?)"
                              R"(size=\s*\d+kB time=\d+\.\d\d bitrate=\s*\d+\.\dkbits/s)"
                              R"(( dup=\d+ drop=\d+)?)");
const std::regex SizeSummary(R"(video:\d+kB audio:\d+kB global headers:\d+kB muxing overhead .*)");

class Report : public test::TranscoderTest {
protected:
    // "av": 160×120 MPEG-4 at 25 frame/s with a 44.1 kHz tone, 2 s; "short": the same at
    // 64×48 for 0.4 s.
    static std::string Fixture(const std::string& kind) {
        static test::TTempFolder folder;
        const std::map<std::string, std::string> recipes = {
            {"av", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                   "sine=sample_rate=44100:duration=2 -c:v mpeg4 -q:v 2 -c:a pcm_s16le"},
            {"short", "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.4 -f lavfi -i "
                      "sine=sample_rate=22050:duration=0.4 -c:v mpeg4 -c:a pcm_s16le"},
        };
        const std::string path = folder.File(kind + ".mkv");
        if (!std::filesystem::exists(path)) {
            EXPECT_TRUE(test::RunFfmpeg(recipes.at(kind) + " " + test::ShellQuote(path)));
        }
        return path;
    }

    // Opens the inputs and one output with the options, set before the output is added;
    // every packet is followed by a report.
    std::string Prepare(const std::vector<std::string>& inputs, const std::string& name,
                        const TOptionList& options, bool join = false) {
        Engine.Reset();
        for (const std::string& input : inputs)
            EXPECT_TRUE(Engine.OpenInput(Fixture(input))) << Engine.LastError();
        for (const auto& [option, value] : options)
            Engine.SetOption(option, value);
        const std::string output = Folder.File(name);
        EXPECT_GT(Engine.OpenOutput(output, join), 0) << Engine.LastError();
        Engine.SetProgressIntervalUs(0);
        return output;
    }

    void Collect() {
        Engine.SetProgressNotify([this](TCustomFFmpeg& task, const TProgressInfo& progress) {
            EXPECT_EQ(&task, &Engine);
            Reports.push_back(progress);
        });
    }

    void RunOk() {
        test::RunOnWorker(Engine);
        ASSERT_TRUE(Engine.Finished()) << Engine.FailureMessage();
    }

    // The logged lines that match pattern.
    std::vector<std::string> LinesMatching(const std::regex& pattern) const {
        std::vector<std::string> lines;
        for (const auto& [level, text] : LogLines)
            if (level == llVerbose && std::regex_match(text, pattern))
                lines.push_back(text);
        return lines;
    }

    // The sum of one stream kind's packet sizes as stored in file (all of them: an MP4 edit
    // list may hide some from playback).
    static int64_t StoredBytes(const std::string& file, const std::string& kind) {
        std::istringstream lines(
            test::RunFfprobe(file, "packet=size -ignore_editlist 1 -select_streams " + kind));
        int64_t total = 0;
        for (std::string line; std::getline(lines, line);)
            total += std::stoll(line.substr(line.find('=') + 1));
        return total;
    }

    static int PacketCount(const std::string& file, const std::string& kind) {
        const std::string text = test::RunFfprobe(
            file,
            "stream=nb_read_packets -count_packets -ignore_editlist 1 -select_streams " + kind);
        return std::stoi(text.substr(text.find('=') + 1));
    }

    test::TTempFolder Folder;
    std::vector<TProgressInfo> Reports;
};

// Every report of a run, and the last one against what the file holds.
TEST_F(Report, NotificationsFollowTheRunAndTheLastOneMatchesTheFile) {
    struct Case {
        const char* Name;
        TOptionList Options;
        bool Video;
        bool Encoded;  // the last report's quality is the encoder's, else -1
        int32_t Total; // expected TotalDurationMs
    };
    const Case cases[] = {
        {"mp4.mp4", {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"ac", "2"}}, true, true, 2000},
        {"copy.mkv", {{"vcodec", "copy"}, {"acodec", "mp2"}}, true, false, 2000},
        {"audio.mp3", {{"vn", ""}, {"acodec", "libmp3lame"}, {"ab", "128000"}}, false, false, 2000},
        {"limited.avi", {{"vcodec", "msmpeg4v2"}, {"an", ""}, {"t", "1"}}, true, true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string output = Prepare({"av"}, c.Name, c.Options);
        Reports.clear();
        Collect();
        RunOk();
        ASSERT_GE(Reports.size(), 2u);
        // (The time may step back once while the streams start: it is the smallest of them.)
        for (size_t i = 1; i < Reports.size(); ++i) {
            EXPECT_GE(Reports[i].CurrentSize, Reports[i - 1].CurrentSize);
            EXPECT_GE(Reports[i].FrameNumber, Reports[i - 1].FrameNumber);
        }
        for (const TProgressInfo& report : Reports) {
            EXPECT_EQ(report.TotalDurationMs, c.Total);
            if (!c.Video) {
                EXPECT_EQ(report.FrameNumber, -1);
                EXPECT_EQ(report.Fps, -1);
                EXPECT_EQ(report.Quality, -1.0f);
            } else {
                // Past the first second the rate is frames per second of wall time, so never
                // more than the frames written.
                EXPECT_GE(report.Fps, 0);
                EXPECT_LE(report.Fps, std::max(report.FrameNumber, 0));
            }
        }
        const TProgressInfo& last = Reports.back();
        EXPECT_EQ(last.CurrentSize, int64_t(std::filesystem::file_size(output)));
        if (c.Video) {
            EXPECT_EQ(last.FrameNumber, PacketCount(output, "v"));
        }
        if (c.Encoded) {
            // The encoder's lambda over 118: a quantiser in the codec's range 1 .. 31.
            EXPECT_TRUE(last.Quality >= 0.5 && last.Quality <= 31.5) << last.Quality;
        } else {
            EXPECT_EQ(last.Quality, -1.0f);
        }
        // The time reached is the last time stamp written: within a packet of the end.
        EXPECT_LE(last.CurrentDurationMs, c.Total);
        EXPECT_GE(last.CurrentDurationMs, c.Total - 80);
        const double seconds = last.CurrentDurationMs / 1000.0;
        EXPECT_NEAR(last.BitRate, double(last.CurrentSize) * 8 / seconds / 1000,
                    last.BitRate * 0.002 + 0.1);
    }
}

// A muxer that writes no file of its own still reports, its size being what it was handed.
TEST_F(Report, AnOutputWithoutAFileReportsToo) {
    Prepare({"av"}, "discarded", {{"f", "null"}, {"vcodec", "mpeg4"}, {"acodec", "mp2"}});
    Collect();
    RunOk();
    ASSERT_GE(Reports.size(), 2u);
    EXPECT_NEAR(Reports.back().CurrentDurationMs, 2000, 50);
    EXPECT_GT(Reports.back().CurrentSize, 0);
}

TEST_F(Report, JoinedInputsReportBothFiles) {
    const std::string output =
        Prepare({"short", "short"}, "joined.mkv", {{"vcodec", "mpeg4"}, {"acodec", "mp2"}}, true);
    Collect();
    RunOk();
    ASSERT_FALSE(Reports.empty());
    EXPECT_EQ(Reports.back().FrameNumber, 20);
    EXPECT_NEAR(Reports.back().TotalDurationMs, 800, 50);
    EXPECT_GE(Reports.back().CurrentDurationMs, 700);
    const std::vector<std::string> summary = LinesMatching(SizeSummary);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].rfind(Format("video:%1.0fkB audio:%1.0fkB ",
                                      double(StoredBytes(output, "v")) / 1024.0,
                                      double(StoredBytes(output, "a")) / 1024.0),
                               0),
              0u)
        << summary[0];
}

TEST_F(Report, NoVideoFrameWrittenMeansNoReportAtAll) {
    Prepare({"short"}, "empty.mkv", {{"vcodec", "mpeg4"}, {"acodec", "mp2"}, {"vframes", "0"}});
    Collect();
    RunOk();
    EXPECT_TRUE(Reports.empty());
    EXPECT_TRUE(LinesMatching(SizeSummary).empty());
}

// Without a notification the report is a logged line whose parts follow the verbosity.
TEST_F(Report, ProgressLinesFollowTheVerbosity) {
    struct Case {
        const char* Verbosity;
        bool Intermediate; // lines before the last one
        bool Last;         // the last line and the size summary
        bool DupDrop;
    };
    const Case cases[] = {
        {"1", true, true, false},
        {"2", true, true, true},
        {"0", false, true, false},
        {"-1", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("v=") + c.Verbosity);
        Prepare({"short"}, "lines.mkv", {{"vcodec", "mpeg4"}, {"acodec", "mp2"}});
        Engine.SetOption("v", c.Verbosity);
        LogLines.clear();
        RunOk();
        const std::vector<std::string> lines = LinesMatching(ProgressLine);
        ASSERT_EQ(lines.size() > 1, c.Intermediate) << lines.size();
        ASSERT_EQ(!lines.empty(), c.Last);
        EXPECT_EQ(LinesMatching(SizeSummary).size(), c.Last ? 1u : 0u);
        for (size_t i = 0; i < lines.size(); ++i) {
            std::smatch parts;
            std::regex_match(lines[i], parts, ProgressLine);
            EXPECT_EQ(parts[1].matched, i + 1 == lines.size()) << lines[i];
            EXPECT_EQ(parts[4].matched, c.DupDrop) << lines[i];
        }
        if (c.Last) {
            EXPECT_EQ(lines.back().rfind("frame=   10 ", 0), 0u) << lines.back();
        }
    }
}

TEST_F(Report, SizeSummaryCountsWhatReachedTheFile) {
    const std::string output =
        Prepare({"av"}, "summary.mp4", {{"vcodec", "mpeg4"}, {"acodec", "aac"}});
    RunOk();
    const std::vector<std::string> summary = LinesMatching(SizeSummary);
    ASSERT_EQ(summary.size(), 1u);
    const double video = double(StoredBytes(output, "v"));
    const double audio = double(StoredBytes(output, "a"));
    // MP4 keeps the encoders' configuration in global headers (a few dozen bytes).
    std::istringstream lines(test::RunFfprobe(output, "stream=extradata_size"));
    double headers = 0;
    for (std::string line; std::getline(lines, line);)
        headers += std::stod(line.substr(line.find('=') + 1));
    EXPECT_GT(headers, 0);
    const std::string expected =
        Format("video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead ",
               video / 1024.0, audio / 1024.0, headers / 1024.0);
    EXPECT_EQ(summary[0].rfind(expected, 0), 0u) << summary[0] << " / " << expected;
    const double raw = video + audio + headers;
    const double size = double(std::filesystem::file_size(output));
    EXPECT_NEAR(std::stod(summary[0].substr(expected.size())), (size - raw) * 100 / raw, 1e-5)
        << summary[0];
}

TEST_F(Report, PsnrAndQuantiserHistogramJoinTheLine) {
    Prepare({"short"}, "psnr.mkv", {{"vcodec", "mpeg4"}, {"an", ""}, {"psnr", ""}, {"qphist", ""}});
    RunOk();
    const std::vector<std::string> lines = LinesMatching(ProgressLine);
    ASSERT_FALSE(lines.empty());
    const std::regex extras(R"(.* q=(\d+\.\d) L([0-9A-F]{32})PSNR=Y:(\d+\.\d\d) U:(\d+\.\d\d) )"
                            R"(V:(\d+\.\d\d) \*:(\d+\.\d\d) size=.*)");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(lines.back(), parts, extras)) << lines.back();
    // The histogram has counted this report's quantiser at least.
    const int quantiser = int(std::lround(std::stod(parts[1])));
    ASSERT_LT(quantiser, 32);
    EXPECT_NE(parts[2].str()[size_t(quantiser)], '0') << parts[2];
    for (int plane = 3; plane <= 6; ++plane) {
        const double psnr = std::stod(parts[plane]);
        EXPECT_TRUE(psnr > 20 && psnr < 99) << parts[0];
    }
}

// One line per encoded video frame, numbered in order, whose sizes add up to the stream.
TEST_F(Report, VideoStatisticsFileHasALinePerFrame) {
    struct Case {
        const char* Name;
        bool Psnr;
    };
    for (const Case c : {Case{"plain", false}, Case{"psnr", true}}) {
        SCOPED_TRACE(c.Name);
        const std::string stats = Folder.File(std::string(c.Name) + ".log");
        TOptionList options = {{"vcodec", "mpeg4"}, {"an", ""}, {"vstats_file", stats}};
        if (c.Psnr)
            options.push_back({"psnr", ""});
        const std::string output = Prepare({"av"}, std::string(c.Name) + ".mkv", options);
        RunOk();
        Engine.CloseAll();
        const std::regex line(R"(frame= +(\d+) q= +\d+\.\d (PSNR= +\d+\.\d\d )?f_size= +(\d+) )"
                              R"(s_size= +(\d+)kB time= (\d+\.\d{3}) br= +\d+\.\dkbits/s )"
                              R"(avg_br= +\d+\.\dkbits/s type= ([IPB]))");
        std::ifstream file(stats);
        int frames = 0;
        int64_t total = 0;
        for (std::string text; std::getline(file, text);) {
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(text, parts, line)) << text;
            EXPECT_EQ(std::stoi(parts[1]), ++frames);
            EXPECT_EQ(parts[2].matched, c.Psnr);
            total += std::stoi(parts[3]);
            EXPECT_EQ(parts[4].str(), Format("%1.0f", double(total) / 1024.0));
            EXPECT_NEAR(std::stod(parts[5]), frames * 0.04, 0.0005);
            if (frames == 1) {
                EXPECT_EQ(parts[6].str(), "I");
            }
        }
        EXPECT_EQ(frames, 50);
        EXPECT_EQ(total, StoredBytes(output, "v"));
    }
}

TEST_F(Report, UncreatableStatisticsFileFailsTheRun) {
    const std::string stats = Folder.File("missing/folder/stats.log");
    const std::string output = Prepare({"short"}, "nostats.mkv",
                                       {{"vcodec", "mpeg4"}, {"an", ""}, {"vstats_file", stats}});
    test::RunOnWorker(Engine);
    EXPECT_TRUE(Engine.Failed());
    EXPECT_EQ(Engine.FailureMessage(), "fopen fail: " + stats);
    EXPECT_FALSE(std::filesystem::exists(output));
}

// The quantiser histogram belongs to the process: tasks running side by side count into it
// at the same time (ThreadSanitizer watches this one).
TEST_F(Report, ConcurrentRunsShareTheQuantiserHistogram) {
    DefaultLogger().SetOnLog(nullptr); // nobody on this thread serves log hand-overs
    auto convert = [this](const std::string& name, bool& finished) {
        TCustomFFmpeg engine;
        engine.Reset();
        if (!engine.OpenInput(Fixture("short")))
            return;
        for (const char* option : {"an", "qphist"})
            engine.SetOption(option, "");
        engine.SetOption("vcodec", "mpeg4");
        if (engine.OpenOutput(Folder.File(name), false) < 0)
            return;
        engine.SetProgressIntervalUs(0);
        engine.SetProgressNotify([](TCustomFFmpeg&, const TProgressInfo&) {});
        engine.Run();
        finished = engine.Finished();
    };
    Fixture("short");
    bool first = false;
    bool second = false;
    std::thread one(convert, "one.mkv", std::ref(first));
    std::thread two(convert, "two.mkv", std::ref(second));
    one.join();
    two.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}

} // namespace
} // namespace cw
