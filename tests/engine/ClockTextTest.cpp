// Times as the Trim page shows them and as a user types them.
#include "util/ClockText.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// Each typed text is parsed, and a valid one must give the expected milliseconds and format back
// in padded hours:minutes:seconds.milliseconds; "90", for example, reads as 90000 ms and shows as
// "00:01:30.000".
TEST(ClockText, TypedTimesReadAsAClockAndWriteBackInFull) {
    struct rCase {
        const char* Typed;
        bool Valid;
        int64_t Milliseconds;
        // Hours are not capped at two digits, so 100 hours writes back as "100:00:00.000".
        const char* Shown; // as written back
    } const cases[] = {
        {"00:00:13.000", true, 13000, "00:00:13.000"},
        {" 1:02:03.5 ", true, 3723500, "01:02:03.500"},
        {"13", true, 13000, "00:00:13.000"},
        {"90", true, 90000, "00:01:30.000"},
        {"2:05,25", true, 125250, "00:02:05.250"},
        {"0.1239", true, 123, "00:00:00.123"}, // cut, not rounded, to milliseconds
        {"100:00:00", true, 360000000, "100:00:00.000"},
        {"1:60", false, 0, ""},
        {"1:75:00", false, 0, ""},
        {"1:2:3:4", false, 0, ""},
        {"", false, 0, ""},
        {"12.", false, 0, ""},
        {"-5", false, 0, ""},
        {"1:a", false, 0, ""},
        {"1e3", false, 0, ""},
    };
    for (const rCase& c : cases) {
        // The -1 sentinel lets the else branch check that a rejected text leaves the output
        // untouched.
        int64_t milliseconds = -1;
        EXPECT_EQ(ParseClockTime(c.Typed, milliseconds), c.Valid) << c.Typed;
        if (c.Valid) {
            EXPECT_EQ(milliseconds, c.Milliseconds) << c.Typed;
            // The parsed value is formatted, not the typed text, so "2:05,25" comes back with a
            // dot and three digits.
            EXPECT_EQ(FormatClockTime(milliseconds), c.Shown) << c.Typed;
        } else {
            EXPECT_EQ(milliseconds, -1) << c.Typed << ": untouched";
        }
    }
}

} // namespace
} // namespace cw
