#pragma once

#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "support/TestSupport.h"
#include "transcoder/CustomFFmpeg.h"
#include "util/SyncCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace cw::test {

// Runs a transcoder's job on a worker thread, as the converter does, while this (main) thread
// serves the log lines handed over meanwhile: a decoder's own threads log through the main
// thread while the run's thread waits for them.
inline void RunOnWorker(TCustomFFmpeg& engine) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        engine.Run();
        done = true;
        WakeWaiters();
    });
    WaitUntil([&] { return done.load(); });
    worker.join();
}

// Where an output's bytes are now: under its name once finished, else in the temporary file
// that a stopped run keeps them in.
inline std::string WrittenFile(const TCustomFFmpeg& engine, size_t output = 0) {
    const TOutputClaim& claim = engine.OutputClaims().at(output);
    return claim.Named() ? claim.FileName : claim.Temporary.Path();
}

// A transcoder after Reset, with the converter libraries loaded and the log captured.
class TranscoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        FFmpegLoader().SetLibraryPath(DllFolder());
        ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
        DefaultLogger().SetLogLevel(llDebug);
        DefaultLogger().SetOnLog(
            [this](const void*, uint64_t, TLogLevel level, const std::string& text) {
                LogLines.push_back({level, text});
            });
        Engine.Reset();
    }
    void TearDown() override {
        DefaultLogger().SetOnLog(nullptr);
        DefaultLogger().SetLogLevel(llInfo);
    }

    bool Logged(TLogLevel level, const std::string& text) const {
        for (const auto& line : LogLines)
            if (line.first == level && line.second == text)
                return true;
        return false;
    }

    // The message of whatever SetOption raises, or "" when it raises nothing.
    std::string FailureOf(const std::string& name, const std::string& value) {
        try {
            Engine.SetOption(name, value);
            return "";
        } catch (const std::exception& error) {
            return error.what();
        }
    }

    const TOptionState& State() const { return Engine.Options(); }

    TCustomFFmpeg Engine;
    std::vector<std::pair<TLogLevel, std::string>> LogLines;
};

} // namespace cw::test
