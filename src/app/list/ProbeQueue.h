#pragma once

#include "list/InputProbe.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Reading the files added to the list off the GUI thread.
namespace cw {

struct rProbeShared;
struct rProbeItem;

// Reads batches of files on a few threads of its own and delivers each result on the GUI
// thread as soon as it is read, whatever was given before it: a file that takes long holds up
// no other. A batch's end is delivered once every file of it has been delivered or
// cancelled. Lives on the GUI thread and is used from there only.
//
// A file may take forever to read (a hung network mount). Cancelling it drops its result at
// once; the destructor and CancelAll wait for the reads under way only briefly, and a read
// still running then is left to finish on its own, touching nothing of this object.
class TProbeQueue : public QObject {
public:
    // One file to read: the list row it is for, and its name.
    using TItem = std::pair<uint64_t, QString>;
    // Receives one result of batch for row; the handler owns it.
    using TOnProbed = std::function<void(uint64_t batch, uint64_t row, rProbedFile probed)>;
    using TOnBatchEnd = std::function<void(uint64_t batch)>;

    TProbeQueue(TOnProbed onProbed, TOnBatchEnd onBatchEnd, std::function<void()> onIdle);
    ~TProbeQueue() override;
    TProbeQueue(const TProbeQueue&) = delete;
    TProbeQueue& operator=(const TProbeQueue&) = delete;

    // Queues the files as one batch and returns its number; an empty batch still ends.
    uint64_t Add(const std::vector<TItem>& items);
    // The row's file is not read (or its result not delivered); its batch ends without it.
    void Cancel(uint64_t row);
    // Drops every result not yet delivered and every file not yet read. No handler runs for
    // them, onIdle included.
    void CancelAll();
    // True from Add until the last batch's end has been handled.
    bool Busy() const { return !Outstanding_.empty() || !EndedBatches_.empty(); }

private:
    void StartWorkers();
    void RequestDelivery();
    void Deliver();
    bool DeliverOne(const std::shared_ptr<rProbeShared>& shared);
    // A result or a cancel has settled one file of batch.
    void Settled(uint64_t batch);
    // Waits, serving the engine's hand-overs to this thread, until no read runs or a short
    // time has passed.
    void WaitForWorkersBriefly();

    TOnProbed OnProbed_;
    TOnBatchEnd OnBatchEnd_;
    std::function<void()> OnIdle_;
    std::shared_ptr<rProbeShared> Shared_; // also held by every reading thread
    // GUI thread only:
    uint64_t LastBatch_ = 0;
    std::map<uint64_t, int> Outstanding_;                   // batch -> files not settled
    std::map<uint64_t, std::shared_ptr<rProbeItem>> ByRow_; // files not yet delivered
    std::deque<uint64_t> EndedBatches_;                     // ends not yet delivered
};

} // namespace cw
