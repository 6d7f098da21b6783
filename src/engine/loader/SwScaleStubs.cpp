/*
 * Holds the scaling library's entry-point table and the static slot list, made on first call, that
 * binding walks.
 */
#include "loader/SwScaleStubs.h"

namespace cw {

TSwScaleStubs SwScaleStubs;

std::span<const TEntrySlot> SwScaleEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(SwScaleStubs, name)
    static const TEntrySlot slots[] = {CW_SWSCALE_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
