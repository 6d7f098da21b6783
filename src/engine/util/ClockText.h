#pragma once

#include <cstdint>
#include <string>

// Times as a user reads and types them on a clock: "hh:mm:ss.mmm".
namespace cw {

// milliseconds (0 or more) as "hh:mm:ss.mmm"; hours past 99 keep all their digits.
std::string FormatClockTime(int64_t milliseconds);

// Reads "hh:mm:ss.mmm" or a shorter form of it ("mm:ss.mmm", "ss.mmm", "ss"; the fraction
// has any number of digits, after '.' or ',', and is cut to milliseconds), with blanks around
// it. The minutes and seconds below a higher field are under 60; a lone count of seconds may
// be any ("90" is 00:01:30). False, and milliseconds untouched, for anything else.
bool ParseClockTime(const std::string& text, int64_t& milliseconds);

} // namespace cw
