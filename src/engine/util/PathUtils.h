#pragma once

#include <cstdint>
#include <string>

// Path and text helpers shared by the engine (UTF-8 paths, '/' as delimiter).
namespace cw {

// The path with a '/' appended unless it already ends with one. An empty path stays empty.
std::string IncludeTrailingPathDelimiter(const std::string& path);

// Split at the last '/': the path keeps the delimiter, the name is what follows it.
std::string ExtractFilePath(const std::string& fileName);
std::string ExtractFileName(const std::string& fileName);

// The n-th alternative to a name that is taken: "_n" put before the name's last extension
// ("movie.mp4", 2 gives "movie_2.mp4"; "notes" gives "notes_2"). A '.' in a folder name is
// no extension.
std::string NumberedFileName(const std::string& fileName, uint64_t n);

// True when the name exists and is not a directory.
bool FileExists(const std::string& fileName);

// The size in bytes of an existing regular file, or -1.
int64_t FileSize(const std::string& fileName);

// The folder of the running program, with a trailing '/'.
std::string ProgramFolder();

// token := text before the first delimiter (the whole text when there is none);
// with remove, text loses the token and the delimiter.
std::string FetchToken(std::string& text, const std::string& delimiter, bool remove);

} // namespace cw
