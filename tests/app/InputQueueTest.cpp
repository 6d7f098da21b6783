// The main window with the real converter: adding files, removing rows and running the
// conversion queue on small media files made with the ffmpeg tool.
#include "startup/CommandLineFiles.h"
#include "startup/SingleInstance.h"
#include "queue/QueueStore.h"
#include "windows/frmMain.h"

#include "UrlCatcher.h"
#include "WindowTestSupport.h"
#include "support/FileServer.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <thread>
#include <string>

namespace cw {

// Receives the folder the window opens instead of starting a file manager.
namespace {

namespace fs = std::filesystem;
using test::Find;
using test::OnFirstProgress;

// Media shared by the tests of this program, each file made when first asked for.
class Media {
public:
    static QString Path(const std::string& name) {
        static Media media;
        const std::string file = media.Dir_.File(name);
        if (!fs::exists(file)) {
            EXPECT_TRUE(Make(name, file)) << name;
        }
        return QString::fromStdString(file);
    }

private:
    static bool Make(const std::string& name, const std::string& file) {
        if (name.ends_with(".wav"))
            return test::MakeToneFile(file, 1.0);
        if (name == "notmedia.txt") {
            QFile text(QString::fromStdString(file));
            return text.open(QIODevice::WriteOnly) && text.write("plain words, no media\n") > 0;
        }
        if (name == "folder.avi")
            return fs::create_directory(file);
        const std::string tone = "-f lavfi -i sine=duration=1 ";
        if (name == "tagged.mp3")
            return test::RunFfmpeg(tone +
                                   "-c:a libmp3lame -write_id3v1 1 -metadata 'title=Tune  ' "
                                   "-metadata artist=Band -metadata album=Disc "
                                   "-metadata date=2007 -metadata track=3 " +
                                   test::ShellQuote(file));
        if (name == "untagged.mp3") // an ID3v2 tag only, which the list does not read
            return test::RunFfmpeg(tone + "-c:a libmp3lame -metadata title=Other " +
                                   test::ShellQuote(file));
        if (name == "tagged.mkv")
            return test::RunFfmpeg(tone +
                                   "-c:a pcm_s16le -metadata 'title=Probe Title  ' "
                                   "-metadata 'artist=Probe Artist ' "
                                   "-metadata album=Probe " +
                                   test::ShellQuote(file));
        // Video with sound; "long" ones are for conversions stopped mid-way.
        const std::string seconds = name.starts_with("long") ? "20" : "1";
        return test::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=" + seconds +
                               " -f lavfi -i sine=sample_rate=22050:duration=" + seconds +
                               " -c:v mpeg4 -c:a pcm_s16le -ac 1 " + test::ShellQuote(file));
    }

