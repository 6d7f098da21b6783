// The conversion queue's runner with real conversions: every command in every state, which
// rows a run takes up, and the pool of several files at once. Inputs are read at their own
// pace ("re"), so a long file is surely still converting when a command comes.
#include "engine/ConverterFixtures.h"
#include "job/QueueRunner.h"
#include "util/SyncCall.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace cw {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Tones made once per test program: a long one that converts for 20 s at its own pace and
// short ones of 1 s.
const std::string& Tone(const std::string& name) {
    static test::TTempFolder folder;
    static std::map<std::string, std::string> made;
    auto [entry, fresh] = made.try_emplace(name, folder.File(name + ".wav"));
    if (fresh) {
        EXPECT_TRUE(test::MakeToneFile(entry->second, name.starts_with("long") ? 20.0 : 1.0));
    }
    return entry->second;
}

// Serves the runner's reports (they come through the main thread's queue) until done holds;
// a minute turns a hang into a failure.
void WaitFor(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    WaitUntil([&] { return done() || std::chrono::steady_clock::now() > giveUp; });
    EXPECT_TRUE(done()) << "gave up waiting after a minute";
}

class QueueRunner : public testing::Test {
protected:
    static void SetUpTestSuite() { test::LoadConverterLibraries(); }

    void SetUp() override {
        Choice.FormatIndex = 3; // MP3, quick to encode
        Choice.PresetIndex = 1;
        SelectFormat(Choice.FormatIndex, Choice.Naming);
        Choice.Naming.OutputFolder = Out.Path().string() + "/";
        Choice.ExtraInputOptions = "re=1";
        rQueueEvents events;
        events.StateChanged = [this](TQueueState state) { States.push_back(state); };
        events.RunEnded = [this](const rRunSummary& summary) { Runs.push_back(summary); };
        Runner.SetEvents(events);
    }

    uint64_t AddRow(const std::string& tone, TFileStatus status = TFileStatus::fsWaiting) {
        rQueueRow row;
        row.Record.FileName = Tone(tone);
        row.Status = status;
        return Model.Append(row);
    }
    TFileStatus StatusOf(uint64_t id) const {
        const rQueueRow* row = Model.Row(id);
        return row ? row->Status : TFileStatus::fsReading;
    }
    std::string Output(const std::string& tone) const { return Out.File(tone + ".mp3"); }
    void WaitUntilConverting(uint64_t id) {
        WaitFor([&] { return Model.Row(id) && Model.Row(id)->Progressed; });
    }
    // Idle, and every conversion's thread gone, also those of removed rows.
    void WaitUntilIdle() {
        WaitFor([&] {
            return Runner.State() == TQueueState::qsIdle && !Runner.HasConversionsUnderWay();
        });
    }

    test::TTempFolder Out;
    TQueueModel Model;
    TQueueRunner Runner{Model};
    rJobChoice Choice;
    std::vector<TQueueState> States;
    std::vector<rRunSummary> Runs;
};

enum class TCommand { Start, Stop, Pause, Resume, Add, Remove };

const char* Name(TCommand command) {
    constexpr const char* names[] = {"Start", "Stop", "Pause", "Resume", "Add", "Remove"};
    return names[static_cast<int>(command)];
}

const char* Name(TQueueState state) {
    constexpr const char* names[] = {"idle", "running", "paused", "stopping"};
    return names[static_cast<int>(state)];
}

struct rCommandCase {
    TQueueState From;
    TCommand Command;
    TQueueState To; // right after the command
    // How the long file's row and the row the case adds ends up once the runner is idle again.
    TFileStatus LongEnds;
    TFileStatus AddedEnds = TFileStatus::fsWaiting;
};

