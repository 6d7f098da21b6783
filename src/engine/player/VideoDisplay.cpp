#include "player/VideoDisplay.h"

#include "loader/SDLStubs.h"
#include "player/Waveform.h"

#include <vector>

namespace cw {

namespace {

// A window of the player's own starts at this size until the file's is known.
constexpr int InitialWidth = 640, InitialHeight = 480;

} // namespace

bool TVideoDisplay::Open(uintptr_t foreignWindow, const std::string& title, std::string& error) {
    Close();
    if (foreignWindow != 0) {
        Window_ = SDLStubs.SDL_CreateWindowFrom(reinterpret_cast<const void*>(foreignWindow));
        OwnWindow_ = false;
    } else {
        // Hidden until the file has opened: a file that cannot be played shows nothing.
        Window_ = SDLStubs.SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                                            SDL_WINDOWPOS_CENTERED, InitialWidth, InitialHeight,
                                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
        OwnWindow_ = true;
    }
    // SDL's software renderer: it draws into any window, a caller's too (an OpenGL renderer
    // would have SDL re-create the window, which it cannot do with one it does not own), and
    // it loads no graphics driver per playback, which costs time and leaves memory behind in
    // the drivers. Pictures of a preview are small enough for it.
    if (Window_ != nullptr)
        Renderer_ = SDLStubs.SDL_CreateRenderer(Window_, -1, SDL_RENDERER_SOFTWARE);
    if (Renderer_ == nullptr) {
        error = SDLStubs.SDL_GetError();
        Close();
        return false;
    }
    Resized();
    return true;
}

void TVideoDisplay::Show(int width, int height) {
    if (Renderer_ == nullptr)
        return;
    if (OwnWindow_) {
        SDLStubs.SDL_SetWindowSize(Window_, width, height);
        SDLStubs.SDL_SetWindowPosition(Window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        SDLStubs.SDL_ShowWindow(Window_);
    }
    Resized();
    Clear();
    Present();
}

void TVideoDisplay::Close() {
    if (Texture_)
        SDLStubs.SDL_DestroyTexture(Texture_);
    Texture_ = nullptr;
    TextureWidth_ = TextureHeight_ = 0;
    if (Renderer_)
        SDLStubs.SDL_DestroyRenderer(Renderer_);
    Renderer_ = nullptr;
    // A window of the caller's stays; SDL only lets go of it.
    if (Window_)
        SDLStubs.SDL_DestroyWindow(Window_);
    Window_ = nullptr;
    Width_ = Height_ = 0;
}

void TVideoDisplay::Resized() {
    if (Renderer_ && SDLStubs.SDL_GetRendererOutputSize(Renderer_, &Width_, &Height_) != 0)
        SDLStubs.SDL_GetWindowSize(Window_, &Width_, &Height_);
}

bool TVideoDisplay::Upload(const TYuvPicture& picture) {
    if (Renderer_ == nullptr)
        return false;
    if (Texture_ == nullptr || TextureWidth_ != picture.Width || TextureHeight_ != picture.Height) {
        if (Texture_)
            SDLStubs.SDL_DestroyTexture(Texture_);
        Texture_ =
            SDLStubs.SDL_CreateTexture(Renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                                       picture.Width, picture.Height);
        TextureWidth_ = Texture_ ? picture.Width : 0;
        TextureHeight_ = Texture_ ? picture.Height : 0;
        if (Texture_ == nullptr)
            return false;
    }
    return SDLStubs.SDL_UpdateYUVTexture(Texture_, nullptr, picture.Planes[0], picture.Pitches[0],
                                         picture.Planes[1], picture.Pitches[1], picture.Planes[2],
                                         picture.Pitches[2]) == 0;
}

void TVideoDisplay::Clear() {
    SDLStubs.SDL_SetRenderDrawColor(Renderer_, 0, 0, 0, 255);
    SDLStubs.SDL_RenderClear(Renderer_);
}

void TVideoDisplay::DrawPicture(const TDisplayRect& rect, int rotation) {
    if (Renderer_ == nullptr)
        return;
    // The whole surface is drawn each time: what lies outside the picture is black.
    Clear();
    if (Texture_ == nullptr)
        return;
    if (rotation == 0) {
        const SDL_Rect target{rect.X, rect.Y, rect.W, rect.H};
        SDLStubs.SDL_RenderCopy(Renderer_, Texture_, nullptr, &target);
        return;
    }
    // The renderer turns the texture about the target's centre: a quarter turn needs the
    // target's sides swapped around the same centre to land on rect.
    const bool sideways = rotation % 180 != 0;
    const int width = sideways ? rect.H : rect.W, height = sideways ? rect.W : rect.H;
    const SDL_Rect target{rect.X + (rect.W - width) / 2, rect.Y + (rect.H - height) / 2, width,
                          height};
    SDLStubs.SDL_RenderCopyEx(Renderer_, Texture_, nullptr, &target, rotation, nullptr,
                              SDL_FLIP_NONE);
}

void TVideoDisplay::DrawWaveform(const std::vector<TWaveformBar>& bars, int channels) {
    if (Renderer_ == nullptr)
        return;
    Clear();
    SDLStubs.SDL_SetRenderDrawColor(Renderer_, 255, 255, 255, 255);
    std::vector<SDL_Rect> rects;
    rects.reserve(bars.size());
    for (const TWaveformBar& bar : bars)
        rects.push_back({bar.X, bar.Y, 1, bar.H});
    if (!rects.empty())
        SDLStubs.SDL_RenderFillRects(Renderer_, rects.data(), int(rects.size()));
    // Lines between the channels' bands.
    const int band = channels > 0 ? Height_ / channels : 0;
    for (int k = 1; k < channels; ++k)
        SDLStubs.SDL_RenderDrawLine(Renderer_, 0, k * band, Width_ - 1, k * band);
}

void TVideoDisplay::Present() {
    if (Renderer_)
        SDLStubs.SDL_RenderPresent(Renderer_);
}

bool TVideoDisplay::ReadBack(TBitmap24& bitmap) {
    if (Renderer_ == nullptr)
        return false;
    bitmap.SetSize(Width_, Height_);
    if (Width_ == 0 || Height_ == 0)
        return true;
    return SDLStubs.SDL_RenderReadPixels(Renderer_, nullptr, SDL_PIXELFORMAT_BGR24, bitmap.Bits(),
                                         bitmap.Stride()) == 0;
}

} // namespace cw
