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
    X(SDL_GetQueuedAudioSize) \
    X(SDL_WasInit) \
    X(SDL_SetHint) \
    X(SDL_SetHintWithPriority) \
    X(SDL_CreateWindow) \
    X(SDL_CreateWindowFrom) \
    X(SDL_DestroyWindow) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowID) \
    X(SDL_SetWindowSize) \
    X(SDL_SetWindowPosition) \
    X(SDL_ShowWindow) \
    X(SDL_TLSCleanup) \
    X(SDL_CreateRenderer) \
    X(SDL_DestroyRenderer) \
    X(SDL_GetRendererOutputSize) \
    X(SDL_CreateTexture) \
    X(SDL_DestroyTexture) \
    X(SDL_UpdateYUVTexture) \
    X(SDL_SetRenderDrawColor) \
    X(SDL_RenderClear) \
    X(SDL_RenderCopy) \
    X(SDL_RenderCopyEx) \
    X(SDL_RenderFillRect) \
    X(SDL_RenderFillRects) \
    X(SDL_RenderDrawLine) \
    X(SDL_RenderPresent) \
    X(SDL_RenderReadPixels) \
    X(SDL_PollEvent) \
    X(SDL_EventState) \
    X(SDL_AddTimer) \
    X(SDL_RemoveTimer) \
    X(SDL_MixAudioFormat)

struct TSDLStubs {
    CW_SDL_ENTRIES(CW_DECLARE_ENTRY)
};

extern TSDLStubs SDLStubs;

// The table's slots, in binding order.
std::span<const TEntrySlot> SDLEntrySlots();

} // namespace cw
