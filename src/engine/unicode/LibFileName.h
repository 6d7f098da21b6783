#pragma once

#include <string>

// Names of files as the format library is given them.
//
// Every file name handed to the format library passes through ToLibFileName. File names are
// UTF-8 here, which the library takes as they are, so a name is normally passed unchanged.
// The "unicode:utf8:" + UTF-8 name form is kept for names that are not valid UTF-8 and for
// names produced in that form elsewhere; LibOpenInput/LibOpenOutput serve it.
namespace cw {

inline constexpr const char* UnicodeURLPrefix = "unicode:utf8:";

// False for URLs of the library's own protocols (":unicode:stream:gopher:http:pipe:rtp:tcp:udp:",
// matched by the text before the first ':'); otherwise true when the name is not valid
// UTF-8 and so would not survive a round trip through the library's text handling.
bool NeedsUnicodeURL(const std::string& name);

// The text to hand to the library for a file name.
std::string ToLibFileName(const std::string& name);

// The file name behind a library text: "unicode:utf8:<name>" gives <name>; anything else is
// returned unchanged.
std::string FromLibFileName(const std::string& text);

// True when the text has the "unicode:utf8:" form.
bool IsUnicodeURL(const std::string& text);

// The local file a library name stands for, or "" for a URL of some protocol ("pipe:1",
// "udp://..."). A plain name reaches the library absolute or without a protocol part; "file:"
// names a local file too.
std::string LocalFilePath(const std::string& libName);

} // namespace cw
