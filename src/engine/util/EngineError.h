#pragma once

#include <stdexcept>
#include <string>

namespace cw {

// The base of every failure the engine raises for the user to read: what() is the text shown
// to the user (e.g. "LibAVCodec not loaded."). Anything else that escapes the engine is a
// fault of the program.
class EEngineError : public std::runtime_error {
public:
    explicit EEngineError(const std::string& message) : std::runtime_error(message) {}
};

// A value that is not a number of the expected kind ("'%s' is not a valid integer value").
class EConvertError : public EEngineError {
public:
    using EEngineError::EEngineError;
};

// A value that breaks a rule of the interface it was handed to ("FourCC tag parameter must
// be 4 chars", an empty library set).
class EAssertionFailed : public EEngineError {
public:
    using EEngineError::EEngineError;
};

} // namespace cw
