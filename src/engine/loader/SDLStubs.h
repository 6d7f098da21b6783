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
    X(SDL_GetError) \
    X(SDL_InitSubSystem) \
    X(SDL_QuitSubSystem) \
    X(SDL_Delay) \
    X(SDL_RWFromFile) \
    X(SDL_LoadWAV_RW) \
    X(SDL_FreeWAV) \
    X(SDL_OpenAudioDevice) \
    X(SDL_CloseAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_QueueAudio) \
    X(SDL_GetQueuedAudioSize)

struct TSDLStubs {
    CW_SDL_ENTRIES(CW_DECLARE_ENTRY)
};

extern TSDLStubs SDLStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> SDLEntrySlots();

} // namespace cw
