#include "list/ProbeQueue.h"

#include "util/EngineThread.h"
#include "util/SyncCall.h"

#include <QMetaObject>

#include <chrono>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace cw {

namespace {

// Probes run at once. Opening a file mostly waits for the disk or the network, so a few in
// parallel hide each other's waits; finding the stream parameters is serialised by the codec
// lock anyway, so more threads would gain nothing.
constexpr int kProbingThreads = 4;
// Results handled per turn of the event loop, so that painting and input come between them.
constexpr int kDeliveriesPerTurn = 16;
// How long closing waits for probes under way before leaving them to finish on their own.
constexpr std::chrono::milliseconds kAbandonAfter{2000};

// One name given, or the end of a batch.
struct rProbeItem {
    QString Name;
    bool BatchEnd = false;
    bool Done = false; // Result is complete; a batch end is done from the start
    rProbedFile Result;
};

} // namespace

// What the queue shares with its probing threads. Kept alive by each of them, so a thread
// still probing after its queue is gone touches nothing that has been freed.
struct rProbeShared {
    std::mutex Lock;
    // Every field is guarded by Lock. An item's Result is written by its probing thread before
    // Done is set and read by the GUI thread only after it has taken the item out of Order.
    std::deque<std::shared_ptr<rProbeItem>> Order;   // not yet delivered, in the order given
    std::deque<std::shared_ptr<rProbeItem>> Waiting; // names not yet being probed
    int Threads = 0;                                 // probing threads still running
    bool WakePosted = false; // a delivery is queued on the GUI thread and has not yet begun
    // Queues a delivery on the GUI thread; empty once the queue has let go of this state.
    std::function<void()> Wake;

    // Asks the GUI thread to deliver, once until it has begun. Lock must be held.
    void RequestDelivery() {
        if (WakePosted || !Wake)
            return;
        WakePosted = true;
        Wake();
    }
};

namespace {

// A probing thread: takes names until none waits.
void ProbeWhileNamesWait(const std::shared_ptr<rProbeShared>& shared) {
    // Below the GUI thread, which must keep its turns on a busy machine to stay responsive.
    SetCurrentThreadPriority(tpLower);
    std::unique_lock lock(shared->Lock);
    while (!shared->Waiting.empty()) {
        std::shared_ptr<rProbeItem> item = std::move(shared->Waiting.front());
        shared->Waiting.pop_front();
        lock.unlock();
        rProbedFile result;
        try {
            result = ProbeInputFile(item->Name);
        } catch (const std::exception&) {
            result.Name = item->Name; // no record: listed as unreadable, nothing escapes a thread
        }
        lock.lock();
        item->Result = std::move(result);
        item->Done = true;
        shared->RequestDelivery();
    }
    --shared->Threads;
    lock.unlock();
    WakeWaiters(); // a queue letting go may be waiting for the last thread
}

} // namespace

TProbeQueue::TProbeQueue(TOnProbed onProbed, std::function<void()> onBatchEnd,
                         std::function<void()> onIdle)
    : OnProbed_(std::move(onProbed)), OnBatchEnd_(std::move(onBatchEnd)),
      OnIdle_(std::move(onIdle)) {
    Cancel(); // starts with a fresh state
}

TProbeQueue::~TProbeQueue() {
    Cancel();
}

void TProbeQueue::Add(const QStringList& names) {
    {
        std::lock_guard lock(Shared_->Lock);
        for (const QString& name : names) {
            auto item = std::make_shared<rProbeItem>();
            item->Name = name;
            Shared_->Order.push_back(item);
            Shared_->Waiting.push_back(std::move(item));
        }
        auto end = std::make_shared<rProbeItem>();
        end->BatchEnd = true;
        end->Done = true;
        Shared_->Order.push_back(std::move(end));
        // An empty batch, or one after batches already delivered, ends without a probe.
        Shared_->RequestDelivery();
    }
    Outstanding_ += static_cast<int>(names.size()) + 1;
    StartWorkers();
}

void TProbeQueue::StartWorkers() {
    std::lock_guard lock(Shared_->Lock);
    while (Shared_->Threads < kProbingThreads &&
           static_cast<size_t>(Shared_->Threads) < Shared_->Waiting.size()) {
        ++Shared_->Threads;
        std::thread(ProbeWhileNamesWait, Shared_).detach();
    }
}

void TProbeQueue::Cancel() {
    if (Shared_) {
        {
            std::lock_guard lock(Shared_->Lock);
            Shared_->Wake = nullptr;
            Shared_->Order.clear();
            Shared_->Waiting.clear();
        }
        WaitForWorkersBriefly();
    }
    // The threads still probing keep the old state; later batches get a new one.
    Shared_ = std::make_shared<rProbeShared>();
    Shared_->Wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
    };
    Outstanding_ = 0;
}

void TProbeQueue::WaitForWorkersBriefly() {
    const auto giveUp = std::chrono::steady_clock::now() + kAbandonAfter;
    const std::shared_ptr<rProbeShared> shared = Shared_;
    WaitUntil([&] {
        std::lock_guard lock(shared->Lock);
        return shared->Threads == 0 || std::chrono::steady_clock::now() >= giveUp;
    });
}

void TProbeQueue::Deliver() {
    // A handler may cancel (the window closes under a message box): the state is replaced
    // then, and what was taken from the old one is not counted any more.
    const std::shared_ptr<rProbeShared> shared = Shared_;
    {
        std::lock_guard lock(shared->Lock);
        shared->WakePosted = false;
    }
    for (int turn = 0; turn < kDeliveriesPerTurn; ++turn) {
        std::shared_ptr<rProbeItem> item;
        {
            std::lock_guard lock(shared->Lock);
            if (shared->Order.empty() || !shared->Order.front()->Done)
                return; // the next in order is still being probed; its thread will wake us
            item = std::move(shared->Order.front());
            shared->Order.pop_front();
        }
        // Taken out one at a time: a handler that runs a nested event loop (a message box)
        // lets later deliveries run meanwhile, and they must find the next item in order.
        if (item->BatchEnd)
            OnBatchEnd_();
        else
            OnProbed_(std::move(item->Result));
        if (Shared_ != shared)
            return;
        if (--Outstanding_ == 0) {
            OnIdle_();
            return;
        }
    }
    // More may be ready; they come after the events queued meanwhile.
    std::lock_guard lock(shared->Lock);
    shared->RequestDelivery();
}

} // namespace cw
