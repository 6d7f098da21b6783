// The conversion run: copied and encoded streams reach a playable output, limits and stop
// requests end the loop with a trailer, and a failing run removes what it wrote.
#include "engine/TranscoderTestSupport.h"

#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "unicode/LibFileIO.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

namespace cw {
namespace {

using TOptionList = std::vector<std::pair<std::string, std::string>>;

class TTestTranscoder : public TCustomFFmpeg {
public:
    // Swaps output 0's file for a byte stream whose writes fail once the header is out, the
    // way a full disk fails them.
    void FailWritesOfOutput0() {
        AVFormatContext* oc = OutputFiles_.at(0);
        LibCloseIO(&oc->pb);
        auto* buffer = static_cast<unsigned char*>(AVUtilStubs.av_malloc(4096));
        oc->pb = AVFormatStubs.avio_alloc_context(buffer, 4096, 1, nullptr, nullptr,
                                                  &TTestTranscoder::FullDisk, nullptr);
    }

private:
    static int FullDisk(void*, uint8_t*, int size) {
        static std::atomic<int> calls{0};
        return calls++ == 0 ? size : AVERROR(ENOSPC);
    }
};

class Transcode : public test::TranscoderTest {
protected:
    // "av": 160×120 MPEG-4 video at 25 frame/s with an MP2 tone, 0.4 s; "long": the same
    // 320×240 picture at high quality for 20 s.
    static std::string Fixture(const std::string& kind) {
        static test::TTempFolder folder;
        const std::map<std::string, std::string> recipes = {
            {"av", "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 -f lavfi -i "
                   "sine=sample_rate=22050:duration=0.4 -c:v mpeg4 -c:a mp2"},
            {"long", "-f lavfi -i testsrc=size=320x240:rate=25:duration=20 -c:v mpeg4 -q:v 1"},
        };
        if (kind == "corrupt")
            return Corrupt(folder.File("corrupt.avi"));
        const std::string path = folder.File(kind + ".mkv");
        if (!std::filesystem::exists(path)) {
            EXPECT_TRUE(test::RunFfmpeg(recipes.at(kind) + " " + test::ShellQuote(path)));
        }
        return path;
    }
    // A 2 s MPEG-4 video in AVI whose frame a third into the file has its header wiped.
    static std::string Corrupt(const std::string& path) {
        if (std::filesystem::exists(path))
            return path;
        EXPECT_TRUE(test::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                    "-c:v mpeg4 " +
                                    test::ShellQuote(path)));
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(file)), {});
        const size_t chunk = data.find("00dc", data.size() / 3);
        EXPECT_NE(chunk, std::string::npos);
        file.seekp(std::streamoff(chunk + 8)).write(std::string(12, '\0').data(), 12);
        return path;
    }

    // Opens input and one output with the options, set before the output is added.
    std::string Prepare(const std::string& input, const std::string& name,
                        const TOptionList& options) {
        Transcoder.Reset();
        EXPECT_TRUE(Transcoder.OpenInput(Fixture(input))) << Transcoder.LastError();
        for (const auto& [option, value] : options)
            Transcoder.SetOption(option, value);
        const std::string output = Folder.File(name);
        EXPECT_GT(Transcoder.OpenOutput(output, false), 0) << Transcoder.LastError();
        return output;
    }

    static std::string Probe(const std::string& file, const std::string& type) {
        return test::RunFfprobe(
            file, "stream=codec_name,nb_read_packets -count_packets -select_streams " + type);
    }

    TTestTranscoder Transcoder;
    test::TTempFolder Folder;
};

TEST_F(Transcode, CopiesAndEncodesStreamsToTheirEnd) {
    const std::string copy =
        Prepare("av", "copy.mkv", {{"vcodec", "copy"}, {"acodec", "copy"}, {"vbsf", "null"}});
    Transcoder.Run();
    EXPECT_FALSE(Transcoder.Failed()) << Transcoder.FailureMessage();
    EXPECT_TRUE(Transcoder.Finished());
    EXPECT_EQ(Probe(copy, "v"), "codec_name=mpeg4\nnb_read_packets=10\n");
    EXPECT_NE(Probe(copy, "a"), "");

    const std::string encoded =
        Prepare("av", "encoded.mkv", {{"vcodec", "mpeg4"}, {"acodec", "mp2"}});
    Transcoder.Run();
    EXPECT_FALSE(Transcoder.Failed()) << Transcoder.FailureMessage();
    EXPECT_EQ(Probe(encoded, "v"), "codec_name=mpeg4\nnb_read_packets=10\n");
    // 8820 samples in MP2 frames of 1152: eight frames, the last one padded.
    EXPECT_EQ(Probe(encoded, "a"), "codec_name=mp2\nnb_read_packets=8\n");

    // Twice the rate in stereo: 17640 samples a channel, sixteen frames.
    const std::string resampled = Prepare(
        "av", "resampled.mkv", {{"vn", ""}, {"acodec", "mp2"}, {"ar", "44100"}, {"ac", "2"}});
    Transcoder.Run();
    EXPECT_FALSE(Transcoder.Failed()) << Transcoder.FailureMessage();
    EXPECT_EQ(
        test::RunFfprobe(resampled, "stream=sample_rate,channels,nb_read_packets -count_packets"),
        "sample_rate=44100\nchannels=2\nnb_read_packets=16\n");
}

