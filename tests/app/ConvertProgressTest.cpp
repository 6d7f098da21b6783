#include "queue/ConvertProgress.h"
#include "queue/QueueState.h"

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

// Statuses a row reaches, written as one letter each: d done, f failed, s stopped,
// w waiting (never converted).
TConvertQueueState QueueOf(const std::string& statuses) {
    TConvertQueueState queue;
    for (size_t row = 0; row < statuses.size(); ++row) {
        queue.Append();
        const int r = int(row);
        if (statuses[row] != 'w')
            queue.Started(r);
        queue.Progressed(r, QStringLiteral("37.51%"));
        if (statuses[row] == 'd')
            queue.Finished(r);
        else if (statuses[row] == 'f')
            queue.Failed(r, QStringLiteral("broken"));
        else if (statuses[row] == 's')
            queue.Stopped(r);
    }
    return queue;
}

TEST(ConvertQueueState, RunStartsAfterTheLeadingDoneRows) {
    struct Case {
        const char* Statuses;
        int First;
    } cases[] = {
        {"ddw", 2}, {"dwd", 1}, // only the leading run is skipped
        {"dd", 2},              // all done: nothing to convert
        {"wd", 0},  {"fd", 0},  {"sd", 0}, {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueueOf(c.Statuses).FirstRowToConvert(), c.First) << c.Statuses;
}

TEST(ConvertQueueState, EndsKeepOrReplaceTheProgressText) {
    const TConvertQueueState queue = QueueOf("dfs");
    EXPECT_EQ(queue.Row(0).Progress, QStringLiteral("100%"));
    EXPECT_EQ(queue.Row(1).Progress, QStringLiteral("37.51%")) << "a failed file keeps its last";
    EXPECT_EQ(queue.Row(1).Message, QStringLiteral("broken"));
    EXPECT_EQ(queue.Row(2).Progress, QStringLiteral("37.51%"));
    TConvertQueueState again = queue;
    again.Started(1);
    EXPECT_TRUE(again.Row(1).Message.isEmpty()) << "a new attempt forgets the old failure";
    again.Remove(0);
    EXPECT_EQ(again.Row(0).Status, TFileStatus::fsConverting);
}

} // namespace
} // namespace cw
