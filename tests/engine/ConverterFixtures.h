#pragma once

// Media and set-up shared by the converter component's tests.
#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace cw::test {

inline void LoadConverterLibraries() {
    FFmpegLoader().SetLibraryPath(DllFolder());
    ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
    DefaultLogger().SetLogLevel(llQuiet);
}

// A 1 s clip, 160x120 MPEG-4 video at 25 frame/s with an MP2 tone, made once per test program.
inline const std::string& ShortClip() {
    static TTempFolder folder;
    static const std::string path = [] {
        const std::string file = folder.File("clip.mkv");
        EXPECT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                              "sine=sample_rate=22050:duration=1 -c:v mpeg4 -c:a mp2 " +
                              ShellQuote(file)));
        return file;
    }();
    return path;
}

inline bool FileIsThere(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace cw::test
