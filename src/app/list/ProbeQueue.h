#pragma once

#include "list/InputProbe.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

// Probing the files added to the list off the GUI thread, handing the results back in the
// order the names were given.
namespace cw {

struct rProbeShared;

// Probes batches of names on a few threads of its own and delivers each result on the GUI
// thread in the order the names were added, whichever probe finishes first: a result waits
// until every earlier name has been delivered. After the last result of a batch, the batch's
// end is delivered. Lives on the GUI thread and is used from there only.
//
// A probe may take forever (a hung network mount). Cancel and the destructor stop delivering
// at once and wait for the probes under way only briefly; a probe still running then is left
// to finish on its own, touching nothing of this object.
class TProbeQueue : public QObject {
public:
    // Receives one result; the handler owns it.
    using TOnProbed = std::function<void(rProbedFile probed)>;

    explicit TProbeQueue(TOnProbed onProbed, std::function<void()> onBatchEnd,
                         std::function<void()> onIdle);
    ~TProbeQueue() override;
    TProbeQueue(const TProbeQueue&) = delete;
    TProbeQueue& operator=(const TProbeQueue&) = delete;

    // Queues names for probing, after any batch still under way; an empty batch still ends.
    void Add(const QStringList& names);
    // Drops every result not yet delivered and every name not yet started. No handler runs
    // for them; onIdle is not called.
    void Cancel();
    // True from Add until the last queued batch's end has been handled.
    bool Busy() const { return Outstanding_ > 0; }

private:
    void StartWorkers();
    void Deliver();
    // Waits, serving the engine's hand-overs to this thread, until no probe runs or a short
    // time has passed.
    void WaitForWorkersBriefly();

    TOnProbed OnProbed_;
    std::function<void()> OnBatchEnd_;
    std::function<void()> OnIdle_;
    std::shared_ptr<rProbeShared> Shared_; // also held by every probing thread
    int Outstanding_ = 0; // names and batch ends added but not yet handled; GUI thread only
};

} // namespace cw
