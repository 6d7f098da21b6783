// Adding many files to the main window: how long until the last row is listed, and the longest
// time the GUI thread was kept from its event loop meanwhile.
//
//   list_bench [--files N]
//
// Makes three short media files with the ffmpeg tool (a WAV tone, an MPEG-4 clip in Matroska,
// an MP3) and N links to them (default 500) under names of their own, opens the real main
// window on Qt's offscreen platform and adds the names as the Add dialog does. A 1 ms timer
// ticks on the GUI thread throughout; the longest gap between two ticks is the longest block.
// For comparison the same names are then probed one after another on the GUI thread, as adding
// did before the probes moved off it: that loop blocked the window for its whole length (rows
// not counted, so it is a lower bound).
#include "startup/GuiSyncDispatcher.h"
#include "list/InputProbe.h"
#include "windows/frmMain.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QEventLoop>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

bool RunFfmpeg(const std::string& arguments, const fs::path& output) {
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y " + arguments + " '" + output.string() + "'";
    return std::system(command.c_str()) == 0;
}

// The media the links point to; false when the ffmpeg tool fails.
bool MakeFixtures(const fs::path& folder, std::vector<fs::path>& fixtures) {
    fixtures = {folder / "tone.wav", folder / "clip.mkv", folder / "song.mp3"};
    return RunFfmpeg("-f lavfi -i sine=duration=1 -c:a pcm_s16le", fixtures[0]) &&
           RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                     "sine=duration=2 -c:v mpeg4 -c:a pcm_s16le",
                     fixtures[1]) &&
           RunFfmpeg("-f lavfi -i sine=duration=1 -c:a libmp3lame -write_id3v1 1 -metadata "
                     "title=Tune",
                     fixtures[2]);
}

// The longest gap between two ticks of a 1 ms timer on the GUI thread.
class TBlockWatch {
public:
    TBlockWatch() {
        Timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer_, &QTimer::timeout, [this] {
            const Clock::time_point now = Clock::now();
            if (now - Last_ > Longest) {
                Longest = now - Last_;
                LongestEnded = now;
            }
            Last_ = now;
        });
        Last_ = Clock::now();
        Timer_.start(1);
    }
    Clock::duration Longest{};
    Clock::time_point LongestEnded;

private:
    QTimer Timer_;
    Clock::time_point Last_;
};

} // namespace

int main(int argc, char* argv[]) {
    int files = 500;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--files")
            files = std::max(1, std::atoi(argv[i + 1]));
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    cw::InstallGuiSyncDispatcher();

    const fs::path folder = fs::temp_directory_path() / "list_bench";
    fs::remove_all(folder);
    fs::create_directories(folder / "names");
    std::vector<fs::path> fixtures;
    if (!MakeFixtures(folder, fixtures)) {
        std::fprintf(stderr, "list_bench: could not make the fixtures with ffmpeg\n");
        return 1;
    }
    QStringList names;
    for (int index = 0; index < files; ++index) {
        const fs::path& target = fixtures[size_t(index) % fixtures.size()];
        const fs::path name =
            folder / "names" / ("file" + std::to_string(index) + target.extension().string());
        fs::create_symlink(target, name);
        names << QString::fromStdString(name.string());
    }

    cw::rMainWindowSetup setup;
    setup.SettingsFile = QString::fromStdString((folder / "Clipwright.conf").string());
    double total = 0, firstRow = -1;
    Clock::duration longest{};
    double longestEnded = 0; // after the start of adding
    int rows = 0;
    {
        cw::TfrmMain frm(setup);
        frm.show();
        for (int round = 0; round < 3; ++round) // the libraries load once the window is up
            QCoreApplication::processEvents();
        auto* list = frm.findChild<QTableView*>(QStringLiteral("lvInput"));

        QEventLoop loop;
        TBlockWatch watch;
        Clock::time_point start;
        // Rows are listed at once, saying they are being read; the first one read is filled in.
        QObject::connect(list->model(), &QAbstractItemModel::dataChanged, [&] {
            if (firstRow < 0)
                firstRow = Milliseconds(Clock::now() - start);
        });
        QTimer::singleShot(0, [&] {
            start = Clock::now();
            frm.AddFiles(names);
        });
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (start != Clock::time_point{} && !frm.Probing()) {
                total = Milliseconds(Clock::now() - start);
                loop.quit();
            }
        });
        done.start(1);
        loop.exec();
        longest = watch.Longest;
        longestEnded = Milliseconds(watch.LongestEnded - start);
        rows = list->model()->rowCount();
    }

    const Clock::time_point start = Clock::now();
    for (const QString& name : names)
        cw::ProbeInputFile(name);
    const double sequential = Milliseconds(Clock::now() - start);

    std::printf("%d files added, %d rows listed\n", files, rows);
    std::printf("window: all rows after %.0f ms, first row read after %.1f ms, longest GUI-thread "
                "block %.1f ms (ended %.0f ms after adding began)\n",
                total, firstRow, Milliseconds(longest), longestEnded);
    std::printf("one after another on the GUI thread: %.0f ms (%.1f ms a file), all one block\n",
                sequential, sequential / files);
    cw::RemoveGuiSyncDispatcher();
    return rows == files ? 0 : 1;
}
