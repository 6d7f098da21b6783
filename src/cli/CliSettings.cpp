/*
 * Finds the folder the command line writes to when no -o is given. It reads the window's INI
 * settings file from the user's config folder, picks one key from one group and unescapes its
 * value. When that yields nothing, it falls back to a default folder built on the desktop folder
 * named in user-dirs.dirs. ConfiguredOutputFolder chains these steps; the helpers share no state
 * and read only files and environment variables. A file that cannot be opened reads as empty text,
 * so each step falls through to its fallback.
 */
#include "cli/CliSettings.h"

#include "config/AppIdentity.h"

#include "job/OutputNaming.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace cw::cli {

namespace {

std::string Trim(std::string_view text) {
    // Only spaces, tabs and carriage returns are stripped, so lines of a CRLF file lose their
    // '\r'; a line of blanks alone becomes empty.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    return home ? home : "";
}

std::string ConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is an absolute path; an empty or relative value falls
    // back to $HOME/.config, which is "/.config" when HOME is unset.
    if (config && *config == '/')
        return config;
    return HomeFolder() + "/.config";
}

char EscapedChar(char c) {
    switch (c) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case '0':
        return '\0';
    default:
        return c; // \\, \", \' and \? stand for themselves
    }
}

// One string value as the window's settings library writes it: optionally quoted, with
// backslash escapes. False for a form that means something else (lists, typed values,
// hexadecimal escapes of characters outside ASCII), which the caller then ignores.
bool UnescapeValue(std::string_view raw, std::string& value) {
    // Both ends must be quotes; a value with a quote at one end only keeps it and is refused by
    // the check below.
    const bool quoted = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
    if (quoted)
        raw = raw.substr(1, raw.size() - 2);
    value.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Inside quotes a bare '"' cannot occur in a plain string; outside quotes a comma marks a
        // list. Either way the value is refused rather than read wrongly.
        if (c == '"' || (!quoted && c == ','))
            return false;
        if (c != '\\') {
            value += c;
            continue;
        }
        // A backslash at the very end, or a \x escape, refuses the value; otherwise e.g. a\tb
        // becomes 'a', tab, 'b'.
        if (++i >= raw.size() || raw[i] == 'x')
            return false;
        value += EscapedChar(raw[i]);
    }
    // A leading "@@" stands for one literal '@' ("@@x" gives "@x"); a single leading '@' marks a
    // typed value, which this reader refuses.
    if (value.starts_with("@@"))
        value.erase(0, 1);
    else if (value.starts_with('@'))
        return false;
    return true;
}

} // namespace

std::string SettingsFilePath() {
    return ConfigFolder() + "/" + kConfigOrganization + "/" + kConfigApplication + ".conf";
}

std::string ReadOutPath(const std::string& iniText) {
    std::istringstream lines(iniText);
    std::string line, group;
    while (std::getline(lines, line)) {
        const std::string trimmed = Trim(line);
        // A bracketed line switches the current group; keys before any header have the group ""
        // and never match.
        if (trimmed.starts_with('[') && trimmed.ends_with(']')) {
            group = trimmed.substr(1, trimmed.size() - 2);
            continue;
        }
        const size_t equals = trimmed.find('=');
        if (group != kConfigGroup || equals == std::string::npos ||
            Trim(trimmed.substr(0, equals)) != kOutPathValue)
            continue;
        std::string value;
        // The first matching key decides: if its value cannot be unescaped the result is empty,
        // even when a later line repeats the key.
        return UnescapeValue(Trim(trimmed.substr(equals + 1)), value) ? value : std::string();
    }
    return {};
}

std::string DesktopFolder() {
    const std::string home = HomeFolder();
    std::istringstream lines(ReadWholeFile(ConfigFolder() + "/user-dirs.dirs"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::string_view key = "XDG_DESKTOP_DIR=\"";
        // Only a line that begins exactly with the key and its opening quote, and ends with a
        // quote, is taken; e.g. XDG_DESKTOP_DIR="$HOME/Desk" gives home + "/Desk".
        if (!line.starts_with(key) || !line.ends_with('"'))
            continue;
        std::string folder = line.substr(key.size(), line.size() - key.size() - 1);
        if (folder.starts_with("$HOME"))
            folder = home + folder.substr(5);
        // A result that is still relative is skipped, and the search goes on with the following
        // lines.
        if (folder.starts_with('/'))
            return folder;
    }
    return home + "/Desktop";
}

std::string ConfiguredOutputFolder() {
    std::string folder = ReadOutPath(ReadWholeFile(SettingsFilePath()));
    if (folder.empty())
        folder = DefaultOutputFolder(DesktopFolder());
    // Appending '/' here lets callers join file names onto the folder directly.
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

} // namespace cw::cli
