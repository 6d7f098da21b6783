#include "queue/CompletionSound.h"

#include "loader/FFmpegLoader.h"
#include "loader/SDLStubs.h"
#include "player/SdlSubsystems.h"

#include <mutex>

namespace cw {

namespace {

// One sound at a time: two conversions that end together must not play over each other.
std::mutex& SoundLock() {
    static std::mutex lock;
    return lock;
}

// Plays the loaded samples on a device of their own and waits until the device has played
// them, including what it buffered last.
void PlayToEnd(const SDL_AudioSpec& spec, Uint8* samples, Uint32 length) {
    SDL_AudioDeviceID device;
    {
        // Opening a device changes SDL's process-wide state, which the player shares.
        std::lock_guard lock(SdlStateLock());
        device = SDLStubs.SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    }
    if (device == 0)
        return;
    const Uint32 frameBytes = Uint32(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (spec.freq > 0 && frameBytes > 0 && SDLStubs.SDL_QueueAudio(device, samples, length) == 0) {
        SDLStubs.SDL_PauseAudioDevice(device, 0);
        // The device's own buffer plays after the queue has emptied. A device that never
        // takes its samples must not hold the thread: the wait ends a second past the sound.
        const Uint32 playMs = Uint32(uint64_t(length) * 1000u / (uint64_t(spec.freq) * frameBytes));
        const Uint32 bufferMs = Uint32(spec.samples) * 1000u / Uint32(spec.freq);
        for (Uint32 waited = 0;
             SDLStubs.SDL_GetQueuedAudioSize(device) > 0 && waited < playMs + 1000; waited += 10)
            SDLStubs.SDL_Delay(10);
        SDLStubs.SDL_Delay(bufferMs + 10);
    }
    std::lock_guard lock(SdlStateLock());
    SDLStubs.SDL_CloseAudioDevice(device);
}

} // namespace

bool LoadSoundLibrary() {
    return FFmpegLoader().LoadLib(TLibraryId::libSDL);
}

bool PlayCompletionSound(const QString& fileName) {
    if (!FFmpegLoader().LibsLoaded(TLibrarySet{TLibraryId::libSDL}))
        return false;
    std::lock_guard lock(SoundLock());
    // Counted, so that a player that plays meanwhile keeps its sound when this one ends.
    TSdlSubsystems audio;
    std::string error;
    if (!audio.Acquire(SDL_INIT_AUDIO, error))
        return false;
    SDL_AudioSpec spec{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    SDL_RWops* file = SDLStubs.SDL_RWFromFile(fileName.toUtf8().constData(), "rb");
    const bool loaded =
        file != nullptr && SDLStubs.SDL_LoadWAV_RW(file, 1, &spec, &samples, &length) != nullptr;
    if (loaded) {
        PlayToEnd(spec, samples, length);
        SDLStubs.SDL_FreeWAV(samples);
    }
    return loaded;
}

} // namespace cw
