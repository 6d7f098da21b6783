// Converts files through the main window's queue, offscreen, as a user would: the files are
// added to the list, the format is chosen and Convert is pressed. Prints the seconds from
// Convert to the end of the queue. For bench/batch.py.
//
// Usage: queue_bench FILES_AT_ONCE FORMAT OUTPUT_FOLDER FILE...
#include "windows/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The window's settings for the run: the output folder, no folder opening, no sound, and
// the files converted at the same time.
bool WriteSettings(const QString& file, const QString& outputFolder, int filesAtOnce) {
    QFile settings(file);
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write(
        "[Configuration]\nOutPath=" + outputFolder.toUtf8() +
        "/\nOpenFolder=0\nMusicPlay=0\nConcurrentFiles=" + QByteArray::number(filesAtOnce) + "\n");
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: queue_bench FILES_AT_ONCE FORMAT OUTPUT_FOLDER FILE...\n");
        return 2;
    }
    QTemporaryDir scratch;
    cw::rMainWindowSetup setup;
    setup.SettingsFile = scratch.filePath(QStringLiteral("Clipwright.conf"));
    if (!WriteSettings(setup.SettingsFile, QString::fromLocal8Bit(argv[3]), std::atoi(argv[1])))
        return 1;
    cw::TfrmMain frm(setup);
    frm.show();
    // The libraries load once the window has been shown.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents();
    QStringList files;
    for (int i = 4; i < argc; ++i)
        files << QString::fromLocal8Bit(argv[i]);
    frm.AddFiles(files);
    while (frm.Probing()) // the files are read in the background
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    frm.findChild<QComboBox*>(QStringLiteral("cbFormats"))->setCurrentIndex(std::atoi(argv[2]));

    QElapsedTimer clock;
    clock.start();
    frm.findChild<QPushButton*>(QStringLiteral("bbConvert"))->click();
    while (frm.Converting())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%.3f\n", double(clock.nsecsElapsed()) / 1e9);
    for (int row = 0; row < frm.QueueModel().Count(); ++row)
        if (frm.QueueModel().At(row).Status != cw::TFileStatus::fsDone)
            return 1;
    return 0;
}
