/*
 * Decides which file names reach the format library unchanged and which get the "unicode:utf8:"
 * prefix, and maps library names back to local paths. A name whose text before the first colon is
 * a listed protocol passes unchanged. Any other name passes unchanged when it is valid UTF-8 and
 * is prefixed otherwise.
 */
#include "unicode/LibFileName.h"

#include <cstdint>
#include <cstring>

namespace cw {
namespace {

constexpr const char* KnownProtocols = ":unicode:stream:gopher:http:pipe:rtp:tcp:udp:";

bool IsKnownProtocolPrefix(const std::string& name) {
    size_t colon = name.find(':');
    if (colon == std::string::npos)
        return false;
    // The surrounding colons make strstr match whole entries only. For example, "http" finds
    // ":http:" but "htt" finds nothing, and an empty protocol gives "::", which is not in the
    // list.
    std::string delimited = ":" + name.substr(0, colon) + ":";
    return std::strstr(KnownProtocols, delimited.c_str()) != nullptr;
}

// Length of the UTF-8 sequence that starts with lead, or 0 for a byte that cannot start one.
size_t SequenceLength(unsigned char lead) {
    // Bytes 0x80 to 0xBF are continuation bytes, and 0xC0, 0xC1 and 0xF5 to 0xFF never begin a
    // valid sequence.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = SequenceLength(lead);
        if (length == 0 || i + length > text.size())
            return false;
        // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three
        // and 0x07 for four.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Over-long forms, surrogates and values past U+10FFFF do not round-trip.
        static constexpr uint32_t Smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // For example, E0 80 80 decodes to 0, which is below 0x800 and so over-long, and ED A0 80
        // decodes to 0xD800, a surrogate.
        if (code < Smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

} // namespace

bool NeedsUnicodeURL(const std::string& name) {
    if (IsKnownProtocolPrefix(name))
        return false;
    return !IsValidUtf8(name);
}

std::string ToLibFileName(const std::string& name) {
    return NeedsUnicodeURL(name) ? UnicodeURLPrefix + name : name;
}

bool IsUnicodeURL(const std::string& text) {
    size_t prefixLength = std::strlen(UnicodeURLPrefix);
    // The comparison is strictly longer, so the prefix alone with no name after it does not count.
    return text.size() > prefixLength && text.compare(0, prefixLength, UnicodeURLPrefix) == 0;
}

std::string LocalFilePath(const std::string& libName) {
    if (IsUnicodeURL(libName))
        return FromLibFileName(libName);
    if (libName.rfind("file:", 0) == 0)
        return libName.substr(std::strlen("file:"));
    // A colon before any slash marks a protocol: "pipe:1" gives "", while "movie.mp4" and
    // "dir/a:b" are local names.
    const size_t colon = libName.find(':');
    const size_t slash = libName.find('/');
    return colon == std::string::npos || (slash != std::string::npos && slash < colon) ? libName
                                                                                       : "";
}

std::string FromLibFileName(const std::string& text) {
    if (!IsUnicodeURL(text))
        return text;
    // Drop exactly two ':'-terminated parts ("unicode:" and "utf8:"); a ':' in the name stays.
    size_t first = text.find(':');
    // IsUnicodeURL guarantees both colons exist, so second + 1 is index 13, just past
    // "unicode:utf8:".
    size_t second = text.find(':', first + 1);
    return text.substr(second + 1);
}

} // namespace cw
