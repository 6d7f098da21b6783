/*
 * Estimates output sizes from preset bit rates, then checks each output folder before a queue
 * starts. CheckOutputFolders sums the rFolderNeed entries per folder and runs CheckFolder on each
 * sum. CheckFolder creates the folder, writes a probe file, then compares the free space with the
 * need. The first problem found becomes a message for the user, with sizes given by
 * ApproximateSize.
 */
#include "job/Preflight.h"

#include "job/FormatPresets.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/statvfs.h>
#include <unistd.h>

namespace cw {

namespace {

namespace fs = std::filesystem;

// What the encoders use when a preset leaves the bit rate unset.
constexpr int64_t kDefaultVideoBitrate = 200000;
constexpr int64_t kDefaultAudioBitrate = 128000;
// Headers, indexes and interleaving on top of the streams' bit rates.
constexpr int64_t kContainerSharePercent = 5;

int64_t OrDefault(int32_t bitrate, int64_t fallback) {
    return bitrate > 0 ? bitrate : fallback;
}

// Empty when a file can be created in folder, else the system's reason.
std::string WriteProbe(const std::string& folder) {
    // mkstemp replaces the trailing XXXXXX in place, so the name must be a writable string, and
    // the same buffer then names the probe to unlink.
    std::string name = folder + "/.clipwright-write-test-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    unlink(name.c_str());
    return {};
}

// Free bytes for an ordinary user of the folder's file system; -1 when unknown.
int64_t FreeBytes(const std::string& folder) {
    struct statvfs stats {};
    if (statvfs(folder.c_str(), &stats) != 0)
        return -1;
    // f_bavail leaves out blocks reserved for the superuser, and f_frsize is the unit those blocks
    // are counted in.
    return int64_t(stats.f_bavail) * int64_t(stats.f_frsize);
}

std::string CheckFolder(const std::string& folder, int64_t needed) {
    std::error_code error;
    fs::create_directories(fs::path(folder), error);
    if (error)
        return "The output folder " + folder + " cannot be created: " + error.message() +
               ".\nChoose another output folder with Browse... and convert again.";
    if (const std::string reason = WriteProbe(folder); !reason.empty())
        return "Nothing can be written to the output folder " + folder + ": " + reason +
               ".\nChoose another output folder with Browse... and convert again.";
    const int64_t free = FreeBytes(folder);
    // When the free space is unknown (-1), the check passes instead of refusing the queue.
    if (free >= 0 && free < needed)
        return "The output folder " + folder + " has " + ApproximateSize(free) +
               " free, and the files to convert need about " + ApproximateSize(needed) +
               ".\nFree some space there, choose another output folder with Browse..., or "
               "convert fewer files at a time.";
    return {};
}

} // namespace

int64_t ExpectedOutputMs(const rInputStreamInfo& file, int64_t inputMs) {
    // Example: input 60000 ms, TrimStart 10000 and TrimLength 20000 give rest 50000, then 20000.
    // Without a trim length, 50000 stands.
    const int64_t rest = inputMs >= 0 ? std::max<int64_t>(inputMs - file.TrimStart, 0) : -1;
    if (file.TrimLength <= 0)
        return rest;
    return rest >= 0 ? std::min<int64_t>(rest, file.TrimLength) : file.TrimLength;
}

int64_t EstimatedOutputBytes(int formatIndex, int presetIndex, int64_t outputMs) {
    const rPreset* preset = FindPreset(formatIndex, presetIndex);
    // A zero or unknown (-1) length adds nothing to the folder's need.
    if (outputMs <= 0)
        return 0;
    int64_t bitrate = kDefaultAudioBitrate + kDefaultVideoBitrate;
    if (preset != nullptr) {
        bitrate = OrDefault(preset->AudioBitrate, kDefaultAudioBitrate);
        if (!preset->VideoDisable)
            bitrate += OrDefault(preset->VideoBitrate, kDefaultVideoBitrate);
    }
    // Example with no preset: 328000 bit/s is 41000 bytes/s, and 60000 ms gives 2460000 bytes,
    // plus 5%, so 2583000.
    const int64_t streams = bitrate / 8 * outputMs / 1000;
    return streams + streams * kContainerSharePercent / 100;
}

std::string CheckOutputFolders(const std::vector<rFolderNeed>& needs) {
    // Several files usually share one folder: their needs add up.
    std::map<std::string, int64_t> perFolder;
    // std::map also orders the folders, so the failing folder reported is the first failing one by
    // name.
    for (const rFolderNeed& need : needs)
        perFolder[need.Folder] += need.Bytes;
    for (const auto& [folder, bytes] : perFolder)
        if (std::string message = CheckFolder(folder, bytes); !message.empty())
            return message;
    return {};
}

std::string ApproximateSize(int64_t bytes) {
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = double(std::max<int64_t>(bytes, 0));
    size_t unit = 0;
    // Example: 1400000000 bytes is divided three times to 1.4 and prints "1.4 GB". Plain bytes
    // never get a decimal.
    while (value >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit > 0 && value < 10 ? "%.1f %s" : "%.0f %s", value,
                  units[unit]);
    return text;
}

} // namespace cw
