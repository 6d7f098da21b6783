// The converter component running real conversions: the order and threads of its events,
// starting one after another or at once, stopping with and without waiting, pausing, and a
// randomized mix of all of them. Outputs are judged by ffprobe; a stopped or failed task must
// leave no output behind.
#include "converter/Ravelin.h"
#include "engine/ConverterFixtures.h"
#include "transcoder/OutputTemporary.h"
#include "util/SyncCall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

namespace cw {
namespace {

using namespace std::chrono_literals;
// Only a limit for a hang; nothing here measures time.
constexpr auto HangLimit = 60s;

struct TEvent {
    int32_t Index = 0;
    bool Finished = false;
    bool Failed = false;
    std::string Message;
    bool OnMainThread = false;
};

bool operator==(const TEvent& a, const TEvent& b) {
    return a.Index == b.Index && a.Finished == b.Finished && a.Failed == b.Failed &&
           a.Message == b.Message;
}

std::ostream& operator<<(std::ostream& out, const TEvent& e) {
    return out << "(" << e.Index << ", " << e.Finished << ", " << e.Failed << ", \"" << e.Message
               << "\")";
}

// What the component raised, from whichever threads it raised it on.
class TEventLog {
public:
    void Terminated(const TEvent& event) {
        std::lock_guard lock(Mutex_);
        Events_.push_back(event);
        Changed_.notify_all();
    }
    void Progress(int32_t index) {
        std::lock_guard lock(Mutex_);
        ProgressIndexes_.push_back(index);
        Changed_.notify_all();
    }
    // Serves the hand-overs to the main thread meanwhile, as every wait of a main thread must.
    bool WaitForAllDone() {
        const auto limit = std::chrono::steady_clock::now() + HangLimit;
        WaitUntil([&] { return Count(-1) > 0 || std::chrono::steady_clock::now() > limit; });
        return Count(-1) > 0;
    }
    bool WaitForProgress() {
        std::unique_lock lock(Mutex_);
        return Changed_.wait_for(lock, HangLimit, [this] { return !ProgressIndexes_.empty(); });
    }
    std::vector<TEvent> Events() const {
        std::lock_guard lock(Mutex_);
        return Events_;
    }
    std::vector<int32_t> ProgressIndexes() const {
        std::lock_guard lock(Mutex_);
        return ProgressIndexes_;
    }
    int Count(int32_t index) const {
        std::lock_guard lock(Mutex_);
        return CountLocked(index);
    }
    // The task events sorted by index, then the -1 event (threaded events come in any order).
    std::vector<TEvent> Sorted() const {
        std::vector<TEvent> events = Events();
        std::sort(events.begin(), events.end(), [](const TEvent& a, const TEvent& b) {
            return (a.Index < 0 ? INT32_MAX : a.Index) < (b.Index < 0 ? INT32_MAX : b.Index);
        });
        return events;
    }

private:
    int CountLocked(int32_t index) const {
        return int(std::count_if(Events_.begin(), Events_.end(),
                                 [index](const TEvent& e) { return e.Index == index; }));
    }

    mutable std::mutex Mutex_;
    std::condition_variable Changed_;
    std::vector<TEvent> Events_;
    std::vector<int32_t> ProgressIndexes_;
};

class Converter : public ::testing::Test {
protected:
    void SetUp() override {
        test::LoadConverterLibraries();
        Renew();
    }

    // A new component whose events go to a new log. The old component is destroyed first,
    // which waits for everything it started.
    void Renew(bool withTerminateHandler = true) {
        Ravelin.reset();
        Log = std::make_shared<TEventLog>();
        Ravelin = std::make_unique<TRavelin>();
        Ravelin->SetProgressInterval(100);
        Ravelin->SetOnProgress([log = Log](int32_t index, int32_t, int32_t, int32_t, float, float,
                                           int64_t, int32_t) { log->Progress(index); });
        if (withTerminateHandler)
            Ravelin->SetOnTerminate(
                [log = Log](int32_t index, bool finished, bool failed, const std::string& text) {
                    log->Terminated({index, finished, failed, text, IsMainThread()});
                });
    }

