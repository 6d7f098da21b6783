#pragma once

// What names the program and its settings, shared by the window and the command line. The
// version comes from the build (the project's version in CMakeLists.txt).
namespace cw {

inline constexpr const char* kAppTitle = "Clipwright";
inline constexpr const char* kAppVersion = CLIPWRIGHT_VERSION;

// The per-user settings store: organisation and application name the file
// (~/.config/Tessaly/Clipwright.conf), the group holds the values.
inline constexpr const char* kConfigOrganization = "Tessaly";
inline constexpr const char* kConfigApplication = "Clipwright";
inline constexpr const char* kConfigGroup = "Configuration";

// The values of the group, all stored as strings.
inline constexpr const char* kOutPathValue = "OutPath";
inline constexpr const char* kOpenFolderValue = "OpenFolder";
inline constexpr const char* kMusicPlayValue = "MusicPlay";
inline constexpr const char* kConcurrentFilesValue = "ConcurrentFiles";

} // namespace cw
