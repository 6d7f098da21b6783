#include "cli/CliOptions.h"

#include "job/FormatPresets.h"
#include "job/OutputNaming.h"

#include <charconv>
#include <functional>
#include <getopt.h>
#include <limits>
#include <string_view>

namespace cw::cli {

namespace {

// A whole decimal integer within [low, high], else a usage error naming the option.
int64_t ParseInteger(const std::string& option, const std::string& text, int64_t low,
                     int64_t high) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || value < low || value > high)
        throw EUsageError("invalid value for " + option + ": '" + text + "' (expected a number " +
                          std::to_string(low) + ".." + std::to_string(high) + ")");
    return value;
}

int ParseInt32(const std::string& option, const std::string& text, int64_t low) {
    return static_cast<int>(ParseInteger(option, text, low, std::numeric_limits<int32_t>::max()));
}

// "NAME=VALUE" becomes one ExtraOptions line. A line break would smuggle in a second option,
// so it is refused.
void AddOptionLine(const std::string& option, const std::string& text, std::string& lines) {
    const size_t equals = text.find('=');
    if (equals == 0 || equals == std::string::npos)
        throw EUsageError(option + " expects NAME=VALUE, got '" + text + "'");
    if (text.find_first_of("\r\n") != std::string::npos)
        throw EUsageError(option + " value must be a single line");
    if (!lines.empty())
        lines += '\n';
    lines += text;
}

// The pattern names a file inside the output folder: no folders, none of the characters a
// file name part may not hold.
void CheckPattern(const std::string& pattern) {
    if (pattern.empty())
        throw EUsageError("--pattern must not be empty");
    for (char c : pattern) {
        if (IsForbiddenNameChar(static_cast<unsigned char>(c)))
            throw EUsageError(std::string("--pattern must not contain '") + c + "'");
    }
}

using TValueHandler =
    std::function<void(rCliOptions&, const std::string& name, const std::string& value)>;

struct rOptionSpec {
    std::string_view Long;
    char Short; // 0: none
    TValueHandler Handler;
    bool TakesValue = true;
};

void SetAction(rCliOptions& options, TCliAction action) {
    options.Action = action;
}

const std::vector<rOptionSpec>& OptionSpecs() {
    static const std::vector<rOptionSpec> specs = {
        {"format", 'f',
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             o.FormatIndex = FindFormat(v);
             if (o.FormatIndex < 0)
                 throw EUsageError("unknown format for " + n + ": '" + v +
                                   "' (see --list-presets)");
         }},
        {"preset", 'p',
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             o.PresetIndex = ParseInt32(n, v, 0);
         }},
        {"output-dir", 'o',
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             if (v.empty())
                 throw EUsageError(n + " must not be empty");
             o.OutputDir = v;
         }},
        {"pattern", 0,
         [](rCliOptions& o, const std::string&, const std::string& v) {
             CheckPattern(v);
             o.Pattern = v;
         }},
        {"jobs", 'j',
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             o.Jobs = static_cast<int>(ParseInteger(n, v, 1, 64));
         }},
        {"trim-start", 0,
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             o.Tags.TrimStart = ParseInteger(n, v, 0, std::numeric_limits<int64_t>::max() / 1000);
         }},
        {"trim-length", 0,
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             o.Tags.TrimLength = ParseInt32(n, v, 0);
         }},
        {"title", 0,
         [](rCliOptions& o, const std::string&, const std::string& v) { o.Tags.Title = v; }},
        {"artist", 0,
         [](rCliOptions& o, const std::string&, const std::string& v) { o.Tags.Artist = v; }},
        {"album", 0,
         [](rCliOptions& o, const std::string&, const std::string& v) { o.Tags.Album = v; }},
        {"comment", 0,
         [](rCliOptions& o, const std::string&, const std::string& v) { o.Tags.Comment = v; }},
        {"track", 0,
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             o.Tags.Track = ParseInt32(n, v, 0);
         }},
        {"year", 0,
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             o.Tags.Year = ParseInt32(n, v, 0);
         }},
        {"option", 0,
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             AddOptionLine(n, v, o.OutputOptionLines);
         }},
        {"input-option", 0,
         [](rCliOptions& o, const std::string& n, const std::string& v) {
             AddOptionLine(n, v, o.InputOptionLines);
         }},
        {"list-presets", 0,
         [](rCliOptions& o, const std::string&, const std::string&) {
             SetAction(o, TCliAction::ListPresets);
         },
         false},
        {"dry-run", 'n',
         [](rCliOptions& o, const std::string&, const std::string&) {
             SetAction(o, TCliAction::DryRun);
         },
         false},
        {"probe", 0,
         [](rCliOptions& o, const std::string&, const std::string&) {
             SetAction(o, TCliAction::Probe);
         },
         false},
        {"play", 0,
         [](rCliOptions& o, const std::string&, const std::string& v) {
             SetAction(o, TCliAction::Play);
             o.Files.push_back(v);
         }},
        {"quiet", 'q',
         [](rCliOptions& o, const std::string&, const std::string&) { o.Quiet = true; }, false},
        {"help", 'h',
         [](rCliOptions& o, const std::string&, const std::string&) {
             SetAction(o, TCliAction::Help);
         },
         false},
        {"version", 0,
         [](rCliOptions& o, const std::string&, const std::string&) {
             SetAction(o, TCliAction::Version);
         },
         false},
    };
    return specs;
}

