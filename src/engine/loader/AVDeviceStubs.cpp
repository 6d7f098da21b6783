/*
 * Defines the device entry table and builds its slot array once, as a static, following
 * CW_AVDEVICE_ENTRIES order.
 */
#include "loader/AVDeviceStubs.h"

namespace cw {

TAVDeviceStubs AVDeviceStubs;

std::span<const TEntrySlot> AVDeviceEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(AVDeviceStubs, name)
    static const TEntrySlot slots[] = {CW_AVDEVICE_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
