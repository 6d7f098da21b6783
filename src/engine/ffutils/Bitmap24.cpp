#include "ffutils/Bitmap24.h"

#include <algorithm>

namespace cw {

void TBitmap24::SetSize(int width, int height) {
    Width_ = std::max(width, 0);
    Height_ = std::max(height, 0);
    Stride_ = (Width_ * 3 + 3) & ~3;
    // resize keeps the memory when shrinking, so a stream of pictures of one size (or
    // smaller) never reallocates.
    Pixels_.resize(static_cast<size_t>(Stride_) * Height_);
}

} // namespace cw
