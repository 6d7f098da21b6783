#include "UnitFunction.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace cw
