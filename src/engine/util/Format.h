#pragma once

#include <cstdio>
#include <string>

namespace cw {

// printf-style formatting into a std::string, used for the fixed message templates.
template <typename... Args> std::string Format(const char* format, Args... args) {
    int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

} // namespace cw
