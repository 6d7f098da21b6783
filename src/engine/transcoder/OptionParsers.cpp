/*
 * Turns the text of options that have a small syntax of their own into the plain values the option
 * state stores. The numeric map parsers walk one char pointer through the text with ReadInteger
 * and SkipOneCharacter, so each field starts where the previous one stopped. The other parsers
 * work on std::string positions. A failure is raised as FFmpegException, or EAssertionFailed for a
 * codec tag, carrying the message shown to the user.
 */
#include "transcoder/OptionParsers.h"

#include "loader/MyUtilStubs.h"
#include "transcoder/FFmpegException.h"
#include "util/EngineError.h"
#include "util/Format.h"
#include "util/ValueText.h"

#include <cctype>

namespace cw {
namespace {

// Reads an integer as strtol with base 0 does and moves text past it.
int32_t ReadInteger(const char*& text) {
    // strtol sets end to where it stopped, or to text itself when no number starts there, so a
    // missing field reads as 0 and consumes nothing; base 0 reads "0x10" as 16 and "010" as 8.
    char* end = nullptr;
    long value = MyUtilStubs.my_strtol(text, &end, 0);
    text = end;
    return static_cast<int32_t>(value);
}

// Stops at the terminator, so the pointer never passes the end of the string; the skipped
// separator may be any single character.
void SkipOneCharacter(const char*& text) {
    if (*text != '\0')
        ++text;
}

} // namespace

TStreamMap ParseStreamMap(const std::string& text) {
    const char* at = text.c_str();
    TStreamMap map;
    map.FileIndex = ReadInteger(at);
    SkipOneCharacter(at);
    map.StreamIndex = ReadInteger(at);
    // Anything left after the stream index means a sync pair follows: "0:1" gives stream 0,1
    // synced to 0,1, while "0:1:2:3" gives 0,1 synced to 2,3.
    if (*at != '\0') {
        SkipOneCharacter(at);
        map.SyncFileIndex = ReadInteger(at);
        SkipOneCharacter(at);
        map.SyncStreamIndex = ReadInteger(at);
    } else {
        map.SyncFileIndex = map.FileIndex;
        map.SyncStreamIndex = map.StreamIndex;
    }
    return map;
}

TMetaDataMap ParseMetaDataMap(const std::string& text) {
    const char* at = text.c_str();
    TMetaDataMap map;
    map.OutFile = ReadInteger(at);
    SkipOneCharacter(at);
    map.InFile = ReadInteger(at);
    return map;
}

std::pair<int, double> ParseTsScale(const std::string& text) {
    const char* at = text.c_str();
    int stream = ReadInteger(at);
    SkipOneCharacter(at);
    double scale = MyUtilStubs.my_strtod(at, nullptr);
    // A negative index would address memory before the table just as a large one would
    // after it.
    if (stream < 0 || stream >= MaxStreams)
        throw FFmpegException(Format("stream index over MAX_STREAMS(%d)", MaxStreams));
    return {stream, scale};
}

std::pair<std::string, std::string> ParseMetadataPair(const std::string& text) {
    size_t equals = text.find('=');
    if (equals == std::string::npos)
        throw FFmpegException("Missing =");
    // Splits at the first '=', so "a=b=c" gives key "a" and value "b=c", and "a=" gives an empty
    // value.
    return {text.substr(0, equals), text.substr(equals + 1)};
}

void ParseQuantMatrix(const std::string& text, TQuantMatrix& matrix) {
    matrix.fill(0);
    size_t at = 0;
    for (int i = 0; i < 64; ++i) {
        uint32_t value = 0;
        // An empty field, as in "1,,2", reads as 0; any character other than a digit or a comma
        // after a field ends parsing with the syntax error, whose index is that field's 0-based
        // position.
        for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at)
            value = (value * 10 + uint32_t(text[at] - '0')) & 0xFFFF; // kept to 16 bits
        matrix[i] = static_cast<uint16_t>(value);
        // The 64th coefficient needs no comma after it, and nothing after it is read.
        if (i == 63)
            break;
        if (at >= text.size() || text[at] != ',')
            throw FFmpegException(
                Format("Syntax error in matrix \"%s\" at coeff %d", text.c_str(), i));
        ++at;
    }
}

TPadColor PadColorFromRgb(uint32_t color) {
    const int r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    TPadColor pad;
    // Integer weights scaled by 1024 with +512 rounding: white 0xFFFFFF gives Y (1026*255+512)>>10
    // = 255, Cb and Cr 128; pure red 0x0000FF gives Cr (130560+511)>>10 + 128 = 255.
    pad.Y = static_cast<uint8_t>((307 * r + 602 * g + 117 * b + 512) >> 10);
    pad.Cb = static_cast<uint8_t>(((-173 * r - 340 * g + 512 * b + 511) >> 10) + 128);
    pad.Cr = static_cast<uint8_t>(((512 * r - 429 * g - 84 * b + 511) >> 10) + 128);
    return pad;
}

float ParseAspectRatio(const std::string& text) {
    double ratio = 0.0;
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        int x = ParseIntTextOr(text.substr(0, colon), 0);
        int y = ParseIntTextOr(text.substr(colon + 1), 0);
        ratio = y > 0 ? double(x) / y : 0.0;
    } else {
        ratio = ParseFloatTextOr(text, 0.0);
    }
    // Testing the float rather than the double also rejects a ratio too small to store as a
    // nonzero float; "16:9" passes as about 1.778, while "4:0" or unreadable text gives 0.
    if (static_cast<float>(ratio) == 0.0f)
        throw FFmpegException("Incorrect aspect ratio specification.");
    return static_cast<float>(ratio);
}

std::vector<std::string> SplitHookWords(const std::string& text) {
    constexpr size_t MaxWords = 254;
    // One '|' anywhere switches the separator, so "a b|c" yields "a b" and "c"; words beyond 254
    // are dropped.
    const char separator = text.find('|') != std::string::npos ? '|' : ' ';
    std::vector<std::string> words;
    size_t at = 0;
    while (words.size() < MaxWords) {
        at = text.find_first_not_of(separator, at);
        if (at == std::string::npos)
            break;
        size_t end = text.find(separator, at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return words;
}

std::string BitstreamFilterName(const std::string& text) {
    if (text.empty() || text[0] == '=')
        return {};
    // With no '=' the find gives npos, and substr then takes the whole text.
    return text.substr(0, text.find('='));
}

uint32_t ParseCodecTag(const std::string& text, const std::string& kind) {
    if (text.size() != 4)
        throw EAssertionFailed(kind + " tag parameter must be 4 chars");
    uint32_t tag = 0;
    // Walks from the last character down, so "abcd" puts 'a' in the low byte and 'd' in the high
    // byte.
    for (int i = 3; i >= 0; --i)
        tag = (tag << 8) | static_cast<unsigned char>(text[size_t(i)]);
    return tag;
}

} // namespace cw
