#include "UnitFunction.h"

#include <gtest/gtest.h>

#include <limits>

namespace cw {
namespace {

TEST(UnitFunction, OpticalMounts) {
    struct Case {
        const char* Type;
        const char* Device;
        bool Optical;
    } cases[] = {
        {"iso9660", "/dev/loop3", true}, // a disc image counts too
        {"udf", "/dev/sdb1", true},      {"ISO9660", "/dev/loop3", true},
        {"ext4", "/dev/sr0", true}, // the drive, whatever it holds
        {"ext4", "/dev/sr12", true},     {"vfat", "/dev/scd1", true},
        {"ext4", "/dev/sda1", false},    {"ext4", "/dev/sr", false},
        {"ext4", "/dev/srv0", false},    {"nfs", "server:/export/sr0", false},
        {"tmpfs", "tmpfs", false},       {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpticalMount(c.Type, c.Device), c.Optical) << c.Type << " " << c.Device;
}

TEST(UnitFunction, Durations) {
    struct Case {
        qint64 Seconds;
        const char* Text;
    } cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3725, "01:02:05"},
        {86399, "23:59:59"},
        {86400, "1 00:00:00"}, // the first whole day
        {90061, "1 01:01:01"},
        {864000, "10 00:00:00"}, // days are not padded nor limited to one digit
        {2147483647, "24855 03:14:07"},
        {-5, "-00:00:05"}, // the sign once, in front, not in every field
        {-90061, "-1 01:01:01"},
        {std::numeric_limits<qint64>::min(), "-106751991167300 15:30:08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDuration(c.Seconds).toStdString(), c.Text) << c.Seconds;
}

TEST(UnitFunction, FileSizes) {
    struct Case {
        qint64 Bytes;
        const char* Text;
    } cases[] = {
        {0, "0.00 MB"},
        {524288, "0.50 MB"},
        {2700000, "2.57 MB"},
        {10433331, "9.95 MB"}, // 9.94999..., not cut to 9.94
        {5242, "0.00 MB"},     // just under half a hundredth
        {5243, "0.01 MB"},     // just over
        {131072, "0.12 MB"},   // 0.125: the half goes down to the even neighbour
        {393216, "0.38 MB"},   // 0.375: and up to it
        {655360, "0.62 MB"},
        {1048575, "1.00 MB"}, // rounding carries into the whole part
        {1099511627776, "1048576.00 MB"},
        {1099511758848, "1048576.12 MB"}, // a half in the terabytes, still exact
        {5497558532096, "5242880.38 MB"},
        {3298658340117, "3145845.74 MB"},
        {std::numeric_limits<qint64>::max(), "8796093022208.00 MB"},
        {-1, "0.00 MB"}, // never "-0.00"
        {-524288, "-0.50 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFileSize(c.Bytes).toStdString(), c.Text) << c.Bytes;
}

} // namespace
} // namespace cw
