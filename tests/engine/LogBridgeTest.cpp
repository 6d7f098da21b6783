// The log bridge: library output split into lines per thread, the prefix, level mapping and
// filtering, and delivery on the main thread.
#include "loader/AVUtilStubs.h"
#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "support/TestSupport.h"
#include "util/EngineError.h"
#include "util/SyncCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace cw {
namespace {

// One line as the OnLog handler receives it, plus whether the handler ran on the main thread.
struct TLine {
    const void* Sender;
    uint64_t ThreadId;
    TLogLevel Level;
    std::string Text;
    bool OnMainThread;
};

// A library object as the log sees it: its first member points to its class.
struct TFakeLibraryObject {
    // av_log reads the class through the object's first member, so this layout is all it needs.
    const AVClass* Class;
};

const char* FakeItemName(void*) {
    return "fake";
}
// The item name goes into the line prefix as "[fake @ address]"; the version is filled in because
// AVClass carries one.
const AVClass FakeClass = [] {
    AVClass c{};
    c.class_name = "fake";
    c.item_name = FakeItemName;
    c.version = LIBAVUTIL_VERSION_INT;
    return c;
}();

class LogBridge : public ::testing::Test {
protected:
    void SetUp() override {
        FFmpegLoader().SetLibraryPath(test::DllFolder());
        ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
        DefaultLogger().SetLogLevel(llInfo);
        // The handler records IsMainThread so the tests can check that delivery always happens on
        // the main thread.
        DefaultLogger().SetOnLog([this](const void* sender, uint64_t threadId, TLogLevel level,
                                        const std::string& text) {
            Lines.push_back({sender, threadId, level, text, IsMainThread()});
        });
    }
    void TearDown() override {
        // Clearing the handler and restoring the level keeps later tests in the process from
        // writing into a destroyed fixture.
        DefaultLogger().SetOnLog(nullptr);
        DefaultLogger().SetLogLevel(llInfo);
    }

    // Logs through the library itself, so the installed callback does the work.
    void LibraryLog(int level, const char* text) { AVUtilStubs.av_log(&Object, level, "%s", text); }

    std::string Prefix() const {
        char prefix[64];
        // Builds the prefix the bridge puts at the start of each new line from a library object:
        // its item name and its address.
        std::snprintf(prefix, sizeof prefix, "[fake @ %p]", static_cast<const void*>(&Object));
        return prefix;
    }

    // Runs work on another thread while this (main) thread serves its hand-over calls.
    void OnWorker(const std::function<void()>& work) {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            work();
            done = true;
        });
        // The worker may block until the main thread serves its hand-over, so the main thread
        // polls in 5 ms steps instead of simply joining.
        while (!done)
            WaitAndProcessPendingCalls(std::chrono::milliseconds(5));
        worker.join();
        // Serves anything the worker queued just before it finished.
        ProcessPendingCalls();
    }

    TFakeLibraryObject Object{&FakeClass};
    std::vector<TLine> Lines; // written on the main thread only
};

TEST_F(LogBridge, AMessageWithoutLineFeedWaitsForTheRestOfItsLine) {
    LibraryLog(AV_LOG_INFO, "abc");
    // Text without a line feed stays pending, so nothing is delivered yet.
    EXPECT_TRUE(Lines.empty());
    LibraryLog(AV_LOG_INFO, "def\n");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].Text, Prefix() + "abcdef");
    // Library lines carry the logger itself as their sender, not the library object.
    EXPECT_EQ(Lines[0].Sender, &DefaultLogger());
    EXPECT_EQ(Lines[0].Level, llInfo);
}

TEST_F(LogBridge, SeveralLinesInOneMessageAreSplitAndTheRestStaysPending) {
    // Only the first line of the message carries the prefix; "thr" stays pending until a line feed
    // arrives.
    LibraryLog(AV_LOG_INFO, "one\ntwo\nthr");
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0].Text, Prefix() + "one");
    EXPECT_EQ(Lines[1].Text, "two");
    LibraryLog(AV_LOG_INFO, "ee\n");
    ASSERT_EQ(Lines.size(), 3u);
    EXPECT_EQ(Lines[2].Text, "three") << "a continued line has no prefix";
}

