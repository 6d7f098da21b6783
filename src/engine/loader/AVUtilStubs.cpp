/*
 * Defines the utility entry table and builds its slot array once, as a static, following
 * CW_AVUTIL_ENTRIES order.
 */
#include "loader/AVUtilStubs.h"

namespace cw {

TAVUtilStubs AVUtilStubs;

std::span<const TEntrySlot> AVUtilEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(AVUtilStubs, name)
    static const TEntrySlot slots[] = {CW_AVUTIL_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
