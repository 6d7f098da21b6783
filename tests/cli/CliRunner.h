#pragma once

// Runs the built clipwright-cli (or another of the project's programs) as a child process and
// collects what it did.
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace cw::test {

struct rCliResult {
    int ExitCode = -1; // -1 when it did not exit normally
    int Signal = 0;    // the signal that ended it, if any
    std::string Out, Err;
    // Whether a sanitizer, the C++ runtime or a crash spoke up.
    bool Crashed() const;
};

struct rCliRun {
    using TEnv = std::vector<std::pair<std::string, std::string>>;
    rCliRun(std::vector<std::string> args, std::string workingDir = {}, TEnv env = {})
        : Args(std::move(args)), WorkingDir(std::move(workingDir)), Env(std::move(env)) {}
    std::vector<std::string> Args;
    std::string WorkingDir;         // empty: the test's own
    TEnv Env;                       // set in the child
    std::vector<std::string> Unset; // variables the child does not get from the test's own
    std::string Program;            // empty: the built clipwright-cli
};

// Starts the program; its output goes to files under the run's scratch folder.
class TCliProcess {
public:
    explicit TCliProcess(const rCliRun& run);
    ~TCliProcess();
    pid_t Pid() const { return Pid_; }
    // The standard error written so far.
    std::string ErrSoFar() const;
    // Waits for the end; a run still going after hangSeconds is killed and reported as such.
    rCliResult Wait(int hangSeconds = 120);

private:
    pid_t Pid_ = -1;
    std::string OutFile_, ErrFile_;
};

rCliResult RunCli(const rCliRun& run);

// ASAN_OPTIONS for a window program a test starts: the test's own, without the leak check. Qt
// and SDL keep per-thread data to the end of a program that is not a test; the window tests
// check the program's own code for leaks.
std::string WindowProgramAsanOptions();

// Looks at what another process did until done holds, at most hangSeconds (a limit that
// turns a hang into a failure); returns done().
bool PollFor(const std::function<bool()>& done, int hangSeconds = 60);

// The bytes of a file, or empty.
std::string ReadFile(const std::string& path);
// A hash of a file's bytes (FNV-1a 64), to see that it was not written.
uint64_t HashFile(const std::string& path);
// The names of the files in folder (none when it does not exist).
std::vector<std::string> ListFolder(const std::string& folder);

} // namespace cw::test
