// The settings dialog with the real player, headless: the trim arithmetic and the Trim page's
// timer, the edits' filters, what OK and Cancel hand back to the main window, and a converted
// file made with what the dialog set.
#include "PlayerWindowFixture.h"
#include "widgets/TrackBar.h"
#include "windows/frmSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace cw::test {
namespace {

enum TPage { pgOptions, pgOutputName, pgTrim, pgTags };

rSettingsInput InputFor(const std::string& file, TPage page) {
    rSettingsInput input;
    input.PageIndex = page;
    input.LibraryFolder = QString::fromStdString(DllFolder());
    input.Record.FileName = file;
    return input;
}

void ShowPage(const TfrmSettings& frm, TPage page) {
    Find<QTabWidget>(frm, "pcSettings")->setCurrentIndex(page);
}

void Click(const QObject& parent, const char* button) {
    Find<QPushButton>(parent, button)->click();
}

TEST_F(PlayerWindows, SetStartAndSetEndTakeTheRangeFromThePositionShown) {
    TfrmSettings frm(InputFor(PlayerFixture("av"), pgTrim), nullptr);
    frm.show();
    TPlayerPanel& panel = *frm.TrimPanel();
    WaitUntilPlaying(panel);
    Click(panel, "bbStop"); // from here on the positions are the table's
    EXPECT_TRUE(frm.isVisible()) << "Stop on the Trim page keeps the dialog";
    int32_t width = 0, height = 0;
    panel.FFPlayerFileOpen(60000000, 320, 240, width, height);
    EXPECT_EQ(QSize(width, height), QSize(340, 250));
    TTrackBar* bar = panel.PositionBar();
    EXPECT_EQ(bar->TickStyle(), TTickStyle::tsManual);

    struct rStep {
        const char* Name;
        int64_t Position;
        const char* Button;
        int32_t Start, Length;
        int SelStart, SelEnd; // the marks on the 340-pixel bar
    } const steps[] = {
        {"Set End alone at 5 s", 5000000, "bbSetEnd", 0, 5000, 0, 28},
        {"Set Start at 10.5 s", 10500000, "bbSetStart", 10500, 49500, 59, 28},
        {"then Set End at 30 s", 30000000, "bbSetEnd", 10500, 19500, 59, 170},
        {"Set Start at 20 s", 20000000, "bbSetStart", 20000, 40000, 113, 170},
        {"Set End before the start", 10000000, "bbSetEnd", 0, 10000, 0, 56},
        {"Set End at 0 changes nothing", 0, "bbSetEnd", 0, 10000, 0, 56},
        {"Set End past the end takes the end", 61000000, "bbSetEnd", 0, 60000, 0, 340},
    };
    for (const rStep& step : steps) {
        panel.FFPlayerPosition(step.Position);
        Click(frm, step.Button);
        EXPECT_EQ(frm.TrimStart(), step.Start) << step.Name;
        EXPECT_EQ(frm.TrimLength(), step.Length) << step.Name;
        EXPECT_EQ(bar->SelStart(), step.SelStart) << step.Name;
        EXPECT_EQ(bar->SelEnd(), step.SelEnd) << step.Name;
    }
}

// The Trim page by keyboard, pressed faster than pictures come, then by typing: the keys
// pick the frames they name, the time fields show the part and take typed times, and keys
// typed into a field stay there.
TEST_F(PlayerWindows, TheTrimPagesKeysAndTimeFieldsPickThePartToConvert) {
    rSettingsInput input = InputFor(PlayerFixture("keys"), pgTrim);
    input.Record.TrimStart = 2000; // set before: shown, and kept unless changed
    input.Record.TrimLength = 1500;
    TfrmSettings frm(input, nullptr);
    frm.show();
    auto* start = Find<QLineEdit>(frm, "edtTrimStart");
    auto* end = Find<QLineEdit>(frm, "edtTrimEnd");
    auto* length = Find<QLineEdit>(frm, "edtTrimLength");
    const auto shown = [&] {
        return (start->text() + ' ' + end->text() + ' ' + length->text()).toStdString();
    };
    EXPECT_EQ(shown(), "00:00:02.000 00:00:03.500 00:00:01.500");
    EXPECT_EQ(Find<QLabel>(frm, "labFileName")->text(), "File: keys.mp4");
    WaitUntilPlaying(*frm.TrimPanel());
    frm.activateWindow();
    QTest::keyClick(&frm, Qt::Key_K);
    QTest::keyClick(&frm, Qt::Key_Home);
    for (int i = 0; i < 13; ++i)
        QTest::keyClick(&frm, Qt::Key_Right);
    QTest::keyClick(&frm, Qt::Key_I);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&frm, Qt::Key_Right);
    QTest::keyClick(&frm, Qt::Key_O);
    WaitFor([&] { return frm.TrimLength() == 3000; });
    EXPECT_EQ(frm.TrimStart(), 13000);
    EXPECT_EQ(frm.TrimLength(), 3000);
    EXPECT_EQ(shown(), "00:00:13.000 00:00:16.000 00:00:03.000");

