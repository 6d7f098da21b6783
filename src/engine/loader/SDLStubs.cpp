/*
 * Holds the SDL entry-point table and its slot list, built once, in binding order.
 */
#include "loader/SDLStubs.h"

namespace cw {

TSDLStubs SDLStubs;

std::span<const TEntrySlot> SDLEntrySlots() {
#define CW_SLOT(name) CW_ENTRY_SLOT(SDLStubs, name)
    static const TEntrySlot slots[] = {CW_SDL_ENTRIES(CW_SLOT)};
#undef CW_SLOT
    return slots;
}

} // namespace cw
