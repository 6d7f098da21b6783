// Inputs from the wild: broken, odd or oddly named files. Each converts (an output whose every
// stream holds packets) or fails with a message naming the file, without crashing, without
// hanging, without leaving output and without writing the input.
#include "cli/CliRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/stat.h>

namespace cw::test {

namespace {

namespace fs = std::filesystem;

// Warns: converts, but the output read back is not what the input declared (exit status 3).
enum class TExpect { Converts, Warns, Fails, Either };

struct rCorpusCase {
    const char* Label;
    std::string FileName; // as passed on the command line, relative to the case's folder
    std::function<bool(const std::string& path)> Make;
    TExpect Expect;
    std::string OutputCheck = {}; // ffprobe line a converted output must hold
    std::string StreamTypes = {}; // the output's stream types, one per line, when it matters
    double MaxSeconds = 0;        // the longest output that is right; 0: any
};

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string RandomBytes(size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

bool MakeClip(const std::string& path, const std::string& extra = "-c:v mpeg4 -c:a aac") {
    return RunFfmpeg("-f lavfi -i testsrc=size=96x64:rate=10:duration=2 -f lavfi -i "
                     "sine=duration=2 " +
                     extra + " " + ShellQuote(path));
}

bool MakeCutMp4(const std::string& path) {
    if (!MakeClip(path + ".whole.mp4"))
        return false;
    const std::string whole = ReadFile(path + ".whole.mp4");
    fs::remove(path + ".whole.mp4");
    WriteBytes(path, whole.substr(0, whole.size() / 2));
    return true;
}

// The header (moov first) stays intact; 3000 bytes of media data after it are inverted.
bool MakeFlippedMp4(const std::string& path) {
    if (!MakeClip(path + ".whole.mp4", "-c:v mpeg4 -c:a aac -movflags +faststart"))
        return false;
    std::string bytes = ReadFile(path + ".whole.mp4");
    fs::remove(path + ".whole.mp4");
    const size_t mdat = bytes.find("mdat");
    if (mdat == std::string::npos || bytes.size() < mdat + 9000)
        return false;
    for (size_t i = mdat + 4000; i < mdat + 7000; ++i)
        bytes[i] = static_cast<char>(~bytes[i]);
    WriteBytes(path, bytes);
    return true;
}

bool MakeSubtitleOnly(const std::string& path) {
    const std::string srt = path + ".srt";
    WriteBytes(srt, "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> "
                    "00:00:02,000\nWorld\n");
    const bool made = RunFfmpeg("-i " + ShellQuote(srt) + " -c:s srt " + ShellQuote(path));
    fs::remove(srt);
    return made;
}

bool MakeTaggedMp3(const std::string& path) {
    return RunFfmpeg("-f lavfi -i sine=duration=1 -c:a libmp3lame -id3v2_version 3 "
                     "-write_id3v1 1 -metadata title=Song -metadata artist=Band " +
                     ShellQuote(path));
}

bool MakeFrameSize(const std::string& path, const std::string& size) {
    return RunFfmpeg("-f lavfi -i testsrc=size=" + size + ":rate=5:duration=1 -c:v ffv1 " +
                     ShellQuote(path));
}

bool MakeSixChannels(const std::string& path) {
    return RunFfmpeg("-f lavfi -i sine=duration=1 -af aformat=channel_layouts=5.1 -c:a ac3 " +
                     ShellQuote(path));
}

// Two transport-stream pieces glued together, the second 100 s later on the clock.
bool MakeTimestampJump(const std::string& path) {
    const std::string first = path + ".1.ts", second = path + ".2.ts";
    const std::string source = "-f lavfi -i testsrc=size=96x64:rate=10:duration=1 -f lavfi -i "
                               "sine=duration=1 -c:v mpeg2video -c:a mp2 ";
    if (!RunFfmpeg(source + ShellQuote(first)) ||
        !RunFfmpeg(source + "-output_ts_offset 100 " + ShellQuote(second)))
        return false;
    WriteBytes(path, ReadFile(first) + ReadFile(second));
    fs::remove(first);
    fs::remove(second);
    return true;
}

// A clip whose header is damaged where a broken program or disk would damage it: count bytes
// inverted between from and to (fixed positions, so every run sees the same file).
bool MakeHeaderDamaged(const std::string& path, const std::string& codecs, size_t from,
                       size_t to, unsigned seed) {
    if (!MakeClip(path + ".whole", codecs + " -f " + fs::path(path).extension().string().substr(1)))
        return false;
    std::string bytes = ReadFile(path + ".whole");
    fs::remove(path + ".whole");
    std::mt19937 random(seed);
    for (int i = 0; i < 12; ++i) {
        const size_t at = from + random() % (to - from);
        bytes[at] = static_cast<char>(~bytes[at]);
    }
    WriteBytes(path, bytes);
    return true;
}

// An AVI whose video stream header says it starts an hour into the file (the demuxer gives up
// on larger values): its pictures then carry times far past the file's 2 s.
bool MakeAviStartingFarAway(const std::string& path) {
    if (!MakeClip(path + ".whole", "-c:v mpeg4 -c:a mp3 -f avi"))
        return false;
    std::string bytes = ReadFile(path + ".whole");
    fs::remove(path + ".whole");
    const size_t header = bytes.find("strh");
    if (header == std::string::npos || bytes.compare(header + 8, 4, "vids") != 0)
        return false;
    // dwStart, in frames: after fccType, fccHandler, dwFlags, wPriority, wLanguage,
    // dwInitialFrames, dwScale and dwRate.
    const size_t start = header + 8 + 28;
    bytes.replace(start, 4, std::string("\x00\x80\x00\x00", 4)); // 32768 frames
    WriteBytes(path, bytes);
    return true;
}

// Cover art beside the sound, as music libraries keep it.
bool MakeWithCoverArt(const std::string& path, const std::string& audioCodec) {
    return RunFfmpeg("-f lavfi -i sine=duration=2 -f lavfi -i testsrc=size=64x64:duration=0.1 "
                     "-map 0 -map 1 -frames:v 1 -c:v png -disposition:v attached_pic -c:a " +
                     audioCodec + " " + ShellQuote(path));
}

// Test names carry the label, not the bytes of the case.
void PrintTo(const rCorpusCase& c, std::ostream* os) {
    *os << c.Label;
}

class BadInputCorpus : public ::testing::TestWithParam<rCorpusCase> {};

} // namespace

TEST_P(BadInputCorpus, ConvertsOrFailsCleanly) {
    const rCorpusCase& c = GetParam();
    TTempFolder folder;
    const std::string input = folder.File(c.FileName);
    ASSERT_TRUE(c.Make(input)) << "fixture " << c.Label;
    const uint64_t before = HashFile(input);
    const std::string out = folder.File("out");

    // The name is passed as given, relative to the working folder, as a user types it.
    const rCliResult result =
        RunCli({{"-q", "-f", "2", "-p", "13", "-o", out, c.FileName}, folder.Path().string()});

    EXPECT_FALSE(result.Crashed()) << result.Err;
    EXPECT_EQ(HashFile(input), before) << "the input was written";
    const std::vector<std::string> outputs = ListFolder(out);
    if (result.ExitCode == 0 || result.ExitCode == 3) {
        EXPECT_NE(c.Expect, TExpect::Fails) << result.Err;
        if (c.Expect != TExpect::Either) {
            EXPECT_EQ(result.ExitCode == 3, c.Expect == TExpect::Warns) << result.Err;
        }
        EXPECT_EQ(result.Err.find(c.FileName + ": warning: ") == 0, result.ExitCode == 3)
            << result.Err;
        ASSERT_EQ(outputs.size(), 1u);
        const std::string output = out + "/" + outputs[0];
        const std::string probe = RunFfprobe(output, "stream=codec_name,channels");
        EXPECT_TRUE(probe.find("codec_name=") != std::string::npos) << probe;
        if (!c.OutputCheck.empty()) {
            EXPECT_TRUE(probe.find(c.OutputCheck) != std::string::npos) << probe;
        }
        // A converted file holds something in every stream it has.
        const std::string packets = RunFfprobe(output, "stream=nb_read_packets -count_packets");
        EXPECT_EQ(packets.find("nb_read_packets=0\n"), std::string::npos) << packets;
        if (!c.StreamTypes.empty()) {
            EXPECT_EQ(RunFfprobe(output, "stream=codec_type"), c.StreamTypes);
        }
        if (c.MaxSeconds > 0) {
            const std::string duration = RunFfprobe(output, "format=duration");
            EXPECT_LT(std::stod(duration.substr(duration.find('=') + 1)), c.MaxSeconds) << duration;
        }
    } else {
        EXPECT_EQ(result.ExitCode, 1) << result.Err;
        EXPECT_TRUE(c.Expect == TExpect::Fails || c.Expect == TExpect::Either) << result.Err;
        EXPECT_EQ(result.Err.rfind(c.FileName + ": ", 0), 0u) << result.Err;
        EXPECT_GT(result.Err.size(), c.FileName.size() + 3) << "a message, not just the name";
        EXPECT_TRUE(outputs.empty()) << outputs[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, BadInputCorpus,
    ::testing::Values(
        rCorpusCase{"ZeroBytes", "empty.mp4",
                    [](auto& p) {
                        WriteBytes(p, "");
                        return true;
                    },
                    TExpect::Fails},
        rCorpusCase{"TextAsAvi", "notes.avi",
                    [](auto& p) {
                        WriteBytes(p, "just some text\nnot a video\n");
                        return true;
                    },
                    TExpect::Fails},
        rCorpusCase{"RandomBytes", "noise.mp4",
                    [](auto& p) {
                        WriteBytes(p, RandomBytes(8192, 7));
                        return true;
                    },
                    TExpect::Fails},
        rCorpusCase{"Mp4CutShort", "cut.mp4", MakeCutMp4, TExpect::Fails},
        rCorpusCase{"Mp4BytesFlipped", "flipped.mp4", MakeFlippedMp4, TExpect::Converts},
        rCorpusCase{"AviHeaderDamaged", "damaged.avi",
                    [](auto& p) { return MakeHeaderDamaged(p, "-c:v mpeg4 -c:a mp3", 16, 600, 3); },
                    TExpect::Either},
        rCorpusCase{"Mp4HeaderDamaged", "damaged.mp4",
                    [](auto& p) {
                        return MakeHeaderDamaged(p, "-c:v mpeg4 -c:a aac -movflags +faststart",
                                                 40, 700, 5);
                    },
                    TExpect::Either},
        rCorpusCase{"AviStartingFarAway", "far.avi", MakeAviStartingFarAway, TExpect::Either, "",
                    "", 10.0},
        rCorpusCase{"NamedPipe", "pipe.mp4",
                    [](auto& p) { return mkfifo(p.c_str(), 0600) == 0; }, TExpect::Fails},
        rCorpusCase{"Mp3WithCoverArt", "song.mp3",
                    [](auto& p) { return MakeWithCoverArt(p, "libmp3lame -id3v2_version 3"); },
                    TExpect::Converts, "", "codec_type=audio\n"},
        rCorpusCase{"M4aWithCoverArt", "song.m4a",
                    [](auto& p) { return MakeWithCoverArt(p, "aac"); }, TExpect::Converts, "",
                    "codec_type=audio\n"},
        rCorpusCase{"SubtitleOnly", "subs.mkv", MakeSubtitleOnly, TExpect::Fails},
        rCorpusCase{"Mp3BothTags", "tagged.mp3", MakeTaggedMp3, TExpect::Converts},
        rCorpusCase{"Frame1x1", "tiny.mkv", [](auto& p) { return MakeFrameSize(p, "1x1"); },
                    TExpect::Converts, "codec_name=mpeg4"},
        rCorpusCase{"Frame721x481", "odd.mkv", [](auto& p) { return MakeFrameSize(p, "721x481"); },
                    TExpect::Converts, "codec_name=mpeg4"},
        rCorpusCase{"SixChannels", "surround.mka", MakeSixChannels, TExpect::Converts,
                    "channels=2"},
        // Its clock claims 100 s more than the two seconds it holds.
        rCorpusCase{"TimestampJump", "jump.ts", MakeTimestampJump, TExpect::Warns},
        rCorpusCase{"NameWithSpaces", "my holiday clip.mkv", [](auto& p) { return MakeClip(p); },
                    TExpect::Converts},
        rCorpusCase{"NameWithQuotes", "it's \"quoted\".mkv", [](auto& p) { return MakeClip(p); },
                    TExpect::Converts},
        rCorpusCase{"NameWithColon", "take:2.mkv", [](auto& p) { return MakeClip(p); },
                    TExpect::Converts},
        rCorpusCase{"NameNonLatin", "Ωμέγα 日本語 клип.mkv", [](auto& p) { return MakeClip(p); },
                    TExpect::Converts}),
    [](const auto& info) { return std::string(info.param.Label); });

} // namespace cw::test
