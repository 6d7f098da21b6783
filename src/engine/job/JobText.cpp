/*
 * Renders a conversion job as indented text that lists only what the job changes from freshly
 * initialized records. DescribeJob builds default input and output records, then walks a static
 * row table per record type. Each row pairs a field name with a function that turns that field
 * into text, and a row is printed only when the job's text differs from the default's.
 * ExtraOptions is not a row: its lines are split and printed in groups by the pass OptionLinePass
 * assigns to each name, first the input's plain pass, then the output's plain, preset and stream
 * passes.
 */
#include "job/JobText.h"

#include <functional>
#include <sstream>

namespace cw {
namespace {

// One printable field: its label and a function that reads it from a record as text.
template <typename TRecord> struct TFieldRow {
    const char* Name;
    std::function<std::string(const TRecord&)> Text;
};

// Strings pass unchanged and bools print as true or false rather than the stream's 1 or 0. Every
// other type goes through operator<<, so a new field type needs a stream inserter to compile.
template <typename TValue> std::string Text(const TValue& value) {
    if constexpr (std::is_same_v<TValue, std::string>)
        return value;
    else if constexpr (std::is_same_v<TValue, bool>)
        return value ? "true" : "false";
    else {
        std::ostringstream text;
        text << value;
        return text.str();
    }
}

// A row reading one member of the record.
template <typename TRecord, typename TValue>
TFieldRow<TRecord> Field(const char* name, TValue TRecord::*member) {
    // The member pointer is captured by value, so the row stays usable after Field returns.
    return {name, [member](const TRecord& record) { return Text(record.*member); }};
}

// A row reading one member of the output's tags.
template <typename TValue>
TFieldRow<TOutputOptions> Tag(const char* name, TValue TStreamInfo::*member) {
    // Reaches through the output's Info member, which a single member pointer of TOutputOptions
    // cannot name.
    return {name, [member](const TOutputOptions& record) { return Text(record.Info.*member); }};
}

// ExtraOptions is shown as the option lines instead.
const std::vector<TFieldRow<TInputOptions>>& InputFields() {
    // Built once on the first call and kept; the row order is the print order.
    static const std::vector<TFieldRow<TInputOptions>> rows = {
        Field("FileName", &TInputOptions::FileName),   Field("Format", &TInputOptions::Format),
        Field("StartMs", &TInputOptions::StartMs),     Field("StartUs", &TInputOptions::StartUs),
        Field("ProgramId", &TInputOptions::ProgramId),
    };
    return rows;
}

const std::vector<TFieldRow<TOutputOptions>>& OutputFields() {
    using T = TOutputOptions;
    // A member added to TOutputOptions without a row here never appears in the description.
    static const std::vector<TFieldRow<T>> rows = {
        Field("FileName", &T::FileName),
        Field("Format", &T::Format),
        Field("PacketSize", &T::PacketSize),
        Field("MuxRate", &T::MuxRate),
        Field("MuxDelay", &T::MuxDelay),
        Field("MuxPreload", &T::MuxPreload),
        Field("AudioCodec", &T::AudioCodec),
        Field("AudioPreset", &T::AudioPreset),
        Field("AudioDisable", &T::AudioDisable),
        Field("AudioVolume", &T::AudioVolume),
        Field("AudioChannels", &T::AudioChannels),
        Field("AudioSampleRate", &T::AudioSampleRate),
        Field("AudioBitrate", &T::AudioBitrate),
        Field("AudioBitrateTolerance", &T::AudioBitrateTolerance),
        Field("AudioLanguage", &T::AudioLanguage),
        Field("AudioSync", &T::AudioSync),
        Field("AudioTag", &T::AudioTag),
        Field("VideoCodec", &T::VideoCodec),
        Field("VideoPreset", &T::VideoPreset),
        Field("VideoDisable", &T::VideoDisable),
        Field("FrameRate", &T::FrameRate),
        Field("FrameSize", &T::FrameSize),
        Field("AspectRatio", &T::AspectRatio),
        Field("CropTop", &T::CropTop),
        Field("CropBottom", &T::CropBottom),
        Field("CropLeft", &T::CropLeft),
        Field("CropRight", &T::CropRight),
        Field("PadTop", &T::PadTop),
        Field("PadBottom", &T::PadBottom),
        Field("PadLeft", &T::PadLeft),
        Field("PadRight", &T::PadRight),
        Field("PadColor", &T::PadColor),
        Field("GopSize", &T::GopSize),
        Field("VideoBitrate", &T::VideoBitrate),
        Field("VideoMaxRate", &T::VideoMaxRate),
        Field("VideoMinRate", &T::VideoMinRate),
        Field("VideoBitrateTolerance", &T::VideoBitrateTolerance),
        Field("VideoBufferSize", &T::VideoBufferSize),
        Field("VideoSync", &T::VideoSync),
        Field("VideoTag", &T::VideoTag),
        Field("VideoFilters", &T::VideoFilters),
        Field("SubtitleCodec", &T::SubtitleCodec),
        Field("SubtitlePreset", &T::SubtitlePreset),
        Field("SubtitleDisable", &T::SubtitleDisable),
        Field("SubtitleLanguage", &T::SubtitleLanguage),
        Field("CopyTimestamps", &T::CopyTimestamps),
        Field("StartMs", &T::StartMs),
        Field("StartUs", &T::StartUs),
        Field("DurationMs", &T::DurationMs),
        Field("DurationUs", &T::DurationUs),
        Tag("Info.Timestamp", &TStreamInfo::Timestamp),
        Tag("Info.Year", &TStreamInfo::Year),
        Tag("Info.Track", &TStreamInfo::Track),
        Tag("Info.Title", &TStreamInfo::Title),
        Tag("Info.Author", &TStreamInfo::Author),
        Tag("Info.Copyright", &TStreamInfo::Copyright),
        Tag("Info.Comment", &TStreamInfo::Comment),
        Tag("Info.Album", &TStreamInfo::Album),
        Tag("Info.Genre", &TStreamInfo::Genre),
        Field("Target", &T::Target),
        Field("TargetNorm", &T::TargetNorm),
        Field("DefaultNorm", &T::DefaultNorm),
        Field("CustomHook", &T::CustomHook),
        Field("BeforeHook", &T::BeforeHook),
        Field("HookRanges", &T::HookRanges),
        Field("FirstInputOnly", &T::FirstInputOnly),
    };
    return rows;
}

template <typename TRecord>
void DescribeFields(std::ostream& out, const TRecord& record, const TRecord& unset,
                    const std::vector<TFieldRow<TRecord>>& rows) {
    // Comparison is by text, so a field the job set to the same value its Init function gives is
    // left out just like an untouched one. For example, BuildJob's TargetNorm of 0 shows only if
    // the default record holds another value.
    for (const TFieldRow<TRecord>& row : rows)
        if (const std::string value = row.Text(record); value != row.Text(unset))
            out << "    " << row.Name << " = " << value << '\n';
}

void DescribeLines(std::ostream& out, const std::string& text, TOptionPass pass, const char* when) {
    // The heading goes out only before the first matching line, so a pass with no lines prints
    // nothing at all.
    bool any = false;
    for (const TOptionLine& line : SplitOptionLines(text)) {
        // Each call prints one pass's lines, in their order within the text; lines of other passes
        // are left to the other calls.
        if (OptionLinePass(line.Name) != pass)
            continue;
        if (!any)
            out << "  option lines " << when << ":\n";
        any = true;
        out << "    " << line.Name << '=' << line.Value << '\n';
    }
}

} // namespace

std::string DescribeJob(const std::string& inputName, const rConversionJob& job) {
    // The defaults come from the same Init functions the job builder starts from, so the
    // comparison shows what building the job changed.
    TInputOptions unsetInput;
    InitInputOptions(unsetInput);
    TOutputOptions unsetOutput;
    InitOutputOptions(unsetOutput);
    std::ostringstream out;
    out << inputName << '\n' << "  output path: " << job.OutputPath << '\n';
    out << "  input record:\n";
    DescribeFields(out, job.Input, unsetInput, InputFields());
    // Only the plain pass is described for the input, so input lines of any other pass do not
    // appear.
    DescribeLines(out, job.Input.ExtraOptions, TOptionPass::PlainPass, "before the input's fields");
    out << "  output record:\n";
    DescribeFields(out, job.Output, unsetOutput, OutputFields());
    DescribeLines(out, job.Output.ExtraOptions, TOptionPass::PlainPass,
                  "before the output's fields");
    DescribeLines(out, job.Output.ExtraOptions, TOptionPass::PresetPass,
                  "after the output's fields");
    DescribeLines(out, job.Output.ExtraOptions, TOptionPass::StreamPass, "once the output exists");
    return out.str();
}

} // namespace cw