    struct rStep {
        QLineEdit* Field;
        const char* Typed;
        int32_t Start, Length; // milliseconds, after the step
    } const steps[] = {
        {end, "18.5", 13000, 5500},    {length, "0:02", 13000, 2000},
        {end, "99:00", 13000, 7000},   // held to the file's 20 s
        {start, "19.96", 19960, 40},   // past the end: the part runs to the end
        {start, "25", 19960, 40},      // at the end nothing is left: not taken
        {end, "i,o Right", 19960, 40}, // no time; the keys stayed in the field
        {start, "1:2:3:4", 19960, 40}, {start, "00:00:05", 5000, 15000},
    };
    for (const rStep& step : steps) {
        step.Field->setFocus();
        step.Field->selectAll();
        QTest::keyClicks(step.Field, QString::fromUtf8(step.Typed));
        QTest::keyClick(step.Field, Qt::Key_Right);
        QTest::keyClick(step.Field, Qt::Key_Return);
        EXPECT_EQ(frm.TrimStart(), step.Start) << step.Typed;
        EXPECT_EQ(frm.TrimLength(), step.Length) << step.Typed;
    }
    EXPECT_EQ(shown(), "00:00:05.000 00:00:20.000 00:00:15.000") << "as the part stands";
    rInputStreamInfo record;
    frm.TakeFileSettings(record);
    EXPECT_EQ(record.TrimStart, 5000);
    EXPECT_EQ(record.TrimLength, 15000);
}

TEST_F(PlayerWindows, TheTrimPageStopsPlayingASecondAfterAPositionNearTheEnd) {
    TfrmSettings frm(InputFor(PlayerFixture("long"), pgTrim), nullptr);
    frm.show();
    TPlayerPanel& panel = *frm.TrimPanel();
    WaitUntilPlaying(panel);
    auto* timer = Find<QTimer>(frm, "Timer");
    panel.FFPlayerPosition(panel.Duration() - 250000);
    EXPECT_FALSE(timer->isActive()) << "a quarter of a second before the end is not near";
    QElapsedTimer since;
    since.start();
    panel.FFPlayerPosition(panel.Duration() - 150000);
    EXPECT_TRUE(timer->isActive());
    WaitFor([&] { return panel.PlayTag() == 0; });
    EXPECT_GE(since.elapsed(), 900);
    EXPECT_FALSE(panel.Player().Playing());
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(frm.isVisible());
}

