#pragma once

// Shared by the conversion-run tests: media made with the ffmpeg tool once per test program,
// a transcoder prepared with inputs, options and one output, and what ffprobe reads back.
#include "engine/TranscoderTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace cw::test {

using TOptionList = std::vector<std::pair<std::string, std::string>>;

// The media file name made by the ffmpeg arguments (input and codec options, no output
// name); made on first use. name carries the extension that picks the container.
inline std::string MediaFixture(const std::string& name, const std::string& recipe) {
    static TTempFolder folder;
    const std::string path = folder.File(name);
    if (!std::filesystem::exists(path)) {
        EXPECT_TRUE(RunFfmpeg(recipe + " " + ShellQuote(path))) << recipe;
    }
    return path;
}

// Video of the test pattern: 160×120 MPEG-4 at 25 frame/s with a key frame every 10 frames
// (0.4 s), with a 16-bit PCM tone at 22050 Hz mono (exactly as long as the video, in packets
// of 1024 samples) unless videoOnly.
inline std::string PatternFixture(double seconds, bool videoOnly = false) {
    const std::string length = std::to_string(seconds);
    std::string recipe = "-f lavfi -i testsrc=size=160x120:rate=25:duration=" + length;
    if (!videoOnly)
        recipe += " -f lavfi -i sine=sample_rate=22050:duration=" + length + " -c:a pcm_s16le";
    return MediaFixture((videoOnly ? "v" : "av") + length + ".mkv", recipe + " -c:v mpeg4 -g 10");
}

// A 16-bit PCM tone of the given length and rate, without video.
inline std::string ToneFixture(double seconds, int rate = 22050) {
    const std::string length = std::to_string(seconds);
    return MediaFixture("a" + length + "-" + std::to_string(rate) + ".mkv",
                        "-f lavfi -i sine=sample_rate=" + std::to_string(rate) +
                            ":duration=" + length + " -c:a pcm_s16le");
}

// 20 s of a 320×240 picture at high quality: about 41 kB a second, so that a run paced at the
// input's own speed ("re") lasts long and the output grows steadily. In AVI, whose time base
// of one frame a copy into AVI keeps.
inline std::string LongFixture() {
    return MediaFixture("long.avi",
                        "-f lavfi -i testsrc=size=320x240:rate=25:duration=20 -c:v mpeg4 -q:v 1");
}

struct TPacket {
    double Pts = -1; // seconds; -1 when the packet has none
    double Duration = 0;
    bool Key = false;
    int Size = 0;
};

// The packets of the selected streams ("v", "a") in file order.
inline std::vector<TPacket> ProbePackets(const std::string& file, const std::string& streams) {
    std::istringstream lines(
        RunFfprobe(file, "packet=pts_time,duration_time,flags,size -select_streams " + streams));
    std::vector<TPacket> packets;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "pts_time") {
            packets.emplace_back();
            packets.back().Pts = value == "N/A" ? -1 : std::atof(value.c_str());
        } else if (packets.empty()) {
            continue;
        } else if (key == "duration_time") {
            packets.back().Duration = value == "N/A" ? 0 : std::atof(value.c_str());
        } else if (key == "flags") {
            packets.back().Key = value.find('K') != std::string::npos;
        } else if (key == "size") {
            packets.back().Size = std::atoi(value.c_str());
        }
    }
    return packets;
}

// The container's duration in seconds; -1 when ffprobe tells none.
inline double ProbeDuration(const std::string& file) {
    const std::string text = RunFfprobe(file, "format=duration");
    const size_t equals = text.find('=');
    return equals == std::string::npos || text.find("N/A") != std::string::npos
               ? -1
               : std::atof(text.c_str() + equals + 1);
}

// A transcoder with its inputs and one output: each input is opened after its own options,
// the output options follow, then the output is created.
class TranscodeRun : public TranscoderTest {
protected:
    struct TInput {
        TInput(std::string file, TOptionList options = {})
            : File(std::move(file)), Options(std::move(options)) {}
        std::string File;
        TOptionList Options;
    };

    std::string Prepare(const std::vector<TInput>& inputs, const TOptionList& outputOptions,
                        const std::string& name, bool join = false) {
        Engine.Reset();
        for (const TInput& input : inputs) {
            for (const auto& [option, value] : input.Options)
                Engine.SetOption(option, value);
            EXPECT_TRUE(Engine.OpenInput(input.File)) << Engine.LastError();
        }
        for (const auto& [option, value] : outputOptions)
            Engine.SetOption(option, value);
        const std::string output = Folder.File(name);
        EXPECT_GT(Engine.OpenOutput(output, join), 0) << Engine.LastError();
        return output;
    }

    // Runs the prepared job and expects it to end without failure.
    void RunToEnd() {
        RunOnWorker(Engine);
        EXPECT_FALSE(Engine.Failed()) << Engine.FailureMessage();
    }

    int CountLogLines(TLogLevel level, const std::string& prefix) const {
        int count = 0;
        for (const auto& [lineLevel, text] : LogLines)
            count += lineLevel == level && text.rfind(prefix, 0) == 0;
        return count;
    }

    TTempFolder Folder;
};

} // namespace cw::test