    test::TTempFolder Dir_;
};

class InputQueue : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Out()));
        Setup.SettingsFile = QString::fromStdString(Scratch.File("Clipwright.conf"));
        WriteSettings(false);
    }

    QString Out() const { return QString::fromStdString(Scratch.File("out")) + '/'; }

    void WriteSettings(bool openFolder, bool musicPlay = false) {
        test::WriteWindowSettings(Setup.SettingsFile, Out(), openFolder, musicPlay);
    }

    std::unique_ptr<TfrmMain> ShownWindow() { return test::ShownMainWindow(Setup); }

    static QList<int> SelectedRows(const TfrmMain& frm) {
        QList<int> rows;
        for (const QModelIndex& index :
             Find<QTableView>(frm, "lvInput")->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    static void Drop(TfrmMain& frm, const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        // The application hands a drop only to the widget the drag entered.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(&frm, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&frm, &drop);
    }

    test::TTempFolder Scratch;
    rMainWindowSetup Setup;
};

TEST_F(InputQueue, AddSkipsListedNamesAndReportsUnreadableOnesTogether) {
    auto frm = ShownWindow();
    {
        test::TModalAnswers<QMessageBox> refusal([](QMessageBox* box) { box->accept(); });
        test::AddFilesAndWait(*frm, {Media::Path("notmedia.txt")});
        EXPECT_TRUE(Find<QWidget>(*frm, "panBack")->isVisible()) << "nothing was listed";
    }
    QStringList texts;
    test::TModalAnswers<QMessageBox> boxes([&](QMessageBox* box) {
        texts << box->text();
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        box->accept();
    });
    const QString one = Media::Path("one.wav");
    test::AddFilesAndWait(
        *frm, {one, Media::Path("notmedia.txt"), one.toUpper(), Media::Path("folder.avi")});
    EXPECT_EQ(test::Column(*frm, 0), QStringList{one});
    ASSERT_EQ(texts.size(), 1) << "one message for the whole add";
    EXPECT_EQ(texts[0], "\r\n" + Media::Path("notmedia.txt") + "\r\n" + Media::Path("folder.avi") +
                            "\r\rWe cannot read this file.This is not a valid file or its format "
                            "is not currently supported.");

    // The same name in other letters again: skipped before it is even looked at.
    test::AddFilesAndWait(*frm, {one.toLower(), one});
    EXPECT_EQ(boxes.Count, 1);
    EXPECT_EQ(test::Column(*frm, 0).size(), 1);
    EXPECT_TRUE(frm->IsListed(one.toUpper()));
    EXPECT_FALSE(frm->IsListed(Media::Path("two.wav")));

    // What the row shows and carries.
    EXPECT_EQ(test::Column(*frm, 1), QStringList{"00:00:01"});
    EXPECT_EQ(test::Column(*frm, 2), QStringList{"0.08 MB"});
    EXPECT_EQ(test::Column(*frm, 3), QStringList{""});
    ASSERT_NE(frm->RowRecord(0), nullptr);
    EXPECT_EQ(frm->RowRecord(0)->FileName, one.toStdString());
    EXPECT_EQ(frm->RowRecord(0)->TrimStart, 0);
    EXPECT_EQ(frm->RowRecord(0)->TrimLength, 0);
    EXPECT_FALSE(frm->RowRecord(0)->Comment.empty());
    EXPECT_EQ(frm->RowRecord(1), nullptr);
    EXPECT_FALSE(Find<QWidget>(*frm, "panBack")->isVisible());
    EXPECT_EQ(SelectedRows(*frm), QList<int>{0});
}

// Files are read on several threads, so later names often finish first. Every name gets its
// row at once, in the order given, saying it is being read; a name repeated in other letters
// is skipped wherever it falls; unreadable names leave the list and the one message lists them
// in their order. Nothing waits for the reading: the list can be changed and converted
// meanwhile. Closing while files are read drops the rest silently.
TEST_F(InputQueue, ManyFilesBecomeRowsInTheOrderGivenWithOneMessageAtTheEnd) {
    // Links to a few fixtures under many names: a long video between short tones, so that
    // probes of different lengths overtake each other.
    const std::string kinds[] = {"one.wav", "v1.mkv", "notmedia.txt", "tagged.mkv",
                                 "one.wav", "v2.mkv", "one.wav"};
    QStringList names, readable, unreadable;
    for (int index = 0; index < 70; ++index) {
        const std::string& kind = kinds[index % std::size(kinds)];
        const QString target = Media::Path(kind);
        const QString name = QString::fromStdString(
            Scratch.File("n" + std::to_string(index) + fs::path(kind).extension().string()));
        fs::create_symlink(target.toStdString(), name.toStdString());
        names << name;
        (kind == "notmedia.txt" ? unreadable : readable) << name;
        if (index % 23 == 5) { // gone before it is read, and a folder (named once)
            names << name + ".missing" << Media::Path("folder.avi");
            unreadable << name + ".missing";
            if (!unreadable.contains(Media::Path("folder.avi")))
                unreadable << Media::Path("folder.avi");
        }
        if (index % 31 == 30) // given before, in other letters
            names << readable[index / 3].toUpper();
    }

    auto frm = ShownWindow();
    test::AddFilesAndWait(*frm, {Media::Path("two.wav")});
    QStringList texts;
    test::TModalAnswers<QMessageBox> boxes([&](QMessageBox* box) {
        texts << box->text();
        box->accept();
    });
    frm->AddFiles(names);
    EXPECT_TRUE(frm->Probing());
    const QStringList listedAtOnce = test::Column(*frm, 0);
    EXPECT_EQ(listedAtOnce.size(), 1 + readable.size() + unreadable.size());
    EXPECT_EQ(listedAtOnce.mid(0, 3), (QStringList{Media::Path("two.wav"), names[0], names[1]}));
    EXPECT_EQ(test::Column(*frm, 3).mid(1).count(QStringLiteral("Reading...")),
              listedAtOnce.size() - 1);
    for (const char* control : {"actRemove", "actRemoveAll"})
        EXPECT_TRUE(Find<QAction>(*frm, control)->isEnabled()) << control;
    EXPECT_TRUE(Find<QPushButton>(*frm, "bbConvert")->isEnabled());
    EXPECT_FALSE(Find<QLabel>(*frm, "labFileName")->text().isEmpty()) << "shows it is busy";
    test::WaitFor([&] { return !frm->Probing(); });

    EXPECT_EQ(test::Column(*frm, 0), QStringList{Media::Path("two.wav")} + readable);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], "\r\n" + unreadable.join("\r\n") +
                            "\r\rWe cannot read this file.This is not a valid file or its format "
                            "is not currently supported.");
    EXPECT_TRUE(Find<QPushButton>(*frm, "bbConvert")->isEnabled());
    EXPECT_TRUE(Find<QLabel>(*frm, "labFileName")->text().isEmpty());
    for (int row = 0; row < test::Column(*frm, 0).size(); ++row)
        EXPECT_EQ(QString::fromStdString(frm->RowRecord(row)->FileName),
                  test::Column(*frm, 0)[row]);

    Find<QAction>(*frm, "actRemoveAll")->trigger();
    frm->AddFiles(names);
    frm->close();
    EXPECT_FALSE(frm->Probing());
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.Count, 1) << "no message after closing";
}

