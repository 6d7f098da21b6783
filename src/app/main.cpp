#include "GuiSyncDispatcher.h"
#include "UnitConst.h"
#include "frmMain.h"
#include "frmPreviewer.h"

#include "util/SyncCall.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // The player's video surface is a native window; its siblings need none.
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(cw::kAppTitle));
    cw::DeclareMainThread();
    cw::InstallGuiSyncDispatcher();
    cw::InstallPreviewerFactory(cw::CreateFormPreviewer);

    int result;
    {
        cw::TfrmMain frmMain;
        frmMain.show();
        result = QApplication::exec();
    }
    // Workers are gone with the window; later calls must not reach a dead event loop.
    cw::InstallPreviewerFactory({});
    cw::RemoveGuiSyncDispatcher();
    return result;
}
