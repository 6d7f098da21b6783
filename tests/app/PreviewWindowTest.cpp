// The preview window and its player panel with the real player, headless: closing in every
// state, the position bar's pixels, the waveform of an MP3, the volume bar, and what cannot
// play.
#include "PlayerWindowFixture.h"
#include "widgets/TrackBar.h"
#include "windows/frmPreview.h"
#include "windows/frmSettings.h"

#include "ffutils/FFUtils.h"
#include "support/FileServer.h"

#include <QMessageBox>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace cw::test {
namespace {

// Each case opens a fresh preview on its fixture and waits until it plays. It checks the caption
// and size, closes the window the case's way and waits until it is hidden. It then checks that the
// player has stopped and, once the window is destroyed, that the thread count is back to its
// starting value.
TEST_F(PlayerWindows, EveryWayOfClosingThePreviewStopsItsPlayerAndLeavesNoThread) {
    struct rCase {
        const char* Name;
        const char* Recipe;
        std::function<void(TfrmPreview&)> Close;
    };
    const rCase cases[] = {
        {"Esc while playing", "long",
         [](TfrmPreview& frm) { QTest::keyClick(&frm, Qt::Key_Escape); }},
        {"Stop", "long", [](TfrmPreview& frm) { frm.Panel()->StopButton()->click(); }},
        {"close box while paused with a seek pending", "long",
         [](TfrmPreview& frm) {
             // The case's name says this click leaves the player paused; the seek to 15 s
             // (positions are in microseconds) is then still pending when the close box is used.
             frm.Panel()->PlayButton()->click();
             frm.Panel()->Player().Seek(15000000);
             frm.close();
         }},
        {"Esc after the end", "av",
         [](TfrmPreview& frm) {
             WaitFor([&] { return Text(frm, "labState") == "Ready"; }); // "End", then stopped
             QTest::keyClick(&frm, Qt::Key_Escape);
         }},
    };
    // Counted once before all cases, so a thread left behind by any case also fails every case
    // after it.
    const int threads = ThreadCount();
    for (const rCase& c : cases) {
        auto frm = std::make_unique<TfrmPreview>(Fixture(c.Recipe), Dll(), nullptr);
        frm->show();
        WaitUntilPlaying(*frm->Panel());
        EXPECT_EQ(frm->windowTitle(), QString(c.Recipe) + ".mp4") << c.Name;
        EXPECT_EQ(frm->size(), QSize(394, 316));
        c.Close(*frm);
        WaitFor([&] { return !frm->isVisible(); });
        EXPECT_FALSE(frm->Panel()->Player().Playing()) << c.Name;
        // Destroying the window before counting means the player's threads must be gone by the end
        // of the destructor, not merely after some later event.
        frm.reset();
        EXPECT_EQ(ThreadCount(), threads) << c.Name;
    }
}

// A file that opens slowly (a server that sends nothing, then a byte every 100 ms): the
// window keeps answering while the player opens it, and Stop or Esc gives the opening up at
// once, without a message.
TEST_F(PlayerWindows, ASlowOpenLeavesTheWindowAnsweringAndStopOrEscGivesItUp) {
    const std::string file = PlayerFixture("av");
    TSlowFileServer server(file, 0, std::chrono::milliseconds(100));
    int messages = 0;
    // Any message box is counted and accepted, so a report of the abandoned open would show up in
    // messages instead of blocking the test.
    TModalAnswers<QMessageBox> boxes([&](QMessageBox* box) {
        ++messages;
        box->accept();
    });
    const std::pair<const char*, std::function<void(TfrmPreview&)>> cases[] = {
        {"Stop", [](TfrmPreview& frm) { frm.Panel()->StopButton()->click(); }},
        {"Esc", [](TfrmPreview& frm) { QTest::keyClick(&frm, Qt::Key_Escape); }},
    };
    for (const auto& [name, giveUp] : cases) {
        TfrmPreview frm(QString::fromStdString(server.Url()), Dll(), nullptr);
        bool answered = false;
        // Fires while show() is still inside the player's Open.
        QTimer::singleShot(300, &frm, [&, giveUp = giveUp] {
            // This is only set if the timer fires, which needs the event loop to run during the
            // open; true also requires that playback had not started by 300 ms.
            answered = !frm.Panel()->Player().Playing();
            giveUp(frm);
        });
        frm.show();
        WaitFor([&] { return !frm.isVisible(); });
        EXPECT_TRUE(answered) << name << ": the window's timer ran during the open";
        EXPECT_FALSE(frm.Panel()->Player().Playing()) << name;
        // A PlayTag of 0 is the idle panel that the failure test below also expects.
        EXPECT_EQ(frm.Panel()->PlayTag(), 0) << name;
    }
    EXPECT_EQ(messages, 0) << "a stop of the user's is no failure to report";
}

TEST_F(PlayerWindows, ThePreviewBarStandsAtThePositionAndSeeksWhereItIsLeft) {
    // 45 s of 90 s on a 390-pixel bar is half of 390, which is 195. The other way, pixel 100 gives
    // 100 × 90000000 / 390 = 23076923.07, truncated to 23076923 µs.
    EXPECT_EQ(BarPosition(45000000, 90000000, 390), 195);
    EXPECT_EQ(BarTime(100, 390, 90000000), 23076923);

    TfrmPreview frm(Fixture("ninety"), Dll(), nullptr);
    frm.show();
    TPlayerPanel& panel = *frm.Panel();
    WaitUntilPlaying(panel);
    ASSERT_EQ(panel.Duration(), 90000000);
    EXPECT_EQ(Text(frm, "labDuration"), "00:01:30");
    TTrackBar* bar = panel.PositionBar();
    EXPECT_EQ(bar->maximum(), 390);
    std::vector<int64_t> positions;
    QObject::connect(&panel, &TPlayerPanel::Positioned, &frm,
                     [&](qint64 pts) { positions.push_back(pts); });

    // Pressing at pixel 1 starts a drag, which pauses the player.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, bar->height() / 2));
    EXPECT_TRUE(panel.Player().Paused()) << "pressing the bar pauses";
    // Feeding the player's position report by hand while the bar is pressed must still move the
    // thumb and the time label.
    panel.FFPlayerPosition(45000000);
    EXPECT_EQ(bar->value(), 195);
    EXPECT_EQ(Text(frm, "labPts"), "00:00:45");
    // Set directly in place of mouse moves; the release then seeks to the time of pixel 100.
    bar->setValue(100); // dragged to pixel 100
    // Reports from before the release are dropped, so the search below sees only what the seek
    // produced.
    positions.clear();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(1, bar->height() / 2));
    WaitFor([&] { return !positions.empty() && positions.back() >= 23000000; });
    EXPECT_FALSE(panel.Player().Paused()) << "releasing resumes";
    // Playing on from the early position would pass every second on the way; the seek jumps.
    const auto landed = std::find_if(positions.begin(), positions.end(),
                                     [](int64_t pts) { return pts >= 20000000; });
    ASSERT_NE(landed, positions.end());
    // The landing must be within 0.3 s of the 23076923 µs that pixel 100 stands for.
    EXPECT_NEAR(double(*landed), 23076923.0, 300000.0);
    if (landed != positions.begin()) {
        // The report just before the landing is under 5 s, so the position jumped there and did
        // not play through the seconds between.
        EXPECT_LT(*(landed - 1), 5000000);
    }
    frm.reject();
}