TEST_F(InputQueue, TagsComeFromId3v1ForMp3AndFromTheProbeOtherwise) {
    auto frm = ShownWindow();
    test::AddFilesAndWait(
        *frm, {Media::Path("tagged.mp3"), Media::Path("untagged.mp3"), Media::Path("tagged.mkv")});
    struct Case {
        int Row;
        const char *Title, *Artist, *Album;
        int Year, Track;
    } cases[] = {
        {0, "Tune  ", "Band", "Disc", 2007, 3},            // the tag's blanks are kept
        {1, "", "", "", 0, 0},                             // nothing left over from the row before
        {2, "Probe Title", "Probe Artist", "Probe", 0, 0}, // trailing blanks go
    };
    for (const Case& c : cases) {
        const rInputStreamInfo* record = frm->RowRecord(c.Row);
        ASSERT_NE(record, nullptr) << c.Row;
        EXPECT_EQ(record->Title, c.Title) << c.Row;
        EXPECT_EQ(record->Artist, c.Artist) << c.Row;
        EXPECT_EQ(record->Album, c.Album) << c.Row;
        EXPECT_EQ(record->Year, c.Year) << c.Row;
        EXPECT_EQ(record->Track, c.Track) << c.Row;
    }
}

TEST_F(InputQueue, DroppedLocalFilesAreAddedAndUnreadableOnesReported) {
    auto frm = ShownWindow();
    QString text;
    test::TModalAnswers<QMessageBox> boxes([&](QMessageBox* box) {
        text = box->text();
        box->accept();
    });
    Drop(*frm, {QUrl::fromLocalFile(Media::Path("two.wav")),
                QUrl(QStringLiteral("http://example.invalid/remote.avi")),
                QUrl::fromLocalFile(Media::Path("folder.avi"))});
    test::WaitFor([&] { return !frm->Probing(); });
    EXPECT_EQ(test::Column(*frm, 0), QStringList{Media::Path("two.wav")});
    EXPECT_EQ(boxes.Count, 1);
    EXPECT_TRUE(text.startsWith("\r\n" + Media::Path("folder.avi") + "\r\r")) << text.toStdString();

    // The next Add asks the dialog again instead of reusing the dropped names.
    test::TModalAnswers<QDialog> dialogs([](QDialog* dialog) { dialog->reject(); });
    Find<QAction>(*frm, "actAdd")->trigger();
    EXPECT_EQ(dialogs.Count, 1);
    EXPECT_EQ(test::Column(*frm, 0).size(), 1);
}

// The program's arguments: paths relative to its working folder and file:// URLs (escaped, as
// file managers pass them) are added once the libraries are loaded, unreadable ones reported
// in the one message a drop gives, remote URLs left out.
TEST_F(InputQueue, FilesFromTheCommandLineAreAddedAsDropped) {
    const QString one = Media::Path("one.wav");
    const QString spaced = Media::Path("with space #1.wav");
    const QString folder = QFileInfo(one).absolutePath();
    Setup.StartUrls = CommandLineUrls(
        {QStringLiteral("one.wav"), QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded),
         QStringLiteral("http://example.invalid/remote.avi"), QStringLiteral("./missing.mkv"),
         QFileInfo(Media::Path("notmedia.txt")).fileName()},
        folder);
    QStringList texts;
    test::TModalAnswers<QDialog> dialogs([&](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            texts << box->text();
        dialog->reject();
    });
    auto frm = ShownWindow();
    test::WaitFor([&] { return dialogs.Count > 0 && !frm->Probing(); });
    EXPECT_EQ(test::Column(*frm, 0), (QStringList{one, spaced}));
    ASSERT_EQ(texts.size(), 1) << "the one message, and no Add dialog";
    const QString expected = "\r\n" + folder + "/missing.mkv\r\n" + Media::Path("notmedia.txt") +
                             "\r\rWe cannot read this file.This is not a valid file or its "
                             "format is not currently supported.";
    EXPECT_EQ(texts[0].toStdString(), expected.toStdString());
}