TEST_F(Transcode, LimitsEndTheLoopWithATrailer) {
    const std::string frames = Prepare("av", "frames.mkv", {{"vcodec", "copy"}, {"an", ""}});
    Transcoder.SetOption("vframes", "4");
    Transcoder.Run();
    EXPECT_TRUE(Transcoder.Finished());
    EXPECT_EQ(Probe(frames, "v"), "codec_name=mpeg4\nnb_read_packets=4\n");

    const std::string timed = Prepare("long", "timed.mkv", {{"vcodec", "copy"}});
    Transcoder.SetOption("t", "2");
    Transcoder.Run();
    EXPECT_TRUE(Transcoder.Finished());
    // The loop ends once the output has reached 2 s: the packet stamped 2.0 s is written.
    EXPECT_EQ(Probe(timed, "v"), "codec_name=mpeg4\nnb_read_packets=51\n");
}

TEST_F(Transcode, JoinedInputsFollowOneAnother) {
    Transcoder.Reset();
    ASSERT_TRUE(Transcoder.OpenInput(Fixture("av")));
    ASSERT_TRUE(Transcoder.OpenInput(Fixture("av")));
    Transcoder.SetOption("vcodec", "mpeg4");
    Transcoder.SetOption("acodec", "mp2");
    const std::string output = Folder.File("joined.mkv");
    ASSERT_GT(Transcoder.OpenOutput(output, true), 0) << Transcoder.LastError();
    Transcoder.Run();
    EXPECT_TRUE(Transcoder.Finished()) << Transcoder.FailureMessage();
    EXPECT_EQ(Probe(output, "v"), "codec_name=mpeg4\nnb_read_packets=20\n");
    // The second file starts where the first ended, so the output lasts both.
    const std::string duration = test::RunFfprobe(output, "format=duration");
    EXPECT_NEAR(std::stod(duration.substr(duration.find('=') + 1)), 0.8, 0.1) << duration;
}

TEST_F(Transcode, StopFromAnotherThreadKeepsAPlayableOutput) {
    // At the input's own pace the run lasts 20 s; the stop comes once the output has grown
    // (AVI writes its packets as they come, where Matroska would hold whole clusters back).
    const std::string output = Prepare("long", "stopped.avi", {{"vcodec", "copy"}});
    Transcoder.SetOption("re", "");
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        std::error_code error;
        while (!done && std::filesystem::file_size(output, error) < 8192)
            std::this_thread::yield();
        Transcoder.RequestStop();
    });
    Transcoder.Run();
    done = true;
    stopper.join();
    EXPECT_FALSE(Transcoder.Failed()) << Transcoder.FailureMessage();
    EXPECT_FALSE(Transcoder.Finished());
    const std::string probe = Probe(output, "v");
    EXPECT_EQ(probe.rfind("codec_name=mpeg4\nnb_read_packets=", 0), 0u) << probe;
    EXPECT_NE(probe, "codec_name=mpeg4\nnb_read_packets=500\n");
}

TEST_F(Transcode, CorruptPacketIsLoggedAndTheRunGoesOn) {
    const std::string text = "Error while decoding stream #0.0 (Video)";
    const std::string tolerant = Prepare("corrupt", "tolerant.mkv", {{"vcodec", "mpeg4"}});
    Transcoder.Run();
    EXPECT_TRUE(Transcoder.Finished()) << Transcoder.FailureMessage();
    EXPECT_EQ(std::count(LogLines.begin(), LogLines.end(), std::make_pair(llVerbose, text)), 1);
    EXPECT_NE(Probe(tolerant, "v"), "");
}

TEST_F(Transcode, CorruptPacketFailsTheRunWithExitOnError) {
    const std::string text = "Error while decoding stream #0.0 (Video)";
    const std::string strict = Prepare("corrupt", "strict.mkv", {{"vcodec", "mpeg4"}});
    Transcoder.SetOption("xerror", "");
    Transcoder.Run();
    EXPECT_TRUE(Transcoder.Failed());
    EXPECT_EQ(Transcoder.FailureMessage(), text);
    EXPECT_FALSE(std::filesystem::exists(strict));
}

TEST_F(Transcode, FailedRunsLeaveNoOutputBehind) {
    // A write error ends the run with the library's text and removes the partial file.
    const std::string full = Prepare("long", "full.mkv", {{"vcodec", "copy"}});
    Transcoder.FailWritesOfOutput0();
    Transcoder.Run();
    EXPECT_TRUE(Transcoder.Failed());
    EXPECT_EQ(Transcoder.FailureMessage().rfind("av_interleaved_write_frame()", 0), 0u)
        << Transcoder.FailureMessage();
    EXPECT_FALSE(std::filesystem::exists(full));

    // A job refused by the set-up never wrote a byte; its empty output goes as well.
    const std::string refused = Prepare("av", "refused.mkv", {});
    Transcoder.SetOption("map", "0:0");
    Transcoder.Run();
    EXPECT_EQ(Transcoder.FailureMessage(),
              "Number of stream maps must match number of output streams");
    EXPECT_FALSE(std::filesystem::exists(refused));

    // Closing a job that never ran deletes its empty output too.
    const std::string unused = Prepare("av", "unused.mkv", {});
    ASSERT_TRUE(std::filesystem::exists(unused));
    Transcoder.CloseAll();
    EXPECT_FALSE(std::filesystem::exists(unused));
}

} // namespace
} // namespace cw
