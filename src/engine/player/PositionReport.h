#pragma once

#include <cstdint>
#include <optional>

// Which playing positions are worth telling the window about.
namespace cw {

// Decides, one refresh at a time, whether a position is reported. Used by the event-loop
// thread only.
class TPositionReporter {
public:
    // The position to report for this one (microseconds), or none. Positions at or past a
    // known (positive) duration count as the duration, which is reported once; any other
    // position is reported when it is the first or differs from the last report by more
    // than 10 ms.
    std::optional<int64_t> Update(int64_t position, int64_t duration);
    // Forgets the last report (a new file).
    void Reset() { Last_.reset(); }

private:
    std::optional<int64_t> Last_;
};

} // namespace cw
