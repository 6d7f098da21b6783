// The list kept on disk while the window runs: what a run that never closed its window leaves
// behind, the next start's offer to restore it, and its removal by a normal close.
#include "queue/QueueStore.h"
#include "windows/frmMain.h"

#include "WindowTestSupport.h"
#include "cli/CliRunner.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <csignal>

namespace cw {
namespace {

using test::Find;

class SavedQueue : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(Out()));
        Setup.SettingsFile = Scratch("Clipwright.conf");
        Setup.QueueFile = Scratch("state/clipwright/queue.json");
        test::WriteWindowSettings(Setup.SettingsFile, Out(), false, false);
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            ASSERT_TRUE(test::MakeToneFile(Folder_.File(name), 1.0));
    }

    QString Scratch(const std::string& name) const {
        return QString::fromStdString(Folder_.File(name));
    }
    QString Out() const { return Scratch("out") + '/'; }

    std::vector<rSavedRow> SavedRows() const { return TQueueStore(Setup.QueueFile).Load().Rows; }

    // A window started on the saved list, whose offer to restore it gets answer; returns once
    // it has put up count message boxes, whose texts are in boxes.
    std::unique_ptr<TfrmMain> StartAnswering(QMessageBox::StandardButton answer, int count,
                                             QStringList& boxes) {
        test::TModalAnswers<QMessageBox> answers([&](QMessageBox* box) {
            boxes << box->text();
            if (box->icon() == QMessageBox::Question)
                box->button(answer)->click();
            else
                box->accept();
        });
        auto frm = test::ShownMainWindow(Setup);
        test::WaitFor([&] { return answers.Count >= count && !frm->Probing(); });
        return frm;
    }

    test::TTempFolder Folder_;
    rMainWindowSetup Setup;
};

// A kill leaves the list as it was last saved, and it is saved whole on every change; so the
// file as it stands while the second of three files converts is what a kill at that moment
// leaves behind.
TEST_F(SavedQueue, ARunKilledMidBatchIsRestoredAndANormalCloseRemovesTheList) {
    const QString snapshot = Scratch("snapshot.json");
    {
        auto frm = test::ShownMainWindow(Setup);
        test::AddFilesAndWait(*frm, {Scratch("one.wav"), Scratch("two.wav"), Scratch("three.wav")});
        test::EditRecord(*frm, 0, [](rInputStreamInfo& record) {
            record.TrimStart = 200;
            record.TrimLength = 500;
            record.Title = "Kept title";
        });
        test::EditRecord(*frm, 2, [](rInputStreamInfo& record) { record.Artist = "Kept artist"; });
        Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3
        Find<QComboBox>(*frm, "cbPresets")->setCurrentIndex(2);
        test::OnFirstProgress(*frm, 1, [&] { QFile::copy(Setup.QueueFile, snapshot); });
        test::ConvertAndWait(*frm);
        ASSERT_EQ(test::Column(*frm, 3), QStringList({"100%", "100%", "100%"}));
        ASSERT_TRUE(QFile::exists(snapshot));
        test::WaitFor([&] { return SavedRows().size() == 3; });
        frm->close();
        EXPECT_FALSE(QFile::exists(Setup.QueueFile)) << "a normal close removes the list";
    }

    struct TCase {
        QMessageBox::StandardButton Answer;
        QStringList Files;    // the list after the start, by file name
        QStringList Progress; // its progress column
        size_t SavedAfter;    // rows in the saved list then
    } cases[] = {
        // The file that was converting comes back waiting; the one deleted since is named.
        {QMessageBox::Yes, {"one.wav", "two.wav"}, {"100%", ""}, 2},
        {QMessageBox::No, {}, {}, 0},
    };
    QFile::remove(Scratch("three.wav"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer == QMessageBox::Yes ? "restored" : "declined");
        ASSERT_TRUE(QFile::copy(snapshot, Setup.QueueFile));
        QStringList boxes;
        auto frm = StartAnswering(c.Answer, c.Answer == QMessageBox::Yes ? 2 : 1, boxes);
        QStringList files;
        for (const QString& path : test::Column(*frm, 0))
            files << QFileInfo(path).fileName();
        EXPECT_EQ(files, c.Files);
        EXPECT_EQ(test::Column(*frm, 3), c.Progress);
        ASSERT_GE(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains("(3)")) << boxes[0].toStdString();
        if (c.Answer == QMessageBox::Yes) {
            ASSERT_EQ(boxes.size(), 2) << "the missing file is named once";
            EXPECT_TRUE(boxes[1].endsWith("\n" + Scratch("three.wav"))) << boxes[1].toStdString();
            const rInputStreamInfo& first = *frm->RowRecord(0);
            EXPECT_EQ(first.TrimStart, 200);
            EXPECT_EQ(first.TrimLength, 500);
            EXPECT_EQ(first.Title, "Kept title");
            EXPECT_EQ(frm->RowRecord(1)->TrimLength, 0);
            EXPECT_EQ(frm->QueueModel().At(0).Status, TFileStatus::fsDone);
            EXPECT_EQ(frm->QueueModel().At(1).Status, TFileStatus::fsWaiting);
            // Converted as it was to be: the format, preset and folder come back with the list.
            EXPECT_EQ(Find<QComboBox>(*frm, "cbFormats")->currentIndex(), 3);
            EXPECT_EQ(Find<QComboBox>(*frm, "cbPresets")->currentIndex(), 2);
            EXPECT_EQ(frm->NameFormat().Pattern, "OriginalName.mp3");
        } else {
            EXPECT_EQ(boxes.size(), 1);
        }
        test::WaitFor([&] { return SavedRows().size() == c.SavedAfter; });
        frm->close();
        EXPECT_FALSE(QFile::exists(Setup.QueueFile));
    }
}