// getopt_long reports a long option by this code plus its index in OptionSpecs(), so that
// every long option is told apart from every short one.
constexpr int kLongCode = 256;

// getopt's code for an argument that is no option: with a leading '-' in the short options,
// files come back in their place among the options (and POSIXLY_CORRECT in the environment
// cannot make options after a file count as files).
constexpr int kFileCode = 1;

// The short options for getopt: after the '-' above, a ':' makes a missing value come back
// as ':' rather than '?', so the two are reported apart.
std::string ShortOptions() {
    std::string text = "-:";
    for (const rOptionSpec& spec : OptionSpecs()) {
        if (!spec.Short)
            continue;
        text += spec.Short;
        if (spec.TakesValue)
            text += ':';
    }
    return text;
}

// The long option table for getopt, ending in the zero entry it expects. The names are the
// specs' string literals: terminated, and alive as long as the program.
std::vector<option> LongOptions() {
    std::vector<option> table;
    const std::vector<rOptionSpec>& specs = OptionSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
        table.push_back({specs[i].Long.data(),
                         specs[i].TakesValue ? required_argument : no_argument, nullptr,
                         kLongCode + static_cast<int>(i)});
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// The spec a getopt code stands for (a short option's letter or kLongCode + index), with
// the name messages show for it: "-f" or "--format", never an abbreviation.
const rOptionSpec* SpecOf(int code, std::string& shown) {
    const std::vector<rOptionSpec>& specs = OptionSpecs();
    if (code >= kLongCode && code < kLongCode + static_cast<int>(specs.size())) {
        const rOptionSpec& spec = specs[static_cast<size_t>(code - kLongCode)];
        shown = "--" + std::string(spec.Long);
        return &spec;
    }
    for (const rOptionSpec& spec : specs) {
        if (spec.Short && spec.Short == code) {
            shown = std::string("-") + spec.Short;
            return &spec;
        }
    }
    return nullptr;
}

// How many long options start with the name typed in arg ("--name" or "--name=value").
size_t LongMatches(const std::string& arg) {
    const std::string_view typed = std::string_view(arg).substr(0, arg.find('=')).substr(2);
    size_t count = 0;
    for (const rOptionSpec& spec : OptionSpecs())
        count += spec.Long.starts_with(typed) ? 1 : 0;
    return count;
}

// The usage error for what getopt refused: code is ':' (a value is missing) or '?' (an
// unknown, ambiguous or surplus-valued option), arg the argument it was reading.
EUsageError Refusal(int code, const std::string& arg) {
    std::string shown;
    if (code == ':' && SpecOf(optopt, shown))
        return EUsageError(shown + " needs a value");
    if (optopt >= kLongCode && SpecOf(optopt, shown))
        return EUsageError(shown + " takes no value");
    if (optopt != 0)
        return EUsageError(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
    if (LongMatches(arg) > 1)
        return EUsageError("option '" + arg.substr(0, arg.find('=')) + "' is ambiguous");
    return EUsageError("unknown option '" + arg + "'");
}

// Reads the options in GNU style with getopt_long: bundled short options ("-qo DIR"),
// "--name=value", abbreviated long names, options after files, and "--" ending the options.
// Hands each option's value to its handler and lists each file, in the order given.
// getopt keeps its state in globals, so this runs on one thread at a time.
void ReadOptions(const std::vector<std::string>& args, rCliOptions& options) {
    std::vector<std::string> words = {"clipwright-cli"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    const std::string shortOptions = ShortOptions();
    const std::vector<option> longOptions = LongOptions();

    opterr = 0; // the messages are ours
    optind = 0; // 0, not 1: glibc then starts afresh, also after an earlier parse
    for (;;) {
        const int code =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (code == -1)
            break;
        if (code == ':' || code == '?')
            throw Refusal(code, argv[static_cast<size_t>(optind - 1)]);
        if (code == kFileCode) {
            options.Files.push_back(optarg);
            continue;
        }
        std::string shown;
        const rOptionSpec* spec = SpecOf(code, shown);
        spec->Handler(options, shown, optarg ? std::string(optarg) : std::string());
    }
    for (int i = optind; i < argc; ++i) // after "--"
        options.Files.push_back(argv[static_cast<size_t>(i)]);
}

// A preset must exist in the chosen format; an absent one means the format's default.
void ResolvePreset(rCliOptions& options) {
    const rOutputFormat& format = OutputFormats()[options.FormatIndex];
    if (options.PresetIndex < 0) {
        options.PresetIndex = format.DefaultPreset;
        return;
    }
    if (options.PresetIndex >= static_cast<int>(format.Presets.size()))
        throw EUsageError("format \"" + std::string(format.Text) + "\" has presets 0.." +
                          std::to_string(format.Presets.size() - 1));
}

} // namespace

rCliOptions ParseCommandLine(const std::vector<std::string>& args) {
    rCliOptions options;
    ReadOptions(args, options);
    ResolvePreset(options);
    const bool needsFiles = options.Action == TCliAction::Convert ||
                            options.Action == TCliAction::DryRun ||
                            options.Action == TCliAction::Probe;
    if (needsFiles && options.Files.empty())
        throw EUsageError("no input files");
    if (options.Action == TCliAction::Play && options.Files.size() != 1)
        throw EUsageError("--play takes exactly one file");
    return options;
}

std::string UsageText() {
    return R"(Usage: clipwright-cli [options] FILE...
Converts media files with the formats and presets of Clipwright.

  -f, --format FORMAT      0-3 or the exact format text (default 0, "3GP Video")
  -p, --preset INDEX       preset of the format (default: the format's default)
  -o, --output-dir DIR     folder for the outputs (default: the configured folder,
                           else ~/Desktop/Clipwright/)
      --pattern PATTERN    output name; "OriginalName" stands for the input's name,
                           the extension is the format's (default OriginalName)
  -j, --jobs N             convert N files at once (default: one after another)
      --trim-start MS      start converting MS milliseconds into each file
      --trim-length MS     convert at most MS milliseconds of each file
      --title TEXT, --artist TEXT, --album TEXT, --comment TEXT,
      --track N, --year N  tags written into every output
      --option NAME=VALUE  extra output option (repeatable)
      --input-option NAME=VALUE
                           extra input option (repeatable)
      --list-presets       list the formats and their presets
      --probe              describe each file instead of converting it
  -n, --dry-run            print the job each file would get, convert nothing
      --play FILE          play the file in a window (Space, K: pause; Left/Right:
                           1 s, with Shift 10 s; comma/period: one picture;
                           Home/End: first/last picture; Esc: stop)
  -q, --quiet              no progress, only failures
  -h, --help               this text
      --version            the program's version

Exit status: 0 every file converted, 1 a file failed, 2 wrong usage, 3 every file
converted but an output lacks some of what was asked (see its warning), 130 interrupted.
)";
}

} // namespace cw::cli
