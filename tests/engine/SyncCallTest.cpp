// Hand-over of calls to the main thread.
#include "util/SyncCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace cw {
namespace {

// Runs work on a worker while the main thread serves the hand-over queue.
void ServeWhile(std::thread& worker, std::atomic<bool>& done) {
    while (!done)
        WaitAndProcessPendingCalls(std::chrono::milliseconds(5));
    worker.join();
}

TEST(SyncCall, OnTheMainThreadTheCallRunsAtOnce) {
    ASSERT_TRUE(IsMainThread());
    bool ran = false;
    SyncCall([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(ProcessPendingCalls());
}

TEST(SyncCall, AWorkersCallRunsOnTheMainThreadAndTheWorkerWaitsForIt) {
    std::thread::id ranOn;
    bool returnedAfterRun = false;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        SyncCall([&] { ranOn = std::this_thread::get_id(); });
        returnedAfterRun = ranOn == std::thread::id() ? false : true;
        done = true;
    });
    ServeWhile(worker, done);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(returnedAfterRun);
}

TEST(SyncCall, AnExceptionOfTheCallReachesTheWorker) {
    std::string caught;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            SyncCall([] { throw std::runtime_error("handler failed"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
        done = true;
    });
    ServeWhile(worker, done);
    EXPECT_EQ(caught, "handler failed");
}

TEST(SyncCall, ManyWorkersAreServedOneAfterAnother) {
    constexpr int Workers = 8, CallsEach = 100;
    int counter = 0; // touched only by calls run on the main thread
    std::atomic<int> finished{0};
    std::atomic<bool> done{false};
    std::thread starter([&] {
        std::vector<std::thread> workers;
        for (int w = 0; w < Workers; ++w)
            workers.emplace_back([&] {
                for (int i = 0; i < CallsEach; ++i)
                    SyncCall([&] { ++counter; });
                ++finished;
            });
        for (std::thread& t : workers)
            t.join();
        done = true;
    });
    ServeWhile(starter, done);
    EXPECT_EQ(counter, Workers * CallsEach);
    EXPECT_EQ(finished, Workers);
}

TEST(SyncCall, TheWakerIsToldAndTheQueuedCallWaitsForTheMainThread) {
    std::atomic<int> wakes{0};
    InstallMainThreadWaker([&] { ++wakes; });
    std::atomic<bool> ran{false};
    std::thread worker([&] { SyncCall([&] { ran = true; }); });
    // The waker only says calls wait: the call itself still runs on the main thread.
    WaitUntil([&] { return ran.load(); });
    worker.join();
    InstallMainThreadWaker(nullptr);
    EXPECT_EQ(wakes, 1);
}

// A main-thread wait for a worker that first needs the main thread: the wait serves it.
TEST(SyncCall, AMainThreadWaitServesTheWorkerItWaitsFor) {
    std::atomic<bool> workerDone{false};
    int served = 0;
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            SyncCall([&] { ++served; });
        workerDone = true;
        WakeWaiters();
    });
    WaitUntil([&] { return workerDone.load(); });
    worker.join();
    EXPECT_EQ(served, 50);
}

} // namespace
} // namespace cw
