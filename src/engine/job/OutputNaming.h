#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Output names: the naming record of the front ends, the pattern built from the user's
// choices, and the name that pattern gives one input file. Paths are UTF-8 with '/'.
namespace cw {

// The token that stands for the input file's name (without extension) in a pattern.
inline constexpr std::string_view kOriginalNameToken = "OriginalName";

// The naming state of a front end. Only OutputFolder outlives a run; everything else
// starts at these values.
struct rNameFormat {
    std::string Prefix;
    std::string Postfix;
    std::string NameToken{kOriginalNameToken}; // empty when the input name is not included
    std::string DateText;                      // empty when the date is not included
    int32_t SeparatorIndex = 0;                // index into Separators()
    std::string Extension = ".3gp";            // with its dot
    std::string Pattern = "OriginalName.3gp";  // literal text, NameToken, Extension
    std::string OutputFolder;                  // ends with '/' when chosen by browsing
};

// One choice of the separator box: the item text and the character it inserts.
struct rSeparator {
    std::string_view ItemText;
    char Character;
};

// The separator choices in box order.
const std::array<rSeparator, 5>& Separators();

// The characters a file name part must not contain: ' * / : < > ? \ |
// (the double quote is allowed). Used to filter typed keys.
bool IsForbiddenNameChar(char32_t c);

// The text without the forbidden characters; everything else, including control
// characters and non-ASCII text, is kept. Safe on UTF-8: every forbidden character is
// ASCII and never occurs inside a multi-byte sequence.
std::string StripFileNameChars(std::string_view text);

// What the user chose on the output-name page.
struct rNameChoice {
    std::string Prefix;
    std::string Postfix;
    bool IncludeName = true;
    bool IncludeDate = false;
    std::string DateText;   // today's date as the caller formats it for the user
    int SeparatorIndex = 0; // -1 or out of range: no separator
    std::string Extension = ".3gp";
};

// The pattern the choice gives: prefix, name token, date and postfix joined by the
// separator, then the extension. The separator after the last part is dropped when
// there is no postfix. Prefix, postfix and date are stripped of forbidden characters
// (text pasted into the boxes bypasses the key filter). Sets format's Prefix, Postfix,
// NameToken, DateText and SeparatorIndex to what the pattern holds; Pattern itself is
// left to the caller, who decides whether the new pattern is taken.
std::string BuildNamePattern(const rNameChoice& choice, rNameFormat& format);

// The output file name (no folder) the pattern gives for inputFileName: the pattern with
// every NameToken replaced by the input's file name (any folder dropped) without its
// extension. Looks at no file.
std::string PatternOutputName(const rNameFormat& format, const std::string& inputFileName);

// PatternOutputName, made free: when format.OutputFolder + name is taken, "_1", "_2", ... is
// put before the extension (NumberedFileName) until a free name is found. Nothing is
// reserved: the test is made now. Jobs leave the numbering to the moment their file is
// created (the component's KeepExistingFiles), so this tells what a job would be named now.
std::string MakeOutputName(const rNameFormat& format, const std::string& inputFileName);

// path when nothing has that name, else the first of NumberedFileName(path, 1), (path, 2), ...
// that is free now.
std::string FirstFreeName(const std::string& path);

// The name without its last extension: the part from the last '.' that follows the last
// '/' is removed; a name without one is returned whole.
std::string RemoveExtension(const std::string& fileName);

// pattern with its last extension (see RemoveExtension) replaced by extension.
std::string ReplaceExtension(const std::string& pattern, const std::string& extension);

// The folder used when the configuration holds none: <desktop>/Clipwright/.
std::string DefaultOutputFolder(const std::string& desktopFolder);

// The folder a job writes into: folder, or defaultFolder when folder is empty (a refused
// CD-ROM folder leaves it empty; the current directory is never the target).
std::string EffectiveOutputFolder(const std::string& folder, const std::string& defaultFolder);

} // namespace cw
