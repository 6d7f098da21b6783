/*
 * Converts between a millisecond count and clock text. FormatClockTime splits the count with
 * integer division. ParseClockTime trims the text and splits it at ':' into at most three fields.
 * It reads the last field as seconds with an optional fraction, through ParseSeconds, and adds
 * each higher field times 60 or 3600.
 */
#include "util/ClockText.h"

#include "util/ValueText.h"

#include <cstdio>
#include <vector>

namespace cw {
namespace {

// Whole digits only, short enough that no sum below can overflow.
bool ParseField(const std::string& text, int64_t& value) {
    // Nine digits at most keep every value under 10^9, so multiplying by the hour scale of 3600
    // stays far inside int64.
    if (text.empty() || text.size() > 9)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ':')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// "ss", "ss.m", "ss,mmmm": seconds and the milliseconds of the fraction.
bool ParseSeconds(const std::string& text, int64_t& seconds, int64_t& milliseconds) {
    const size_t point = text.find_first_of(".,");
    if (!ParseField(text.substr(0, point), seconds))
        return false;
    milliseconds = 0;
    if (point == std::string::npos)
        return true;
    std::string fraction = text.substr(point + 1);
    if (fraction.empty() || fraction.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Pads or cuts the fraction to three digits: "5" becomes 500 ms and "12345" becomes 123. The
    // digits were checked above, because the cut drops the ones that ParseField would no longer
    // see.
    fraction.resize(3, '0');
    return ParseField(fraction, milliseconds);
}

} // namespace

std::string FormatClockTime(int64_t milliseconds) {
    // A negative count shows as zero; 3723004 gives seconds 3723 and then "01:02:03.004".
    if (milliseconds < 0)
        milliseconds = 0;
    const int64_t seconds = milliseconds / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", (long long)(seconds / 3600),
                  (long long)(seconds / 60 % 60), (long long)(seconds % 60),
                  (long long)(milliseconds % 1000));
    return text;
}

bool ParseClockTime(const std::string& text, int64_t& milliseconds) {
    const std::vector<std::string> fields = SplitFields(TrimText(text));
    if (fields.size() > 3)
        return false;
    int64_t seconds = 0, fraction = 0;
    if (!ParseSeconds(fields.back(), seconds, fraction))
        return false;
    int64_t total = seconds;
    int64_t scale = 60;
    // Walks the higher fields from right to left. For "1:30:05", i=1 adds 30*60 and i=0 adds
    // 1*3600. The leftmost field has no limit of 60, so "90:00" reads as 5400 s.
    for (size_t i = fields.size() - 1; i-- > 0; scale *= 60) {
        int64_t value = 0;
        // Whatever stands below a higher field is a clock's minutes or seconds.
        if (!ParseField(fields[i], value) || (i > 0 && value >= 60))
            return false;
        total += value * scale;
    }
    if (fields.size() > 1 && seconds >= 60)
        return false;
    milliseconds = total * 1000 + fraction;
    return true;
}

} // namespace cw
