// The run-time loader: file names, loading from the program's folder with the fallback to
// the system's search, binding failures, and the set semantics of LoadLibs/UnloadLibs.
// Each test runs in a process of its own, so every one starts with nothing loaded.
#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/FFmpegLoader.h"
#include "loader/MyUtilStubs.h"
#include "loader/SDLStubs.h"
#include "support/TestSupport.h"
#include "util/EngineError.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

using test::DllFolder;
using test::StubFolder;

// Shorthand for the loader object that FFmpegLoader returns, shared by every test here.
TFFmpegLoader& Loader() {
    return FFmpegLoader();
}

// Every library id, so SetUp can release whatever an earlier test in the same process loaded.
constexpr TLibrarySet AllLibraries{
    TLibraryId::libAVCodec,    TLibraryId::libAVDevice, TLibraryId::libAVFilter,
    TLibraryId::libAVFormat,   TLibraryId::libAVUtil,   TLibraryId::libSwScale,
    TLibraryId::libSwResample, TLibraryId::libMyUtil,   TLibraryId::libSDL};

// Every test starts with nothing loaded, also when the tests share one process.
class LoadLibs : public ::testing::Test {
protected:
    void SetUp() override {
        // Unloading the full set and clearing the path gives each test nothing loaded and the
        // system's search.
        Loader().UnloadLibs(AllLibraries);
        Loader().SetLibraryPath("");
    }
};
using CheckLibsReady = LoadLibs;

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Three names follow the major versions in the headers the program is built against; the others
// are fixed, and the utility library has no version suffix.
TEST(LibFileName, FollowsTheHeaderMajorsAndTheFixedNames) {
    struct Case {
        TLibraryId Id;
        std::string Expected;
    };
    const Case cases[] = {
        {TLibraryId::libAVCodec, "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR)},
        {TLibraryId::libAVFormat, "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR)},
        {TLibraryId::libAVUtil, "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR)},
        {TLibraryId::libSwResample, "libswresample.so.4"},
        {TLibraryId::libSwScale, "libswscale.so.6"},
        {TLibraryId::libAVFilter, "libavfilter.so.8"},
        {TLibraryId::libMyUtil, "libmyutil.so"},
        {TLibraryId::libSDL, "libSDL2-2.0.so.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TFFmpegLoader::LibFileName(c.Id), c.Expected);
}

TEST(LibrarySets, ConverterAndPlayerSetsLeaveOutTheDeviceLibrary) {
    EXPECT_FALSE(ConverterLibs.Contains(TLibraryId::libAVDevice));
    EXPECT_FALSE(PlayerLibs.Contains(TLibraryId::libAVDevice));
    EXPECT_FALSE(ConverterLibs.Contains(TLibraryId::libSDL));
    EXPECT_TRUE(PlayerLibs.Contains(TLibraryId::libSDL));
    EXPECT_FALSE(PlayerLibs.Contains(TLibraryId::libAVFilter));
    EXPECT_TRUE(ConverterLibs.Contains(TLibraryId::libSwResample));
}

// The program's folder supplies libmyutil, while the rest come from the system.
TEST_F(LoadLibs, LoadsTheUtilityLibraryFromTheProgramFolderAndTheRestFromTheSystem) {
    Loader().SetLibraryPath(DllFolder());
    ASSERT_TRUE(Loader().LoadLibs(ConverterLibs)) << Loader().LastErrMsg();
    EXPECT_TRUE(Loader().LibsLoaded(ConverterLibs));
    EXPECT_NO_THROW(Loader().CheckLibsReady());
    // The version numbers keep the major in the bits from 16 up, so shifting by 16 must give the
    // header's major.
    EXPECT_EQ(AVUtilStubs.avutil_version() >> 16, unsigned(LIBAVUTIL_VERSION_MAJOR));
    EXPECT_EQ(AVCodecStubs.avcodec_version() >> 16, unsigned(LIBAVCODEC_VERSION_MAJOR));
    char text[16] = {};
    // A real call through the bound stub checks that the entry point works and not just that it is
    // non-null.
    MyUtilStubs.my_snprintf(text, sizeof text, "%d-%s", 42, "x");
    EXPECT_STREQ(text, "42-x");
}

TEST_F(LoadLibs, WithoutAFolderUsesTheSystemSearchAndNamesTheMissingFile) {
    // The utility library exists only in the program's folder, so the plain name fails.
    Loader().SetLibraryPath("");
    // With an empty path the plain file name is tried, so the error text names "libmyutil.so"
    // without any folder.
    EXPECT_FALSE(Loader().LoadLibs(ConverterLibs));
    EXPECT_TRUE(StartsWith(Loader().LastErrMsg(), "Load library libmyutil.so error: "))
        << Loader().LastErrMsg();
    // A failure releases the whole requested set, and the stubs of the released libraries go back
    // to null.
    EXPECT_FALSE(Loader().LibLoaded(TLibraryId::libAVCodec)) << "the whole set is released";
    EXPECT_EQ(AVCodecStubs.avcodec_version, nullptr);
}

TEST_F(LoadLibs, AFolderLackingALibraryIsNamedInTheErrorText) {
    test::TTempFolder empty;
    // The path is joined directly to the file name, so the folder needs its trailing slash.
    std::string folder = empty.Path().string() + "/";
    Loader().SetLibraryPath(folder);
    EXPECT_FALSE(Loader().LoadLibs(ConverterLibs));
    EXPECT_TRUE(
        StartsWith(Loader().LastErrMsg(), "Load library " + folder + "libmyutil.so error: "))
        << Loader().LastErrMsg();
    // The FFmpeg libraries, also absent there, came from the system before myutil failed.
    EXPECT_TRUE(Loader().LoadLib(TLibraryId::libAVCodec));
}

TEST_F(LoadLibs, AMissingEntryPointGivesTheExactTextAndLeavesNothingBound) {
    // The stub folder's libmyutil lacks my_vsnprintf, which makes binding fail after earlier entry
    // points were already found.
    Loader().SetLibraryPath(StubFolder("missing_entry"));
    EXPECT_FALSE(Loader().LoadLibs(ConverterLibs));
    EXPECT_TRUE(
        StartsWith(Loader().LastErrMsg(), "Load function my_vsnprintf@libmyutil.so error: "))
        << Loader().LastErrMsg();
    // my_snprintf was found before the missing entry; it must not point into a freed module.
    EXPECT_EQ(MyUtilStubs.my_snprintf, nullptr);
    // Both stubs must be null, the one found before the failure as well as the missing one.
    EXPECT_EQ(MyUtilStubs.my_vsnprintf, nullptr);
    EXPECT_FALSE(Loader().LibLoaded(TLibraryId::libMyUtil));
    EXPECT_FALSE(Loader().LibLoaded(TLibraryId::libAVFormat));
    EXPECT_EQ(AVFormatStubs.avformat_open_input, nullptr);
}

TEST_F(LoadLibs, AFileThatIsNoLibraryIsReportedWithItsFolder) {
    std::string folder = StubFolder("not_a_library");
    Loader().SetLibraryPath(folder);
    // LoadLib loads a single library and reports errors in the same "folder + file" form as
    // LoadLibs.
    EXPECT_FALSE(Loader().LoadLib(TLibraryId::libSwScale));
    EXPECT_TRUE(
        StartsWith(Loader().LastErrMsg(), "Load library " + folder + "libswscale.so.6 error: "))
        << Loader().LastErrMsg();
}

TEST_F(LoadLibs, ASecondOverlappingSetLoadsOnlyWhatIsMissing) {
    Loader().SetLibraryPath(DllFolder());
    ASSERT_TRUE(Loader().LoadLibs(ConverterLibs)) << Loader().LastErrMsg();
    // Saved so the test can show that loading the second set leaves the shared libraries bound as
    // they were.
    auto* openInput = AVFormatStubs.avformat_open_input;
    ASSERT_TRUE(Loader().LoadLibs(PlayerLibs)) << Loader().LastErrMsg();
    EXPECT_TRUE(Loader().LibsLoaded(PlayerLibs));
    EXPECT_NE(SDLStubs.SDL_GetVersion, nullptr);
    EXPECT_EQ(AVFormatStubs.avformat_open_input, openInput) << "no reload, no rebind";
    EXPECT_TRUE(Loader().LibsLoaded(ConverterLibs));
}

TEST_F(LoadLibs, AFailingMemberReleasesTheWholeRequestedSetOnly) {
    Loader().SetLibraryPath(DllFolder());
    ASSERT_TRUE(Loader().LoadLibs(ConverterLibs)) << Loader().LastErrMsg();
    // The libSDL in this folder lacks SDL_GetVersion, so only the player set's new member fails.
    Loader().SetLibraryPath(StubFolder("broken_sdl"));
    EXPECT_FALSE(Loader().LoadLibs(PlayerLibs));
    EXPECT_TRUE(
        StartsWith(Loader().LastErrMsg(), "Load function SDL_GetVersion@libSDL2-2.0.so.0 error: "))
        << Loader().LastErrMsg();
    // The libraries the player set shares with the converter set are released too, so the
    // converter set is no longer complete.
    EXPECT_FALSE(Loader().LibsLoaded(ConverterLibs));
    EXPECT_FALSE(Loader().LibLoaded(TLibraryId::libAVCodec));
    EXPECT_FALSE(Loader().LibLoaded(TLibraryId::libMyUtil));
    // libAVFilter belongs only to the converter set, so the failed player request leaves it
    // loaded.
    EXPECT_TRUE(Loader().LibLoaded(TLibraryId::libAVFilter)) << "not a member of the player's set";
}

TEST_F(LoadLibs, UnloadedLibrariesCanBeLoadedAgain) {
    Loader().SetLibraryPath(DllFolder());
    ASSERT_TRUE(Loader().LoadLibs(ConverterLibs));
    // Unloading resets the stubs; reloading must bind them again from scratch.
    Loader().UnloadLibs(ConverterLibs);
    EXPECT_FALSE(Loader().LibLoaded(TLibraryId::libAVUtil));
    EXPECT_EQ(AVUtilStubs.av_log, nullptr);
    ASSERT_TRUE(Loader().LoadLibs(ConverterLibs)) << Loader().LastErrMsg();
    EXPECT_NE(AVUtilStubs.av_log, nullptr);
}

TEST_F(LoadLibs, AnEmptySetIsAProgrammingError) {
    // Asking for nothing is treated as a caller error and raises EAssertionFailed rather than
    // returning false.
    EXPECT_THROW(Loader().LoadLibs(TLibrarySet{}), EAssertionFailed);
}

// The text CheckLibsReady raises, or "" when it passes.
std::string ReadinessError() {
    try {
        Loader().CheckLibsReady();
        return "";
    } catch (const EEngineError& error) {
        // Only EEngineError is caught; any other exception escapes and fails the test.
        return error.what();
    }
}

// Readiness checks codec, format, util and swscale in that order and reports the first missing
// one; once these four are loaded it passes without the others.
TEST_F(CheckLibsReady, NamesTheFirstMissingLibraryInOrder) {
    Loader().SetLibraryPath(DllFolder());
    EXPECT_EQ(ReadinessError(), "LibAVCodec not loaded.");
    const std::pair<TLibraryId, std::string> steps[] = {
        {TLibraryId::libAVCodec, "LibAVFormat not loaded."},
        {TLibraryId::libAVFormat, "LibAVUtil not loaded."},
        {TLibraryId::libAVUtil, "LibSwScale not loaded."},
        {TLibraryId::libSwScale, ""}};
    for (const auto& [load, thenMissing] : steps) {
        ASSERT_TRUE(Loader().LoadLib(load)) << Loader().LastErrMsg();
        EXPECT_EQ(ReadinessError(), thenMissing);
    }
}

} // namespace
} // namespace cw
