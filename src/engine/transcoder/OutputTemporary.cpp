#include "transcoder/OutputTemporary.h"

#include "util/PathUtils.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {
namespace {

const std::string Prefix = ".clipwright-";
const std::string Suffix = ".part";
constexpr size_t TokenLength = 6;

std::string RandomToken() {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof(Letters) - 2);
    std::string token;
    for (size_t i = 0; i < TokenLength; ++i)
        token += Letters[pick(random)];
    return token;
}

// The final name is kept in the temporary's name so that a user who finds one knows what it
// was; it is cut (at a character's start) to leave room for the rest within NAME_MAX.
std::string TemporaryName(const std::string& finalName) {
    const size_t room = NAME_MAX - Prefix.size() - 1 - TokenLength - Suffix.size();
    size_t keep = std::min(finalName.size(), room);
    while (keep > 0 && keep < finalName.size() && (finalName[keep] & 0xC0) == 0x80)
        --keep;
    return Prefix + finalName.substr(0, keep) + "-" + RandomToken() + Suffix;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether descriptor is still the file under path (a sweep may have removed it between its
// creation and its lock).
bool StillNamed(int descriptor, const std::string& path) {
    struct stat held {
    }, named{};
    return ::fstat(descriptor, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           SameFile(held, named);
}

// A folder's entries reach the disk only when the folder itself is flushed. Done after the
// rename, when the file already stands under its name: a folder that cannot be flushed (some
// file systems cannot, and write entries by their own means) does not undo that.
void FlushFolder(const std::string& path) {
    const std::string folder = ExtractFilePath(path).empty() ? "." : ExtractFilePath(path);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

// Gives from the name to without replacing anything there: EEXIST when to is taken. Where the
// file system cannot rename that way, a second link is made and the first removed.
int RenameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return -errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP)
        return -errno;
    // No links either (FAT): only a look before the rename stands between the output and a
    // file created under that name at the same moment.
    struct stat taken {};
    if (::lstat(to.c_str(), &taken) == 0)
        return -EEXIST;
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
}

// Removes path when it is a stale temporary file of ours: a plain file of this user that no
// run holds locked.
bool RemoveIfStale(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool removed = false;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
        ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && StillNamed(descriptor, path))
        removed = ::unlink(path.c_str()) == 0;
    ::close(descriptor); // also ends the lock
    return removed;
}

} // namespace

bool IsOutputTemporaryName(const std::string& name) {
    return name.size() > Prefix.size() + Suffix.size() && name.starts_with(Prefix) &&
           name.ends_with(Suffix);
}

int RemoveStaleOutputTemporaries(const std::string& folder) {
    const std::string path = IncludeTrailingPathDelimiter(folder.empty() ? "." : folder);
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(directory))
        if (IsOutputTemporaryName(entry->d_name) && RemoveIfStale(path + entry->d_name))
            ++removed;
    ::closedir(directory);
    return removed;
}

TOutputTemporary::~TOutputTemporary() {
    Close();
}

TOutputTemporary::TOutputTemporary(TOutputTemporary&& other) noexcept
    : Path_(std::move(other.Path_)), Descriptor_(other.Descriptor_) {
    other.Descriptor_ = -1;
}

TOutputTemporary& TOutputTemporary::operator=(TOutputTemporary&& other) noexcept {
    if (this != &other) {
        Close();
        Path_ = std::move(other.Path_);
        Descriptor_ = other.Descriptor_;
        other.Descriptor_ = -1;
    }
    return *this;
}

void TOutputTemporary::Close() {
    if (Descriptor_ >= 0)
        ::close(Descriptor_);
    Descriptor_ = -1;
}

int TOutputTemporary::Create(const std::string& finalPath) {
    Close();
    const std::string folder = ExtractFilePath(finalPath);
    const std::string finalName = ExtractFileName(finalPath);
    for (;;) {
        const std::string path = folder + TemporaryName(finalName);
        const int descriptor =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST)
                continue;
            return -errno;
        }
        // Locked at once; should a sweep have taken the new file before that, it removes it
        // and another name is tried. A file system without locks leaves the file unlocked,
        // and a sweep, which cannot lock it either, leaves it alone.
        const bool locked = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
        if ((locked || errno != EWOULDBLOCK) && StillNamed(descriptor, path)) {
            Path_ = path;
            Descriptor_ = descriptor;
            return 0;
        }
        ::close(descriptor);
    }
}

int TOutputTemporary::DuplicateForWriting() const {
    const int descriptor = ::fcntl(Descriptor_, F_DUPFD_CLOEXEC, 0);
    return descriptor < 0 ? -errno : descriptor;
}

int TOutputTemporary::CommitKeeping(const std::string& finalPath, std::string& name) {
    if (::fsync(Descriptor_) != 0)
        return -errno;
    name = finalPath;
    int result = RenameWithoutReplacing(Path_, name);
    for (uint64_t n = 1; result == -EEXIST; ++n) {
        name = NumberedFileName(finalPath, n);
        result = RenameWithoutReplacing(Path_, name);
    }
    if (result < 0)
        return result;
    Close();
    FlushFolder(name);
    return 0;
}

int TOutputTemporary::CommitReplacing(const std::string& finalPath) {
    if (::fsync(Descriptor_) != 0)
        return -errno;
    if (std::rename(Path_.c_str(), finalPath.c_str()) != 0)
        return -errno;
    Close();
    FlushFolder(finalPath);
    return 0;
}

void TOutputTemporary::Discard() {
    if (Descriptor_ >= 0)
        ::unlink(Path_.c_str());
    Close();
}

} // namespace cw