    std::string Output(int n) const { return Folder.File("out" + std::to_string(n) + ".avi"); }

    // Adds a task converting the short clip to Output(n); without output when output is false.
    int AddJob(int n, bool output = true, void (*tweak)(TOutputOptions&) = nullptr) {
        const int index = Ravelin->AddInput(test::ShortClip());
        EXPECT_GE(index, 0) << Ravelin->LastErrMsg();
        if (!output)
            return index;
        TOutputOptions options;
        options.VideoCodec = "mpeg4";
        options.AudioCodec = "mp2";
        if (tweak != nullptr)
            tweak(options);
        EXPECT_TRUE(Ravelin->AddOutput(index, Output(n), options)) << Ravelin->LastErrMsg();
        return index;
    }

    // A complete output: ffprobe sees the 160x120 MPEG-4 picture of about a second.
    void ExpectComplete(int n) {
        const std::string report =
            test::RunFfprobe(Output(n), "stream=codec_name,width,height:format=duration");
        EXPECT_NE(report.find("codec_name=mpeg4"), std::string::npos) << report;
        EXPECT_NE(report.find("width=160\nheight=120"), std::string::npos) << report;
        const size_t at = report.find("duration=");
        ASSERT_NE(at, std::string::npos) << report;
        const double seconds = std::stod(report.substr(at + 9));
        EXPECT_GT(seconds, 0.8) << report;
        EXPECT_LT(seconds, 1.3) << report;
    }