// Every command in every state. The long file converts in every state but idle; the case's
// commands are applied at once, before any report of the conversion is served, so a stopping
// runner is still stopping when its command comes. Afterwards a running or paused runner is
// stopped, and nothing of a stopped conversion may remain.
TEST_F(QueueRunner, EveryCommandInEveryState) {
    using S = TQueueState;
    using F = TFileStatus;
    constexpr F kGone = F::fsReading; // what StatusOf says of a row no longer listed
    const rCommandCase cases[] = {
        {S::qsIdle, TCommand::Start, S::qsRunning, F::fsStopped},
        {S::qsIdle, TCommand::Stop, S::qsIdle, F::fsWaiting},
        {S::qsIdle, TCommand::Pause, S::qsIdle, F::fsWaiting},
        {S::qsIdle, TCommand::Resume, S::qsIdle, F::fsWaiting},
        {S::qsIdle, TCommand::Add, S::qsIdle, F::fsWaiting, F::fsWaiting},
        {S::qsIdle, TCommand::Remove, S::qsIdle, kGone},
        {S::qsRunning, TCommand::Start, S::qsRunning, F::fsStopped},
        {S::qsRunning, TCommand::Stop, S::qsStopping, F::fsStopped},
        {S::qsRunning, TCommand::Pause, S::qsPaused, F::fsStopped},
        {S::qsRunning, TCommand::Resume, S::qsRunning, F::fsStopped},
        // Joins the run: with two at a time it converts beside the long file.
        {S::qsRunning, TCommand::Add, S::qsRunning, F::fsStopped, F::fsDone},
        {S::qsRunning, TCommand::Remove, S::qsRunning, kGone}, // until its conversion stopped
        {S::qsPaused, TCommand::Start, S::qsPaused, F::fsStopped},
        {S::qsPaused, TCommand::Stop, S::qsStopping, F::fsStopped},
        {S::qsPaused, TCommand::Pause, S::qsPaused, F::fsStopped},
        {S::qsPaused, TCommand::Resume, S::qsRunning, F::fsStopped},
        {S::qsPaused, TCommand::Add, S::qsPaused, F::fsStopped, F::fsWaiting},
        {S::qsPaused, TCommand::Remove, S::qsPaused, kGone},
        {S::qsStopping, TCommand::Start, S::qsStopping, F::fsStopped},
        {S::qsStopping, TCommand::Stop, S::qsStopping, F::fsStopped},
        {S::qsStopping, TCommand::Pause, S::qsStopping, F::fsStopped},
        {S::qsStopping, TCommand::Resume, S::qsStopping, F::fsStopped},
        {S::qsStopping, TCommand::Add, S::qsStopping, F::fsStopped, F::fsWaiting},
        {S::qsStopping, TCommand::Remove, S::qsStopping, kGone},
    };
    for (const rCommandCase& c : cases) {
        SCOPED_TRACE(std::string(Name(c.Command)) + " while " + Name(c.From));
        const uint64_t longRow = AddRow("long");
        if (c.From != S::qsIdle) {
            ASSERT_TRUE(Runner.Start(Choice, 2));
            WaitUntilConverting(longRow);
        }
        if (c.From == S::qsPaused)
            Runner.Pause();
        if (c.From == S::qsStopping)
            Runner.Stop();
        ASSERT_EQ(Runner.State(), c.From);
        const uint64_t runBefore = Runner.CurrentRun();

        uint64_t added = 0;
        switch (c.Command) {
        case TCommand::Start:
            EXPECT_EQ(Runner.Start(Choice, 2), c.From == S::qsIdle);
            break;
        case TCommand::Stop:
            Runner.Stop();
            break;
        case TCommand::Pause:
            Runner.Pause();
            break;
        case TCommand::Resume:
            Runner.Resume();
            break;
        case TCommand::Add:
            added = AddRow("short");
            break;
        case TCommand::Remove:
            Runner.Remove(longRow);
            break;
        }
        EXPECT_EQ(Runner.State(), c.To);
        if (c.Command == TCommand::Start) {
            EXPECT_EQ(Runner.CurrentRun(), runBefore + (c.From == S::qsIdle ? 1 : 0));
        }

        if (c.AddedEnds == F::fsDone)
            WaitFor([&] { return StatusOf(added) == F::fsDone; });
        if (Runner.State() == S::qsRunning && Model.Row(longRow))
            WaitUntilConverting(longRow);
        Runner.Stop();
        WaitUntilIdle();
        EXPECT_EQ(StatusOf(longRow), c.LongEnds);
        if (added != 0) {
            EXPECT_EQ(StatusOf(added), c.AddedEnds);
        }
        EXPECT_FALSE(fs::exists(Output("long"))) << "a stopped conversion leaves nothing";
        EXPECT_EQ(fs::exists(Output("short")), c.AddedEnds == F::fsDone);

        Runner.Remove(longRow);
        Runner.Remove(added);
        fs::remove(Output("short"));
        ASSERT_EQ(Model.Count(), 0);
    }
}

