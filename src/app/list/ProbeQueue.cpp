#include "list/ProbeQueue.h"

#include "util/EngineThread.h"
#include "util/SyncCall.h"

#include <QMetaObject>

#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

namespace cw {

namespace {

// Reads run at once. Opening a file mostly waits for the disk or the network, so a few in
// parallel hide each other's waits.
constexpr int kProbingThreads = 4;
// Results handled per turn of the event loop, so that painting and input come between them.
constexpr int kDeliveriesPerTurn = 16;
// How long closing waits for reads under way before leaving them to finish on their own.
constexpr std::chrono::milliseconds kAbandonAfter{2000};

} // namespace

// One file given. Its Result is written by its reading thread before the item joins Ready,
// and read by the GUI thread only after taking it out of Ready.
struct rProbeItem {
    uint64_t Batch = 0;
    uint64_t Row = 0;
    QString Name;
    bool Cancelled = false; // guarded by the shared lock
    rProbedFile Result;
};

// What the queue shares with its reading threads. Kept alive by each of them, so a thread
// still reading after its queue is gone touches nothing that has been freed.
struct rProbeShared {
    std::mutex Lock;
    // Every field is guarded by Lock.
    std::deque<std::shared_ptr<rProbeItem>> Waiting; // not yet being read
    std::deque<std::shared_ptr<rProbeItem>> Ready;   // read, not yet delivered
    int Threads = 0;                                 // reading threads still running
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

// A reading thread: takes files until none waits.
void ProbeWhileFilesWait(const std::shared_ptr<rProbeShared>& shared) {
    // Below the GUI thread, which must keep its turns on a busy machine to stay responsive.
    SetCurrentThreadPriority(tpLower);
    std::unique_lock lock(shared->Lock);
    while (!shared->Waiting.empty()) {
        std::shared_ptr<rProbeItem> item = std::move(shared->Waiting.front());
        shared->Waiting.pop_front();
        const QString name = item->Name;
        lock.unlock();
        rProbedFile result;
        try {
            result = ProbeInputFile(name);
        } catch (const std::exception&) {
            result.Name = name; // no record: listed as unreadable, nothing escapes a thread
        }
        lock.lock();
        item->Result = std::move(result);
        shared->Ready.push_back(std::move(item));
        shared->RequestDelivery();
    }
    --shared->Threads;
    lock.unlock();
    WakeWaiters(); // a queue letting go may be waiting for the last thread
}

} // namespace

TProbeQueue::TProbeQueue(TOnProbed onProbed, TOnBatchEnd onBatchEnd, std::function<void()> onIdle)
    : OnProbed_(std::move(onProbed)), OnBatchEnd_(std::move(onBatchEnd)),
      OnIdle_(std::move(onIdle)) {
    CancelAll(); // starts with a fresh state
}

TProbeQueue::~TProbeQueue() {
    CancelAll();
}

uint64_t TProbeQueue::Add(const std::vector<TItem>& items) {
    const uint64_t batch = ++LastBatch_;
    {
        std::lock_guard lock(Shared_->Lock);
        for (const auto& [row, name] : items) {
            auto item = std::make_shared<rProbeItem>();
            item->Batch = batch;
            item->Row = row;
            item->Name = name;
            ByRow_[row] = item;
            Shared_->Waiting.push_back(std::move(item));
        }
    }
    if (items.empty())
        EndedBatches_.push_back(batch);
    else
        Outstanding_[batch] = static_cast<int>(items.size());
    StartWorkers();
    RequestDelivery();
    return batch;
}

void TProbeQueue::StartWorkers() {
    std::lock_guard lock(Shared_->Lock);
    while (Shared_->Threads < kProbingThreads &&
           static_cast<size_t>(Shared_->Threads) < Shared_->Waiting.size()) {
        ++Shared_->Threads;
        std::thread(ProbeWhileFilesWait, Shared_).detach();
    }
}

void TProbeQueue::RequestDelivery() {
    std::lock_guard lock(Shared_->Lock);
    Shared_->RequestDelivery();
}

void TProbeQueue::Cancel(uint64_t row) {
    const auto found = ByRow_.find(row);
    if (found == ByRow_.end())
        return;
    const std::shared_ptr<rProbeItem> item = found->second;
    ByRow_.erase(found);
    {
        std::lock_guard lock(Shared_->Lock);
        item->Cancelled = true;
        std::erase(Shared_->Waiting, item);
    }
    Settled(item->Batch);
    RequestDelivery(); // the batch's end, if this was its last file, comes from the loop
}

void TProbeQueue::CancelAll() {
    if (Shared_) {
        {
            std::lock_guard lock(Shared_->Lock);
            Shared_->Wake = nullptr;
            Shared_->Waiting.clear();
            Shared_->Ready.clear();
        }
        WaitForWorkersBriefly();
    }
    // The threads still reading keep the old state; later batches get a new one.
    Shared_ = std::make_shared<rProbeShared>();
    Shared_->Wake = [this] {
        QMetaObject::invokeMethod(
            this, [this] { Deliver(); }, Qt::QueuedConnection);
    };
    Outstanding_.clear();
    ByRow_.clear();
    EndedBatches_.clear();
}

void TProbeQueue::WaitForWorkersBriefly() {
    const auto giveUp = std::chrono::steady_clock::now() + kAbandonAfter;
    const std::shared_ptr<rProbeShared> shared = Shared_;
    WaitUntil([&] {
        std::lock_guard lock(shared->Lock);
        return shared->Threads == 0 || std::chrono::steady_clock::now() >= giveUp;
    });
}

void TProbeQueue::Settled(uint64_t batch) {
    const auto found = Outstanding_.find(batch);
    if (found == Outstanding_.end() || --found->second > 0)
        return;
    Outstanding_.erase(found);
    EndedBatches_.push_back(batch);
}

void TProbeQueue::Deliver() {
    // A handler may cancel everything (the window closes under a message box): the state is
    // replaced then, and this delivery ends.
    const std::shared_ptr<rProbeShared> shared = Shared_;
    {
        std::lock_guard lock(shared->Lock);
        shared->WakePosted = false;
    }
    for (int turn = 0; turn < kDeliveriesPerTurn; ++turn)
        if (!DeliverOne(shared) || Shared_ != shared)
            return;
    // More may be ready; they come after the events queued meanwhile.
    std::lock_guard lock(shared->Lock);
    shared->RequestDelivery();
}

// Delivers one result or one batch's end; false when there is nothing to deliver. Taken out
// one at a time: a handler that runs a nested event loop (a message box) lets later
// deliveries run meanwhile, and they must find the next one.
bool TProbeQueue::DeliverOne(const std::shared_ptr<rProbeShared>& shared) {
    std::shared_ptr<rProbeItem> item;
    {
        std::lock_guard lock(shared->Lock);
        while (!shared->Ready.empty() && !item) {
            item = std::move(shared->Ready.front());
            shared->Ready.pop_front();
            if (item->Cancelled)
                item.reset(); // settled when it was cancelled
        }
    }
    if (item) {
        ByRow_.erase(item->Row);
        Settled(item->Batch);
        OnProbed_(item->Batch, item->Row, std::move(item->Result));
        return true;
    }
    if (EndedBatches_.empty())
        return false;
    const uint64_t batch = EndedBatches_.front();
    EndedBatches_.pop_front();
    OnBatchEnd_(batch);
    if (Shared_ == shared && !Busy())
        OnIdle_();
    return true;
}

} // namespace cw
