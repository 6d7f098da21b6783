#pragma once

#include "loader/EntryPoint.h"

#include <SDL.h>

namespace cw {

// Entry points of SDL2 that the program calls; a name is added here before its
// first use. Every one is required when the library is bound.
#define CW_SDL_ENTRIES(X) \
    X(SDL_GetVersion) \
    X(SDL_Init) \
    X(SDL_Quit) \
    X(SDL_GetError)

struct TSDLStubs {
    CW_SDL_ENTRIES(CW_DECLARE_ENTRY)
};

extern TSDLStubs SDLStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> SDLEntrySlots();

} // namespace cw