    test::TTempFolder Folder;
    std::shared_ptr<TEventLog> Log;
    std::unique_ptr<TRavelin> Ravelin;
};

const TEvent AllDone{-1, true, false, ""};

TEST_F(Converter, UnthreadedStartRunsEveryTaskOnTheCallersThreadBeforeReturning) {
    AddJob(0);
    AddJob(1);
    Ravelin->Start(0);
    const std::vector<TEvent> expected = {{0, true, false, ""}, {1, true, false, ""}, AllDone};
    EXPECT_EQ(Log->Events(), expected) << "in this order, before Start returned";
    for (const TEvent& event : Log->Events())
        EXPECT_TRUE(event.OnMainThread) << event;
    ExpectComplete(0);
    ExpectComplete(1);
}

// Concurrency 1 runs the tasks one after another; more than the task count starts them all.
TEST_F(Converter, ThreadedStartRunsEveryTaskOnThreadsOfItsOwn) {
    for (int concurrency : {1, 5}) {
        SCOPED_TRACE("concurrency " + std::to_string(concurrency));
        Renew();
        for (int n = 0; n < 3; ++n)
            AddJob(n);
        Ravelin->Start(concurrency);
        ASSERT_TRUE(Log->WaitForAllDone());
        const std::vector<TEvent> expected = {
            {0, true, false, ""}, {1, true, false, ""}, {2, true, false, ""}, AllDone};
        EXPECT_EQ(Log->Sorted(), expected);
        for (const TEvent& event : Log->Events())
            EXPECT_FALSE(event.OnMainThread) << event;
        // One task at a time: progress never goes back to an earlier task.
        const std::vector<int32_t> progress = Log->ProgressIndexes();
        if (concurrency == 1) {
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        }
        for (int n = 0; n < 3; ++n) {
            EXPECT_NE(std::find(progress.begin(), progress.end(), n), progress.end())
                << "task " << n << " reported no progress";
            ExpectComplete(n);
        }
    }
}

TEST_F(Converter, ATaskWithoutOutputFailsAtOnceAndTheNextOneStillRuns) {
    AddJob(0, false);
    AddJob(1);
    Ravelin->Start(1);
    ASSERT_TRUE(Log->WaitForAllDone());
    const std::vector<TEvent> expected = {
        {0, false, true, "At least one output file must be specified"},
        {1, true, false, ""},
        AllDone};
    EXPECT_EQ(Log->Sorted(), expected);
    ExpectComplete(1);
}

TEST_F(Converter, AFailureDuringTheConversionIsReportedAndLeavesNoOutput) {
    AddJob(0, true, [](TOutputOptions& o) { o.AudioSampleRate = 12345; }); // no MP2 rate
    AddJob(1);
    Ravelin->Start(1);
    ASSERT_TRUE(Log->WaitForAllDone());
    const std::vector<TEvent> events = Log->Sorted();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Index, 0);
    EXPECT_FALSE(events[0].Finished);
    EXPECT_TRUE(events[0].Failed);
    EXPECT_FALSE(events[0].Message.empty());
    EXPECT_EQ(events[1], (TEvent{1, true, false, ""}));
    EXPECT_FALSE(test::FileIsThere(Output(0)));
    ExpectComplete(1);
}

// The progress handler holds the worker until the stop request has been made, so the stop
// always meets a running conversion.
TEST_F(Converter, StopWithWaitReturnsOnceTheTaskHasStoppedAndItsOutputIsGone) {
    AddJob(0);
    AddJob(1);
    TRavelin* ravelin = Ravelin.get();
    std::atomic<bool> holding{false};
    Ravelin->SetOnProgress([&, ravelin](int32_t index, int32_t, int32_t, int32_t, float, float,
                                        int64_t, int32_t) {
        holding = true;
        Log->Progress(index);
        const auto limit = std::chrono::steady_clock::now() + HangLimit;
        while (!ravelin->Task(index).StopRequested() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(1ms);
    });
    Ravelin->Start(1);
    ASSERT_TRUE(Log->WaitForProgress());
    Ravelin->Stop(true);
    EXPECT_FALSE(test::FileIsThere(Output(0))) << "the partial output outlived Stop (True)";
    EXPECT_FALSE(Ravelin->Task(0).Running());
    ASSERT_TRUE(Log->WaitForAllDone());
    const std::vector<TEvent> expected = {{0, false, false, ""}, {1, false, false, ""}, AllDone};
    EXPECT_EQ(Log->Sorted(), expected);
    EXPECT_FALSE(test::FileIsThere(Output(1))) << "task 1 never ran";
    EXPECT_TRUE(test::FileIsThere(test::ShortClip()));
}

TEST_F(Converter, StopWithoutWaitReturnsWhileTheTaskStillRuns) {
    AddJob(0);
    std::atomic<bool> release{false};
    Ravelin->SetOnProgress(
        [&](int32_t index, int32_t, int32_t, int32_t, float, float, int64_t, int32_t) {
            Log->Progress(index);
            const auto limit = std::chrono::steady_clock::now() + HangLimit;
            while (!release && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(1ms);
        });
    Ravelin->Start(1);
    ASSERT_TRUE(Log->WaitForProgress());
    Ravelin->Stop(false); // would never return if it waited for the held worker
    EXPECT_EQ(Log->Count(0), 0) << "the task cannot have ended while its worker is held";
    release = true;
    ASSERT_TRUE(Log->WaitForAllDone());
    const std::vector<TEvent> expected = {{0, false, false, ""}, AllDone};
    EXPECT_EQ(Log->Sorted(), expected);
    Ravelin->ClearTasks(); // the worker is joined: the output is settled
    EXPECT_FALSE(test::FileIsThere(Output(0)));
}

// Paused before the start, the tasks halt at their first packet; a stop must wake them (no
// deadlock), a resume lets them finish.
TEST_F(Converter, PausedTasksStopOrFinishWhenWoken) {
    for (bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "resumed");
        Renew();
        AddJob(0);
        AddJob(1);
        Ravelin->Pause();
        Ravelin->Start(1);
        EXPECT_TRUE(Ravelin->Task(0).Running());
        if (stop) {
            Ravelin->Stop(true);
            EXPECT_FALSE(Ravelin->Task(0).Running());
        } else {
            Ravelin->Resume();
        }
        ASSERT_TRUE(Log->WaitForAllDone());
        const std::vector<TEvent> expected = {
            {0, !stop, false, ""}, {1, !stop, false, ""}, AllDone};
        EXPECT_EQ(Log->Sorted(), expected);
        if (stop) {
            EXPECT_FALSE(test::FileIsThere(Output(0)));
        } else {
            ExpectComplete(1);
        }
    }
}

TEST_F(Converter, ASecondStartWithoutClearTasksStartsNothing) {
    AddJob(0);
    Ravelin->Start(0);
    ASSERT_EQ(Log->Events().size(), 2u);
    Ravelin->Start(1);
    EXPECT_FALSE(Ravelin->Task(0).Running());
    Ravelin->Start(0);
    EXPECT_EQ(Log->Events().size(), 2u) << "no event for a task that ran before";
    Ravelin->Stop(true);
    EXPECT_EQ(Log->Events().size(), 2u) << "a terminated task ignores Stop";
    ExpectComplete(0);
}

TEST_F(Converter, WithoutATerminateHandlerTasksStillRunAndEnd) {
    Renew(false);
    AddJob(0);
    AddJob(1);
    Ravelin->Start(0);
    ExpectComplete(0);
    ExpectComplete(1);
}

// Freeing tasks while they run: each is stopped and waited for; an output is either complete
// or gone, never a stub. A task may finish while the one before it is being stopped, so the
// second round can meet a complete output of the first under its name: stopping the task that
// overwrites it must leave that one as it was.
TEST_F(Converter, ClearingOrDestroyingWhileTasksRunLeavesNoPartialOutput) {
    for (bool destroy : {false, true}) {
        Renew(destroy);
        AddJob(0);
        AddJob(1);
        AddJob(2);
        Ravelin->Start(2);
        if (destroy)
            Ravelin.reset();
        else
            Ravelin->ClearTasks();
        if (!destroy) {
            EXPECT_EQ(Ravelin->TaskCount(), 0);
        }
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE("output " + std::to_string(n) + (destroy ? " destroyed" : " cleared"));
            if (test::FileIsThere(Output(n)))
                ExpectComplete(n);
        }
    }
}

// With a log handler on the main thread, so that workers keep waiting for it.
TEST_F(Converter, RandomPauseResumeAndStopOverABatch) {
    const unsigned seed = test::RandomSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (CLIPWRIGHT_TEST_SEED repeats a run)");
    int logLines = 0;
    DefaultLogger().SetLogLevel(llVerbose);
    DefaultLogger().SetOnLog([&](const void*, uint64_t, TLogLevel, const std::string&) {
        EXPECT_TRUE(IsMainThread());
        ++logLines;
    });
    std::mt19937 random(seed);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    constexpr int Tasks = 4;
    for (int round = 0; round < 3; ++round) {
        Renew();
        for (int n = 0; n < Tasks; ++n) {
            std::filesystem::remove(Output(n));
            AddJob(n);
        }
        Ravelin->Start(pick(1, 3));
        for (int step = pick(2, 8); step > 0; --step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pick(0, 15)));
            switch (pick(0, 3)) {
            case 0:
            case 1:
                Ravelin->Pause();
                break;
            case 2:
                Ravelin->Resume();
                break;
            default:
                Ravelin->Stop(false);
            }
        }
        if (pick(0, 1) == 0)
            Ravelin->Resume();
        else
            Ravelin->Stop(pick(0, 1) == 1);
        ASSERT_TRUE(Log->WaitForAllDone()) << "round " << round;
        Ravelin->ClearTasks(); // joins the workers, so every output is settled
        EXPECT_EQ(Log->Count(-1), 1);
        std::map<int32_t, TEvent> ended;
        for (const TEvent& event : Log->Events())
            ended[event.Index] = event;
        for (int n = 0; n < Tasks; ++n) {
            SCOPED_TRACE("round " + std::to_string(round) + " task " + std::to_string(n));
            EXPECT_EQ(Log->Count(n), 1);
            EXPECT_FALSE(ended[n].Failed) << ended[n];
            if (ended[n].Finished)
                ExpectComplete(n);
            else
                EXPECT_FALSE(test::FileIsThere(Output(n)));
        }
    }
    DefaultLogger().SetOnLog(nullptr);
    DefaultLogger().SetLogLevel(llQuiet);
    EXPECT_GT(logLines, 0);
}

