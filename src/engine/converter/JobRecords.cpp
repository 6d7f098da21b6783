// The job records' defaults and the pure rules for their text and number fields.
#include "converter/JobRecords.h"

#include "util/ValueText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>

namespace cw {
namespace {

// The default system colours of the classic desktop palette, by index, as 0x00BBGGRR.
constexpr std::array<uint32_t, 31> SystemColors = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};

// Seconds of the years 1 and 9999 at their ends: the range a date-time can name.
constexpr double FirstSecond = -62135596800.0;
constexpr double LastSecond = 253402300799.0;
// Days from 1899-12-30 (day 0 of a date-time) to 1970-01-01.
constexpr double UnixEpochDay = 25569.0;

std::string TrimBlanks(const std::string& text) {
    return TrimText(text);
}

// A decimal integer with an optional sign and nothing else; none for any other text.
std::optional<int64_t> ParseDecimal(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    const bool plus = first != last && *first == '+';
    if (plus)
        ++first;
    if (first == last || (plus && *first == '-'))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

// Milliseconds as microseconds; a side that is no number, or whose microseconds would not fit,
// counts as -1 ms.
int64_t RangeSide(const std::string& text) {
    constexpr int64_t Limit = INT64_MAX / 1000;
    const std::optional<int64_t> ms = ParseDecimal(TrimBlanks(text));
    if (!ms || *ms > Limit || *ms < -Limit)
        return -1000;
    return *ms * 1000;
}

} // namespace

void InitInputOptions(TInputOptions& options) {
    options = TInputOptions{};
}

void InitOutputOptions(TOutputOptions& options) {
    options = TOutputOptions{};
}

std::vector<TOptionLine> SplitOptionLines(const std::string& text) {
    std::vector<TOptionLine> lines;
    const std::string trimmed = TrimBlanks(text);
    std::string line;
    auto finishLine = [&] {
        if (line.empty())
            return;
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            lines.push_back({line, {}});
        else
            lines.push_back({line.substr(0, equals), line.substr(equals + 1)});
        line.clear();
    };
    for (size_t i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < trimmed.size() && trimmed[i + 1] == '\n')
                ++i;
            finishLine();
        } else {
            line += c;
        }
    }
    finishLine();
    return lines;
}

TOptionPass OptionLinePass(const std::string& name) {
    if (name == "newvideo" || name == "newaudio" || name == "newsubtitle")
        return TOptionPass::StreamPass;
    if (name == "apre" || name == "vpre" || name == "spre")
        return TOptionPass::PresetPass;
    return TOptionPass::PlainPass;
}

std::vector<THookRange> ParseHookRanges(const std::string& text) {
    std::vector<THookRange> ranges;
    std::string rest = TrimBlanks(text);
    ranges.reserve(size_t(std::count(rest.begin(), rest.end(), ',')) + 1);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        const std::string pair = TrimBlanks(rest.substr(0, comma));
        rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        const size_t dash = pair.find('-');
        const int64_t start = RangeSide(pair.substr(0, dash));
        const int64_t end =
            RangeSide(dash == std::string::npos ? std::string() : pair.substr(dash + 1));
        if (end >= start && end >= 0)
            ranges.push_back({start, end});
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const THookRange& a, const THookRange& b) { return a.End < b.End; });
    return ranges;
}

int64_t LocalDateTimeToUnixSeconds(double dateTime) {
    // nearbyint rounds halves to even in the default rounding mode.
    const double local =
        std::nearbyint(std::clamp((dateTime - UnixEpochDay) * 86400.0, FirstSecond, LastSecond));
    // The wall-clock fields of that local time, which mktime then reads in the local zone;
    // tm_isdst -1 lets it decide whether daylight saving was in force on that day.
    const time_t asIfUtc = static_cast<time_t>(local);
    std::tm fields{};
    gmtime_r(&asIfUtc, &fields);
    fields.tm_isdst = -1;
    const time_t utc = mktime(&fields);
    return utc == time_t(-1) ? static_cast<int64_t>(local) : static_cast<int64_t>(utc);
}

uint32_t ResolveColor(int32_t color) {
    if (color >= 0)
        return uint32_t(color) & 0xFFFFFFu;
    const uint32_t index = uint32_t(color) & 0xFFu;
    return index < SystemColors.size() ? SystemColors[index] : 0u;
}

std::string TargetName(int32_t target) {
    switch (target) {
    case 1:
        return "vcd";
    case 2:
        return "svcd";
    case 3:
        return "dvd";
    default:
        return {};
    }
}

std::string TargetNormName(int32_t norm) {
    return norm == 1 ? "pal" : norm == 2 ? "ntsc" : "auto";
}

std::string DefaultNormName(int32_t norm) {
    return norm == 1 ? "pal" : "ntsc";
}

} // namespace cw
