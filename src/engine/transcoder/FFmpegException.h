#pragma once

#include <stdexcept>
#include <string>

namespace cw {

// The transcoder's own failure: a message for the user, raised by option handlers and the
// transcode run and reported by the converter component.
class FFmpegException : public std::runtime_error {
public:
    explicit FFmpegException(const std::string& message) : std::runtime_error(message) {}
};

} // namespace cw
