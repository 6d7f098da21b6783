#pragma once

#include "transcoder/BuiltinPresets.h" // TOptionsPreset, the row type of the preset table
#include "transcoder/FrameHooks.h"     // THookRange

#include <cstdint>
#include <string>
#include <vector>

// The two plain records that describe one conversion job to the converter component, and the
// pure rules for reading their text fields. A record is a value: the caller fills it, the
// component copies it into the task, and nothing keeps a reference to the caller's record.
//
// Every field starts at its "not set" value (-1, -1.0, empty, false), which leaves the
// transcoder's own default in place; a few fields have no such value and are always applied
// (see TFFmpeg::ApplyOutputOptions).
namespace cw {

struct TInputOptions {
    std::string FileName;     // UTF-8; AddInput fills it from its argument when empty
    std::string Format;       // forced demuxer name; empty: detect
    int32_t StartMs = -1;     // reading starts here
    int64_t StartUs = -1;     // the same in microseconds; wins over StartMs
    int32_t ProgramId = -1;   // program number to keep
    std::string ExtraOptions; // further options, one name=value pair per line
};

// Metadata written to the output.
struct TStreamInfo {
    // Recording time stamp: days since 1899-12-30 in local time (the fraction is the time of
    // day). 0 means "now"; negative means none.
    double Timestamp = -1.0;
    int32_t Year = -1;
    int32_t Track = -1;
    std::string Title, Author, Copyright, Comment, Album, Genre;
};

struct TOutputOptions {
    std::string FileName; // UTF-8; AddOutput fills it from its argument when empty
    std::string Format;   // forced muxer name; empty: chosen by the file name
    int32_t PacketSize = -1;
    int32_t MuxRate = -1;
    float MuxDelay = -1.0f;   // seconds
    float MuxPreload = -1.0f; // seconds

    std::string AudioCodec; // encoder name or "copy"
    std::string AudioPreset;
    bool AudioDisable = false;
    int32_t AudioVolume = -1; // 256 = unchanged
    int32_t AudioChannels = -1;
    int32_t AudioSampleRate = -1;       // Hz
    int32_t AudioBitrate = -1;          // bit/s
    int32_t AudioBitrateTolerance = -1; // bit/s
    std::string AudioLanguage;          // always applied
    int32_t AudioSync = 0;              // always applied
    std::string AudioTag;               // four characters

    std::string VideoCodec; // encoder name or "copy"
    std::string VideoPreset;
    bool VideoDisable = false;
    std::string FrameRate;   // "25", "30000/1001"
    std::string FrameSize;   // "352x288"
    std::string AspectRatio; // "16:9" or "1.7777"
    int32_t CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;
    int32_t PadTop = -1, PadBottom = -1, PadLeft = -1, PadRight = -1;
    // 0x00BBGGRR, or a system colour (negative: 0xFF0000nn with nn the colour's index).
    // Always applied; 0 is black.
    int32_t PadColor = 0;
    int32_t GopSize = -1;
    int32_t VideoBitrate = -1;
    int32_t VideoMaxRate = -1;
    int32_t VideoMinRate = -1;
    int32_t VideoBitrateTolerance = -1;
    int32_t VideoBufferSize = -1;
    int32_t VideoSync = -1; // always applied; -1 is the transcoder's automatic choice
    std::string VideoTag;
    std::string VideoFilters;

    std::string SubtitleCodec;
    std::string SubtitlePreset;
    bool SubtitleDisable = false;
    std::string SubtitleLanguage; // always applied

    bool CopyTimestamps = false; // always applied
    int32_t StartMs = -1;
    int64_t StartUs = -1;    // wins over StartMs
    int32_t DurationMs = -1; // output length
    int64_t DurationUs = -1; // wins over DurationMs
    TStreamInfo Info;

    int32_t Target = 0;      // 0 none, 1 "vcd", 2 "svcd", 3 "dvd"
    int32_t TargetNorm = 0;  // 0 "auto", 1 "pal", 2 "ntsc"; anything else "auto"
    int32_t DefaultNorm = 1; // the norm "auto" falls back to: 1 "pal", anything else "ntsc"

    // Frame-hook mode; only one applies, in this order of precedence.
    bool CustomHook = false; // every decoded video frame goes to OnCustomHook
    bool BeforeHook = false; // OnBeforeHook decides per frame whether the hooks run
    std::string HookRanges;  // "1000-2000, 3000-4000": milliseconds within which hooks run

    bool FirstInputOnly = false; // stream kinds of the output follow the first input only
    std::string ExtraOptions;    // further options, one name=value pair per line
};

// Reset a record to its not-set values.
void InitInputOptions(TInputOptions& options);
void InitOutputOptions(TOutputOptions& options);

// One ExtraOptions text is read in three passes, each taking only its own kind of line:
// plain options before the record's fields (so that the fields win over them), presets after
// the fields (so that they refine what the fields chose), and new-stream lines once the
// output file exists (they add streams to it).
enum class TOptionPass { StreamPass = 0, PresetPass = 1, PlainPass = 2 };

struct TOptionLine {
    std::string Name;  // the text before the first "=", untrimmed
    std::string Value; // the text after it, untrimmed; empty without "="
};

// The lines of an ExtraOptions text: the text is trimmed, any of CR LF, CR and LF ends a
// line, and empty lines are left out.
std::vector<TOptionLine> SplitOptionLines(const std::string& text);

// The pass that applies a line of that name.
TOptionPass OptionLinePass(const std::string& name);

// Reads "start-end" pairs in milliseconds separated by commas. A side that is not a decimal
// integer counts as -1 ms; a pair is kept only when end >= start and end >= 0. The result is
// sorted by end, ascending. Never fails: malformed pairs are dropped.
std::vector<THookRange> ParseHookRanges(const std::string& text);

// A local date-time (days since 1899-12-30, the fraction being the time of day) as whole
// seconds since 1970-01-01 00:00 UTC, rounded to the nearest second (halves to even). The
// local time zone decides the offset, including daylight saving where it applies at that
// date, so that a summer time stamp is not an hour off.
int64_t LocalDateTimeToUnixSeconds(double dateTime);

// A colour value as 0x00BBGGRR: a system colour (negative) is looked up in the table of the
// classic default system colours, anything else keeps its low 24 bits.
uint32_t ResolveColor(int32_t color);

// Names handed to ApplyTarget for the record's numbers; TargetName is empty for "no target".
std::string TargetName(int32_t target);
std::string TargetNormName(int32_t norm);
std::string DefaultNormName(int32_t norm);

} // namespace cw
