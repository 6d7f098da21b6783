#include "startup/GuiSyncDispatcher.h"

#include "util/SyncCall.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace cw {

void InstallGuiSyncDispatcher() {
    InstallMainThreadWaker([] {
        // Any number of posts may be pending; each runs whatever is queued by then, so an
        // extra one finds nothing to do.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { ProcessPendingCalls(); }, Qt::QueuedConnection);
    });
}

void RemoveGuiSyncDispatcher() {
    InstallMainThreadWaker({});
}

} // namespace cw
