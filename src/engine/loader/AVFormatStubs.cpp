/*
 * Defines the format entry table and builds its slot array once, as a static, following
 * CW_AVFORMAT_ENTRIES order.
 */
#include "loader/AVFormatStubs.h"

namespace cw {

TAVFormatStubs AVFormatStubs;

std::span<const TEntrySlot> AVFormatEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(AVFormatStubs, name)
    static const TEntrySlot slots[] = {CW_AVFORMAT_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
