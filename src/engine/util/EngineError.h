#pragma once

#include <stdexcept>
#include <string>

namespace cw {

// Raised by engine routines whose failure the caller is expected to report as text
// (the message is the user-facing text, e.g. "LibAVCodec not loaded.").
class EEngineError : public std::runtime_error {
public:
    explicit EEngineError(const std::string& message) : std::runtime_error(message) {}
};

// A value that is not a number of the expected kind ("'%s' is not a valid integer value").
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// A broken programming contract (an empty library set, a second logger instance).
class EAssertionFailed : public std::logic_error {
public:
    explicit EAssertionFailed(const std::string& message) : std::logic_error(message) {}
};

} // namespace cw
