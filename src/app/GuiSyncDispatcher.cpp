#include "GuiSyncDispatcher.h"

#include "util/SyncCall.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>

namespace cw {

void InstallGuiSyncDispatcher() {
    InstallSyncDispatcher([](const TSyncMethod& method) {
        QCoreApplication* app = QCoreApplication::instance();
        if (QThread::currentThread() == app->thread()) {
            method();
            return;
        }
        // An exception must not unwind through the GUI thread's event loop: carry it
        // back to the waiting caller.
        std::exception_ptr failure;
        QMetaObject::invokeMethod(
            app,
            [&method, &failure] {
                try {
                    method();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
    });
}

} // namespace cw
