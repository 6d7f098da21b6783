// Previews of a running conversion: preview bitmaps through the converter component, the
// preview window without a window layer, and preview flags changed on the main thread while a
// frame is being shown (also run under ThreadSanitizer).
#include "engine/TranscodeFixtures.h"

#include "converter/Ravelin.h"
#include "transcoder/Previewer.h"
#include "util/SyncCall.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace cw {
namespace {

class Previews : public test::TranscodeRun {
protected:
    // Two seconds of 160×120 video at 25 frame/s, converted at its own pace ("re"), so that
    // previews are spread over at least two seconds whatever the machine's speed.
    static std::vector<TInput> PacedInput() {
        return {{test::PatternFixture(2, true), {{"re", ""}}}};
    }
};

TEST_F(Previews, BitmapsComeOnTheMainThreadAtMostTenTimesASecond) {
    struct TShown {
        int32_t Frame;
        int64_t Pts;
        int Width, Height;
        bool OnMainThread;
    };
    std::vector<TShown> shown; // main thread only
    std::atomic<bool> done{false};
    TRavelin ravelin;
    ravelin.SetPreviewBitmap(true);
    ravelin.SetOnPreviewBitmap([&](int32_t, TBitmap24& bitmap, int32_t frame, int64_t pts) {
        shown.push_back({frame, pts, bitmap.Width(), bitmap.Height(), IsMainThread()});
    });
    ravelin.SetOnTerminate([&](int32_t index, bool, bool, const std::string&) {
        done = done || index == -1;
        WakeWaiters();
    });
    TOutputOptions options;
    options.ExtraOptions = "re";
    const int index = ravelin.AddInput(test::PatternFixture(2, true));
    ASSERT_GE(index, 0) << ravelin.LastErrMsg();
    ASSERT_TRUE(ravelin.AddOutput(index, Folder.File("bitmaps.avi"), options))
        << ravelin.LastErrMsg();
    const auto start = std::chrono::steady_clock::now();
    ravelin.Start(1);
    WaitUntil([&] { return done.load(); });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // 50 pictures over at least two seconds: about 8 previews, never every picture. The bound
    // follows from the interval whatever the machine's speed.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LE(shown.size(), size_t(seconds * 10) + 1) << seconds << " s";
    EXPECT_LT(shown.size(), 50u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(shown[i].OnMainThread);
        EXPECT_EQ(shown[i].Width, 160);
        EXPECT_EQ(shown[i].Height, 120);
        if (i > 0) {
            EXPECT_GT(shown[i].Frame, shown[i - 1].Frame);
            EXPECT_GT(shown[i].Pts, shown[i - 1].Pts);
        }
    }
}

TEST_F(Previews, WithoutAWindowLayerThePreviewWindowIsRefusedOnce) {
    Prepare(PacedInput(), {{"vcodec", "mpeg4"}}, "window.avi");
    Engine.SetPreviewFlags(pfPreviewWindow);
    RunToEnd();
    EXPECT_EQ(CountLogLines(llWarning, "No preview window"), 1);
    EXPECT_EQ(Engine.PreviewFlags(), 0u);
}

// What the previewers of one conversion were asked to do. Previewers are made and freed on
// the conversion's thread or the main thread, and paint on the main thread.
struct TPreviewTrace {
    std::atomic<int> Created{0};
    std::atomic<int> Destroyed{0};
    std::atomic<int> FreedWhilePainting{0};
    std::atomic<int> MostPaintsOfOne{0};
    std::function<void()> OnPaint; // main thread, while the frame is being shown
};

class TTracePreviewer : public TPreviewer {
public:
    explicit TTracePreviewer(TPreviewTrace& trace) : Trace_(trace) { ++Trace_.Created; }
    ~TTracePreviewer() override {
        if (Painting_)
            ++Trace_.FreedWhilePainting;
        ++Trace_.Destroyed;
    }

protected:
    void PaintFrame(const TBitmap24&, int32_t, int64_t) override {
        Painting_ = true;
        ++Paints_;
        Trace_.MostPaintsOfOne = std::max(Trace_.MostPaintsOfOne.load(), Paints_);
        Trace_.OnPaint();
        Painting_ = false;
    }

private:
    TPreviewTrace& Trace_;
    std::atomic<bool> Painting_{false};
    int Paints_ = 0; // main thread only
};

TEST_F(Previews, FlagChangesOnTheMainThreadWhileAFrameIsShownTakeEffectByTheNextFrame) {
    TPreviewTrace trace;
    InstallPreviewerFactory([&] { return std::make_unique<TTracePreviewer>(trace); });
    Prepare(PacedInput(), {{"vcodec", "mpeg4"}}, "flags.avi");
    uint32_t wanted = pfPreviewWindow; // main thread only, like offSince and paints
    Engine.SetPreviewFlags(wanted);
    auto offSince = std::chrono::steady_clock::now();
    int paints = 0;
    trace.OnPaint = [&] {
        EXPECT_NE(wanted, 0u) << "a frame was shown while the window was off";
        switch (++paints % 4) {
        case 2: // off and on again while the frame is shown: the next frame gets a new window
            Engine.SetPreviewFlags(0);
            Engine.SetPreviewFlags(pfPreviewWindow);
            break;
        case 0: // off for a few frames' time, then on again by the wait below
            Engine.SetPreviewFlags(wanted = 0);
            offSince = std::chrono::steady_clock::now();
            break;
        }
    };
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Engine.Run();
        done = true;
        WakeWaiters();
    });
    WaitUntil([&] {
        if (wanted == 0 &&
            std::chrono::steady_clock::now() - offSince > std::chrono::milliseconds(300))
            Engine.SetPreviewFlags(wanted = pfPreviewWindow);
        return done.load();
    });
    worker.join();
    InstallPreviewerFactory({});
    EXPECT_FALSE(Engine.Failed()) << Engine.FailureMessage();
    EXPECT_GE(paints, 4) << "both kinds of change were made";
    EXPECT_EQ(trace.FreedWhilePainting, 0);
    EXPECT_LE(trace.MostPaintsOfOne, 2) << "a window turned off while it shows a frame shows "
                                           "no further one, even when turned on again at once";
    EXPECT_EQ(trace.Created, trace.Destroyed) << "the run's end freed its previewer";
    EXPECT_EQ(Engine.PreviewFlags(), wanted) << "no change was lost";
}

} // namespace
} // namespace cw
