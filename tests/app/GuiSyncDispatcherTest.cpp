#include "GuiSyncDispatcher.h"

#include "util/SyncCall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace cw {
namespace {

// Runs work on a worker thread while the GUI thread keeps its event loop going.
template <typename Work> void RunOnWorker(Work work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    worker.join();
}

class GuiSyncDispatcher : public testing::Test {
protected:
    void SetUp() override {
        DeclareMainThread();
        InstallGuiSyncDispatcher();
    }
    void TearDown() override { InstallSyncDispatcher({}); }
};

TEST_F(GuiSyncDispatcher, WorkerCallRunsOnGuiThread) {
    QThread* ranOn = nullptr;
    RunOnWorker([&] { SyncCall([&] { ranOn = QThread::currentThread(); }); });
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST_F(GuiSyncDispatcher, ExceptionReachesTheWorker) {
    std::string caught;
    RunOnWorker([&] {
        try {
            SyncCall([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    });
    EXPECT_EQ(caught, "refused");
}

} // namespace
} // namespace cw
