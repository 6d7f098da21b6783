// Path and token helpers.
#include "support/TestSupport.h"
#include "util/PathUtils.h"

#include <gtest/gtest.h>

#include <fstream>

namespace cw {
namespace {

// ExtractFilePath keeps everything through the last '/' and ExtractFileName everything after it,
// so a bare name has an empty path and a path ending in '/' has an empty name;
// IncludeTrailingPathDelimiter adds '/' only when it is missing and leaves an empty string empty.
TEST(PathUtils, SplitsAtTheLastDelimiter) {
    EXPECT_EQ(ExtractFilePath("/a/b/c.avi"), "/a/b/");
    EXPECT_EQ(ExtractFileName("/a/b/c.avi"), "c.avi");
    EXPECT_EQ(ExtractFilePath("c.avi"), "");
    EXPECT_EQ(ExtractFileName("/a/b/"), "");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
}

// FileExists is false for a folder, and FileSize gives -1 for both a folder and a missing file but
// the byte count for a file, here one whose name has non-ASCII letters.
TEST(PathUtils, FileTestsTellFilesFromFolders) {
    test::TTempFolder folder;
    std::string file = folder.File("größe.bin");
    // The unnamed stream is closed at the end of this statement, so the five bytes are on disk
    // before the checks.
    std::ofstream(file) << "12345";
    EXPECT_TRUE(FileExists(file));
    EXPECT_EQ(FileSize(file), 5);
    EXPECT_FALSE(FileExists(folder.Path().string()));
    EXPECT_EQ(FileSize(folder.Path().string()), -1);
    EXPECT_EQ(FileSize(folder.File("missing")), -1);
}

// FetchToken returns the text before the first delimiter and, only when its last argument is true,
// also cuts that token and the delimiter from the text; with no delimiter the whole text is the
// token and cutting leaves it empty.
TEST(PathUtils, FetchTokenTakesTextUpToTheDelimiter) {
    std::string text = "a=b=c";
    EXPECT_EQ(FetchToken(text, "=", false), "a");
    EXPECT_EQ(text, "a=b=c");
    EXPECT_EQ(FetchToken(text, "=", true), "a");
    EXPECT_EQ(text, "b=c");
    EXPECT_EQ(FetchToken(text, ";", true), "b=c");
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace cw
