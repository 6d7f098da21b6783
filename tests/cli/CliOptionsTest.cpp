// The command line read the GNU way: bundled short options, "--name=value", abbreviations,
// options after files and "--", with the messages wrong usage has always had.
#include "cli/CliOptions.h"

#include <gtest/gtest.h>

namespace cw::cli {

namespace {

using TArgs = std::vector<std::string>;

// One command line and what parsing it must give; the defaults are the expected result of a plain
// conversion (format 0, no output folder, not quiet, Convert, the single file "a.mkv"), so each
// case names only the fields it changes.
struct rParseCase {
    TArgs Args = {};
    // What the parse must give.
    int FormatIndex = 0;
    std::string OutputDir = {};
    bool Quiet = false;
    TCliAction Action = TCliAction::Convert;
    TArgs Files = {"a.mkv"};
};

// gtest finds this by argument-dependent lookup and prints it when naming a failing case: the
// arguments joined by spaces, with a trailing space.
void PrintTo(const rParseCase& c, std::ostream* os) {
    for (const std::string& arg : c.Args)
        *os << arg << ' ';
}

class CliParse : public testing::TestWithParam<rParseCase> {};

struct rRefusalCase {
    TArgs Args = {};
    std::string Message;
};

// A refusal case is named by the message it expects, because that message tells the cases apart.
void PrintTo(const rRefusalCase& c, std::ostream* os) {
    *os << c.Message;
}

class CliRefusal : public testing::TestWithParam<rRefusalCase> {};

} // namespace

// Only these five fields of rCliOptions are checked; any other field may hold anything.
TEST_P(CliParse, ReadsGnuStyle) {
    const rParseCase& c = GetParam();
    const rCliOptions options = ParseCommandLine(c.Args);
    EXPECT_EQ(options.FormatIndex, c.FormatIndex);
    EXPECT_EQ(options.OutputDir, c.OutputDir);
    EXPECT_EQ(options.Quiet, c.Quiet);
    EXPECT_EQ(options.Action, c.Action);
    EXPECT_EQ(options.Files, c.Files);
}

// In "-nqf2", -n selects DryRun and -q is quiet, then -f takes the rest of the bundle, "2", as its
// value. "MP4 Video" must resolve to index 2, so a format can also be named by its text. For
// "--play=a.mkv" the default Files {"a.mkv"} is expected, so the play value becomes the file list.
INSTANTIATE_TEST_SUITE_P(
    Options, CliParse,
    testing::Values(rParseCase{.Args = {"-qo", "DIR", "a.mkv"}, .OutputDir = "DIR", .Quiet = true},
                    rParseCase{.Args = {"-qoDIR", "a.mkv"}, .OutputDir = "DIR", .Quiet = true},
                    rParseCase{.Args = {"-nqf2", "a.mkv"},
                               .FormatIndex = 2,
                               .Quiet = true,
                               .Action = TCliAction::DryRun},
                    rParseCase{.Args = {"--format=3", "a.mkv"}, .FormatIndex = 3},
                    rParseCase{.Args = {"--format", "MP4 Video", "a.mkv"}, .FormatIndex = 2},
                    rParseCase{.Args = {"--form=1", "--out", "DIR", "--qui", "a.mkv"},
                               .FormatIndex = 1,
                               .OutputDir = "DIR",
                               .Quiet = true},
                    rParseCase{.Args = {"a.mkv", "-q", "b.mkv", "-f", "1"},
                               .FormatIndex = 1,
                               .Quiet = true,
                               .Files = {"a.mkv", "b.mkv"}},
                    rParseCase{.Args = {"-q", "--", "-f", "--format=2", "-"},
                               .Quiet = true,
                               .Files = {"-f", "--format=2", "-"}},
                    // A value may start with '-'.
                    rParseCase{.Args = {"-o", "-q", "a.mkv"}, .OutputDir = "-q"},
                    rParseCase{.Args = {"--play=a.mkv"}, .Action = TCliAction::Play}));

// Only EUsageError is caught here; any other exception leaves the test and gtest reports it as a
// failure.
TEST_P(CliRefusal, SaysWhatWasWrong) {
    try {
        ParseCommandLine(GetParam().Args);
        ADD_FAILURE() << "accepted";
    } catch (const EUsageError& error) {
        EXPECT_EQ(error.what(), GetParam().Message);
    }
}

// The messages always use the full option name: "--out" is reported as --output-dir and "--qu" as
// --quiet. "--bogus=1" is quoted with its value. "--t" matches more than one long option, so it is
// refused rather than guessed.
INSTANTIATE_TEST_SUITE_P(
    Options, CliRefusal,
    testing::Values(rRefusalCase{{"-f"}, "-f needs a value"},
                    rRefusalCase{{"a.mkv", "--output-dir"}, "--output-dir needs a value"},
                    rRefusalCase{{"a.mkv", "--out"}, "--output-dir needs a value"},
                    rRefusalCase{{"-qx", "a.mkv"}, "unknown option '-x'"},
                    rRefusalCase{{"--bogus=1", "a.mkv"}, "unknown option '--bogus=1'"},
                    rRefusalCase{{"--quiet=yes", "a.mkv"}, "--quiet takes no value"},
                    rRefusalCase{{"--qu=yes", "a.mkv"}, "--quiet takes no value"},
                    rRefusalCase{{"--t", "1", "a.mkv"}, "option '--t' is ambiguous"},
                    rRefusalCase{{"--format=3"}, "no input files"},
                    rRefusalCase{{"-q", "--"}, "no input files"},
                    rRefusalCase{{"--jobs=0", "a.mkv"},
                                 "invalid value for --jobs: '0' (expected a number 1..64)"}));

} // namespace cw::cli