// A second start on the same list hands its files to the window running (which adds them as
// dropped); one on another list finds no window of its own list and runs by itself.
TEST_F(InputQueue, ASecondStartHandsItsFilesToTheWindowOfItsList) {
    const QString queue = QString::fromStdString(Scratch.File("state/queue.json"));
    TSingleInstance first(queue);
    ASSERT_TRUE(first.Listen());
    auto frm = ShownWindow();
    QObject::connect(&first, &TSingleInstance::FilesHandedOver, frm.get(),
                     &TfrmMain::AddHandedOverUrls);
    const QString one = Media::Path("one.wav"), two = Media::Path("two.wav");
    EXPECT_TRUE(TSingleInstance(queue).HandOver({QUrl::fromLocalFile(one)}));
    EXPECT_TRUE(TSingleInstance(queue).HandOver({QUrl::fromLocalFile(two)}));
    test::WaitFor([&] { return test::Column(*frm, 0).size() == 2 && !frm->Probing(); });
    EXPECT_EQ(test::Column(*frm, 0), (QStringList{one, two}));
    EXPECT_FALSE(TSingleInstance(QString::fromStdString(Scratch.File("other/queue.json")))
                     .HandOver({QUrl::fromLocalFile(one)}));
}

TEST_F(InputQueue, RemoveSelectsTheRowThatTookTheRemovedPlace) {
    auto frm = ShownWindow();
    const char* names[] = {"one.wav", "two.wav", "three.wav", "four.wav", "five.wav"};
    struct Case {
        QList<int> Selected;
        QStringList Left; // by file name
        QList<int> SelectedAfter;
    } cases[] = {
        {{1, 2}, {"one.wav", "four.wav", "five.wav"}, {1}},
        {{3, 4}, {"one.wav", "two.wav", "three.wav"}, {2}},
        {{}, {"one.wav", "two.wav", "three.wav", "four.wav"}, {3}}, // none: the last goes
        {{0}, {"two.wav", "three.wav", "four.wav", "five.wav"}, {0}},
        {{0, 4}, {"two.wav", "three.wav", "four.wav"}, {0}},
    };
    auto* list = Find<QTableView>(*frm, "lvInput");
    for (const Case& c : cases) {
        Find<QAction>(*frm, "actRemoveAll")->trigger();
        ASSERT_EQ(list->model()->rowCount(), 0);
        QStringList paths;
        for (const char* name : names)
            paths << Media::Path(name);
        test::AddFilesAndWait(*frm, paths);
        ASSERT_EQ(list->model()->rowCount(), 5);
        list->clearSelection();
        for (int row : c.Selected)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Find<QAction>(*frm, "actRemove")->trigger();
        QStringList left;
        for (const QString& path : test::Column(*frm, 0))
            left << QFileInfo(path).fileName();
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(SelectedRows(*frm), c.SelectedAfter);
        // Records follow their rows.
        for (int row = 0; row < list->model()->rowCount(); ++row)
            EXPECT_EQ(QString::fromStdString(frm->RowRecord(row)->FileName),
                      test::Column(*frm, 0)[row]);
    }
    Find<QAction>(*frm, "actRemoveAll")->trigger();
    EXPECT_EQ(frm->RowRecord(0), nullptr);
    EXPECT_FALSE(Find<QWidget>(*frm, "panBack")->isVisible()) << "never shown again";
}

TEST_F(InputQueue, ConvertsEveryRowAndOpensTheFolderOnce) {
    WriteSettings(true, true);
    test::TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    auto frm = ShownWindow();
    test::AddFilesAndWait(
        *frm, {Media::Path("one.wav"), Media::Path("two.wav"), Media::Path("three.wav")});
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3, its default preset
    test::ConvertAndWait(*frm);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    EXPECT_EQ(test::Column(*frm, 3), QStringList({"100%", "100%", "100%"}));
    for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
        const std::string probe = test::RunFfprobe((Out() + name).toStdString(),
                                                   "stream=codec_name,sample_rate,channels");
        EXPECT_EQ(probe, "codec_name=mp3\nsample_rate=44100\nchannels=2\n") << name;
    }
    ASSERT_EQ(catcher.Urls.size(), 1);
    EXPECT_EQ(QDir(catcher.Urls[0].toLocalFile()), QDir(Out()));
    EXPECT_EQ(frm->SoundsPlayed(), 3); // one click per finished file

    // Back to idle.
    EXPECT_EQ(Find<QPushButton>(*frm, "bbConvert")->text(), QStringLiteral("Convert"));
    EXPECT_FALSE(Find<QPushButton>(*frm, "bbPause")->isVisible());
    EXPECT_TRUE(Find<QPushButton>(*frm, "bbAdd")->isEnabled());
    // The line names the last file under the name it was saved as.
    EXPECT_TRUE(test::StatusLine(*frm).endsWith(" was saved as three.mp3."))
        << test::StatusLine(*frm).toStdString();
    EXPECT_EQ(Find<QProgressBar>(*frm, "pbProgress")->value(), 0);

    // All done: a second Convert converts nothing and opens nothing.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    test::ConvertAndWait(*frm);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.Urls.size(), 1);
    EXPECT_FALSE(QFile::exists(Out() + "one_1.mp3"));
}

