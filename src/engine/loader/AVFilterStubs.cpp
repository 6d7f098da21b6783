/*
 * Defines the filter entry table and builds its slot array once, as a static, following
 * CW_AVFILTER_ENTRIES order.
 */
#include "loader/AVFilterStubs.h"

namespace cw {

TAVFilterStubs AVFilterStubs;

std::span<const TEntrySlot> AVFilterEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(AVFilterStubs, name)
    static const TEntrySlot slots[] = {CW_AVFILTER_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
