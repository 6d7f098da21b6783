#pragma once

#include <string>

// Where the command line writes when no -o is given: the output folder the window stores
// in its settings file, else the default folder under the desktop. Read without Qt: the
// settings file is a small INI file, and only one value of it is needed.
namespace cw::cli {

// The settings file of the window: $XDG_CONFIG_HOME (else ~/.config) +
// "/Tessaly/Clipwright.conf".
std::string SettingsFilePath();

// The value of "OutPath" in the group "Configuration" of the INI text, unescaped; empty
// when it is missing or written in a form this reader does not know.
std::string ReadOutPath(const std::string& iniText);

// The user's desktop folder: XDG_DESKTOP_DIR from ~/.config/user-dirs.dirs, else ~/Desktop.
std::string DesktopFolder();

// The configured output folder, else the default one; ends with '/'.
std::string ConfiguredOutputFolder();

} // namespace cw::cli
