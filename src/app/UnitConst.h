#pragma once

#include "config/AppIdentity.h"

// Fixed texts of the application. Messages are English only; there is no translation.
namespace cw {

inline constexpr const char* kCaptionFormat = "Clipwright %s"; // filled with kAppVersion

// The maker's addresses behind the contact menu. The comment preset of new rows is the
// web address too.
inline constexpr const char* kWebSite = "http://www.clipwright.example/";
inline constexpr const char* kNewsPage = "http://www.clipwright.example/productlist/3gp.html";
inline constexpr const char* kSupportEmail = "support@clipwright.example";
inline constexpr const char* kMailBody = "Welcome you for using this software!";

inline constexpr const char* kSelectOutputFolder = "Select Output Folder";
inline constexpr const char* kCdRomRefused = "Output folder cannot be located in CD-ROM.";

inline constexpr const char* kGettingStarted = "Getting Started";
inline constexpr const char* kGettingStartedAdd = "1.Click 'Add...' button to Add Files;";
inline constexpr const char* kGettingStartedConvert =
    "2.Click 'Convert' button to start converting.";

} // namespace cw
