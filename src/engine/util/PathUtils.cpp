/*
 * Text helpers that treat '/' as the only delimiter, plus file checks through stat and the
 * program's own location read from /proc/self/exe.
 */
#include "util/PathUtils.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace cw {

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (path.empty() || path.back() == '/')
        return path;
    return path + '/';
}

std::string ExtractFilePath(const std::string& fileName) {
    size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& fileName) {
    size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string NumberedFileName(const std::string& fileName, uint64_t n) {
    const size_t slash = fileName.rfind('/');
    size_t dot = fileName.rfind('.');
    // A dot before the last slash belongs to a folder, so "dir.v2/notes" becomes "dir.v2/notes_2",
    // while ".hidden" gives "_2.hidden".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        dot = fileName.size();
    return fileName.substr(0, dot) + "_" + std::to_string(n) + fileName.substr(dot);
}

bool FileExists(const std::string& fileName) {
    struct stat info {};
    // stat follows symbolic links; anything that is not a directory, such as a device or a FIFO,
    // counts as existing.
    return ::stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

int64_t FileSize(const std::string& fileName) {
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}

std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    // readlink writes no terminating zero, so the returned length bounds the string; when it
    // fails, "./" is returned instead.
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? ExtractFilePath(std::string(path, size_t(length))) : std::string("./");
}

std::string FetchToken(std::string& text, const std::string& delimiter, bool remove) {
    // An empty delimiter counts as not found: the token is the whole text, and remove empties it.
    // "a,b" with "," gives "a" and leaves "b".
    size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
    std::string token = text.substr(0, at);
    if (remove)
        text = at == std::string::npos ? std::string() : text.substr(at + delimiter.size());
    return token;
}

} // namespace cw