// Every key of the player windows, in the preview: each lands on the picture it names (the
// fixture's key frames are 10 s apart, so a landing on a key frame would show).
TEST_F(PlayerWindows, ThePreviewsKeysLandOnThePicturesTheyName) {
    TfrmPreview frm(Fixture("keys"), Dll(), nullptr);
    frm.show();
    TPlayerPanel& panel = *frm.Panel();
    WaitUntilPlaying(panel);
    int64_t shown = -1;
    QObject::connect(&panel, &TPlayerPanel::Positioned, &frm, [&](qint64 pts) { shown = pts; });
    QTest::keyClick(&frm, Qt::Key_K);
    WaitFor([&] { return panel.Player().Paused(); });
    QTest::qWait(200);
    const int64_t at = shown;                               // where the pause stopped
    // Clamped so that a pause in the first 40 ms gives a start of 0 rather than a negative time.
    const int64_t start = std::max<int64_t>(at - 40000, 0); // ten seconds before at + 9.96 s
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        int64_t Lands; // microseconds
    } keys[] = {
        // Each lands elsewhere than the one before, so that a report of the picture still
        // shown is never taken for the landing.
        {Qt::Key_Right, {}, at + 1000000},
        {Qt::Key_Right, Qt::ShiftModifier, at + 11000000},
        {Qt::Key_Period, {}, at + 11040000},
        {Qt::Key_Comma, {}, at + 11000000},
        {Qt::Key_Comma, {}, at + 10960000},
        {Qt::Key_Left, {}, at + 9960000},
        {Qt::Key_Left, Qt::ShiftModifier, start},
        {Qt::Key_Right, {}, start + 1000000},
        {Qt::Key_End, {}, 19960000},
        {Qt::Key_Home, {}, 0},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(QKeySequence(key.Key | key.Modifiers).toString().toStdString());
        // Reset before each key, so an earlier report cannot satisfy the wait below.
        shown = -1;
        QTest::keyClick(&frm, key.Key, key.Modifiers);
        // Waits until a report lands within 5 ms of the target, since a report of the picture
        // still shown may come first.
        WaitFor([&] { return shown >= 0 && std::abs(shown - key.Lands) <= 5000; });
        EXPECT_NEAR(double(shown), double(key.Lands), 5000.0);
        EXPECT_TRUE(panel.Player().Paused()) << "a key that moves keeps the pause";
    }
    QTest::keyClick(&frm, Qt::Key_Space);
    WaitFor([&] { return !panel.Player().Paused(); });
    frm.reject();
}

