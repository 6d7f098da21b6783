#include "startup/CommandLineFiles.h"
#include "startup/DisplayPlatform.h"
#include "startup/GuiSyncDispatcher.h"
#include "startup/InfoOptions.h"
#include "startup/SingleInstance.h"
#include "startup/TerminationSignals.h"
#include "startup/Translations.h"
#include "UnitConst.h"
#include "windows/frmMain.h"
#include "windows/frmPreviewer.h"

#include "util/BlockingCalls.h"
#include "util/SyncCall.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

#include <optional>

int main(int argc, char* argv[]) {
    if (const std::optional<int> status = cw::AnswerInfoOption(argc, argv))
        return *status;
    const bool platformSet = cw::UseDisplayPlatform(argc, argv);
    // The player's video surface is a native window; its siblings need none.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    const cw::TTranslations translations;
    // Qt has read it: programs started from the window (the file manager showing the output
    // folder) run on the session's own platform.
    if (platformSet)
        qunsetenv("QT_QPA_PLATFORM");
    QApplication::setApplicationName(QString::fromUtf8(cw::kAppTitle));
    // The installed desktop entry and icon carry this name; desktops match the window to them.
    QGuiApplication::setDesktopFileName(QStringLiteral(CLIPWRIGHT_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(CLIPWRIGHT_APP_ID)));
    cw::DeclareMainThread();
    cw::InstallGuiSyncDispatcher();
    cw::InstallPreviewerFactory(cw::CreateFormPreviewer);

    // Qt has taken its own options (-platform, ...) out of the arguments by now.
    cw::rMainWindowSetup setup;
    setup.StartUrls = cw::CommandLineUrls(QApplication::arguments().mid(1), QDir::currentPath());
    setup.QueueFile = cw::DefaultQueueFile();
    // A window already runs on this list: it takes the files (and comes to the front).
    cw::TSingleInstance instance(setup.QueueFile);
    if (instance.HandOver(setup.StartUrls))
        return 0;
    instance.Listen();

    int result;
    {
        cw::TfrmMain frmMain(setup);
        QObject::connect(&instance, &cw::TSingleInstance::FilesHandedOver, &frmMain,
                         &cw::TfrmMain::AddHandedOverUrls);
        frmMain.show();
        cw::WatchTerminationSignals(frmMain, [&frmMain](int signal) {
            // The program ends: a file still being opened or read gives up at once, instead of
            // holding the end up for as long as a slow disk or a hung network share does.
            cw::InterruptBlockingCalls();
            frmMain.EndOnSignal(signal);
        });
        result = QApplication::exec();
    }
    // Workers are gone with the window; later calls must not reach a dead event loop.
    cw::InstallPreviewerFactory({});
    cw::RemoveGuiSyncDispatcher();
    return result;
}
