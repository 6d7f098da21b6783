/*
 * Runs clipwright-cli as a child process and collects what it printed. rExecPlan builds the
 * argument and environment arrays before fork. In the child, ExecChild sends stdout and stderr to
 * scratch files in the temp folder and starts the program. TCliProcess owns the pid and both
 * files: Wait polls until the child exits or the hang limit passes, then reads the files, and the
 * destructor kills any child not yet reaped and deletes the files. The remaining helpers poll
 * conditions, read and hash files, and list folders.
 */
#include "cli/CliRunner.h"

#include "support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace cw::test {

namespace {

// The pid keeps separate test programs apart, and the atomic counter keeps calls within one
// program apart. For example, the third call in pid 4242 gives cli-4242-2.out.
std::string ScratchName(const char* kind) {
    static std::atomic<int> counter{0};
    return (std::filesystem::temp_directory_path() /
            ("cli-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "." + kind))
        .string();
}

// Everything the child needs is prepared before the fork: after it only plain system calls
// are made.
struct rExecPlan {
    std::string Program;
    std::vector<std::string> ArgText, EnvText;
    std::vector<char*> Argv, Envp;

    // An inherited variable is dropped if its name appears in Env or Unset, and then the Env pairs
    // are appended, so an override replaces the variable instead of adding a duplicate. Matching
    // on "name=" keeps a short name from dropping longer names that start with it.
    explicit rExecPlan(const rCliRun& run)
        : Program(run.Program.empty() ? BinFolder() + "clipwright-cli" : run.Program) {
        ArgText.push_back(Program);
        ArgText.insert(ArgText.end(), run.Args.begin(), run.Args.end());
        for (char** env = environ; *env; ++env) {
            const std::string entry = *env;
            bool replaced = false;
            for (const auto& [name, value] : run.Env)
                replaced = replaced || entry.starts_with(name + "=");
            for (const std::string& name : run.Unset)
                replaced = replaced || entry.starts_with(name + "=");
            if (!replaced)
                EnvText.push_back(entry);
        }
        for (const auto& [name, value] : run.Env)
            EnvText.push_back(name + "=" + value);
        // The pointers point into the strings of ArgText and EnvText, so those vectors must not
        // change after this point.
        for (std::string& arg : ArgText)
            Argv.push_back(arg.data());
        Argv.push_back(nullptr);
        for (std::string& env : EnvText)
            Envp.push_back(env.data());
        Envp.push_back(nullptr);
    }
};

// The child exits with 126 if chdir fails and with 127 if execve returns. _exit skips the parent's
// atexit handlers and stdio buffers, which the child copied at fork.
[[noreturn]] void ExecChild(rExecPlan& plan, const rCliRun& run, const std::string& out,
                            const std::string& err) {
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(outFd, 1);
    dup2(errFd, 2);
    if (!run.WorkingDir.empty() && chdir(run.WorkingDir.c_str()) != 0)
        _exit(126);
    execve(plan.Program.c_str(), plan.Argv.data(), plan.Envp.data());
    _exit(127);
}

} // namespace

// Exit codes 0 to 3 are the program's own results. For example, 130 (128 + SIGINT) is a normal
// ending, while 126, 127 or death by a signal counts as a crash.
bool rCliResult::Crashed() const {
    for (const char* mark : {"Sanitizer", "runtime error:", "terminate called", "Segmentation"}) {
        if (Err.find(mark) != std::string::npos)
            return true;
    }
    // 128 + the signal: the programs' own ending after SIGINT, SIGTERM or SIGHUP.
    const bool endedBySignal =
        ExitCode == 128 + SIGINT || ExitCode == 128 + SIGTERM || ExitCode == 128 + SIGHUP;
    return Signal != 0 || ExitCode < 0 || (ExitCode > 3 && !endedBySignal);
}

// The plan is built in the parent so that after fork the child only makes system calls.
TCliProcess::TCliProcess(const rCliRun& run)
    : OutFile_(ScratchName("out")), ErrFile_(ScratchName("err")) {
    rExecPlan plan(run);
    Pid_ = fork();
    if (Pid_ == 0)
        ExecChild(plan, run, OutFile_, ErrFile_);
}

// Killing and reaping here leaves no zombie behind. After Wait has set Pid_ to -1, only the
// scratch files are removed.
TCliProcess::~TCliProcess() {
    if (Pid_ > 0) {
        kill(Pid_, SIGKILL);
        waitpid(Pid_, nullptr, 0);
    }
    std::remove(OutFile_.c_str());
    std::remove(ErrFile_.c_str());
}

// Lets a test read error output while the child is still running.
std::string TCliProcess::ErrSoFar() const {
    return ReadFile(ErrFile_);
}

// Polls every 20 ms. After a timeout the SIGKILL sets Signal to 9, so Crashed is true, and the
// "hang" line comes before any real error output.
rCliResult TCliProcess::Wait(int hangSeconds) {
    rCliResult result;
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    while (waitpid(Pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(Pid_, SIGKILL);
            waitpid(Pid_, &status, 0);
            result.Err = "hang: killed after " + std::to_string(hangSeconds) + " s\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Pid_ = -1;
    // Only one of these macros holds for a given status; the field the other would set keeps its
    // default.
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.Signal = WTERMSIG(status);
    result.Out = ReadFile(OutFile_);
    result.Err += ReadFile(ErrFile_);
    return result;
}

// The temporary process is destroyed after Wait, which removes its scratch files.
rCliResult RunCli(const rCliRun& run) {
    return TCliProcess(run).Wait();
}

// If ASAN_OPTIONS is not set, the result starts with ':'.
std::string WindowProgramAsanOptions() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return std::string(asan ? asan : "") + ":detect_leaks=0";
}

// One last check at the deadline counts a condition that became true during the final sleep.
bool PollFor(const std::function<bool()>& done, int hangSeconds) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(hangSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Applies FNV-1a to each byte. A missing or non-regular file returns the starting value, the same
// hash as an empty file.
uint64_t HashFile(const std::string& path) {
    uint64_t hash = 1469598103934665603ull;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return hash; // reading a named pipe would wait for a writer
    for (unsigned char c : ReadFile(path))
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The error_code overload makes a missing folder give an empty list instead of throwing. The order
// of names is whatever the directory iterator yields.
std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    return names;
}

} // namespace cw::test
