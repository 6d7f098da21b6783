// The engine's hand-overs to the GUI thread, and its waits on the GUI thread while workers
// wait for it.
#include "startup/GuiSyncDispatcher.h"
#include "WindowTestSupport.h"

#include "converter/Ravelin.h"
#include "engine/ConverterFixtures.h"
#include "util/SyncCall.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace cw {
namespace {

using namespace std::chrono_literals;

class GuiSyncDispatcher : public testing::Test {
protected:
    void SetUp() override {
        DeclareMainThread();
        InstallGuiSyncDispatcher();
    }
    void TearDown() override { RemoveGuiSyncDispatcher(); }
};

// Runs work on a worker thread while the GUI thread keeps its event loop going.
template <typename Work> void RunOnWorker(Work work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    test::WaitFor([&] { return done.load(); });
    worker.join();
}

TEST_F(GuiSyncDispatcher, WorkerCallRunsOnGuiThreadAndItsExceptionReachesTheWorker) {
    QThread* ranOn = nullptr;
    std::string caught;
    RunOnWorker([&] {
        SyncCall([&] { ranOn = QThread::currentThread(); });
        try {
            SyncCall([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    });
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(caught, "refused");
}

// Ends the program if it is still alive after the limit: a deadlock must fail, not hang.
class TWatchdog {
public:
    explicit TWatchdog(const char* what)
        : Thread_([this, what] {
              std::unique_lock lock(Mutex_);
              if (!Disarmed_.wait_for(lock, 60s, [this] { return Done_; })) {
                  std::fprintf(stderr, "deadlock: %s did not return\n", what);
                  std::_Exit(2);
              }
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard lock(Mutex_);
            Done_ = true;
        }
        Disarmed_.notify_all();
        Thread_.join();
    }

private:
    std::mutex Mutex_;
    std::condition_variable Disarmed_;
    bool Done_ = false;
    std::thread Thread_;
};

enum class TGuiWait { Stop, ClearTasks, Destroy };

// A conversion whose every log line is handed to a handler on the GUI thread; the GUI thread
// then stops serving its event loop, so the worker waits for it inside a hand-over, and calls
// one of the component's waits. The wait must serve the worker and return.
class GuiThreadWait : public GuiSyncDispatcher, public testing::WithParamInterface<TGuiWait> {};

TEST_P(GuiThreadWait, ReturnsWhileAWorkerWaitsForTheGuiThread) {
    test::LoadConverterLibraries();
    test::TTempFolder folder;
    const std::string clip = folder.File("clip.mkv");
    ASSERT_TRUE(test::RunFfmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=20 -c:v mpeg4 " +
                                test::ShellQuote(clip)));
    std::atomic<int> lines{0};
    bool allOnGuiThread = true;
    DefaultLogger().SetLogLevel(llDebug);
    DefaultLogger().SetOnLog([&](const void*, uint64_t, TLogLevel, const std::string&) {
        allOnGuiThread = allOnGuiThread && QThread::currentThread() == qApp->thread();
        ++lines;
    });

    auto ravelin = std::make_unique<TRavelin>();
    std::atomic<int> stoppedEvents{0};
    ravelin->SetOnTerminate([&](int32_t index, bool finished, bool, const std::string&) {
        if (index >= 0 && !finished)
            ++stoppedEvents;
    });
    const int index = ravelin->AddInput(clip);
    ASSERT_GE(index, 0) << ravelin->LastErrMsg();
    ASSERT_TRUE(ravelin->AddOutput(index, folder.File("out.avi")));
    ravelin->Start(1);
    test::WaitFor([&] { return lines > 10; });
    // The GUI thread is busy now; the worker's next line waits for it.
    std::this_thread::sleep_for(100ms);
    {
        TWatchdog watchdog("the component's wait on the GUI thread");
        switch (GetParam()) {
        case TGuiWait::Stop:
            ravelin->Stop(true);
            EXPECT_TRUE(ravelin->Task(index).Terminated());
            break;
        case TGuiWait::ClearTasks:
            ravelin->ClearTasks();
            EXPECT_EQ(stoppedEvents, 1) << "the stopped task's event was raised before the return";
            break;
        case TGuiWait::Destroy:
            ravelin.reset();
            break;
        }
    }
    ravelin.reset();
    DefaultLogger().SetOnLog(nullptr);
    DefaultLogger().SetLogLevel(llQuiet);
    EXPECT_TRUE(allOnGuiThread);
    EXPECT_FALSE(test::FileIsThere(folder.File("out.avi"))) << "the stopped output was removed";
}

INSTANTIATE_TEST_SUITE_P(EveryWait, GuiThreadWait,
                         testing::Values(TGuiWait::Stop, TGuiWait::ClearTasks, TGuiWait::Destroy));

} // namespace
} // namespace cw