// Who owns an output: the component removes exactly the files its tasks created and did not
// finish; never a finished one, never through a link, never a file that was there before,
// which only a finished task replaces (keeping its permissions).
TEST_F(Converter, OnlyUnfinishedOutputsTheTaskCreatedAreRemoved) {
    enum TEnd { Converted, Failed, Stopped, StoppedAfterTheEnd };
    enum TName { Fresh, LinkToUserFile, LinkKeptAside, OlderFile };
    struct Case {
        TEnd End;
        TName Name;
        bool OutputStays;
    } const cases[] = {
        {Converted, Fresh, true},          {Failed, Fresh, false},
        {Stopped, Fresh, false},           {StoppedAfterTheEnd, Fresh, true},
        {Converted, LinkToUserFile, true}, {Failed, LinkToUserFile, true},
        {Stopped, LinkToUserFile, true},   {Converted, LinkKeptAside, true},
        {Converted, OlderFile, true},      {Failed, OlderFile, true},
        {Stopped, OlderFile, true},
    };
    const std::string older = "an older conversion";
    const std::string userFile = Folder.File("user.avi");
    for (const Case& c : cases) {
        SCOPED_TRACE("end " + std::to_string(c.End) + ", name " + std::to_string(c.Name));
        Renew();
        // The 3GP muxer refuses MP2 sound when the header is written, after the file exists.
        const std::string output = Folder.File(c.End == Failed ? "out.3gp" : "out.avi");
        std::filesystem::remove(output);
        std::filesystem::remove(Folder.File("out_1.avi"));
        std::ofstream(userFile) << "the user's own file";
        if (c.Name == OlderFile) {
            std::ofstream(output) << older;
            std::filesystem::permissions(output, std::filesystem::perms(0640));
        } else if (c.Name != Fresh) {
            std::filesystem::create_symlink(userFile, output);
        }
        Ravelin->SetKeepExistingFiles(c.Name == LinkKeptAside);
        const int index = Ravelin->AddInput(test::ShortClip());
        TOutputOptions options;
        options.VideoCodec = "mpeg4";
        options.AudioCodec = "mp2";
        ASSERT_TRUE(Ravelin->AddOutput(index, output, options)) << Ravelin->LastErrMsg();
        if (c.End == Stopped)
            Ravelin->SetOnProgress([&](int32_t, int32_t, int32_t, int32_t, float, float, int64_t,
                                       int32_t) { Ravelin->Task(index).RequestStop(); });
        Ravelin->Start(1);
        ASSERT_TRUE(Log->WaitForAllDone());
        if (c.End == StoppedAfterTheEnd)
            Ravelin->Stop(true);
        EXPECT_EQ(Log->Sorted().front().Finished,
                  c.End == Converted || c.End == StoppedAfterTheEnd);
        Ravelin->ClearTasks();

        EXPECT_EQ(test::FileIsThere(output) || std::filesystem::is_symlink(output), c.OutputStays);
        if (c.Name == OlderFile) {
            EXPECT_EQ(test::FileBytes(output) == older, c.End != Converted);
            EXPECT_EQ(std::filesystem::status(output).permissions(), std::filesystem::perms(0640));
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()), {}), 2)
                << "only the output and the user's file";
        } else if (c.Name != Fresh) {
            EXPECT_TRUE(std::filesystem::is_symlink(output)) << "the link is the user's";
            EXPECT_TRUE(test::FileIsThere(userFile)) << "and so is what it points at";
        }
        if (c.Name == LinkKeptAside) {
            EXPECT_EQ(test::FileBytes(userFile), "the user's own file");
            EXPECT_TRUE(test::FileIsThere(Folder.File("out_1.avi")));
        }
        std::filesystem::remove(output);
    }
}

