/*
 * Holds the resampling library's entry-point table; the static slot array, made on first call,
 * lists its members in binding order.
 */
#include "loader/SwResampleStubs.h"

namespace cw {

TSwResampleStubs SwResampleStubs;

std::span<const TEntrySlot> SwResampleEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(SwResampleStubs, name)
    static const TEntrySlot slots[] = {CW_SWRESAMPLE_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