// A run takes up every row that is not done, wherever it lies, each once: a failure or a
// stop in the middle of the list never makes it convert the done rows after it again, a row
// still being read joins once read, and rows marked for converting again are converted again.
TEST_F(QueueRunner, ARunConvertsEachRowNotDoneOnce) {
    struct rCase {
        const char* Label;
        std::vector<TFileStatus> Before;
        int Concurrency;
        std::vector<TFileStatus> After;
    };
    using F = TFileStatus;
    const rCase cases[] = {
        {"done rows between others",
         {F::fsDone, F::fsWaiting, F::fsDone, F::fsStopped},
         2,
         {F::fsDone, F::fsDone, F::fsDone, F::fsDone}},
        {"after a failed and a stopped row",
         {F::fsFailed, F::fsDone, F::fsStopped, F::fsDone},
         1,
         {F::fsDone, F::fsDone, F::fsDone, F::fsDone}},
        {"all done", {F::fsDone, F::fsDone}, 1, {F::fsDone, F::fsDone}},
        {"a row still being read joins once read",
         {F::fsReading, F::fsWaiting},
         1,
         {F::fsDone, F::fsDone}},
    };
    Choice.ExtraInputOptions.clear();
    for (const rCase& c : cases) {
        SCOPED_TRACE(c.Label);
        std::vector<uint64_t> rows;
        for (size_t i = 0; i < c.Before.size(); ++i)
            rows.push_back(AddRow("short" + std::to_string(i), c.Before[i]));
        Runs.clear();
        ASSERT_TRUE(Runner.Start(Choice, c.Concurrency));
        for (size_t i = 0; i < rows.size(); ++i)
            if (c.Before[i] == F::fsReading) {
                // The run waits for it, the rest converted, until it is read.
                WaitFor([&] { return StatusOf(rows.back()) == F::fsDone; });
                EXPECT_EQ(Runner.State(), TQueueState::qsRunning);
                Model.Change(rows[i], [](rQueueRow& row) { row.Status = F::fsWaiting; });
            }
        WaitUntilIdle();
        int converted = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(StatusOf(rows[i]), c.After[i]) << "row " << i;
            const bool wanted = c.Before[i] != F::fsDone && c.After[i] == F::fsDone;
            converted += wanted;
            EXPECT_EQ(fs::exists(Output("short" + std::to_string(i))), wanted) << "row " << i;
            EXPECT_FALSE(fs::exists(Out.File("short" + std::to_string(i) + "_1.mp3")));
        }
        ASSERT_EQ(Runs.size(), 1u);
        EXPECT_EQ(Runs[0].Converted, converted);
        EXPECT_FALSE(Runs[0].Stopped);

        // Marked for converting again, a done row converts again.
        Runner.ConvertAgain({rows.back()});
        EXPECT_EQ(StatusOf(rows.back()), F::fsWaiting);
        ASSERT_TRUE(Runner.Start(Choice, c.Concurrency));
        WaitUntilIdle();
        EXPECT_EQ(StatusOf(rows.back()), F::fsDone);
        EXPECT_TRUE(fs::exists(Model.Row(rows.back())->OutputPath));

        for (uint64_t row : rows)
            Runner.Remove(row);
        fs::remove_all(Out.Path());
        fs::create_directory(Out.Path());
    }
}

// With two at a time the pool is continuous: short files keep converting beside a long one,
// each starting as soon as the one before it ends. A file that cannot be opened fails alone,
// with its reason, and never shows as done.
TEST_F(QueueRunner, ASlotTakesTheNextRowAsSoonAsItFrees) {
    const uint64_t longRow = AddRow("long");
    rQueueRow missing;
    missing.Record.FileName = Out.File("missing.wav");
    const uint64_t missingRow = Model.Append(missing);
    std::vector<uint64_t> shorts;
    for (int i = 0; i < 3; ++i)
        shorts.push_back(AddRow("short" + std::to_string(i)));

    ASSERT_TRUE(Runner.Start(Choice, 2));
    WaitFor([&] { return StatusOf(shorts.back()) == TFileStatus::fsDone; });
    EXPECT_EQ(StatusOf(longRow), TFileStatus::fsConverting) << "20 s at its own pace";
    EXPECT_EQ(StatusOf(missingRow), TFileStatus::fsFailed);
    EXPECT_NE(Model.Row(missingRow)->Message.find("missing.wav"), std::string::npos)
        << Model.Row(missingRow)->Message;
    for (uint64_t row : shorts)
        EXPECT_EQ(StatusOf(row), TFileStatus::fsDone);
    EXPECT_EQ(Model.Row(shorts[0])->OutputPath, Output("short0"));
    EXPECT_EQ(Runner.ConvertingRows(), std::vector<uint64_t>{longRow});
    EXPECT_GT(Runner.DoneFraction(), 0.0);

    Runner.Stop(true); // as a signal stops it: the row is left for the next run
    WaitUntilIdle();
    EXPECT_EQ(StatusOf(longRow), TFileStatus::fsWaiting);
    ASSERT_EQ(Runs.size(), 1u);
    EXPECT_TRUE(Runs[0].Stopped);
    EXPECT_EQ(Runs[0].Converted, 3);
    EXPECT_EQ(Runs[0].Failed, 1);
    EXPECT_EQ(States, (std::vector<TQueueState>{TQueueState::qsRunning, TQueueState::qsStopping,
                                                TQueueState::qsIdle}));
}

} // namespace
} // namespace cw
