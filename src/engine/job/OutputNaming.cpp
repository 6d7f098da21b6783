/*
 * Turns the user's output-name choices into a pattern, applies that pattern to one input file, and
 * finds a name not yet on disk by numbering. BuildNamePattern strips forbidden characters from
 * each typed part and records the parts in the format. PatternOutputName puts the input's base
 * name in place of every NameToken. MakeOutputName adds the output folder and asks FirstFreeName,
 * which counts any existing directory entry as taken.
 */
#include "job/OutputNaming.h"

#include "util/PathUtils.h"

#include <filesystem>
#include <system_error>

namespace cw {

namespace {

constexpr std::string_view kForbiddenNameChars = "'*/:<>?\\|";

// Any directory entry counts as taken, also a directory or a dangling link: the output
// could be created over none of them.
bool NameTaken(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Replaces every occurrence of token, left to right; replaced text is not searched again,
// so an input name that contains the token itself is kept as it is.
std::string ReplaceAll(const std::string& text, const std::string& token,
                       const std::string& replacement) {
    // An empty token would match at every position, so a format whose input name is not included
    // gives back the pattern unchanged.
    if (token.empty())
        return text;
    std::string result;
    size_t from = 0;
    // Each search resumes in text after the last match, never in result, so an inserted
    // replacement is not scanned. Example: "OriginalName_x.3gp" with replacement "clip" gives
    // "clip_x.3gp".
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + token.size();
    }
    result.append(text, from);
    return result;
}

} // namespace

const std::array<rSeparator, 5>& Separators() {
    static const std::array<rSeparator, 5> table{{
        {"_ (underline)", '_'},
        {". (dot)", '.'},
        {", (comma)", ','},
        {"- (dash)", '-'},
        {"  (space)", ' '},
    }};
    return table;
}

bool IsForbiddenNameChar(char32_t c) {
    // The bound stops a non-ASCII code point from being narrowed to a char that equals a forbidden
    // ASCII character.
    return c < 128 && kForbiddenNameChars.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string StripFileNameChars(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    // Each byte goes through unsigned char, so UTF-8 bytes become values from 128 up, which are
    // always kept.
    for (char c : text)
        if (!IsForbiddenNameChar(static_cast<unsigned char>(c)))
            result += c;
    return result;
}

std::string BuildNamePattern(const rNameChoice& choice, rNameFormat& format) {
    const auto& separators = Separators();
    std::string separator;
    if (choice.SeparatorIndex >= 0 &&
        static_cast<size_t>(choice.SeparatorIndex) < separators.size())
        separator = separators[static_cast<size_t>(choice.SeparatorIndex)].Character;
    format.SeparatorIndex = choice.SeparatorIndex;

    format.Prefix = StripFileNameChars(choice.Prefix);
    // Each part that is present is followed by the separator. Example: prefix "My", name included,
    // no date, no postfix, '_' and ".3gp" give "My_", then "My_OriginalName_", trimmed to
    // "My_OriginalName.3gp".
    std::string name = format.Prefix.empty() ? std::string() : format.Prefix + separator;

    format.NameToken = choice.IncludeName ? std::string(kOriginalNameToken) : std::string();
    if (!format.NameToken.empty())
        name += format.NameToken + separator;

    format.DateText = choice.IncludeDate ? StripFileNameChars(choice.DateText) : std::string();
    if (!format.DateText.empty())
        name += format.DateText + separator;

    format.Postfix = StripFileNameChars(choice.Postfix);
    name += format.Postfix;

    // Every part above ends with the separator; without a postfix the last one would
    // dangle before the extension. With no separator chosen there is nothing to drop.
    if (format.Postfix.empty() && !name.empty() && !separator.empty())
        name.pop_back();
    return name + choice.Extension;
}

std::string RemoveExtension(const std::string& fileName) {
    // A dot counts only after the last slash: "dir.v2/clip" stays whole, "dir/clip.mp4" loses
    // ".mp4", and ".3gp" becomes empty.
    size_t slash = fileName.rfind('/');
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName;
    return fileName.substr(0, dot);
}

std::string ReplaceExtension(const std::string& pattern, const std::string& extension) {
    return RemoveExtension(pattern) + extension;
}

std::string PatternOutputName(const rNameFormat& format, const std::string& inputFileName) {
    const std::string base = RemoveExtension(ExtractFileName(inputFileName));
    return ReplaceAll(format.Pattern, format.NameToken, base);
}

std::string MakeOutputName(const rNameFormat& format, const std::string& inputFileName) {
    const std::string name = PatternOutputName(format, inputFileName);
    return ExtractFileName(FirstFreeName(format.OutputFolder + name));
}

std::string FirstFreeName(const std::string& path) {
    if (!NameTaken(path))
        return path;
    for (uint64_t n = 1;; ++n) {
        std::string candidate = NumberedFileName(path, n);
        if (!NameTaken(candidate))
            return candidate;
    }
}

std::string DefaultOutputFolder(const std::string& desktopFolder) {
    // The result ends with '/', so a file name can be appended directly, as MakeOutputName does
    // with OutputFolder.
    return IncludeTrailingPathDelimiter(desktopFolder) + "Clipwright/";
}

std::string EffectiveOutputFolder(const std::string& folder, const std::string& defaultFolder) {
    return folder.empty() ? defaultFolder : folder;
}

} // namespace cw