// A file whose data ends before the length it declares converts with a warning: its row
// carries a mark and the reason, the saved list keeps both, and the status line names the
// output.
TEST_F(SavedQueue, AnOutputShorterThanItsInputIsMarkedAndTheMarkIsKept) {
    const std::string whole = Folder_.File("whole.mkv"), cut = Folder_.File("cut.mkv");
    ASSERT_TRUE(test::RunFfmpeg("-f lavfi -i sine=duration=4 -c:a mp2 " + test::ShellQuote(whole)));
    ASSERT_TRUE(test::MakeCutShortCopy(whole, cut));
    auto frm = test::ShownMainWindow(Setup);
    test::AddFilesAndWait(*frm, {QString::fromStdString(cut)});
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3
    test::ConvertAndWait(*frm);
    EXPECT_EQ(test::Column(*frm, 3), QStringList({QStringLiteral("100% \u26A0")}));
    const QString reason = test::ToolTip(*frm, 0, 3);
    EXPECT_TRUE(reason.startsWith("The output lasts 2.")) << reason.toStdString();
    EXPECT_EQ(test::StatusLine(*frm), "cut.mkv was saved as cut.mp3, with a warning.");
    EXPECT_TRUE(QFile::exists(Out() + "cut.mp3"));
    test::WaitFor([&] {
        const std::vector<rSavedRow> saved = SavedRows();
        return saved.size() == 1 && saved[0].Status == TFileStatus::fsWarned;
    });
    EXPECT_EQ(QString::fromStdString(SavedRows()[0].Message), reason);
}