// A finished output is read back before it counts: one shorter than its input declares gets a
// warning. Until then it has no name at all; it takes its name without replacing anything,
// the next free one when the name was taken meanwhile.
TEST_F(Converter, OutputsAreCheckedThenNamedWithoutReplacingAnything) {
    const std::string cutShort = Folder.File("cut.mkv");
    ASSERT_TRUE(test::MakeCutShortCopy(test::ShortClip(), cutShort));
    struct Case {
        const char* Name;
        bool CutShort;
        bool TakeTheName;
        const char* Written;
        const char* Warning;
    } const cases[] = {
        {"whole", false, false, "out.avi", ""},
        {"cut short", true, false, "out.avi", " s of the 1.0 s expected: the input ends early"},
        {"name taken meanwhile", false, true, "out_1.avi", ""},
    };
    const std::string output = Folder.File("out.avi");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Renew();
        std::filesystem::remove(output);
        std::filesystem::remove(Folder.File("out_1.avi"));
        Ravelin->SetKeepExistingFiles(true);
        const int index = Ravelin->AddInput(c.CutShort ? cutShort : test::ShortClip());
        TOutputOptions options;
        options.VideoCodec = "mpeg4";
        options.AudioCodec = "mp2";
        ASSERT_TRUE(Ravelin->AddOutput(index, output, options)) << Ravelin->LastErrMsg();
        std::atomic<bool> namedEarly{false}, taken{false};
        Ravelin->SetOnProgress(
            [&](int32_t, int32_t, int32_t, int32_t, float, float, int64_t, int32_t) {
                if (!taken && test::FileIsThere(output))
                    namedEarly = true;
                if (c.TakeTheName && !taken.exchange(true))
                    std::ofstream(output) << "someone else's";
            });
        Ravelin->Start(1);
        ASSERT_TRUE(Log->WaitForAllDone());
        EXPECT_TRUE(Log->Sorted().front().Finished);
        EXPECT_FALSE(namedEarly) << "a name stood for a partial output";
        const std::string warning = Ravelin->Task(index).OutputWarning();
        EXPECT_EQ(warning.empty(), *c.Warning == '\0') << warning;
        EXPECT_NE(warning.find(c.Warning), std::string::npos) << warning;
        EXPECT_EQ(Ravelin->Task(index).OutputClaims().front().FileName, Folder.File(c.Written));
        EXPECT_GT(test::FileBytes(Folder.File(c.Written)).size(), 1000u);
        if (c.TakeTheName) {
            EXPECT_EQ(test::FileBytes(output), "someone else's");
        }
        for (const auto& entry : std::filesystem::directory_iterator(Folder.Path())) {
            EXPECT_FALSE(IsOutputTemporaryName(entry.path().filename().string()));
        }
    }
}

// An output that cannot be created fails its task with the system's reason.
TEST_F(Converter, AnOutputThatCannotBeCreatedSaysWhy) {
    std::ofstream(Folder.File("plain.txt")) << "not a folder";
    for (const char* name : {"no such folder/out.avi", "plain.txt/out.avi"}) {
        Renew();
        const int index = Ravelin->AddInput(test::ShortClip());
        const std::string output = Folder.File(name);
        ASSERT_TRUE(Ravelin->AddOutput(index, output));
        Ravelin->Start(1);
        ASSERT_TRUE(Log->WaitForAllDone());
        const TEvent ended = Log->Sorted().front();
        EXPECT_TRUE(ended.Failed);
        const std::string reason = name[0] == 'n' ? "No such file or directory" : "Not a directory";
        EXPECT_EQ(ended.Message, "Could not open '" + output + "': " + reason);
    }
}

} // namespace
} // namespace cw
