#pragma once

#include <cstdint>
#include <string>

// Numbers written as option values. Each parser takes the whole text or fails with
// EConvertError "'<text>' is not a valid integer value" (or "... floating point value").
namespace cw {

// Decimal, or hexadecimal with a "$" or "0x" prefix; an optional sign; leading blanks.
int32_t ParseIntText(const std::string& text);
int64_t ParseInt64Text(const std::string& text);

// A decimal number with the user's decimal separator (the C library's current locale) and an
// optional exponent; leading and trailing blanks allowed. No hexadecimal, infinity or NaN.
double ParseFloatText(const std::string& text);

// As the parsers above, but defaultValue instead of a failure.
int32_t ParseIntTextOr(const std::string& text, int32_t defaultValue);
double ParseFloatTextOr(const std::string& text, double defaultValue);

// An option flag: true unless the text is exactly "0" (so an empty text is true).
bool ParseFlagText(const std::string& text);

// The text without leading and trailing blanks and control characters.
std::string TrimText(const std::string& text);

} // namespace cw