// A signal during a batch stops the running conversion at once instead of converting the
// rest (the system may kill the program any moment), removes its partial output and keeps
// the list, with that file to be converted again, before the program ends.
TEST_F(SavedQueue, ASignalMidBatchStopsAtOnceAndKeepsTheListToConvertAgain) {
    ASSERT_TRUE(test::RunFfmpeg("-f lavfi -i sine=duration=20 " +
                                test::ShellQuote(Folder_.File("long.wav"))));
    Setup.ExtraInputOptions = "re=1"; // read at its own pace: 20 s to convert
    int exitStatus = -1;
    Setup.Exit = [&](int status) { exitStatus = status; };
    auto frm = test::ShownMainWindow(Setup);
    test::AddFilesAndWait(*frm, {Scratch("one.wav"), Scratch("long.wav"), Scratch("two.wav")});
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3
    test::OnFirstProgress(*frm, 1, [&] { frm->EndOnSignal(SIGTERM); });
    Find<QPushButton>(*frm, "bbConvert")->click();
    test::WaitFor([&] { return exitStatus >= 0; });
    EXPECT_EQ(exitStatus, 128 + SIGTERM);
    EXPECT_FALSE(frm->Converting());
    EXPECT_FALSE(frm->isVisible());
    EXPECT_TRUE(QFile::exists(Out() + "one.mp3"));
    EXPECT_FALSE(QFile::exists(Out() + "long.mp3")) << "the partial output is removed";
    EXPECT_FALSE(QFile::exists(Out() + "two.mp3")) << "the rest is not converted";
    const std::vector<rSavedRow> saved = SavedRows();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].Status, TFileStatus::fsDone);
    EXPECT_EQ(saved[1].Status, TFileStatus::fsWaiting) << "to be converted again";
    EXPECT_EQ(saved[2].Status, TFileStatus::fsWaiting);
}

// The program itself, in the user's state folder: SIGTERM, SIGINT and SIGHUP end it with the
// settings saved and the list kept, as SIGKILL leaves it, for the next start to offer. A
// second window while the program runs neither offers its list nor touches it.
TEST_F(SavedQueue, TheProgramKilledLeavesItsListForTheNextStart) {
    const std::string state = Folder_.File("state");
    Setup.QueueFile = QString::fromStdString(state) + "/clipwright/queue.json";
    // The program as the user starts it with files, in this test's folders.
    auto program = [&](std::vector<std::string> files) {
        test::rCliRun run(std::move(files), {},
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"XDG_STATE_HOME", state},
                           {"XDG_CONFIG_HOME", Folder_.File("config")},
                           {"ASAN_OPTIONS", test::WindowProgramAsanOptions()}});
        run.Program = test::BinFolder() + "clipwright";
        return run;
    };

    for (const int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        test::TCliProcess window(program({Folder_.File("one.wav"), Folder_.File("two.wav")}));
        test::PollFor([&] { return SavedRows().size() == 2; });
        ASSERT_EQ(SavedRows().size(), 2u) << window.ErrSoFar();
        if (signal == SIGKILL) {
            // The list of a window that runs is not another window's to restore.
            test::TModalAnswers<QMessageBox> boxes([](QMessageBox* box) { box->reject(); });
            auto second = test::ShownMainWindow(Setup);
            test::AddFilesAndWait(*second, {Scratch("three.wav")});
            second->close();
            EXPECT_EQ(boxes.Count, 0);
            EXPECT_EQ(SavedRows().size(), 2u);
        }
        kill(window.Pid(), signal);
        const test::rCliResult result = window.Wait(60);
        if (signal == SIGKILL) {
            EXPECT_EQ(result.Signal, SIGKILL);
        } else {
            EXPECT_EQ(result.ExitCode, 128 + signal) << result.Err;
            EXPECT_TRUE(QFile::exists(Scratch("config/Tessaly/Clipwright.conf")));
            ASSERT_EQ(SavedRows().size(), 2u) << "kept for the next start";
            QFile::remove(Setup.QueueFile); // the next start begins without one
        }
    }

    // A signal while the program asks whether to restore the list leaves the list unanswered.
    {
        test::TCliProcess window(program({}));
        // The list is claimed just before the question is put, and the signal is taken in
        // the question's own event loop.
        const std::string lock = Setup.QueueFile.toStdString() + ".lock";
        test::PollFor(
            [&] { return test::FileBytes(lock).find(std::to_string(window.Pid())) == 0; });
        kill(window.Pid(), SIGTERM);
        EXPECT_EQ(window.Wait(60).ExitCode, 128 + SIGTERM);
        EXPECT_EQ(SavedRows().size(), 2u);
    }

    QStringList boxes;
    auto frm = StartAnswering(QMessageBox::Yes, 1, boxes);
    EXPECT_EQ(test::Column(*frm, 0), QStringList({Scratch("one.wav"), Scratch("two.wav")}));
    EXPECT_EQ(boxes.size(), 1);
}

} // namespace
} // namespace cw
