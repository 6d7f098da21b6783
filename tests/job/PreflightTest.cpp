#include "job/Preflight.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;

TEST(Preflight, ExpectedOutputLength) {
    struct Case {
        int64_t TrimStart;
        int32_t TrimLength;
        int64_t InputMs;
        int64_t Expected;
    } cases[] = {
        {0, 0, 60000, 60000},     // the whole file
        {10000, 0, 60000, 50000}, // from the start time to the end
        {10000, 5000, 60000, 5000},
        {58000, 5000, 60000, 2000}, // the trim runs past the end
        {70000, 0, 60000, 0},       // starts after the end
        {0, 5000, -1, 5000},        // unknown input: the trim says
        {0, 0, -1, -1},
    };
    for (const Case& c : cases) {
        rInputStreamInfo file;
        file.TrimStart = c.TrimStart;
        file.TrimLength = c.TrimLength;
        EXPECT_EQ(ExpectedOutputMs(file, c.InputMs), c.Expected)
            << c.TrimStart << "+" << c.TrimLength << " of " << c.InputMs;
    }
}

// A small file system of its own, mounted for the test's lifetime (root only).
class TSmallFileSystem {
public:
    TSmallFileSystem(const fs::path& where, const char* options) : Where_(where) {
        fs::create_directories(where);
        Mounted_ = mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
    }
    ~TSmallFileSystem() {
        if (Mounted_)
            umount(Where_.c_str());
    }
    bool Mounted() const { return Mounted_; }

private:
    fs::path Where_;
    bool Mounted_ = false;
};

TEST(Preflight, RefusesFoldersThatCannotTakeTheOutputs) {
    test::TTempFolder temp;
    const int64_t tenMegabytes = 10'000'000;
    // A folder that exists and is fine, and one the check creates.
    EXPECT_EQ(CheckOutputFolders({{temp.File("out"), tenMegabytes}, {temp.File("a/b"), 1}}), "");
    EXPECT_TRUE(fs::is_directory(temp.File("a/b")));
    // Nothing written by the check stays behind.
    EXPECT_TRUE(fs::is_empty(temp.File("a/b")));

    std::ofstream(temp.File("file")) << "x";
    EXPECT_NE(CheckOutputFolders({{temp.File("file/out"), 1}}).find("cannot be created"),
              std::string::npos);

    TSmallFileSystem readOnly(temp.File("ro"), "size=1m");
    TSmallFileSystem small(temp.File("small"), "size=1m");
    if (!readOnly.Mounted() || !small.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here (needs root): the read-only "
                        "and full folder cases were not run";
    ASSERT_EQ(mount("tmpfs", temp.File("ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const std::string readOnlyRefusal = CheckOutputFolders({{temp.File("ro"), 1}});
    EXPECT_NE(readOnlyRefusal.find("Nothing can be written to the output folder " +
                                   temp.File("ro") + ": Read-only file system"),
              std::string::npos)
        << readOnlyRefusal;
    // Two files of 600 kB each fit one at a time but not together.
    EXPECT_EQ(CheckOutputFolders({{temp.File("small"), 600'000}}), "");
    const std::string fullRefusal =
        CheckOutputFolders({{temp.File("small"), 600'000}, {temp.File("small"), 600'000}});
    EXPECT_NE(fullRefusal.find("has 1.0 MB free, and the files to convert need about 1.2 MB"),
              std::string::npos)
        << fullRefusal;
}

} // namespace
} // namespace cw
