#pragma once

#include "ffutils/Bitmap24.h"
#include "player/PictureGeometry.h"
#include "player/PictureSlot.h"

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// The player's drawing surface: an SDL window (the caller's, or one of its own) with a
// renderer, and the texture that holds the picture shown.
namespace cw {

struct TWaveformBar;

// Used on the event-loop thread only, like every SDL video call of the player.
class TVideoDisplay {
public:
    TVideoDisplay() = default;
    ~TVideoDisplay() { Close(); }
    TVideoDisplay(const TVideoDisplay&) = delete;
    TVideoDisplay& operator=(const TVideoDisplay&) = delete;

    // Makes the surface: SDL drawing into the native window foreignWindow (an X11 window id)
    // when it is not 0, else a hidden window of its own named title. False with SDL's text in
    // error. The window's size is then Width() x Height().
    bool Open(uintptr_t foreignWindow, const std::string& title, std::string& error);
    // Shows the surface, blank: a window of its own at width x height in the middle of the
    // screen; the caller's window as it is.
    void Show(int width, int height);
    void Close();
    bool IsOpen() const { return Renderer_ != nullptr; }
    SDL_Window* Window() const { return Window_; }

    // The size of the drawing area, and taking a new one (the window was resized).
    int Width() const { return Width_; }
    int Height() const { return Height_; }
    void Resized();

    // Copies the picture into the texture (made again when its size changes). False when the
    // texture cannot be made; the picture is then dropped.
    bool Upload(const TYuvPicture& picture);
    bool HasPicture() const { return Texture_ != nullptr; }
    // Draws the uploaded picture into rect on black, turned clockwise by rotation degrees (a
    // multiple of 90), without presenting it.
    void DrawPicture(const TDisplayRect& rect, int rotation = 0);
    // Draws white bars for the waveform's bands (and the lines between bands) on black.
    void DrawWaveform(const std::vector<TWaveformBar>& bars, int channels);
    // Shows what was drawn.
    void Present();
    // Reads what was drawn (before Present) into bitmap. False when the renderer cannot.
    bool ReadBack(TBitmap24& bitmap);

private:
    void Clear();

    SDL_Window* Window_ = nullptr;
    bool OwnWindow_ = false;
    SDL_Renderer* Renderer_ = nullptr;
    SDL_Texture* Texture_ = nullptr;
    int TextureWidth_ = 0, TextureHeight_ = 0;
    int Width_ = 0, Height_ = 0;
};

} // namespace cw
