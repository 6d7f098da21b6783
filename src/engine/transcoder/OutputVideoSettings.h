#pragma once

#include "transcoder/OptionState.h"
#include "transcoder/OutputStream.h"

#include <string>
#include <vector>

// The settings of a new output video stream that follow from the options: rate-control
// overrides, sample aspect ratio, and everything an encoded stream takes from the options.
namespace cw {

// Parses "S,E,Q/S,E,Q/...": frames S to E at quantiser Q, or at the quality factor -Q/100 when
// Q is not positive. Any one character may separate the numbers of an entry; text between Q
// and the next "/" is ignored. False when an entry lacks a number or a separator; overrides
// then holds the entries read so far.
bool ParseRcOverrides(const std::string& text, std::vector<RcOverride>& overrides);

// The sample aspect ratio that shows a width × height picture at the display aspect ratio
// (4:3 pictures when the size is unknown), as the nearest fraction of terms up to 255.
AVRational SampleAspect(float aspect, int width, int height);

// True when the list, ended by terminator, holds value.
template <typename T> bool ListHolds(const T* list, T terminator, T value) {
    for (; *list != terminator; ++list)
        if (*list == value)
            return true;
    return false;
}

// Sets the frame rate, picture, quality and rate-control settings of an encoded video stream
// on its codec context (and the sample aspect ratio on the stream as well). encoder may be
// none; its frame-rate and pixel-format lists then do not apply. The overrides go to the
// context, which owns them from then on.
void SetVideoEncoding(TOutStreamConfig& config, const AVCodec* encoder, const TOptionState& options,
                      const std::vector<RcOverride>& overrides);

} // namespace cw
