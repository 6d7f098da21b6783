// The converter component's library loading, as the main window uses it at start-up.
#include "converter/Ravelin.h"
#include "loader/FFmpegLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace cw {
namespace {

TEST(RavelinLoadLibraries, LoadsTheConverterLibrariesFromTheGivenFolder) {
    TRavelin ravelin;
    // LoadLibraries stores the folder as the loader's path and loads the converter set only,
    // leaving the player set unloaded.
    EXPECT_TRUE(ravelin.LoadLibraries(test::DllFolder())) << ravelin.LastErrMsg();
    EXPECT_EQ(FFmpegLoader().LibraryPath(), test::DllFolder());
    EXPECT_TRUE(FFmpegLoader().LibsLoaded(ConverterLibs));
    EXPECT_FALSE(FFmpegLoader().LibsLoaded(PlayerLibs)) << "SDL waits for a player window";
}

TEST(RavelinLoadLibraries, ABrokenFolderGivesTheLoadersText) {
    TRavelin ravelin;
    // The stub folder's library lacks an entry point, and the component passes the loader's
    // message on unchanged.
    EXPECT_FALSE(ravelin.LoadLibraries(test::StubFolder("missing_entry")));
    EXPECT_EQ(ravelin.LastErrMsg(), FFmpegLoader().LastErrMsg());
    EXPECT_EQ(ravelin.LastErrMsg().rfind("Load function my_vsnprintf@libmyutil.so error: ", 0), 0u)
        << ravelin.LastErrMsg();
}

} // namespace
} // namespace cw
