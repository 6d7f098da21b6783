// Named presets: lists of codec options, built in, qualified by a codec name, or in a file.
#include "transcoder/BuiltinPresets.h"
#include "transcoder/CustomFFmpeg.h"

#include "util/Format.h"
#include "util/PathUtils.h"
#include "util/ValueText.h"

#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <strings.h>

namespace cw {
namespace {

std::optional<std::string> FindBuiltinPreset(const std::string& name) {
    for (const TOptionsPreset& preset : BuiltinPresets())
        if (strcasecmp(preset.Name.c_str(), name.c_str()) == 0)
            return preset.Options;
    return std::nullopt;
}

// The whole content of a preset file; none when it is not a readable regular file or is empty.
std::optional<std::string> ReadPresetFile(const std::string& path) {
    if (!FileExists(path)) // a folder opens as a stream but fails on the first read
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    if (!(content << file.rdbuf()))
        return std::nullopt;
    std::string text = content.str();
    if (text.empty())
        return std::nullopt;
    return text;
}

// The lines of a preset, each trimmed, empty ones left out; CR LF, CR and LF all end a line.
std::vector<std::string> PresetLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i <= text.size(); ++i) {
        bool end = i == text.size() || text[i] == '\n' || text[i] == '\r';
        if (!end) {
            line += text[i];
            continue;
        }
        if (i < text.size() && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        if (std::string trimmed = TrimText(line); !trimmed.empty())
            lines.push_back(trimmed);
        line.clear();
    }
    return lines;
}

bool IsCodecKey(const std::string& key) {
    for (const char* codecKey : {"acodec", "vcodec", "scodec"})
        if (strcasecmp(key.c_str(), codecKey) == 0)
            return true;
    return false;
}

} // namespace

void TCustomFFmpeg::ApplyPreset(const std::string& option, const std::string& preset) {
    if (option.empty() || preset.empty())
        return;
    std::string name = preset;
    std::optional<std::string> text = FindBuiltinPreset(name);
    if (!text) {
        // "hq" for the encoder libx264 means the built-in preset "libx264-hq".
        const std::optional<std::string>& codec =
            option[0] == 'v' && Options_.VideoCodecName   ? Options_.VideoCodecName
            : option[0] == 'a' && Options_.AudioCodecName ? Options_.AudioCodecName
                                                          : Options_.SubtitleCodecName;
        if (codec)
            name = *codec + "-" + preset;
        text = FindBuiltinPreset(name);
    }
    if (!text && (text = ReadPresetFile(preset)))
        name = preset;
    if (!text)
        throw FFmpegException(Format("Preset \"%s\" not found", name.c_str()));

    for (const std::string& line : PresetLines(*text)) {
        size_t equals = line.find('=');
        std::string key = line.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
        if (key.empty() || value.empty())
            throw FFmpegException(Format("%s: Invalid syntax: \"%s\"", name.c_str(), line.c_str()));
        if (IsCodecKey(key))
            SetCodecName(static_cast<char>(std::tolower(key[0])), value);
        else if (!OfferLibraryOption(key, value))
            throw FFmpegException(
                Format("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                       name.c_str(), line.c_str(), key.c_str(), value.c_str()));
    }
}

} // namespace cw
