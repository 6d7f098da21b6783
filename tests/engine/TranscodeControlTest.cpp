// Controlling a run from outside: a stop request from another thread, pausing, and a write
// error. Each way out leaves a consistent state: a stopped output is complete up to the stop,
// a failed one is removed.
#include "engine/TranscodeFixtures.h"

#include "util/SyncCall.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sys/resource.h>
#include <thread>

namespace cw {
namespace {

using namespace std::chrono_literals;

// Generous: a run that has not ended by then hangs.
constexpr auto HangLimit = 120s;

class TranscodeControl : public test::TranscodeRun {
protected:
    // A long input converted at its own pace ("re"), reporting progress often; the output time
    // reached so far is kept in ReachedMs.
    std::string PreparePaced(const std::string& name, const test::TOptionList& options) {
        test::TOptionList paced = options;
        paced.push_back({"re", ""});
        const std::string output = Prepare({{test::LongFixture()}}, paced, name);
        Engine.SetProgressIntervalUs(20000);
        Engine.SetProgressNotify([this](TCustomFFmpeg&, const TProgressInfo& progress) {
            ReachedMs = progress.CurrentDurationMs;
        });
        return output;
    }

    // Waits until the run has written at least ms of output or has ended. The worker hands
    // its log lines to this thread, so the wait keeps serving them.
    void WaitForOutputTime(int ms, const std::future<void>& run) {
        while (ReachedMs < ms && !Ended(run))
            WaitAndProcessPendingCalls(1ms);
    }

    static bool Ended(const std::future<void>& run) {
        return run.wait_for(0s) == std::future_status::ready;
    }

    // Runs the prepared job on a worker thread.
    std::future<void> Start() {
        return std::async(std::launch::async, [this] { Engine.Run(); });
    }

    // Waits for the run to end; a run that does not end is resumed and stopped so that the
    // test can report the hang instead of waiting for ever.
    bool Ends(std::future<void>& run) {
        const auto limit = std::chrono::steady_clock::now() + HangLimit;
        while (!Ended(run) && std::chrono::steady_clock::now() < limit)
            WaitAndProcessPendingCalls(1ms);
        if (Ended(run))
            return true;
        Engine.RequestStop();
        Engine.Resume();
        while (!Ended(run))
            WaitAndProcessPendingCalls(1ms);
        return false;
    }

    std::atomic<int> ReachedMs{0};
};

TEST_F(TranscodeControl, StopFromAnotherThreadEndsTheOutputWhereItStopped) {
    struct TCase {
        const char* Name;
        test::TOptionList Options;
        const char* Output;
    };
    const TCase cases[] = {
        {"copied", {{"vcodec", "copy"}}, "stopped.avi"},
        {"encoded", {{"vcodec", "mpeg4"}}, "stopped.mkv"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ReachedMs = 0;
        PreparePaced(c.Output, c.Options);
        auto run = Start();
        WaitForOutputTime(1000, run);
        const int stoppedAt = ReachedMs;
        Engine.RequestStop();
        ASSERT_TRUE(Ends(run));
        EXPECT_FALSE(Engine.Failed()) << Engine.FailureMessage();
        EXPECT_FALSE(Engine.Finished());
        // The trailer was written: the whole output reads back, and it ends near the stop,
        // far from the input's 20 s.
        const std::string written = test::WrittenFile(Engine);
        const auto packets = test::ProbePackets(written, "v");
        ASSERT_FALSE(packets.empty());
        EXPECT_GE(packets.back().Pts + 0.04, stoppedAt / 1000.0);
        EXPECT_LT(packets.back().Pts, 10.0);
        EXPECT_NEAR(test::ProbeDuration(written), packets.back().Pts + 0.04, 0.05);
    }
}

TEST_F(TranscodeControl, StopEndsAPausedRun) {
    struct TCase {
        const char* Name;
        bool PauseBeforeStart;
        const char* Output;
    };
    const TCase cases[] = {{"paused mid-run", false, "paused.avi"},
                           {"paused before it started", true, "paused-early.avi"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ReachedMs = 0;
        PreparePaced(c.Output, {{"vcodec", "copy"}});
        if (c.PauseBeforeStart)
            Engine.Pause();
        auto run = Start();
        if (!c.PauseBeforeStart) {
            WaitForOutputTime(200, run);
            Engine.Pause();
        }
        EXPECT_TRUE(Engine.Paused());
        Engine.RequestStop();
        ASSERT_TRUE(Ends(run)) << "the paused run did not end";
        EXPECT_FALSE(Engine.Failed()) << Engine.FailureMessage();
        EXPECT_FALSE(Engine.Finished());
        // A stopped run keeps its output, with the trailer: it reads back, with whatever was
        // written before the pause.
        const std::string written = test::WrittenFile(Engine);
        EXPECT_EQ(test::RunFfprobe(written, "stream=codec_name"), "codec_name=mpeg4\n");
        EXPECT_EQ(test::ProbePackets(written, "v").empty(), c.PauseBeforeStart);
    }
}

// Limits the size of any file this process writes, the way a full disk or a quota does:
// a write past the limit fails with EFBIG instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        OldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Old_);
        rlimit limited = Old_;
        limited.rlim_cur = bytes;
        Set_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Old_);
        std::signal(SIGXFSZ, OldHandler_);
    }
    bool Set() const { return Set_; }

private:
    rlimit Old_{};
    void (*OldHandler_)(int) = nullptr;
    bool Set_ = false;
};

TEST_F(TranscodeControl, WriteErrorFailsTheRunAndRemovesOnlyItsOutput) {
    const std::string input = test::LongFixture();
    const auto inputSize = std::filesystem::file_size(input);
    const std::string neighbour = Folder.File("notes.txt");
    std::ofstream(neighbour) << "the user's own file";
    struct TCase {
        const char* Name;
        bool ThroughLink; // the output name is the user's link to another file
    };
    const TCase cases[] = {{"own output", false}, {"output through a link", true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = Folder.File("target.avi");
        const std::string name = c.ThroughLink ? "link.avi" : "full.avi";
        if (c.ThroughLink)
            std::filesystem::create_symlink(target, Folder.File(name));
        const std::string output = Prepare({{input}}, {{"vcodec", "copy"}}, name);
        {
            TFileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.Set());
            Engine.Run();
        }
        EXPECT_TRUE(Engine.Failed());
        EXPECT_FALSE(Engine.Finished());
        // The library's own text, not one that blames opening the file.
        EXPECT_EQ(Engine.FailureMessage(), "av_interleaved_write_frame(): File too large");
        EXPECT_TRUE(Logged(llQuiet, Engine.FailureMessage()));
        EXPECT_EQ(std::filesystem::exists(output), c.ThroughLink);
        EXPECT_EQ(std::filesystem::exists(target), c.ThroughLink);
        EXPECT_TRUE(std::filesystem::exists(neighbour));
        EXPECT_EQ(std::filesystem::file_size(input), inputSize);
    }
}

} // namespace
} // namespace cw
