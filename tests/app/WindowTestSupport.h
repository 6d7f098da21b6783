#pragma once

// Helpers for tests that drive a real window: waiting on the event loop and answering the
// modal dialogs the window puts up.
#include "windows/frmMain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cw::test {

// Spins the event loop until done() holds; a generous limit turns a hang into a failure.
inline void WaitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() > 60000)
            loop.quit();
    });
    poll.start(10);
    if (!done())
        loop.exec();
    EXPECT_TRUE(done()) << "gave up waiting after a minute";
}

// Serves the event loop for a while, whatever comes: to see that nothing more happens.
inline void ServeEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Adds the files as the Add action does and waits until the window has read them all: every
// row is listed and the message of unreadable files, if any, has been answered.
inline void AddFilesAndWait(TfrmMain& frm, const QStringList& names) {
    frm.AddFiles(names);
    WaitFor([&] { return !frm.Probing(); });
}

// Answers every modal dialog of type T that comes up while it lives, counting them. The
// answer must close the dialog.
template <typename T> class TModalAnswers {
public:
    explicit TModalAnswers(std::function<void(T*)> answer) {
        QObject::connect(&Poll_, &QTimer::timeout, [this, answer] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                ++Count;
                answer(dialog);
            }
        });
        Poll_.start(5);
    }
    int Count = 0;

private:
    QTimer Poll_;
};

// The child of parent named name; a failure when there is none.
template <typename T> T* Find(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Calls act once, on the event loop, when the progress column of row first shows a percentage
// while the queue runs: this is how a test reaches into a running conversion, as the user's
// clicks do.
inline void OnFirstProgress(TfrmMain& frm, int row, std::function<void()> act) {
    auto* list = Find<QTableView>(frm, "lvInput");
    auto fired = std::make_shared<bool>(false);
    QObject::connect(
        list->model(), &QAbstractItemModel::dataChanged, &frm,
        [fired, row, act, &frm, list](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            const QModelIndex progress = list->model()->index(row, 3);
            if (*fired || topLeft.row() > row || bottomRight.row() < row ||
                bottomRight.column() < 3 || !progress.data().toString().endsWith(QLatin1Char('%')))
                return;
            *fired = true;
            QTimer::singleShot(0, &frm, act);
        });
}

// Presses Convert and waits until the queue is idle again.
inline void ConvertAndWait(TfrmMain& frm) {
    Find<QPushButton>(frm, "bbConvert")->click();
    WaitFor([&] { return !frm.Converting(); });
}

// Changes the settings of the file in row, as the settings dialog's OK does.
inline void EditRecord(TfrmMain& frm, int row, const std::function<void(rInputStreamInfo&)>& edit) {
    TQueueModel& rows = frm.QueueModel();
    rows.Change(rows.At(row).Id, [&](rQueueRow& changed) { edit(changed.Record); });
}

// Writes the main window's settings file: the output folder and the two completion options.
inline void WriteWindowSettings(const QString& file, const QString& outPath, bool openFolder,
                                bool musicPlay) {
    QFile settings(file);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Configuration]\nOutPath=" + outPath.toUtf8() + "\nOpenFolder=" +
                   (openFolder ? "1" : "0") + "\nMusicPlay=" + (musicPlay ? "1" : "0") + "\n");
}

// A main window whose converter libraries are loaded, as after the program's start.
inline std::unique_ptr<TfrmMain> ShownMainWindow(const rMainWindowSetup& setup) {
    auto frm = std::make_unique<TfrmMain>(setup);
    frm->show();
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_TRUE(frm->isVisible());
    return frm;
}

// The texts of one column of the main window's input list, top to bottom.
inline QStringList Column(const TfrmMain& frm, int column) {
    const QAbstractItemModel* list = Find<QTableView>(frm, "lvInput")->model();
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row)
        texts << list->index(row, column).data().toString();
    return texts;
}

// The whole line under the progress bar: its text, or its tooltip when the text had to be
// shortened to fit beside the time left.
inline QString StatusLine(const TfrmMain& frm) {
    const auto* label = Find<QLabel>(frm, "labFileName");
    return label->toolTip().isEmpty() ? label->text() : label->toolTip();
}

// The tooltip of one cell of the input list.
inline QString ToolTip(const TfrmMain& frm, int row, int column) {
    const QAbstractItemModel* list = Find<QTableView>(frm, "lvInput")->model();
    return list->index(row, column).data(Qt::ToolTipRole).toString();
}

} // namespace cw::test
