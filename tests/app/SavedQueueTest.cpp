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
#include <QTableWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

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

    std::vector<rSavedRow> SavedRows() const { return TQueueStore(Setup.QueueFile).Load(); }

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
        frm->RowRecord(0)->TrimStart = 200;
        frm->RowRecord(0)->TrimLength = 500;
        frm->RowRecord(0)->Title = "Kept title";
        frm->RowRecord(2)->Artist = "Kept artist";
        Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3
        test::OnFirstProgress(*frm, 1, [&] { QFile::copy(Setup.QueueFile, snapshot); });
        Find<QPushButton>(*frm, "bbConvert")->click();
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
            EXPECT_EQ(frm->QueueState().FirstRowToConvert(), 1);
        } else {
            EXPECT_EQ(boxes.size(), 1);
        }
        test::WaitFor([&] { return SavedRows().size() == c.SavedAfter; });
        frm->close();
        EXPECT_FALSE(QFile::exists(Setup.QueueFile));
    }
}

// The program itself, in the user's state folder: SIGTERM closes it as its close button does,
// which removes the list; SIGKILL leaves the list for the next start. A second window while
// the program runs neither offers its list nor touches it.
TEST_F(SavedQueue, TheProgramKilledLeavesItsListForTheNextStart) {
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Qt and SDL keep per-thread data to the end of a program that is not a test.
    const std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
    const std::string state = Folder_.File("state");
    Setup.QueueFile = QString::fromStdString(state) + "/clipwright/queue.json";

    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        test::rCliRun run({Folder_.File("one.wav"), Folder_.File("two.wav")}, {},
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"XDG_STATE_HOME", state},
                           {"XDG_CONFIG_HOME", Folder_.File("config")},
                           {"ASAN_OPTIONS", asanOptions}});
        run.Program = test::BinFolder() + "clipwright";
        test::TCliProcess window(run);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (SavedRows().size() != 2 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
        EXPECT_EQ(result.Signal, signal == SIGKILL ? SIGKILL : 0) << result.Err;
        EXPECT_EQ(QFile::exists(Setup.QueueFile), signal == SIGKILL);
    }

    QStringList boxes;
    auto frm = StartAnswering(QMessageBox::Yes, 1, boxes);
    EXPECT_EQ(test::Column(*frm, 0), QStringList({Scratch("one.wav"), Scratch("two.wav")}));
    EXPECT_EQ(boxes.size(), 1);
}

} // namespace
} // namespace cw
