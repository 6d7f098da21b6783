// Frame hooks before encoding: which pictures the video hooks process (hook ranges, the
// before-hook notification), the custom hook drawing on a bitmap of each picture, and the
// time text of previews. Judged on the output's pixels: the example hook library inverts the
// luma inside a rectangle of a black video, the custom hooks paint it white.
#include "engine/TranscodeFixtures.h"

#include "transcoder/Previewer.h"

#include <functional>
#include <sstream>
#include <stdexcept>

namespace cw {
namespace {

using test::MediaFixture;
using test::TOptionList;

// Black pictures, 64×48 at 25 frame/s, lossless; pictures are exactly 40 ms apart.
std::string BlackFixture(int seconds) {
    const std::string length = std::to_string(seconds);
    return MediaFixture("black" + length + ".mkv",
                        "-f lavfi -i color=c=black:size=64x48:rate=25:duration=" + length +
                            " -c:v ffv1");
}

const char* const Rectangle = "8 8 16 16"; // left top width height, as the hook is configured
const char* const RectangleArea = "crop=16:16:8:8,";

std::string InvertHook() {
    return test::StubFolder("hooks") + "libinvert_luma_hook.so " + Rectangle;
}

// Which output pictures are changed inside the rectangle: black is luma 16, the inversion 239
// and the custom hooks' white 235.
std::vector<bool> ChangedPictures(const std::string& file) {
    std::istringstream lines(test::RunFfprobe("movie=" + file + "," + RectangleArea + "signalstats",
                                              "frame_tags=lavfi.signalstats.YAVG -f lavfi"));
    std::vector<bool> changed;
    for (std::string line; std::getline(lines, line);)
        if (const size_t equals = line.find('='); equals != std::string::npos)
            changed.push_back(std::atof(line.c_str() + equals + 1) > 128);
    return changed;
}

// The packets' checksums: equal for equal pictures, as the lossless encoder is deterministic.
std::string PacketHashes(const std::string& file) {
    return test::RunFfprobe(file, "packet=data_hash -show_data_hash md5");
}

std::string Pattern(const std::vector<bool>& changed) {
    std::string text;
    for (bool c : changed)
        text += c ? 'X' : '.';
    return text;
}

std::string Pattern(int count, const std::function<bool(int)>& changed) {
    std::vector<bool> pictures;
    for (int i = 0; i < count; ++i)
        pictures.push_back(changed(i));
    return Pattern(pictures);
}

class FrameHooks : public test::TranscodeRun {
protected:
    // Converts the black fixture with the options after install set the hooks up.
    std::string Convert(int seconds, const TOptionList& options,
                        const std::function<void()>& install) {
        TOptionList all = {{"vcodec", "ffv1"}};
        all.insert(all.end(), options.begin(), options.end());
        const std::string output = Prepare({{BlackFixture(seconds)}}, all, "out.mkv");
        install();
        LogLines.clear();
        RunToEnd();
        return output;
    }
    int Calls = 0;
};

TEST_F(FrameHooks, VideoHooksRunOnThePicturesTheGateLetThrough) {
    auto inRanges = [](int i) { return (i >= 25 && i <= 50) || (i >= 125 && i <= 150); };
    struct TCase {
        const char* Name;
        int Seconds;
        std::vector<THookRange> Ranges;
        std::function<void(THookAction&)> BeforeHook; // none: no notification
        std::function<bool(int)> Changed;
        int Calls; // of the before hook; -1 without one
        int Errors;
    } const cases[] = {
        // Inclusive at both ends: the pictures at exactly 1 s, 2 s, 5 s and 6 s are hooked.
        {"ranges 1-2 s and 5-6 s",
         10,
         {{1000000, 2000000}, {5000000, 6000000}},
         {},
         inRanges,
         -1,
         0},
        {"no ranges", 1, {}, {}, [](int) { return true; }, -1, 0},
        {"before hook alternating",
         1,
         {},
         [this](THookAction& a) { a = ++Calls % 2 == 1 ? haContinue : haIgnore; },
         [](int i) { return i % 2 == 0; },
         25,
         0},
        {"before hook stopping once",
         1,
         {},
         [this](THookAction& a) { a = ++Calls == 3 ? haStop : haContinue; },
         [](int i) { return i < 2; },
         3,
         0},
        {"before hook raising",
         1,
         {},
         [this](THookAction&) {
             if (++Calls == 3)
                 throw std::runtime_error("refused");
         },
         [](int i) { return i < 2; },
         3,
         1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Calls = 0;
        const std::string output = Convert(c.Seconds, {{"vhook", InvertHook()}}, [&] {
            Engine.SetHookRanges(c.Ranges);
            Engine.SetBeforeHookNotify(nullptr);
            if (c.BeforeHook)
                Engine.SetBeforeHookNotify(
                    [&](TCustomFFmpeg&, int64_t, THookAction& action) { c.BeforeHook(action); });
        });
        EXPECT_EQ(Pattern(ChangedPictures(output)), Pattern(c.Seconds * 25, c.Changed));
        if (c.Calls >= 0) {
            EXPECT_EQ(Calls, c.Calls);
        }
        EXPECT_EQ(CountLogLines(llError, "Error occurs OnBeforeHook: refused"), c.Errors);
    }
    Engine.SetBeforeHookNotify(nullptr);
}

TEST_F(FrameHooks, TheCustomHookDrawsOnEveryPictureUntilItStops) {
    const std::string plain = PacketHashes(Convert(1, {}, [] {}));
    struct TCase {
        const char* Name;
        bool Update;
        int StopAt; // the call that sets stop hook; 0: none
        bool Raise;
        std::function<bool(int)> Changed;
        int Calls;
    } const cases[] = {
        {"drawing", true, 0, false, [](int) { return true; }, 25},
        {"update false", false, 0, false, [](int) { return false; }, 25},
        {"stop hook", true, 1, false, [](int i) { return i == 0; }, 1},
        {"raising", true, 0, true, [](int) { return false; }, 25},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Calls = 0;
        const std::string output = Convert(1, {}, [&] {
            Engine.SetCustomHookNotify([&](TCustomFFmpeg&, TBitmap24& bitmap, int32_t frame,
                                           int64_t, bool& update, bool& stopHook) {
                EXPECT_EQ(frame, ++Calls);
                for (int row = 8; row < 24; ++row)
                    std::fill_n(bitmap.ScanLine(row) + 8 * 3, 16 * 3, uint8_t(255));
                update = c.Update;
                stopHook = Calls == c.StopAt;
                if (c.Raise)
                    throw std::runtime_error("refused");
            });
        });
        EXPECT_EQ(Pattern(ChangedPictures(output)), Pattern(25, c.Changed));
        EXPECT_EQ(Calls, c.Calls);
        EXPECT_EQ(CountLogLines(llError, "Error occurs OnCustomHook: refused"), c.Raise ? 25 : 0);
        if (!c.Update || c.Raise) {
            EXPECT_EQ(PacketHashes(output), plain) << "the output is the plain conversion's";
        }
    }
    Engine.SetCustomHookNotify(nullptr);
}

TEST(FormatTime, HoursMinutesSecondsAndMilliseconds) {
    const struct {
        int64_t Pts;
        const char* Text;
    } cases[] = {
        {3725000000, "01:02:05.000"},  {62500000, "00:01:02.500"}, {0, "00:00:00.000"},
        {90061001999, "25:01:01.001"}, {AV_NOPTS_VALUE, "N/A"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTime(c.Pts), c.Text) << c.Pts;
}

} // namespace
} // namespace cw
