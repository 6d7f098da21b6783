// Opening files in the format library by plain name and in the "unicode:utf8:" form.
#include "loader/AVFormatStubs.h"
#include "loader/FFmpegLoader.h"
#include "support/TestSupport.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace cw {
namespace {

// Each test starts with the converter set loaded from the program's folder and gets a temporary
// folder of its own for the files it makes.
class LibFileIO : public ::testing::Test {
protected:
    void SetUp() override {
        FFmpegLoader().SetLibraryPath(test::DllFolder());
        // An assertion in SetUp ends the test before its body runs, so no test opens a file
        // without the libraries bound; the message shows why loading failed.
        ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
    }

    // Opens the file in the format library and returns its first stream's sample rate,
    // or the library's error code.
    int OpenAndReadRate(const std::string& libName) {
        AVFormatContext* input = nullptr;
        // The name goes to the format library exactly as given, so the callers choose between the
        // plain name, the ToLibFileName result and the "unicode:utf8:" form.
        int result = LibOpenInput(&input, libName, nullptr, nullptr);
        if (result < 0) {
            // On failure the context must stay null, so there is nothing for the caller to close
            // or leak.
            EXPECT_EQ(input, nullptr);
            return result;
        }
        // A file without streams reports 0, which the tests can tell apart from the library's
        // error codes because those are negative.
        int rate = input->nb_streams > 0 ? input->streams[0]->codecpar->sample_rate : 0;
        LibCloseInput(&input);
        // Closing must also reset the caller's pointer, so a second close or a stale use finds
        // null.
        EXPECT_EQ(input, nullptr);
        return rate;
    }

    test::TTempFolder Folder;
};

TEST_F(LibFileIO, ANonLatinNameOpensByPlainNameAndInUnicodeForm) {
    std::string name = Folder.File("Видео 日本語 — ü.wav");
    ASSERT_TRUE(test::MakeToneFile(name, 0.5));
    // The name is valid UTF-8, so ToLibFileName hands it on unchanged, while the prefixed form
    // reaches the same file; both must give the 44100 the tone file is expected to carry.
    EXPECT_EQ(OpenAndReadRate(ToLibFileName(name)), 44100);
    EXPECT_EQ(OpenAndReadRate(UnicodeURLPrefix + name), 44100);
}

TEST_F(LibFileIO, ANameThatIsNotUtf8OpensThroughItsUnicodeForm) {
    std::string plain = Folder.File("tone.wav");
    ASSERT_TRUE(test::MakeToneFile(plain, 0.5));
    // The bytes 0xFF and 0xFE never occur in UTF-8, so this name can only reach the library
    // through its unicode form; the file is made under a plain name and then renamed.
    std::string odd = Folder.File("tone\xff\xfe.wav");
    std::filesystem::rename(plain, odd);
    std::string libName = ToLibFileName(odd);
    ASSERT_TRUE(IsUnicodeURL(libName));
    EXPECT_EQ(OpenAndReadRate(libName), 44100);
}

TEST_F(LibFileIO, MissingAndBrokenInputsFailWithoutLeavingAnythingOpen) {
    std::string missing = Folder.File("missing ü.wav");
    // A missing file must give exactly ENOENT in both forms, not just any negative code.
    EXPECT_EQ(OpenAndReadRate(UnicodeURLPrefix + missing), AVERROR(ENOENT));
    EXPECT_EQ(OpenAndReadRate(missing), AVERROR(ENOENT));

    std::string text = Folder.File("notes ü.wav");
    std::ofstream(text) << "this is not a sound file\n";
    // Text and empty files are only required to fail; the helper also checks that no context is
    // left open.
    EXPECT_LT(OpenAndReadRate(UnicodeURLPrefix + text), 0);
    std::string empty = Folder.File("empty ü.mp4");
    std::ofstream{empty};
    EXPECT_LT(OpenAndReadRate(UnicodeURLPrefix + empty), 0);
}

TEST_F(LibFileIO, WritingInUnicodeFormCreatesAndTruncates) {
    std::string name = Folder.File("ausgabe ö.bin");
    std::ofstream(name) << "old content that must disappear";
    AVIOContext* io = nullptr;
    // Opening for writing returns 0 on success and creates the file if it is missing.
    ASSERT_EQ(LibOpenIO(&io, UnicodeURLPrefix + name, AVIO_FLAG_WRITE), 0);
    const unsigned char bytes[] = "new";
    // Writes 3 bytes; the array's fourth byte, its terminating zero, stays out of the file.
    AVFormatStubs.avio_write(io, bytes, 3);
    EXPECT_EQ(LibCloseIO(&io), 0);
    EXPECT_EQ(io, nullptr);
    // Only "new" may remain, which proves the write open truncated the longer old content.
    EXPECT_EQ(test::FileBytes(name), "new");
}

TEST_F(LibFileIO, WritingIntoAMissingFolderFails) {
    AVIOContext* io = nullptr;
    // The unicode form must report the missing folder as ENOENT and leave the pointer null; the
    // plain form below is only required to fail.
    EXPECT_EQ(LibOpenIO(&io, UnicodeURLPrefix + Folder.File("no/such/dir.bin"), AVIO_FLAG_WRITE),
              AVERROR(ENOENT));
    EXPECT_EQ(io, nullptr);
    EXPECT_LT(LibOpenIO(&io, Folder.File("no/such/dir.bin"), AVIO_FLAG_WRITE), 0);
}

} // namespace
} // namespace cw
