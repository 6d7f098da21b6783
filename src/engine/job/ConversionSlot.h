#pragma once

#include "job/JobBuilder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One file's conversion, from opening its input to its end, on a thread of its own: the
// queue runner keeps one per file converting, so that opening a slow input never holds the
// front end's thread or another file.
namespace cw {

struct rSlotProgress {
    int32_t CurrentMs = 0; // output time reached
    int32_t TotalMs = -1;  // the output's expected length; -1 when unknown
    int32_t Fps = 0;
    std::string OutputPath; // the file's final name; empty until it has one
};

enum class TSlotOutcome { soFinished, soFailed, soStopped };

struct rSlotEnd {
    TSlotOutcome Outcome = TSlotOutcome::soStopped;
    // Why it failed; for a finished conversion, what the check of its output found amiss
    // (empty when the output holds what was asked).
    std::string Message;
    std::string OutputPath; // the file written; empty when none was created
};

// The slot's reports. Progressed runs on the conversion's worker; Finished and then Ended on
// the slot's own thread. Ended is the last thing the thread does: every file is closed and
// the converter is gone by then, and the slot no longer waits for the thread. Handlers must return
// promptly (hand the report to their own thread) and may run after the slot is gone, so they must
// not reach into it; Finished may take its time (a completion sound), the next file of a
// one-at-a-time queue waits for it, and it never runs after the slot is gone.
struct rSlotEvents {
    std::function<void(const rSlotProgress&)> Progressed;
    std::function<void()> Finished; // a finished conversion only, before Ended
    std::function<void(const rSlotEnd&)> Ended;
};

struct rSlotShared;

// Converts job (its output folder is created if missing, and cleared of the temporary files
// of killed runs; an output name taken by the time the file is finished moves on to the next
// free "_n" name, nothing is ever overwritten).
// Construction starts the thread. Pause, Resume and Stop come from the owner's thread and
// return at once.
class TConversionSlot {
public:
    TConversionSlot(rConversionJob job, rSlotEvents events);
    // Stops the conversion and waits for the thread (serving the main thread's hand-overs).
    // A thread still opening its input after a while is left to finish on its own; it then
    // creates nothing, and may still report its end (see rSlotEvents).
    ~TConversionSlot();
    TConversionSlot(const TConversionSlot&) = delete;
    TConversionSlot& operator=(const TConversionSlot&) = delete;

    void Pause();
    void Resume();
    // Asks the conversion to stop; its partial output is removed and Ended tells soStopped.
    // True when the input was still being opened: the file then never starts, and nothing
    // will be written, although Ended is still reported once the opening returns.
    bool Stop();

private:
    std::shared_ptr<rSlotShared> Shared_; // also held by the thread
};

} // namespace cw
