/*
 * Holds the utility library's entry-point table and the slot list, built once, that binding walks
 * in macro order.
 */
#include "loader/MyUtilStubs.h"

namespace cw {

TMyUtilStubs MyUtilStubs;

std::span<const TEntrySlot> MyUtilEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(MyUtilStubs, name)
    static const TEntrySlot slots[] = {CW_MYUTIL_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