TEST_F(PlayerWindows, TheSettingsEditsKeepOutWhatTheirValuesCannotHold) {
    rSettingsInput input = InputFor(PlayerFixture("av"), pgTags);
    input.Record.Track = 7;
    TfrmSettings frm(input, nullptr);
    frm.show();
    WaitFor([&] { return Find<QLineEdit>(frm, "edtTrack")->text() == "7"; });
    QStringList messages;
    TModalAnswers<QMessageBox> boxes([&](QMessageBox* box) {
        messages << box->text();
        box->accept();
    });
    struct rStep {
        TPage Page;
        const char* Edit;
        const char* Typed;
        const char* Pasted;
        const char* Shown;
        int32_t Track, Year;
        const char* Message;
    } const steps[] = {
        {pgTags, "edtTrack", "12", "", "12", 12, 0, ""},
        {pgTags, "edtTrack", "", "", "", 12, 0, ""}, // emptied: the last value stays
        {pgTags, "edtTrack", "1.", "", "1.", 1, 0, "'1.' is not a valid integer value"},
        {pgTags, "edtYear", "2a0-0 9", "", "2009", 1, 2009, ""},
        {pgOutputName, "edtNameprefix", "tv?'\"*", "", "tv\"", 1, 2009, ""},
        {pgOutputName, "edtNamepostfix", "h", ":d|", "hd", 1, 2009, ""},
    };
    for (const rStep& step : steps) {
        ShowPage(frm, step.Page);
        auto* edit = Find<QLineEdit>(frm, step.Edit);
        edit->clear();
        QTest::keyClicks(edit, QString::fromUtf8(step.Typed));
        if (*step.Pasted)
            edit->insert(QString::fromUtf8(step.Pasted)); // as pasting does
        EXPECT_EQ(edit->text(), QString::fromUtf8(step.Shown)) << step.Edit << " " << step.Typed;
        WaitFor([&] { return messages.size() == (*step.Message ? 1 : 0); });
        rInputStreamInfo record;
        frm.TakeFileSettings(record);
        EXPECT_EQ(record.Track, step.Track) << step.Typed;
        EXPECT_EQ(record.Year, step.Year) << step.Typed;
        EXPECT_EQ(messages.join(QString()).toStdString(), step.Message) << step.Typed;
        messages.clear();
    }
    rNameFormat naming;
    ASSERT_TRUE(frm.TakeNaming(naming));
    EXPECT_EQ(naming.Prefix, "tv\"");
    EXPECT_EQ(naming.Postfix, "hd");
}

// The main window with a file whose trim was set before, and a dialog changing one tag and an
// option, closed both ways.
class SettingsFromTheWindow : public PlayerWindows {
protected:
    void SetUp() override {
        PlayerWindows::SetUp();
        Setup.SettingsFile = QString::fromStdString(Scratch.File("Clipwright.conf"));
        WriteWindowSettings(Setup.SettingsFile, Out(), true, false);
    }
    QString Out() const { return QString::fromStdString(Scratch.File("out")) + '/'; }

    TTempFolder Scratch;
    rMainWindowSetup Setup;
};

TEST_F(SettingsFromTheWindow, OkHandsBackCancelKeepsAndTheLastPageIsRemembered) {
    auto frm = ShownMainWindow(Setup);
    AddFilesAndWait(*frm, {Fixture("av")});
    EditRecord(*frm, 0, [](rInputStreamInfo& record) {
        record.TrimStart = 5000;
        record.TrimLength = 1000;
    });
    const rInputStreamInfo& record = *frm->RowRecord(0);
    const std::string title = record.Title;
    struct rCase {
        const char* Button;
        int OpensOn;
        std::string Title;
        int64_t TrimStart;
        int32_t TrimLength;
        bool OpenFolder;
    } const cases[] = {
        {"bbCancel", pgOptions, title, 5000, 1000, true},
        {"bbOK", pgTags, "Changed", 5000, 1000, false}, // the trim set before is kept
    };
    for (const rCase& c : cases) {
        int openedOn = -1;
        TModalAnswers<TfrmSettings> dialogs([&](TfrmSettings* dialog) {
            openedOn = dialog->PageIndex();
            Find<QCheckBox>(*dialog, "cbOpenFolder")->setChecked(false);
            ShowPage(*dialog, pgTags);
            Find<QLineEdit>(*dialog, "edtTitle")->setText("Changed");
            Click(*dialog, c.Button);
        });
        Find<QAction>(*frm, "actSettings")->trigger();
        EXPECT_EQ(dialogs.Count, 1) << c.Button;
        EXPECT_EQ(openedOn, c.OpensOn) << c.Button;
        EXPECT_EQ(record.Title, c.Title) << c.Button;
        EXPECT_EQ(record.TrimStart, c.TrimStart) << c.Button;
        EXPECT_EQ(record.TrimLength, c.TrimLength) << c.Button;
        EXPECT_EQ(frm->OpenFolder(), c.OpenFolder) << c.Button;
        EXPECT_EQ(frm->NameFormat().Pattern, "OriginalName.3gp") << "the name page was not shown";
    }
}