TEST_F(LogBridge, AnotherThreadsOutputDoesNotMixIntoPendingText) {
    LibraryLog(AV_LOG_INFO, "main-");
    uint64_t workerId = 0;
    OnWorker([&] {
        workerId = CurrentThreadId();
        // The worker's whole line is delivered while the main thread still holds "main-", so
        // pending text is kept per thread.
        AVUtilStubs.av_log(&Object, AV_LOG_WARNING, "worker\n");
    });
    LibraryLog(AV_LOG_INFO, "end\n");
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0].Text, Prefix() + "worker");
    EXPECT_EQ(Lines[0].ThreadId, workerId);
    EXPECT_EQ(Lines[0].Level, llWarning);
    // Logged on the worker but delivered on the main thread, with the worker's id kept.
    EXPECT_TRUE(Lines[0].OnMainThread);
    EXPECT_EQ(Lines[1].Text, Prefix() + "main-end");
    EXPECT_EQ(Lines[1].ThreadId, CurrentThreadId());
}

TEST_F(LogBridge, ConcurrentLoggingThreadsEachKeepTheirOwnLines) {
    // 4 threads times 50 lines gives 200 lines, each written in two calls; a null object means no
    // prefix, so every line reads "t<thread>-<index>".
    constexpr int ThreadCount = 4, LinesPerThread = 50;
    OnWorker([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < ThreadCount; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < LinesPerThread; ++i) {
                    AVUtilStubs.av_log(nullptr, AV_LOG_INFO, "t%d-", t);
                    AVUtilStubs.av_log(nullptr, AV_LOG_INFO, "%d\n", i);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    });
    ASSERT_EQ(Lines.size(), size_t(ThreadCount * LinesPerThread));
    std::vector<int> next(ThreadCount, 0);
    for (const TLine& line : Lines) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line.Text.c_str(), "t%d-%d", &t, &i), 2) << line.Text;
        ASSERT_TRUE(t >= 0 && t < ThreadCount);
        // One counter per thread checks that its lines arrive whole and in order, whatever the
        // order across threads.
        EXPECT_EQ(i, next[t]++) << "lines of one thread arrive whole and in order";
    }
}

TEST_F(LogBridge, LibraryLinesAboveTheLevelAreDropped) {
    // At warning, info lines are dropped and error lines pass; the error line maps to llError.
    DefaultLogger().SetLogLevel(llWarning);
    LibraryLog(AV_LOG_INFO, "info\n");
    LibraryLog(AV_LOG_ERROR, "error\n");
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].Text, Prefix() + "error");
    EXPECT_EQ(Lines[0].Level, llError);

    DefaultLogger().SetLogLevel(llQuiet);
    LibraryLog(AV_LOG_PANIC, "panic\n");
    // At quiet even a panic line from the library is dropped.
    EXPECT_EQ(Lines.size(), 1u) << "quiet drops every library line";
}

TEST_F(LogBridge, EngineMessagesFollowTheLevelWithVerboseAsTheException) {
    struct Case {
        TLogLevel Setting, Message;
        bool Delivered;
    };
    // Verbose engine messages are delivered even at warning; at quiet only quiet-level messages
    // pass, and a panic message does not.
    const Case cases[] = {
        {llWarning, llVerbose, true}, {llWarning, llInfo, false},  {llWarning, llError, true},
        {llQuiet, llQuiet, true},     {llQuiet, llVerbose, false}, {llQuiet, llPanic, false},
        {llDebug, llDebug, true},     {llInfo, llDebug, false},
    };
    for (const Case& c : cases) {
        Lines.clear();
        DefaultLogger().SetLogLevel(c.Setting);
        // Engine messages carry the sender given to Log, here the fixture itself.
        Log(this, c.Message, "message");
        EXPECT_EQ(Lines.size(), c.Delivered ? 1u : 0u)
            << "setting " << c.Setting << ", message level " << c.Message;
        if (!Lines.empty()) {
            EXPECT_EQ(Lines[0].Sender, this);
        }
    }
}