// The window builds each format's default job through the same builder as the command
// line; each must come out as that format's codecs.
TEST_F(InputQueue, ConvertsAListToEachFormatsDefaultPreset) {
    struct TCase {
        int Format;
        const char* Extension;
        const char* Codecs; // the output's streams in order
    };
    const TCase cases[] = {
        {0, ".3gp", "codec_name=h263\ncodec_name=aac\n"},
        {1, ".avi", "codec_name=msmpeg4v2\ncodec_name=mp3\n"},
        {2, ".mp4", "codec_name=mpeg4\ncodec_name=aac\n"},
        {3, ".mp3", "codec_name=mp3\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Extension);
        auto frm = ShownWindow();
        test::AddFilesAndWait(
            *frm, {Media::Path("v1.mkv"), Media::Path("v2.mkv"), Media::Path("v3.mkv")});
        Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(c.Format);
        test::ConvertAndWait(*frm);
        EXPECT_EQ(test::Column(*frm, 3), QStringList({"100%", "100%", "100%"}));
        for (const char* name : {"v1", "v2", "v3"})
            EXPECT_EQ(
                test::RunFfprobe((Out() + name + c.Extension).toStdString(), "stream=codec_name"),
                c.Codecs)
                << name;
    }
}

TEST_F(InputQueue, StopDuringTheSecondFileDeletesItsOutputOnly) {
    WriteSettings(true);
    // Read at their own pace, the files are surely still converting when Stop comes.
    Setup.ExtraInputOptions = "re=1";
    test::TUrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    auto frm = ShownWindow();
    test::AddFilesAndWait(
        *frm, {Media::Path("short1.avi"), Media::Path("long2.avi"), Media::Path("short3.avi")});
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(1); // AVI, its default preset
    auto* bbConvert = Find<QPushButton>(*frm, "bbConvert");
    auto* bbPause = Find<QPushButton>(*frm, "bbPause");

    struct Seen {
        QString Convert, Label, Paused, Resumed;
        bool PauseVisible = false, AddEnabled = true, Drops = true;
        int PausedTag = -1, ResumedTag = -1;
    } seen;
    OnFirstProgress(*frm, 1, [&] {
        seen.Convert = bbConvert->text();
        seen.Label = test::StatusLine(*frm);
        seen.PauseVisible = bbPause->isVisible();
        seen.AddEnabled = Find<QPushButton>(*frm, "bbAdd")->isEnabled();
        seen.Drops = frm->acceptDrops();
        bbPause->click();
        seen.Paused = bbPause->text();
        seen.PausedTag = bbPause->property("Tag").toInt();
        bbPause->click();
        seen.Resumed = bbPause->text();
        seen.ResumedTag = bbPause->property("Tag").toInt();
        bbConvert->click(); // Stop
    });
    test::ConvertAndWait(*frm);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    EXPECT_EQ(seen.Convert, QStringLiteral("Stop"));
    EXPECT_EQ(seen.Label, QStringLiteral("long2.avi file is being converted."));
    EXPECT_TRUE(seen.PauseVisible);
    EXPECT_FALSE(seen.AddEnabled);
    EXPECT_FALSE(seen.Drops);
    EXPECT_EQ(seen.Paused, QStringLiteral("Resume"));
    EXPECT_EQ(seen.PausedTag, 1);
    EXPECT_EQ(seen.Resumed, QStringLiteral("Pause"));
    EXPECT_EQ(seen.ResumedTag, 0);

    const QStringList progress = test::Column(*frm, 3);
    ASSERT_EQ(progress.size(), 3);
    EXPECT_EQ(progress[0], QStringLiteral("100%"));
    EXPECT_EQ(progress[1], QStringLiteral("Stopped"));
    EXPECT_EQ(progress[2], QString()) << "never started";
    EXPECT_TRUE(QFile::exists(Out() + "short1.avi"));
    EXPECT_FALSE(QFile::exists(Out() + "long2.avi")) << "the partial output is deleted";
    EXPECT_FALSE(QFile::exists(Out() + "short3.avi"));
    EXPECT_EQ(frm->SoundsPlayed(), 0); // the first file finished, but sounds are off
    EXPECT_EQ(test::RunFfprobe((Out() + "short1.avi").toStdString(), "stream=codec_name"),
              "codec_name=msmpeg4v2\ncodec_name=mp3\n");
    EXPECT_TRUE(catcher.Urls.isEmpty()) << "a stopped queue opens no folder";
    EXPECT_EQ(bbConvert->text(), QStringLiteral("Convert"));
    EXPECT_FALSE(bbPause->isVisible());
}

TEST_F(InputQueue, ClosingWhileConvertingFinishesTheQueueFirst) {
    auto frm = ShownWindow();
    test::AddFilesAndWait(*frm, {Media::Path("one.wav"), Media::Path("two.wav")});
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3);
    bool closedAtOnce = true;
    OnFirstProgress(*frm, 0, [&] { closedAtOnce = frm->close(); });
    Find<QPushButton>(*frm, "bbConvert")->click();
    test::WaitFor([&] { return !frm->isVisible(); });
    EXPECT_FALSE(closedAtOnce) << "the window stays while files are left";
    EXPECT_EQ(test::Column(*frm, 3), QStringList({"100%", "100%"}));
    EXPECT_FALSE(frm->isVisible()) << "closed once the queue has returned";
    EXPECT_TRUE(QFile::exists(Out() + "two.mp3"));
}

