#include "list/UnitMp3Info.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cstring>

namespace cw {

const std::array<const char*, kMp3GenreCount> Mp3Genres = {
    // 0-79: the original ID3v1 list.
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    // 80-147: the Winamp extension, with Winamp's own spellings.
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Trash Metal", "Anime", "Jpop", "Synthpop"};

namespace {

constexpr int kTagSize = 128;

// A text field of the tag: where it starts and how many bytes it spans.
struct TTagField {
    int Offset;
    int Length;
};

constexpr TTagField kTitleField{3, 30};
constexpr TTagField kArtistField{33, 30};
constexpr TTagField kAlbumField{63, 30};
constexpr TTagField kYearField{93, 4};
// 28 bytes: ID3v1.1 took the last two of the original 30 for a zero and the track number.
// An older tag's comment loses those two bytes; they cannot be told from a track reliably.
constexpr TTagField kCommentField{97, 28};
constexpr int kTrackMarkerByte = 125; // zero when byte 126 holds a track number
constexpr int kTrackByte = 126;
constexpr int kGenreByte = 127;

// The bytes that may follow a lead byte as its first continuation byte. Well-formed UTF-8
// narrows that range for a few leads to rule out overlong forms, surrogates and code points
// past U+10FFFF.
struct TUtf8Lead {
    int Length; // 0: the byte cannot start a sequence
    unsigned char Low;
    unsigned char High;
};

TUtf8Lead DescribeUtf8Lead(unsigned char lead) {
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many leading bytes of text form well-formed UTF-8, or -1 when text is not UTF-8.
// With cutAllowed, a sequence cut off by the end of text is tolerated and left out of the
// count: writers that fill a field to its last byte cut multi-byte characters too.
qsizetype Utf8Length(const unsigned char* text, qsizetype size, bool cutAllowed) {
    qsizetype at = 0;
    while (at < size) {
        const TUtf8Lead lead = DescribeUtf8Lead(text[at]);
        if (lead.Length == 0)
            return -1;
        for (int i = 1; i < lead.Length; ++i) {
            if (at + i == size)
                return cutAllowed ? at : -1;
            const unsigned char low = i == 1 ? lead.Low : 0x80;
            const unsigned char high = i == 1 ? lead.High : 0xBF;
            if (text[at + i] < low || text[at + i] > high)
                return -1;
        }
        at += lead.Length;
    }
    return at;
}

// The text of one field: its bytes up to the first zero byte or to its end. Padding blanks
// stay; a tag that pads with blanks shows them to the user as they are.
//
// The tag records no character set. The format names ISO-8859-1 and taggers of the Windows
// era wrote their 8-bit code page, while Linux tools (ffmpeg among them) copy UTF-8 text
// into the field byte for byte. So a field that is well-formed UTF-8 - the encoding of a
// Linux desktop - is taken as UTF-8, and anything else as Latin-1. Accented Latin-1 text
// practically never forms valid UTF-8, so both kinds show as they were typed.
QString FieldText(const char* tag, TTagField field) {
    const char* bytes = tag + field.Offset;
    const void* zero = std::memchr(bytes, '\0', field.Length);
    const qsizetype length = zero ? static_cast<const char*>(zero) - bytes : field.Length;
    // Only a field running to its last byte can have been cut by its writer.
    const bool cutAllowed = zero == nullptr;
    const qsizetype utf8 =
        Utf8Length(reinterpret_cast<const unsigned char*>(bytes), length, cutAllowed);
    if (utf8 >= 0)
        return QString::fromUtf8(bytes, utf8);
    return QString::fromLatin1(bytes, length);
}

void AssignIfNotEmpty(QString& target, const QString& text) {
    if (!text.isEmpty())
        target = text;
}

// The year field as a decimal number: an optional sign and digits, nothing else. Any other
// text (blanks, letters) counts as 0 so that a damaged tag does not keep the file out of the
// list, and so does a negative number, which no year written to an output can be. At most
// four characters, so no overflow.
qint32 ParseYear(const QString& text) {
    bool ok = false;
    const qint32 year = text.toInt(&ok, 10);
    // toInt alone would also accept surrounding blanks.
    const bool strict = !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace();
    return ok && strict && year >= 0 ? year : 0;
}

bool ReadTagBytes(QIODevice& stream, char (&tag)[kTagSize]) {
    if (!stream.isReadable() || stream.isSequential())
        return false;
    const qint64 size = stream.size();
    if (size < kTagSize || !stream.seek(size - kTagSize))
        return false;
    qint64 got = 0;
    while (got < kTagSize) {
        const qint64 n = stream.read(tag + got, kTagSize - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

} // namespace

bool ReadID3v1(QIODevice& stream, rMp3Info& info) {
    char tag[kTagSize];
    if (!ReadTagBytes(stream, tag) || std::memcmp(tag, "TAG", 3) != 0)
        return false;

    AssignIfNotEmpty(info.Title, FieldText(tag, kTitleField));
    AssignIfNotEmpty(info.Artist, FieldText(tag, kArtistField));
    AssignIfNotEmpty(info.Album, FieldText(tag, kAlbumField));
    if (tag[kTrackMarkerByte] == 0)
        info.Track = static_cast<unsigned char>(tag[kTrackByte]);
    const QString year = FieldText(tag, kYearField);
    if (!year.isEmpty())
        info.Year = ParseYear(year);
    AssignIfNotEmpty(info.Comment, FieldText(tag, kCommentField));
    const unsigned char genre = static_cast<unsigned char>(tag[kGenreByte]);
    if (genre < kMp3GenreCount)
        info.Genre = QString::fromLatin1(Mp3Genres[genre]);
    return true;
}

bool ReadMp3Info(const QString& fileName, rMp3Info& info) {
    // Opening a FIFO for reading would wait for a writer; a folder has no tag to read.
    if (!QFileInfo(fileName).isFile())
        return false;
    // Read-only and unlocked: other programs may go on reading and writing the file.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return ReadID3v1(file, info);
}

} // namespace cw
