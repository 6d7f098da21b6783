#pragma once

#include "loader/EntryPoint.h"

#include <myutil.h>

namespace cw {

// Entry points of the project's utility library (libmyutil) that the program calls; a name is added
// here before its first use. Every one is required when the library is bound.
#define CW_MYUTIL_ENTRIES(X) \
    X(my_snprintf) \
    X(my_vsnprintf) \
    X(my_strtol) \
    X(my_strtod) \
    X(my_fopen) \
    X(my_fclose) \
    X(my_fread) \
    X(my_fseek) \
    X(my_ftell) \
    X(my_fprintf)

struct TMyUtilStubs {
    CW_MYUTIL_ENTRIES(CW_DECLARE_ENTRY)
};

extern TMyUtilStubs MyUtilStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> MyUtilEntrySlots();

} // namespace cw
