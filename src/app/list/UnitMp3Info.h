#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

class QIODevice;

// Reading the ID3 version 1 tag that MP3 files carry in their last 128 bytes. The reader
// never parses audio frames and never writes to the file.
namespace cw {

// What an ID3v1 tag holds. The caller fills it with its defaults (normally empty strings
// and zeros); the reader overwrites only the fields the tag actually holds.
struct rMp3Info {
    QString Title;
    QString Artist;
    QString Album;
    qint32 Year = 0;
    QString Comment;
    qint32 Track = 0;
    QString Genre;
};

// The ID3v1 genre names with the Winamp extension, indexed by the tag's genre byte. A
// byte past the end of the table names no genre.
inline constexpr int kMp3GenreCount = 148;
extern const std::array<const char*, kMp3GenreCount> Mp3Genres;

// Reads the ID3v1 tag at the end of stream, which must be open for reading and seekable,
// into info. Returns true when a tag was found; otherwise (no "TAG" signature, a stream
// shorter than a tag, a read error) info is left exactly as it was. The stream's position
// is changed.
bool ReadID3v1(QIODevice& stream, rMp3Info& info);

// Opens the regular file fileName for reading and runs ReadID3v1 on it. Returns false,
// leaving info untouched, when the file cannot be opened or holds no tag. Anything that is
// not a regular file (a folder, a FIFO that would block the open) is refused unopened.
bool ReadMp3Info(const QString& fileName, rMp3Info& info);

} // namespace cw
