#pragma once

#include "config/AppIdentity.h"

#include <QtGlobal>

// Fixed texts of the application. Those the window shows are marked for translation and
// translated where they are shown, in the context of the window that shows them.
namespace cw {

inline constexpr const char* kCaptionFormat = "Clipwright %s"; // filled with kAppVersion

// The maker's addresses behind the contact menu. The comment preset of new rows is the
// web address too.
inline constexpr const char* kWebSite = "http://www.clipwright.example/";
inline constexpr const char* kNewsPage = "http://www.clipwright.example/productlist/3gp.html";
inline constexpr const char* kSupportEmail = "support@clipwright.example";
inline constexpr const char* kMailBody = "Welcome you for using this software!";

inline constexpr const char* kSelectOutputFolder =
    QT_TRANSLATE_NOOP("cw::TfrmMain", "Select Output Folder");
inline constexpr const char* kCdRomRefused =
    QT_TRANSLATE_NOOP("cw::TfrmMain", "Output folder cannot be located in CD-ROM.");

inline constexpr const char* kGettingStarted = QT_TRANSLATE_NOOP("cw::TfrmMain", "Getting Started");
inline constexpr const char* kGettingStartedAdd =
    QT_TRANSLATE_NOOP("cw::TfrmMain", "1.Click 'Add...' button to Add Files;");
inline constexpr const char* kGettingStartedConvert =
    QT_TRANSLATE_NOOP("cw::TfrmMain", "2.Click 'Convert' button to start converting.");

} // namespace cw