// Lines of ffprobe's answer in order, so that tags compare whatever order the file has them in.
QStringList SortedLines(const std::string& text) {
    QStringList lines = QString::fromStdString(text).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

TEST_F(SettingsFromTheWindow, AConvertedFileHasTheTrimTagsAndNameSetInTheDialog) {
    auto frm = ShownMainWindow(Setup);
    AddFilesAndWait(*frm, {Fixture("long")});
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(2); // MP4, 24 frames a second
    TModalAnswers<TfrmSettings> dialogs([&](TfrmSettings* dialog) {
        ShowPage(*dialog, pgTrim); // plays at once
        TPlayerPanel& panel = *dialog->TrimPanel();
        WaitUntilPlaying(panel);
        Click(panel, "bbStop");
        panel.FFPlayerPosition(1000000);
        Click(*dialog, "bbSetStart");
        panel.FFPlayerPosition(3000000);
        Click(*dialog, "bbSetEnd");
        ShowPage(*dialog, pgTags);
        const std::pair<const char*, const char*> tags[] = {
            {"edtTitle", "Trimmed"}, {"edtArtist", "Band"}, {"edtAlbum", "Disc"},
            {"edtTrack", "4"},       {"edtYear", "2011"},   {"edtComment", "Short"}};
        for (const auto& [edit, text] : tags)
            Find<QLineEdit>(*dialog, edit)->setText(text);
        ShowPage(*dialog, pgOutputName);
        Find<QLineEdit>(*dialog, "edtNameprefix")->setText("tv");
        Find<QLineEdit>(*dialog, "edtNamepostfix")->setText("hd");
        Find<QComboBox>(*dialog, "cbChar")->setCurrentIndex(3); // "-"
        Find<QCheckBox>(*dialog, "ckDate")->setChecked(true);
        Click(*dialog, "bbOK");
    });
    Find<QAction>(*frm, "actSettings")->trigger();
    ASSERT_EQ(dialogs.Count, 1);
    ConvertAndWait(*frm);

    const std::string date = StripFileNameChars(
        QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString());
    const std::string output = (Out() + "tv-long-").toStdString() + date + "-hd.mp4";
    ASSERT_TRUE(QFile::exists(QString::fromStdString(output)))
        << QDir(Out()).entryList().join(' ').toStdString();
    const double duration =
        std::stod(RunFfprobe(output, "format=duration").substr(std::string("duration=").size()));
    // One frame at 24 per second, and the container counts in milliseconds.
    EXPECT_NEAR(duration, 2.0, 1.0 / 24 + 0.001);
    EXPECT_EQ(SortedLines(RunFfprobe(output, "format_tags=title,artist,album,track,date,comment")),
              SortedLines("TAG:title=Trimmed\nTAG:artist=Band\nTAG:album=Disc\nTAG:track=4\n"
                          "TAG:date=2011\nTAG:comment=Short\n"));
}

// The part the Trim page's keys pick (13 s to 16 s of a file with key frames 10 s apart) is
// what every format converts: 3 s that start with the picture of second 13.
TEST_F(SettingsFromTheWindow, ThePartPickedOnItsFrameIsWhatEveryFormatConverts) {
    auto frm = ShownMainWindow(Setup);
    const char* const extensions[] = {"3gp", "avi", "mp4", "mp3"};
    for (int format = 0; format < 4; ++format) {
        SCOPED_TRACE(extensions[format]);
        // A copy of its own for each, as the list holds a file once.
        const std::string input = Scratch.File(std::string("keys-") + extensions[format] + ".mp4");
        std::filesystem::copy_file(Fixture("keys").toStdString(), input);
        AddFilesAndWait(*frm, {QString::fromStdString(input)});
        EditRecord(*frm, format, [](rInputStreamInfo& record) {
            record.TrimStart = 13000;
            record.TrimLength = 3000;
        });
        Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(format);
        ConvertAndWait(*frm);
        const std::string output =
            (Out() + "keys-").toStdString() + extensions[format] + '.' + extensions[format];
        const double duration = std::stod(
            RunFfprobe(output, "format=duration").substr(std::string("duration=").size()));
        // Within the formats' granularity: 12 pictures a second for 3GP, MP3's frames.
        EXPECT_NEAR(duration, 3.0, 0.09);
        if (format == 3)
            continue;
        // The first picture, averaged to one pixel: red tells the second (12 per second).
        const std::string rgb = FirstPictureRgb(output, 1, 1);
        ASSERT_EQ(rgb.size(), 3u);
        EXPECT_NEAR(uint8_t(rgb[0]), 12 * 13, 8);
    }
}

} // namespace
} // namespace cw::test
