/*
 * Defines the codec entry table and builds its slot array once, as a static, following
 * CW_AVCODEC_ENTRIES order.
 */
#include "loader/AVCodecStubs.h"

namespace cw {

TAVCodecStubs AVCodecStubs;

std::span<const TEntrySlot> AVCodecEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(AVCodecStubs, name)
    static const TEntrySlot slots[] = {CW_AVCODEC_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
