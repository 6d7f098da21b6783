// Subtitles re-encoded from text to text, the muxer's own subtitle format when none is named,
// and the kinds that cannot be turned into one another.
#include "engine/TranscodeFixtures.h"
#include "ffutils/FFUtils.h"

#include <fstream>

namespace cw {
namespace {

class Subtitles : public test::TranscodeRun {
protected:
    // 3 s of picture with three SRT cues, in Matroska.
    static std::string SubtitledFixture() {
        static test::TTempFolder folder;
        const std::string srt = folder.File("cues.srt");
        std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,000\nOne\n\n"
                              "2\n00:00:01,200 --> 00:00:02,000\nTwo\n\n"
                              "3\n00:00:02,100 --> 00:00:02,900\nThree\n";
        return test::MediaFixture("subtitled.mkv",
                                  "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 -i " +
                                      test::ShellQuote(srt) + " -c:v mpeg4 -c:s srt");
    }

    // "start+duration" of every subtitle packet with text, in seconds. The MP4 muxer fills
    // the gaps between cues with empty ones (a 2-byte length of zero).
    static std::vector<std::string> Cues(const std::string& file) {
        std::vector<std::string> cues;
        for (const test::TPacket& packet : test::ProbePackets(file, "s"))
            if (packet.Size > 2)
                cues.push_back(std::to_string(packet.Pts) + "+" + std::to_string(packet.Duration));
        return cues;
    }
};

TEST_F(Subtitles, TextSubtitlesAreReEncodedWithTheirCuesAndTimes) {
    struct TCase {
        const char* Output;
        test::TOptionList Options;
        const char* Codec;
    } const cases[] = {
        {"named.mkv", {{"scodec", "ass"}}, "ass"},
        {"named.mp4", {{"scodec", "mov_text"}}, "mov_text"},
        {"default.mkv", {}, "ass"},    // the muxer's own subtitle format
        {"default.webm", {{"vn", ""}}, "webvtt"},
    };
    const std::vector<std::string> input = Cues(SubtitledFixture());
    ASSERT_EQ(input.size(), 3u);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Output);
        test::TOptionList options = c.Options;
        options.push_back({"vcodec", "mpeg4"});
        const std::string output = Prepare({{SubtitledFixture()}}, options, c.Output);
        RunToEnd();
        EXPECT_EQ(test::RunFfprobe(output, "stream=codec_name -select_streams s"),
                  std::string("codec_name=") + c.Codec + "\n");
        EXPECT_EQ(Cues(output), input);
    }
}

// A muxer whose subtitle format cannot take the input's leaves subtitles out, with one line.
TEST_F(Subtitles, AnUnfitDefaultLeavesSubtitlesOut) {
    const std::string output = Prepare({{SubtitledFixture()}}, {{"vcodec", "mpeg4"}}, "out.avi");
    RunToEnd();
    EXPECT_EQ(test::RunFfprobe(output, "stream=codec_type"), "codec_type=video\n");
}

// Two empty Blu-ray picture-subtitle display sets (a composition with no objects, then its
// end segment), at 0 s and 1 s: the smallest picture subtitles the libraries read.
std::string PictureSubtitlesFixture(const std::string& name) {
    std::string bytes;
    auto segment = [&](uint32_t pts, uint8_t type, std::vector<uint8_t> data) {
        const uint8_t header[] = {'P', 'G', uint8_t(pts >> 24), uint8_t(pts >> 16),
                                  uint8_t(pts >> 8), uint8_t(pts), 0, 0, 0, 0, type,
                                  uint8_t(data.size() >> 8), uint8_t(data.size())};
        bytes.append(std::begin(header), std::end(header));
        bytes.append(data.begin(), data.end());
    };
    for (uint32_t second = 0; second < 2; ++second) {
        // 160x120, 25 fps, composition number, epoch start, no palette update, no objects.
        segment(second * 90000, 0x16, {0, 160, 0, 120, 0x10, 0, uint8_t(second), 0x80, 0, 0, 0});
        segment(second * 90000, 0x80, {});
    }
    std::ofstream(name, std::ios::binary) << bytes;
    return name;
}

TEST_F(Subtitles, PictureSubtitlesToTextFailWithTheReason) {
    const std::string input = PictureSubtitlesFixture(Folder.File("pictures.sup"));
    Prepare({{input}}, {{"scodec", "srt"}}, "out.srt");
    test::RunOnWorker(Engine);
    EXPECT_TRUE(Engine.Failed());
    EXPECT_EQ(Engine.FailureMessage(),
              "Subtitles of input stream #0.0 cannot be re-encoded for output stream #0.0: "
              "only text to text and pictures to pictures can be");
}

TEST_F(Subtitles, OnlyTextToTextAndPicturesToPicturesFit) {
    struct TCase {
        AVCodecID From, To;
        bool Fit;
    } const cases[] = {
        {AV_CODEC_ID_SUBRIP, AV_CODEC_ID_ASS, true},
        {AV_CODEC_ID_ASS, AV_CODEC_ID_MOV_TEXT, true},
        {AV_CODEC_ID_DVD_SUBTITLE, AV_CODEC_ID_DVB_SUBTITLE, true},
        {AV_CODEC_ID_DVD_SUBTITLE, AV_CODEC_ID_SUBRIP, false},
        {AV_CODEC_ID_HDMV_PGS_SUBTITLE, AV_CODEC_ID_ASS, false},
        {AV_CODEC_ID_SUBRIP, AV_CODEC_ID_DVB_SUBTITLE, false},
        {AV_CODEC_ID_NONE, AV_CODEC_ID_ASS, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SubtitleKindsFit(c.From, c.To), c.Fit) << c.From << " -> " << c.To;
}

} // namespace
} // namespace cw
