// Entry of the application test binaries: one QApplication for all tests.
#include "startup/Translations.h"

#include <QApplication>

#include <gtest/gtest.h>

// Leaks inside libraries, not ours, that LeakSanitizer reports when these programs end:
// - Qt's global thread pool (used while painting shown windows) runs detached threads whose
//   per-thread data is freed as each thread exits; one still winding down shows up.
// - SDL keeps per-thread data for every thread that played a sound and frees it only for
//   threads it started itself; the completion sound plays on the converter's threads.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libQt6Core.so.6\nleak:libSDL2-2.0.so.0\n";
}

namespace {

void SetDefault(const char* name, const char* value) {
    if (!qEnvironmentVariableIsSet(name))
        qputenv(name, value);
}

} // namespace

int main(int argc, char** argv) {
    // The tests run without a display or a sound card, also when started by hand.
    SetDefault("QT_QPA_PLATFORM", "offscreen");
    SetDefault("SDL_VIDEODRIVER", "offscreen");
    SetDefault("SDL_AUDIODRIVER", "dummy");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // As the program starts on an English system, whatever this machine's language: the
    // tests read the English texts (a test of another language installs its own on top).
    const cw::TTranslations translations(QLocale(QLocale::English));
    // A test closes windows on purpose; that must not end anything.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
