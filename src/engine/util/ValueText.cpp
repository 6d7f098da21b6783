/*
 * Parses option values strictly. ReadInteger and ReadFloat return an empty optional for any text
 * they cannot take whole. The public parsers then either throw EConvertError quoting the text or
 * return the default. Every byte up to space counts as blank.
 */
#include "util/ValueText.h"

#include "util/EngineError.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace cw {
namespace {

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::optional<int64_t> ReadInteger(const std::string& text, int64_t lowest, int64_t highest) {
    size_t at = 0;
    while (at < text.size() && IsBlankOrControl(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        negative = text[at++] == '-';
    int base = 10;
    if (at < text.size() && text[at] == '$') {
        base = 16;
        ++at;
    } else if (text.compare(at, 2, "0x") == 0 || text.compare(at, 2, "0X") == 0) {
        base = 16;
        at += 2;
    }
    // Empty text, blanks only, a bare sign or a bare "$" or "0x" prefix end here with no digits.
    if (at == text.size())
        return std::nullopt;
    // Accumulate as unsigned magnitude; stop before it passes what the type can hold.
    uint64_t limit = negative ? uint64_t(-(lowest + 1)) + 1 : uint64_t(highest);
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                        ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                        : -1;
        // Any other character fails, trailing blanks included, unlike the float reader.
        if (digit < 0)
            return std::nullopt;
        // Checks before multiplying. For int32 "2147483648", the last step has magnitude 214748364
        // against (2147483647-8)/10 = 214748363 and fails. For "-2147483648" it meets 214748364
        // and passes.
        if (magnitude > (limit - uint64_t(digit)) / uint64_t(base))
            return std::nullopt;
        magnitude = magnitude * uint64_t(base) + uint64_t(digit);
    }
    // Negates in unsigned arithmetic, so the lowest value's magnitude needs no signed negation.
    return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

std::optional<double> ReadFloat(const std::string& text) {
    // Read at each call, so a locale change between calls takes effect.
    const char separator = *std::localeconv()->decimal_point;
    // Only what a plain decimal number may hold; strtod alone would also take "inf",
    // "nan" and hexadecimal forms.
    bool digits = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits = true;
        else if (!(c == separator || c == '+' || c == '-' || c == 'e' || c == 'E' ||
                   IsBlankOrControl(c)))
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(start, &end);
    // ERANGE, set for values out of range such as "1e400", refuses them instead of returning a
    // clamped result.
    if (end == start || errno == ERANGE || !std::isfinite(value))
        return std::nullopt;
    // strtod skips leading whitespace itself. Trailing blanks are skipped here, and anything left
    // means the text was not one number, as in "1-2".
    while (*end != '\0' && IsBlankOrControl(*end))
        ++end;
    if (*end != '\0')
        return std::nullopt;
    return value;
}

[[noreturn]] void NotAnInteger(const std::string& text) {
    throw EConvertError("'" + text + "' is not a valid integer value");
}

} // namespace

int32_t ParseIntText(const std::string& text) {
    std::optional<int64_t> value = ReadInteger(text, INT32_MIN, INT32_MAX);
    if (!value)
        NotAnInteger(text);
    return static_cast<int32_t>(*value);
}

int64_t ParseInt64Text(const std::string& text) {
    std::optional<int64_t> value = ReadInteger(text, INT64_MIN, INT64_MAX);
    if (!value)
        NotAnInteger(text);
    return *value;
}

double ParseFloatText(const std::string& text) {
    std::optional<double> value = ReadFloat(text);
    if (!value)
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return *value;
}

int32_t ParseIntTextOr(const std::string& text, int32_t defaultValue) {
    return static_cast<int32_t>(ReadInteger(text, INT32_MIN, INT32_MAX).value_or(defaultValue));
}

double ParseFloatTextOr(const std::string& text, double defaultValue) {
    return ReadFloat(text).value_or(defaultValue);
}

bool ParseFlagText(const std::string& text) {
    // Only the exact text "0" is false; " 0" and "00" are true.
    return text != "0";
}

std::string TrimText(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace cw
