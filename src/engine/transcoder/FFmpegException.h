#pragma once

#include "util/EngineError.h"

namespace cw {

// The transcoder's own failure: a message for the user, raised by option handlers and the
// transcode run and reported by the converter component.
class FFmpegException : public EEngineError {
public:
    using EEngineError::EEngineError;
};

} // namespace cw