// The line under the progress bar tells the queue's time left once the pace is known, and
// forgets it when the queue ends.
TEST_F(InputQueue, StatusLineTellsTheQueuesTimeLeft) {
    Setup.ExtraInputOptions = "re=1";
    auto frm = ShownWindow();
    test::AddFilesAndWait(
        *frm, {Media::Path("short1.avi"), Media::Path("long2.avi"), Media::Path("short3.avi")});
    auto* labTimeLeft = Find<QLabel>(*frm, "labTimeLeft");
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (shown.isEmpty() && labTimeLeft->isVisible()) {
            shown = labTimeLeft->text();
            Find<QPushButton>(*frm, "bbConvert")->click(); // Stop
        }
    });
    poll.start(20);
    test::ConvertAndWait(*frm);

    // 22 s of media read at their own pace: well under a minute is left when it shows.
    const QRegularExpression expected(
        QStringLiteral("^less than a minute left, done at \\d\\d:\\d\\d$"));
    EXPECT_TRUE(expected.match(shown).hasMatch()) << shown.toStdString();
    EXPECT_FALSE(labTimeLeft->isVisible());
}

// With two files at a time, two rows convert at once and the status line names them; a file
// that cannot be opened fails alone, and Stop leaves no unfinished output of either running
// file.
TEST_F(InputQueue, TwoFilesAtTheSameTime) {
    QFile settings(Setup.SettingsFile);
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("ConcurrentFiles=2\n");
    settings.close();
    Setup.ExtraInputOptions = "re=1";
    const QString gone = QString::fromStdString(Scratch.File("gone.avi"));
    ASSERT_TRUE(QFile::copy(Media::Path("short3.avi"), gone));
    auto frm = ShownWindow();
    test::AddFilesAndWait(*frm, {Media::Path("short1.avi"), gone, Media::Path("long1.avi"),
                                 Media::Path("long2.avi")});
    ASSERT_TRUE(QFile::remove(gone));
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(1); // AVI
    QString seen;
    int bar = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const QStringList progress = test::Column(*frm, 3);
        if (seen.isEmpty() && progress[2].endsWith('%') && progress[3].endsWith('%')) {
            seen = test::StatusLine(*frm);
            bar = Find<QProgressBar>(*frm, "pbProgress")->value();
            Find<QPushButton>(*frm, "bbConvert")->click(); // Stop
        }
    });
    poll.start(20);
    test::ConvertAndWait(*frm);

    EXPECT_EQ(seen, QStringLiteral("long1.avi and long2.avi are being converted."));
    // The bar follows the whole queue: the first file's second of 41 s is done already.
    EXPECT_GE(bar, 2);
    EXPECT_LT(bar, 50);
    const QStringList progress = test::Column(*frm, 3);
    ASSERT_EQ(progress.size(), 4);
    EXPECT_EQ(progress[0], QStringLiteral("100%"));
    EXPECT_EQ(progress[1], QStringLiteral("Failed"));
    EXPECT_FALSE(test::ToolTip(*frm, 1, 3).isEmpty()) << "the missing file failed";
    EXPECT_EQ(progress[2], QStringLiteral("Stopped"));
    EXPECT_EQ(progress[3], QStringLiteral("Stopped"));
    EXPECT_TRUE(QFile::exists(Out() + "short1.avi"));
    EXPECT_FALSE(QFile::exists(Out() + "long1.avi"));
    EXPECT_FALSE(QFile::exists(Out() + "long2.avi"));
    EXPECT_EQ(Find<QPushButton>(*frm, "bbConvert")->text(), QStringLiteral("Convert"));
}

