// Names handed to the format library.
#include "unicode/LibFileName.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

// The list includes the empty name, a drive-style name with a second colon and a "file:" name;
// each is valid UTF-8 and so passes unchanged.
TEST(LibFileNames, ValidNamesPassUnchanged) {
    for (const char* name : {"/home/me/clip.avi", "/tmp/Видео 日本語 ü.mp4", "relative.mp3", "",
                             "C:/odd/but:fine.avi", "file:/tmp/x.wav"}) {
        EXPECT_FALSE(NeedsUnicodeURL(name)) << name;
        EXPECT_EQ(ToLibFileName(name), name);
    }
}

TEST(LibFileNames, NamesThatAreNotUtf8GetTheUnicodeFormAndComeBackWhole) {
    // Each name breaks a UTF-8 rule: a byte UTF-8 never uses, an overlong form, a sequence cut off
    // at the end, and an encoded surrogate.
    for (const std::string& name :
         {std::string("/tmp/bad\xff.wav"), std::string("/tmp/\xc0\xaf.wav"),
          std::string("/tmp/cut\xe6\x97"), std::string("x:y\xed\xa0\x80")}) {
        EXPECT_TRUE(NeedsUnicodeURL(name));
        std::string libName = ToLibFileName(name);
        // rfind with position 0 only matches at the start, so this checks the prefix.
        EXPECT_EQ(libName.rfind("unicode:utf8:", 0), 0u) << libName;
        EXPECT_EQ(FromLibFileName(libName), name) << "a ':' inside the name survives";
    }
}

TEST(LibFileNames, KnownProtocolUrlsAreNeverConverted) {
    // A known protocol name before the first colon keeps the text unchanged even when it holds
    // invalid bytes.
    for (const char* url : {"tcp://h:1/\xff", "udp:\xff", "http:\xff", "pipe:\xff", "rtp:\xff",
                            "gopher:\xff", "stream:\xff", "unicode:\xff"})
        EXPECT_EQ(ToLibFileName(url), url);
    // Only the listed names count, with exact letter case.
    EXPECT_TRUE(NeedsUnicodeURL("file:\xff"));
    // The match is case-sensitive, so "TCP:" counts as a file name and gets converted.
    EXPECT_TRUE(NeedsUnicodeURL("TCP:\xff"));
}

TEST(LibFileNames, FromLibFileNameNeedsTheWholePrefixAndANameAfterIt) {
    EXPECT_EQ(FromLibFileName("unicode:utf8:/a/b.avi"), "/a/b.avi");
    // With nothing after the prefix, or with a different encoding word, the text is returned
    // unchanged.
    EXPECT_EQ(FromLibFileName("unicode:utf8:"), "unicode:utf8:");
    EXPECT_EQ(FromLibFileName("unicode:utf16:/a"), "unicode:utf16:/a");
    EXPECT_EQ(FromLibFileName("/plain/name.mp3"), "/plain/name.mp3");
}

} // namespace
} // namespace cw
