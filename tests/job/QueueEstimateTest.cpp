#include "job/QueueEstimate.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace cw {
namespace {

using namespace std::chrono_literals;
using TClock = TQueueEstimate::TClock;

enum class TKind { Progress, Finished, Dropped, Pause, Resume };

struct rEvent {
    int AtSecond;
    TKind Kind;
    size_t File = 0;
    double DoneSeconds = 0;
    int LengthSeconds = -1;
};

// Reports of steady work on one file: every second from `from` to `to`, at `rate` media
// seconds per second, starting at `done` media seconds.
std::vector<rEvent> Steady(size_t file, int from, int to, double done, double rate,
                           int length = -1) {
    std::vector<rEvent> events;
    for (int second = from; second <= to; ++second)
        events.push_back({second, TKind::Progress, file, done + (second - from) * rate, length});
    return events;
}

struct rHistory {
    const char* Label;
    std::vector<int64_t> LengthsSeconds;
    std::vector<std::vector<rEvent>> Parts;
    int AskAtSecond;
    std::optional<int> SecondsLeft; // none: the estimate is hidden
};

class QueueEstimateHistory : public testing::TestWithParam<rHistory> {};

TEST_P(QueueEstimateHistory, TellsTheTimeLeft) {
    const rHistory& history = GetParam();
    const TClock::time_point start{};
    std::vector<int64_t> lengths;
    for (int64_t seconds : history.LengthsSeconds)
        lengths.push_back(seconds < 0 ? -1 : seconds * 1000);
    TQueueEstimate estimate;
    estimate.Begin(lengths, start);
    for (const std::vector<rEvent>& part : history.Parts)
        for (const rEvent& event : part) {
            const TClock::time_point at = start + std::chrono::seconds(event.AtSecond);
            switch (event.Kind) {
            case TKind::Progress:
                estimate.Progress(event.File, int64_t(event.DoneSeconds * 1000),
                                  event.LengthSeconds < 0 ? -1 : event.LengthSeconds * 1000, at);
                break;
            case TKind::Finished:
                estimate.Finished(event.File, at);
                break;
            case TKind::Dropped:
                estimate.Dropped(event.File, at);
                break;
            case TKind::Pause:
                estimate.Pause(at);
                break;
            case TKind::Resume:
                estimate.Resume(at);
                break;
            }
        }
    const auto left = estimate.TimeLeft(start + std::chrono::seconds(history.AskAtSecond));
    ASSERT_EQ(left.has_value(), history.SecondsLeft.has_value());
    if (left) {
        EXPECT_EQ(left->count(), *history.SecondsLeft);
    }
}

// Three files of a minute each unless a case says otherwise; "2x" converts two media
// seconds per second.
INSTANTIATE_TEST_SUITE_P(
    Histories, QueueEstimateHistory,
    testing::Values(
        // 20 of 180 media seconds done in 10 s: 160 left at 2x.
        rHistory{"Steady", {60, 60, 60}, {Steady(0, 1, 10, 2, 2)}, 10, 80},
        rHistory{"HiddenWhileStarting", {60, 60, 60}, {Steady(0, 1, 2, 2, 2)}, 2, std::nullopt},
        // The first file took 120 s at half speed, the next two run at 2x: after half a
        // minute of fast work the slow start no longer counts (the whole history would
        // say 40 s).
        rHistory{"SlowFirstFile",
                 {60, 60, 60},
                 {Steady(0, 1, 120, 0.5, 0.5),
                  {{120, TKind::Progress, 0, 60}, {120, TKind::Finished, 0}},
                  Steady(1, 121, 150, 2, 2),
                  {{150, TKind::Finished, 1}},
                  Steady(2, 151, 160, 2, 2)},
                 160,
                 20},
        // A failed file leaves nothing to do: its last 40 media seconds are not waited for.
        rHistory{"FailedFile",
                 {60, 60, 60},
                 {Steady(0, 1, 30, 2, 2),
                  {{30, TKind::Finished, 0}},
                  Steady(1, 31, 40, 2, 2),
                  {{40, TKind::Dropped, 1}},
                  Steady(2, 41, 50, 2, 2)},
                 50,
                 20},
        rHistory{"StoppedQueue",
                 {60, 60, 60},
                 {Steady(0, 1, 10, 2, 2),
                  {{10, TKind::Dropped, 0}, {10, TKind::Dropped, 1}, {10, TKind::Dropped, 2}}},
                 11,
                 std::nullopt},
        rHistory{"HiddenWhilePaused",
                 {60, 60, 60},
                 {Steady(0, 1, 10, 2, 2), {{10, TKind::Pause}}},
                 20,
                 std::nullopt},
        // A pause of 100 s is no slower work: the rate after it is still 2x.
        rHistory{"PauseNotCountedAsWork",
                 {60, 60, 60},
                 {Steady(0, 1, 10, 2, 2),
                  {{10, TKind::Pause}, {110, TKind::Resume}},
                  Steady(0, 111, 115, 22, 2)},
                 115,
                 75},
        // Lengths learnt from progress stand in for the files not started yet.
        rHistory{"UnknownLengths", {-1, -1, -1}, {Steady(0, 1, 10, 2, 2, 60)}, 10, 80},
        rHistory{"NothingKnown", {-1, -1}, {Steady(0, 1, 10, 2, 2)}, 10, std::nullopt}),
    [](const testing::TestParamInfo<rHistory>& info) { return info.param.Label; });

TEST(QueueEstimate, TimeText) {
    std::tm finish{};
    finish.tm_hour = 14;
    finish.tm_min = 32;
    EXPECT_EQ(QueueTimeText(25s, finish), "less than a minute left, done at 14:32");
    EXPECT_EQ(QueueTimeText(170s, finish), "about 3 min left, done at 14:32");
    finish.tm_hour = 9;
    finish.tm_min = 5;
    EXPECT_EQ(QueueTimeText(3900s, finish), "about 1 h 05 min left, done at 09:05");
}

} // namespace
} // namespace cw
