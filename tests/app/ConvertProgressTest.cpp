#include "queue/ConvertProgress.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(ConvertProgress, TextAndBarPosition) {
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    struct Case {
        int32_t CurrentMs, TotalMs;
        const char* Text;
        int Position;
    } cases[] = {
        {3751, 10000, "37.51%", 37},
        {0, 10000, "0.00%", 0},
        {10000, 10000, "100.00%", 100},
        {9999, 10000, "99.99%", 99}, // the bar truncates, never rounds up
        {1, 3, "33.33%", 33},
        // ×100 would overflow 32 bits; the arithmetic is 64-bit.
        {2000000000, 2100000000, "95.24%", 95},
        // An unknown total shows the output time reached and keeps the bar at rest.
        {83000, -1, "00:01:23", 0},
        {500, 0, "00:00:00", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgressText(c.CurrentMs, c.TotalMs, point).toStdString(), c.Text)
            << c.CurrentMs << "/" << c.TotalMs;
        EXPECT_EQ(ProgressPosition(c.CurrentMs, c.TotalMs), c.Position)
            << c.CurrentMs << "/" << c.TotalMs;
    }
}

TEST(ConvertProgress, DecimalSeparatorOfTheLocale) {
    const QLocale comma(QLocale::German, QLocale::Germany);
    EXPECT_EQ(ProgressText(3751, 10000, comma), QStringLiteral("37,51%"));
}

// What the progress column says of a row in each status: a percentage only while it
// converts, "100%" only once done, never a percentage for a file that failed or stopped.
TEST(ConvertProgress, RowTextFollowsTheStatus) {
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    using F = TFileStatus;
    struct Case {
        F Status;
        bool Progressed;
        const char* Text;
    } cases[] = {
        {F::fsReading, false, "Reading..."}, {F::fsWaiting, false, ""},
        {F::fsConverting, false, ""},        {F::fsConverting, true, "37.51%"},
        {F::fsDone, true, "100%"},           {F::fsFailed, true, "Failed"},
        {F::fsFailed, false, "Failed"},      {F::fsStopped, true, "Stopped"},
        {F::fsWarned, true, "100% \u26A0"},
    };
    for (const Case& c : cases) {
        rQueueRow row;
        row.Status = c.Status;
        row.Progressed = c.Progressed;
        row.DoneMs = 3751;
        row.TotalMs = 10000;
        EXPECT_EQ(RowProgressText(row, point).toStdString(), c.Text)
            << static_cast<int>(c.Status) << c.Progressed;
    }
}

} // namespace
} // namespace cw
