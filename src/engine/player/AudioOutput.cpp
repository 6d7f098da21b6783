#include "player/AudioOutput.h"

#include "loader/AVUtilStubs.h"
#include "loader/SDLStubs.h"
#include "player/AudioDecoder.h"
#include "player/PlayContext.h"
#include "player/Player.h"

#include <algorithm>
#include <cstring>

namespace cw {
namespace {

// Samples per callback: about 21 ms at 48 kHz, the granularity of the audio clock.
constexpr Uint16 CallbackSamples = 1024;

// SDL's audio thread. Everything but the volume and mute settings lives in the buffer.
void SDLCALL AudioCallback(void* user, Uint8* output, int length) {
    auto& context = *static_cast<TPlayContext*>(user);
    context.LastCallbackTime = AVUtilStubs.av_gettime();
    TAudioDecoder* feed = context.AudioFeed.load(std::memory_order_acquire);
    if (feed == nullptr)
        std::memset(output, 0, size_t(length));
    else
        context.AudioBuffer.Fill(output, length, *feed, context.Owner.AudioVolume(),
                                 context.Owner.Mute());
}

} // namespace

bool OpenAudioOutput(TPlayContext& context, std::string& error) {
    if (!context.AudioInitError.empty()) {
        error = context.AudioInitError;
        return false;
    }
    const AVCodecContext& codec = *context.Audio.Codec;
    SDL_AudioSpec wanted{};
    wanted.freq = codec.sample_rate;
    wanted.format = AUDIO_S16SYS;
    // More channels are mixed down to two by the decoder's converter.
    wanted.channels = Uint8(std::clamp(codec.ch_layout.nb_channels, 0, 2));
    wanted.samples = CallbackSamples;
    wanted.callback = AudioCallback;
    wanted.userdata = &context;
    if (wanted.freq <= 0 || wanted.channels == 0) {
        error = "the stream gives no sample rate or channels";
        return false;
    }
    SDL_AudioSpec obtained{};
    {
        std::lock_guard lock(SdlStateLock());
        // No changes allowed: SDL converts if the hardware wants another format.
        context.AudioDevice = SDLStubs.SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    }
    if (context.AudioDevice == 0) {
        error = SDLStubs.SDL_GetError();
        return false;
    }
    context.AudioRate = obtained.freq;
    context.AudioChannels = obtained.channels;
    context.AudioDecoder =
        std::make_unique<TAudioDecoder>(context, obtained.freq, obtained.channels);
    context.AudioBuffer.SetBytesPerSecond(obtained.freq * 2 * obtained.channels);
    if (!context.AudioDecoder->Ready()) {
        CloseAudioOutput(context);
        error = "out of memory";
        return false;
    }
    return true;
}

void StartAudioOutput(TPlayContext& context) {
    // The handing over goes through an atomic of ours: SDL's own synchronisation is in a
    // library the thread checker cannot see into.
    context.AudioFeed.store(context.AudioDecoder.get(), std::memory_order_release);
    SDLStubs.SDL_PauseAudioDevice(context.AudioDevice, 0);
}

void CloseAudioOutput(TPlayContext& context) {
    if (context.AudioDevice != 0) {
        std::lock_guard lock(SdlStateLock());
        SDLStubs.SDL_CloseAudioDevice(context.AudioDevice);
        context.AudioDevice = 0;
    }
    context.AudioFeed = nullptr;
    context.AudioDecoder.reset();
}

} // namespace cw