// A queue whose output folder cannot be made is refused once, before any file starts.
TEST_F(InputQueue, ConvertRefusesAnOutputFolderThatCannotBeMade) {
    QFile blocker(QString::fromStdString(Scratch.File("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::WriteWindowSettings(Setup.SettingsFile, blocker.fileName() + "/out/", false, false);
    auto frm = ShownWindow();
    test::AddFilesAndWait(*frm, {Media::Path("one.wav"), Media::Path("two.wav")});
    QString text;
    test::TModalAnswers<QMessageBox> boxes([&](QMessageBox* box) {
        text = box->text();
        box->accept();
    });
    Find<QPushButton>(*frm, "bbConvert")->click();
    EXPECT_EQ(boxes.Count, 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("The output folder ") + blocker.fileName() +
                                QStringLiteral("/out/ cannot be created: ")))
        << text.toStdString();
    EXPECT_EQ(test::Column(*frm, 3), QStringList({"", ""})) << "no file was started";
    EXPECT_EQ(Find<QPushButton>(*frm, "bbConvert")->text(), QStringLiteral("Convert"));
}

// Impatient clicks on the one Convert/Stop button, 1 ms apart: a Convert while the queue
// stops is refused (the button says so), and the second click of a double click never undoes
// the first. Once the window is idle no file converts behind it, no finished output is gone
// and nothing unfinished is left.
TEST_F(InputQueue, ImpatientClicksNeverLeaveAFileConvertingBehindAnIdleWindow) {
    Setup.ExtraInputOptions = "re=1";
    auto frm = ShownWindow();
    test::AddFilesAndWait(*frm, {Media::Path("short1.avi"), Media::Path("long1.avi"),
                                 Media::Path("long2.avi"), Media::Path("short3.avi")});
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(1); // AVI
    auto* bbConvert = Find<QPushButton>(*frm, "bbConvert");
    struct Case {
        const char* Label;
        bool WhileConverting; // the clicks come at the long file's first progress, else idle
        int Clicks;
        const char* LaterCaption; // what the button said as each later click came
    } cases[] = {{"a double click on Stop", true, 2, "Stopping..."},
                 {"three clicks on Stop", true, 3, "Stopping..."},
                 {"a double click on Convert", false, 2, "Stop"}};
    // Serves events until a double-click interval has passed since the clock started: a click
    // then is a click of its own, not the second of a double click. (A timer's wait may end a
    // little early; the clock does not.)
    const auto waitOutDoubleClick = [](const QElapsedTimer& since) {
        test::WaitFor([&] { return since.elapsed() > QApplication::doubleClickInterval(); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        // The case's first click is not the second of the last case's.
        QElapsedTimer sinceCaseStart;
        sinceCaseStart.start();
        waitOutDoubleClick(sinceCaseStart);
        QStringList captions;
        // Clicks 1 ms apart reach the window one after the other, with no report of the
        // conversions handled between them, as a double click's do.
        auto clicks = [&, count = c.Clicks] {
            for (int click = 0; click < count; ++click) {
                if (click > 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    captions << bbConvert->text();
                }
                bbConvert->click();
            }
        };
        // A Stop within the double-click interval of the Convert would be taken as part of it:
        // the first file may report its progress that soon when it starts the run.
        QElapsedTimer sinceConvert;
        if (c.WhileConverting) {
            OnFirstProgress(*frm, 1, [&, clicks] {
                waitOutDoubleClick(sinceConvert);
                clicks();
            });
            sinceConvert.start();
            bbConvert->click();
        } else {
            clicks();
            EXPECT_EQ(frm->QueueState(), TQueueState::qsRunning) << "started, and not stopped";
            // A Stop well after the double click is a Stop.
            sinceConvert.start();
            OnFirstProgress(*frm, 1, [&] {
                waitOutDoubleClick(sinceConvert);
                bbConvert->click();
            });
        }
        test::WaitFor([&] { return !frm->Converting() && captions.size() == c.Clicks - 1; });
        for (const QString& caption : captions)
            EXPECT_EQ(caption, QString::fromUtf8(c.LaterCaption));
        // Idle for good: no late report of the stopped run starts anything.
        test::ServeEventsFor(300);
        EXPECT_FALSE(frm->Converting());
        EXPECT_EQ(bbConvert->text(), QStringLiteral("Convert"));
        EXPECT_FALSE(Find<QPushButton>(*frm, "bbPause")->isVisible());
        const QStringList progress = test::Column(*frm, 3);
        for (int row = 0; row < 4; ++row) {
            const QString name = QFileInfo(test::Column(*frm, 0)[row]).fileName();
            EXPECT_NE(frm->QueueModel().At(row).Status, TFileStatus::fsConverting) << row;
            EXPECT_EQ(QFile::exists(Out() + name), progress[row] == "100%")
                << name.toStdString() << " shows " << progress[row].toStdString();
            if (progress[row] == "100%") {
                EXPECT_EQ(test::RunFfprobe((Out() + name).toStdString(), "stream=codec_name"),
                          "codec_name=msmpeg4v2\ncodec_name=mp3\n");
            }
        }
    }
}

// A row converted already is never converted again by Convert, wherever it lies and however
// many files convert at once; Convert Again marks rows to be converted again on purpose. A
// finished row converted again that fails shows that it failed, in the list and in the saved
// list, never "100%".
TEST_F(InputQueue, FinishedRowsAreConvertedAgainOnlyWhenMarked) {
    QFile settings(Setup.SettingsFile);
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("ConcurrentFiles=2\n");
    settings.close();
    Setup.QueueFile = QString::fromStdString(Scratch.File("state/queue.json"));
    QStringList inputs;
    for (const char* name : {"c1.wav", "c2.wav", "c3.wav", "c4.wav"}) {
        inputs << QString::fromStdString(Scratch.File(name));
        ASSERT_TRUE(QFile::copy(Media::Path("one.wav"), inputs.back()));
    }
    auto frm = ShownWindow();
    test::AddFilesAndWait(*frm, inputs);
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3
    test::ConvertAndWait(*frm);
    ASSERT_EQ(test::Column(*frm, 3), QStringList({"100%", "100%", "100%", "100%"}));

    // Rows 1 and 3 again: the done rows between them are left alone.
    auto* list = Find<QTableView>(*frm, "lvInput");
    list->clearSelection();
    for (int row : {1, 3})
        list->selectionModel()->select(list->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Find<QAction>(*frm, "actConvertAgain")->trigger();
    EXPECT_EQ(test::Column(*frm, 3), QStringList({"100%", "", "100%", ""}));
    ASSERT_TRUE(QFile::remove(inputs[3])); // this one will fail
    test::ConvertAndWait(*frm);
    EXPECT_EQ(test::Column(*frm, 3), QStringList({"100%", "100%", "100%", "Failed"}));
    EXPECT_FALSE(test::ToolTip(*frm, 3, 3).isEmpty());
    QStringList outputs = QDir(Out()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(outputs, QStringList({"c1.mp3", "c2.mp3", "c2_1.mp3", "c3.mp3", "c4.mp3"}));
    test::WaitFor([&] {
        const rSavedQueue saved = TQueueStore(Setup.QueueFile).Load();
        return saved.Rows.size() == 4 && saved.Rows[3].Status == TFileStatus::fsFailed;
    });
    // Nothing left to convert: Convert converts nothing.
    test::ConvertAndWait(*frm);
    EXPECT_EQ(QDir(Out()).entryList(QDir::Files).size(), 5);
}

// A file whose reading never ends (a server that accepts and never answers, as a hung
// network share does) holds up nothing: the files after it are listed and converted, the
// conversions do not wait for it. The run waits for it to be read until Stop; removing its
// row ends its reading.
TEST_F(InputQueue, AFileThatIsNeverReadHoldsNothingUp) {
    // Enough of a video to open it; the rest never comes, so the reading stalls while it
    // looks for the streams' parameters.
    test::TSlowFileServer stalled(Media::Path("v1.mkv").toStdString(), 1500,
                                  std::chrono::milliseconds(0));
    auto frm = ShownWindow();
    const QString hung = QString::fromStdString(stalled.Url());
    frm->AddFiles({Media::Path("one.wav"), hung, Media::Path("two.wav")});
    test::WaitFor([&] { return test::Column(*frm, 3) == QStringList({"", "Reading...", ""}); });
    EXPECT_TRUE(frm->Probing());
    EXPECT_TRUE(Find<QAction>(*frm, "actRemove")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(*frm, "bbConvert")->isEnabled());

    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3
    Find<QPushButton>(*frm, "bbConvert")->click();
    test::WaitFor([&] {
        return test::Column(*frm, 3) == QStringList({"100%", "Reading...", "100%"});
    });
    EXPECT_TRUE(QFile::exists(Out() + "two.mp3"));
    EXPECT_TRUE(frm->Converting()) << "the file being read is still to be converted";
    EXPECT_EQ(Find<QLabel>(*frm, "labFileName")->text(), QStringLiteral("Reading files\u2026"));
    // Not within a double click of Convert, which would take it as part of that.
    test::ServeEventsFor(QApplication::doubleClickInterval());
    Find<QPushButton>(*frm, "bbConvert")->click(); // Stop
    EXPECT_FALSE(frm->Converting()) << "nothing converts, so nothing is left to stop";

    auto* list = Find<QTableView>(*frm, "lvInput");
    list->clearSelection();
    list->selectionModel()->select(list->model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Find<QAction>(*frm, "actRemove")->trigger();
    EXPECT_EQ(test::Column(*frm, 0), QStringList({Media::Path("one.wav"), Media::Path("two.wav")}));
    test::WaitFor([&] { return !frm->Probing(); });
}

} // namespace
} // namespace cw
