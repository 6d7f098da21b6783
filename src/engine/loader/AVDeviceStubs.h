#pragma once

#include "loader/EntryPoint.h"

extern "C" {
#include <libavdevice/avdevice.h>
}

namespace cw {

// Entry points of the device library (libavdevice) that the program calls; a name is added here
// before its first use. Every one is required when the library is bound.
#define CW_AVDEVICE_ENTRIES(X) \
    X(avdevice_version) \
    X(avdevice_register_all)

struct TAVDeviceStubs {
    CW_AVDEVICE_ENTRIES(CW_DECLARE_ENTRY)
};

extern TAVDeviceStubs AVDeviceStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> AVDeviceEntrySlots();

} // namespace cw
