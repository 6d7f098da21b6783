#include "player/PositionReport.h"

namespace cw {
namespace {

// Closer positions than this are not worth an event (microseconds).
constexpr int64_t MinReportDistance = 10000;

} // namespace

std::optional<int64_t> TPositionReporter::Update(int64_t position, int64_t duration) {
    if (duration > 0 && position >= duration) {
        position = duration;
        // Reaching the end from closer than the report distance must still report the end.
        if (Last_ && *Last_ != duration)
            Last_ = 0;
    }
    if (Last_ && (position - *Last_ <= MinReportDistance && *Last_ - position <= MinReportDistance))
        return std::nullopt;
    Last_ = position;
    return position;
}

} // namespace cw
