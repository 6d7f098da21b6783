#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace cw {

// A picture of 24-bit pixels in memory, blue, green, red byte order, rows from the top.
// Each row starts on a four-byte boundary, so a window toolkit can wrap the pixels without
// copying them.
class TBitmap24 {
public:
    TBitmap24() = default;
    TBitmap24(int width, int height) { SetSize(width, height); }
    // Copies and moves take the picture; each bitmap keeps a lock of its own.
    TBitmap24(const TBitmap24& other) { *this = other; }
    TBitmap24(TBitmap24&& other) noexcept { *this = std::move(other); }
    TBitmap24& operator=(const TBitmap24& other) {
        Width_ = other.Width_;
        Height_ = other.Height_;
        Stride_ = other.Stride_;
        Pixels_ = other.Pixels_;
        return *this;
    }
    TBitmap24& operator=(TBitmap24&& other) noexcept {
        Width_ = std::exchange(other.Width_, 0);
        Height_ = std::exchange(other.Height_, 0);
        Stride_ = std::exchange(other.Stride_, 0);
        Pixels_ = std::move(other.Pixels_);
        other.Pixels_.clear();
        return *this;
    }

    // Negative sizes count as 0. The pixels are kept when the size stays the same; otherwise
    // their content is unspecified until written.
    void SetSize(int width, int height);

    int Width() const { return Width_; }
    int Height() const { return Height_; }
    // Bytes from the start of one row to the next (at least Width() * 3).
    int Stride() const { return Stride_; }

    // The first byte of a row, 0 being the top one; row must be within 0 .. Height() - 1.
    uint8_t* ScanLine(int row) { return Pixels_.data() + static_cast<std::size_t>(row) * Stride_; }
    const uint8_t* ScanLine(int row) const {
        return Pixels_.data() + static_cast<std::size_t>(row) * Stride_;
    }

    // All rows, Height() * Stride() bytes; null for an empty bitmap.
    uint8_t* Bits() { return Pixels_.empty() ? nullptr : Pixels_.data(); }
    const uint8_t* Bits() const { return Pixels_.empty() ? nullptr : Pixels_.data(); }

    // Held while a handler draws on the bitmap (the engine calls the custom hook with it
    // held); a handler that lets another thread read or draw on the same bitmap takes it there.
    std::mutex& CanvasLock() const { return CanvasLock_; }

private:
    mutable std::mutex CanvasLock_;
    int Width_ = 0;
    int Height_ = 0;
    int Stride_ = 0;
    std::vector<uint8_t> Pixels_;
};

} // namespace cw