TEST_F(LogBridge, AnOverlongMessageIsCutAndEndsItsLine) {
    // 10000 characters without a line feed is far past the buffer.
    std::string huge(10000, 'x');
    LibraryLog(AV_LOG_INFO, huge.c_str());
    LibraryLog(AV_LOG_INFO, "next\n");
    ASSERT_EQ(Lines.size(), 2u);
    // The line is cut to 2047 characters, prefix included, and ended there even without a line
    // feed.
    EXPECT_EQ(Lines[0].Text.size(), 2047u);
    EXPECT_EQ(Lines[0].Text.substr(0, Prefix().size()), Prefix());
    EXPECT_EQ(Lines[1].Text, Prefix() + "next") << "later messages start a fresh line";
}

TEST_F(LogBridge, WithoutAHandlerNothingWaitsForTheMainThread) {
    // With no handler installed, a worker must neither block nor queue anything.
    DefaultLogger().SetOnLog(nullptr);
    // Nobody serves the hand-over queue here: a worker that tried to hand over would hang.
    std::thread worker([&] {
        AVUtilStubs.av_log(&Object, AV_LOG_ERROR, "nobody listens\n");
        Log(nullptr, llQuiet, "nor here");
    });
    worker.join();
    // False means no calls were waiting.
    EXPECT_FALSE(ProcessPendingCalls());
}

TEST(LogLevels, NumericLevelsMapToTheirBands) {
    // Each value falls into the band that starts at or below it: 12 is fatal, 47 still verbose, 48
    // debug; anything up to -8 is quiet.
    const std::pair<int, TLogLevel> cases[] = {
        {-16, llQuiet},  {-9, llQuiet}, {-8, llQuiet},   {0, llPanic}, {8, llFatal},
        {12, llFatal},   {16, llError}, {24, llWarning}, {32, llInfo}, {40, llVerbose},
        {47, llVerbose}, {48, llDebug}, {100, llDebug},
    };
    for (const auto& [numeric, level] : cases)
        EXPECT_EQ(NumericToLogLevel(numeric), level) << numeric;
    // Every level survives the trip to its number and back.
    for (int level = llQuiet; level <= llDebug; ++level)
        EXPECT_EQ(NumericToLogLevel(LogLevelToNumeric(TLogLevel(level))), level);
    EXPECT_EQ(LogLevelToNumeric(llQuiet), AV_LOG_QUIET);
    EXPECT_EQ(LogLevelToNumeric(llDebug), AV_LOG_DEBUG);
}

TEST(LogLevels, LevelsAreSetByNameOrNumber) {
    struct TRestoreLevel {
        // Restores info when the test leaves its scope, so the default level holds for other
        // tests.
        ~TRestoreLevel() { DefaultLogger().SetLogLevel(llInfo); }
    } restore;
    // Names ignore letter case, and numbers are mapped by band, so "12" gives fatal.
    const std::pair<const char*, TLogLevel> cases[] = {
        {"VERBOSE", llVerbose}, {"quiet", llQuiet}, {"Warning", llWarning},
        {"12", llFatal},        {"-8", llQuiet},    {"48", llDebug},
    };
    for (const auto& [name, level] : cases) {
        DefaultLogger().SetLogLevelByName(name);
        EXPECT_EQ(DefaultLogger().LogLevel(), level) << name;
    }
    // Empty text, unknown names, trailing letters and a number too large to read must all throw.
    for (const char* bad : {"", "loud", "12abc", "99999999999999999999"})
        EXPECT_ANY_THROW(DefaultLogger().SetLogLevelByName(bad)) << bad;
}

TEST(LogLevels, TheLoggerStartsAtInfoAndIsSingle) {
    EXPECT_EQ(DefaultLogger().LogLevel(), llInfo);
    try {
        // Only one logger may exist; making a second raises EAssertionFailed with the exact text
        // below.
        TFFLogger second;
        ADD_FAILURE() << "a second logger was created";
    } catch (const EAssertionFailed& error) {
        EXPECT_STREQ(error.what(), "Allow creating only one instance of TFFLogger.");
    }
    EXPECT_EQ(&DefaultLogger(), &DefaultLogger());
}

} // namespace
} // namespace cw