TEST_F(PlayerWindows, AnMp3InThePreviewShowsItsWaveformAndTheBarAdvances) {
    TfrmPreview frm(Fixture("mp3"), Dll(), nullptr);
    frm.show();
    WaitUntilPlaying(*frm.Panel());
    WaitFor([&] { return frm.Panel()->PositionBar()->value() > 0; });
    TBitmap24 shot;
    // The capture is the player's drawn waveform, 3 bytes per pixel, as the loop below reads it.
    ASSERT_TRUE(frm.Panel()->Player().CaptureDisplay(shot));
    ASSERT_EQ(QSize(shot.Width(), shot.Height()), QSize(400, 250)) << "drawn at the panel's size";
    int white = 0;
    for (int y = 0; y < shot.Height(); ++y)
        for (int x = 0; x < shot.Width(); ++x)
            white += std::all_of(shot.ScanLine(y) + 3 * x, shot.ScanLine(y) + 3 * x + 3,
                                 [](uint8_t c) { return c == 255; });
    // Counts pixels with all three bytes at 255; more than 800 is more than two whole 400-pixel
    // rows of white.
    EXPECT_GT(white, 2 * 400) << "a band per channel";
    frm.reject();
}

TEST_F(PlayerWindows, TheVolumeBarIsThePlayersMixingVolume) {
    struct rCase {
        int Volume;
        bool Silent;
    } const cases[] = {{0, true}, {192, false}};
    TTempFolder folder;
    for (const rCase& c : cases) {
        const std::string sound = folder.File("volume" + std::to_string(c.Volume));
        // Each case writes its sound to its own file, so the samples read back belong to that
        // volume only.
        UseDiskAudio(sound);
        TPlayerPanel panel(TPanelKind::pkPreview, Dll(), nullptr);
        panel.SetFileName(Fixture("tone"));
        EXPECT_EQ(panel.Player().AudioVolume(), 128) << "the bar's first 100 is not handed over";
        Find<QSlider>(panel, "tbVolume")->setValue(c.Volume);
        EXPECT_EQ(panel.Player().AudioVolume(), c.Volume);
        panel.PlayButton()->click();
        // 44100 × 4 bytes a second is 176400, and half of that is 88200 bytes.
        WaitFor([&] { return FileSize(sound) >= 44100 * 4 / 2; }); // half a second
        panel.StopButton()->click();
        const std::vector<int16_t> samples = ReadSamples(sound);
        const bool silent =
            std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
        EXPECT_EQ(silent, c.Silent) << c.Volume;
    }
    // Puts back the dummy audio driver that the test binary's main sets by default, for the tests
    // that run after this one.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST_F(PlayerWindows, WhatCannotPlayIsReportedAndLeavesThePanelIdle) {
    const std::string text = PlayerFixture("text");
    struct rCase {
        const char* Name;
        std::string File, Folder;
        bool BreakSdl;
        std::string Message; // its beginning
    } const cases[] = {
        {"not media", text, DllFolder(), false, ErrorText(text, AVERROR_INVALIDDATA)},
        {"SDL unusable", PlayerFixture("av"), StubFolder("broken_sdl"), true,
         "Load function SDL_GetVersion@libSDL2-2.0.so.0 error: "},
    };
    for (const rCase& c : cases) {
        if (c.BreakSdl)
            FFmpegLoader().UnloadLib(TLibraryId::libSDL);
        QStringList messages;
        TModalAnswers<QMessageBox> boxes([&](QMessageBox* box) {
            messages << box->text();
            box->accept();
        });
        TfrmPreview preview(QString::fromStdString(c.File), QString::fromStdString(c.Folder),
                            nullptr);
        preview.show();
        // Exactly one message box is expected from the preview before the checks go on.
        WaitFor([&] { return messages.size() == 1; });
        EXPECT_TRUE(messages.value(0).startsWith(QString::fromStdString(c.Message)))
            << c.Name << ": " << messages.value(0).toStdString();
        // After the failure the panel is idle (tag 0) but the window stays open for the user to
        // close.
        EXPECT_EQ(preview.Panel()->PlayTag(), 0) << c.Name;
        EXPECT_TRUE(preview.isVisible()) << c.Name;

        // The Trim page says why too, and its range stays the whole file.
        rSettingsInput input{2, false, false, {}, {}, QString::fromStdString(c.Folder)};
        input.Record.FileName = c.File;
        TfrmSettings settings(input, nullptr);
        settings.show();
        WaitFor([&] { return messages.size() == 2; });
        // The box's text must be the Trim player's own last error, word for word.
        EXPECT_EQ(messages.value(1).toStdString(), settings.TrimPanel()->Player().LastErrMsg())
            << c.Name;
        // Set Start stays enabled for a file that is not media, but is disabled when SDL cannot be
        // used.
        EXPECT_EQ(Find<QPushButton>(settings, "bbSetStart")->isEnabled(), !c.BreakSdl);
        Find<QPushButton>(settings, "bbSetStart")->click();
        Find<QPushButton>(settings, "bbSetEnd")->click();
        // Neither button takes a range from a player that never opened, so start and length stay
        // 0, which means the whole file.
        EXPECT_EQ(settings.TrimStart(), 0) << c.Name;
        EXPECT_EQ(settings.TrimLength(), 0) << c.Name;
        preview.reject();
        EXPECT_FALSE(preview.isVisible()) << c.Name;
        // Reloads the libraries so the next case, and later tests, have a working SDL again; if
        // the reload fails, the test stops here.
        ASSERT_TRUE(LoadPlayerLibraries());
    }
}

} // namespace
} // namespace cw::test
