/*
 * Checks the ID3v1 reader from two sides: ReadID3v1 on in-memory buffers, and ReadMp3Info on MP3
 * files made by ffmpeg and compared with what ffprobe reports. The buffer tests start from a
 * record of sentinel values (Supplied), build a 128-byte tag by patching bytes into a blank one
 * (EmptyTag, Tag), and compare the whole record with Supplied after the case's changes (Expect).
 * The file tests build their files once per suite in SetUpTestSuite, and every test first asserts
 * that this succeeded. ProbeTags turns ffprobe's output into a map of expected values.
 */
#include "list/UnitMp3Info.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <utility>

namespace cw {

// Internal linkage: ADL must find these in cw, but no other test may see them.
static bool operator==(const rMp3Info& a, const rMp3Info& b) {
    // Compares the seven fields the tests set, so any field changed by mistake fails the
    // comparison.
    return a.Title == b.Title && a.Artist == b.Artist && a.Album == b.Album && a.Year == b.Year &&
           a.Comment == b.Comment && a.Track == b.Track && a.Genre == b.Genre;
}

// gtest calls this to print a failing record; QString has no stream operator, so each text is
// converted first.
static void PrintTo(const rMp3Info& info, std::ostream* out) {
    *out << "{Title '" << info.Title.toStdString() << "', Artist '" << info.Artist.toStdString()
         << "', Album '" << info.Album.toStdString() << "', Year " << info.Year << ", Comment '"
         << info.Comment.toStdString() << "', Track " << info.Track << ", Genre '"
         << info.Genre.toStdString() << "'}";
}

namespace {

// What the caller supplied, distinct from anything a tag gives, so that a field the reader
// must leave alone is seen to be left alone.
rMp3Info Supplied() {
    // Field order is Title, Artist, Album, Year, Comment, Track, Genre, as the cases below use it.
    // No case's tag holds any of these values.
    return {"title?", "artist?", "album?", 1111, "comment?", 222, "genre?"};
}

// A tag that holds nothing: empty text fields, no track (byte 125 is a blank, as in an old
// tag whose comment ran on) and a genre byte past the table.
QByteArray EmptyTag() {
    // Layout the cases rely on: "TAG" at 0, title 3–32, artist 33–62, album 63–92, year 93–96,
    // comment from 97, track marker and number at 125–126, genre at 127.
    QByteArray tag(128, '\0');
    tag.replace(0, 3, "TAG");
    // A nonzero byte 125 means no track, so Track keeps its supplied value.
    tag[125] = ' ';
    tag[126] = ' ';
    // Genre 255 lies past the highest index the tests name (147), so Genre stays unchanged.
    tag[127] = char(255);
    return tag;
}

using TPatches = std::initializer_list<std::pair<int, QByteArray>>;

// Each patch overwrites bytes in place and keeps the length at 128. For example, {3, "Title"}
// fills bytes 3–7, and the zero at 8 ends the title.
QByteArray Tag(TPatches patches) {
    QByteArray tag = EmptyTag();
    for (const auto& [offset, bytes] : patches)
        tag.replace(offset, bytes.size(), bytes);
    return tag;
}

// A string literal passed alone would be cut at its first zero, so cases with embedded zeros give
// the size explicitly.
QByteArray Bytes(const char* text, int size) {
    return QByteArray(text, size);
}

bool ReadBytes(const QByteArray& content, rMp3Info& info) {
    // QBuffer needs a non-const array, so the const input is copied first.
    QByteArray copy = content;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadID3v1(buffer, info);
}

// Fields the change leaves alone keep their sentinels, so the expectation also says that the
// reader must not touch them. Lambdas without captures convert to this function pointer.
rMp3Info Expect(void (*change)(rMp3Info&)) {
    rMp3Info info = Supplied();
    change(info);
    return info;
}

TEST(Mp3Info, TagFields) {
    const QString thirty = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");
    struct Case {
        const char* Name;
        QByteArray Tag;
        rMp3Info Expected;
    } cases[] = {
        {"empty tag changes nothing", EmptyTag(), Supplied()},
        {"each text at its place",
         Tag({{3, "Title"}, {33, "Artist"}, {63, "Album"}, {97, "Comment"}}),
         Expect([](rMp3Info& i) {
             i.Title = "Title";
             i.Artist = "Artist";
             i.Album = "Album";
             i.Comment = "Comment";
         })},
        {"30 characters without a zero are whole", Tag({{3, thirty.toLatin1()}, {33, "x"}}),
         Expect([](rMp3Info& i) {
             i.Title = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd";
             i.Artist = "x";
         })},
        {"padding blanks stay", Tag({{3, "Song" + QByteArray(26, ' ')}}),
         Expect([](rMp3Info& i) { i.Title = "Song" + QString(26, ' '); })},
        {"a zero ends the text", Tag({{3, Bytes("AB\0CD", 5)}}),
         Expect([](rMp3Info& i) { i.Title = "AB"; })},
        {"comment ends at byte 124", Tag({{97, QByteArray(28, 'c') + "XY"}}),
         Expect([](rMp3Info& i) { i.Comment = QString(28, 'c'); })},
        {"track after a zero", Tag({{125, Bytes("\0\7", 2)}}),
         Expect([](rMp3Info& i) { i.Track = 7; })},
        {"track byte zero gives 0", Tag({{125, Bytes("\0\0", 2)}}),
         Expect([](rMp3Info& i) { i.Track = 0; })},
        {"track byte is unsigned", Tag({{125, Bytes("\0\xff", 2)}}),
         Expect([](rMp3Info& i) { i.Track = 255; })},
        {"year", Tag({{93, "1999"}}), Expect([](rMp3Info& i) { i.Year = 1999; })},
        {"short year", Tag({{93, Bytes("07\0\0", 4)}}), Expect([](rMp3Info& i) { i.Year = 7; })},
        {"blank year is 0", Tag({{93, "    "}}), Expect([](rMp3Info& i) { i.Year = 0; })},
        {"letters in the year", Tag({{93, "19x9"}}), Expect([](rMp3Info& i) { i.Year = 0; })},
        {"blank before the year", Tag({{93, " 999"}}), Expect([](rMp3Info& i) { i.Year = 0; })},
        {"negative year is 0", Tag({{93, "-009"}}), Expect([](rMp3Info& i) { i.Year = 0; })},
        {"year runs into the comment", Tag({{93, "2001"}, {97, "5"}}), Expect([](rMp3Info& i) {
             i.Year = 2001;
             i.Comment = "5";
         })},
        {"genre 0", Tag({{127, Bytes("\0", 1)}}), Expect([](rMp3Info& i) { i.Genre = "Blues"; })},
        {"genre 147", Tag({{127, "\x93"}}), Expect([](rMp3Info& i) { i.Genre = "Synthpop"; })},
        {"genre 148 has no name", Tag({{127, "\x94"}}), Supplied()},
        {"Latin-1 text", Tag({{3, "Caf\xe9"}}), Expect([](rMp3Info& i) { i.Title = "Café"; })},
        {"UTF-8 text", Tag({{3, "Caf\xc3\xa9"}}), Expect([](rMp3Info& i) { i.Title = "Café"; })},
        {"UTF-8 cut by the field's end", Tag({{3, QByteArray(29, 'a') + "\xc3"}}),
         Expect([](rMp3Info& i) { i.Title = QString(29, 'a'); })},
        {"UTF-8 filling the field", Tag({{3, QByteArray(28, 'a') + "\xc3\xa9"}}),
         Expect([](rMp3Info& i) { i.Title = QString(28, 'a') + "é"; })},
        {"lead byte before a zero is Latin-1", Tag({{3, "Caf\xc3"}}),
         Expect([](rMp3Info& i) { i.Title = "CafÃ"; })},
        {"encoded surrogate is Latin-1", Tag({{3, "\xed\xa0\x80"}}),
         Expect([](rMp3Info& i) { i.Title = QString::fromLatin1("\xed\xa0\x80"); })},
    };
    // EXPECT rather than ASSERT, so every case runs and each failure carries its name.
    for (const Case& c : cases) {
        rMp3Info info = Supplied();
        EXPECT_TRUE(ReadBytes(c.Tag, info)) << c.Name;
        EXPECT_EQ(info, c.Expected) << c.Name;
    }
}

// Only the last 128 bytes count, and only with an upper-case "TAG". The 1000 audio bytes of 0x55
// hold no signature of their own.
TEST(Mp3Info, WhereTheTagIsLooked) {
    const QByteArray audio(1000, '\x55');
    struct Case {
        const char* Name;
        QByteArray Content;
        bool Found;
    } cases[] = {
        {"empty", QByteArray(), false},
        {"shorter than a tag", Tag({{3, "T"}}).left(127), false},
        {"exactly a tag", Tag({{3, "T"}}), true},
        {"tag after audio", audio + Tag({{3, "T"}}), true},
        {"tag not at the end", audio + Tag({{3, "T"}}) + "x", false},
        {"lower-case signature", audio + Tag({{0, "tag"}, {3, "T"}}), false},
        {"no tag", audio, false},
    };
    for (const Case& c : cases) {
        rMp3Info info = Supplied();
        EXPECT_EQ(ReadBytes(c.Content, info), c.Found) << c.Name;
        // A found tag gives the title "T"; a miss must leave the sentinel in place.
        EXPECT_EQ(info.Title.toStdString(), c.Found ? "T" : "title?") << c.Name;
    }
}

TEST(Mp3Info, GenreNamesWherePublishedListsDiffer) {
    // The spellings of Winamp's list; later lists correct several (ffmpeg's among them).
    const std::map<int, const char*> names = {
        {0, "Blues"},      {40, "AlternRock"},   {67, "Psychadelic"},  {85, "Bebob"},
        {123, "Acapella"}, {126, "Goa"},         {127, "Drum & Bass"}, {129, "Hardcore"},
        {132, "BritPop"},  {144, "Trash Metal"}, {146, "Jpop"},        {147, "Synthpop"},
    };
    // Indexes straight into Mp3Genres, so each sampled index must lie inside the table.
    for (const auto& [index, name] : names)
        EXPECT_STREQ(Mp3Genres[index], name) << index;
}

// MP3 files made by the ffmpeg tool, once for all tests of the group.
class Mp3InfoFiles : public testing::Test {
protected:
    // Runs once for the suite. Because of the && chain, Made_ becomes true only if all three
    // ffmpeg runs succeed, and the chain stops at the first failure.
    static void SetUpTestSuite() {
        Folder_ = new test::TTempFolder;
        const std::string tone = "-f lavfi -i sine=d=0.3 -c:a libmp3lame ";
        // ID3v1 alone. Without ID3v2 the muxer looks for the ID3v2 frame names.
        Made_ = test::RunFfmpeg(tone +
                                "-id3v2_version 0 -write_id3v1 1 -metadata TIT2=Sine "
                                "-metadata TPE1=Generator -metadata TALB='Test Tones' "
                                "-metadata TDRC=2004 -metadata comment=Quiet -metadata TRCK=12 "
                                "-metadata 'TCON=Drum & Bass' " +
                                File("v1.mp3")) &&
                // Both tag versions; the ID3v1 title is cut inside the last character.
                test::RunFfmpeg(tone + "-write_id3v1 1 -metadata " +
                                test::ShellQuote("title=ABCDEFGHIJKLMNOPQRSTUVWXYZabcéé") +
                                " -metadata artist=Both " + File("v1v2.mp3")) &&
                test::RunFfmpeg(tone + "-metadata title=OnlyV2 " + File("v2.mp3"));
    }
    static void TearDownTestSuite() {
        delete Folder_;
        Folder_ = nullptr;
    }
    // Without the files every check would fail for an unrelated reason, so each test stops here
    // with a single message.
    void SetUp() override { ASSERT_TRUE(Made_) << "ffmpeg could not make the MP3 fixtures"; }

    static std::string File(const std::string& name) { return Folder_->File(name); }
    static QString Name(const std::string& name) { return QString::fromStdString(File(name)); }

    static void Write(const std::string& name, const QByteArray& content) {
        QFile file(Name(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }

    // ffprobe's "key=value" lines for the format's tags, keyed without the "TAG:" prefix.
    static std::map<std::string, std::string> ProbeTags(const std::string& name) {
        std::map<std::string, std::string> tags;
        // Each tag line has the form "TAG:key=value". For example, "TAG:title=Sine" gives key
        // "title" and value "Sine". Other lines are skipped.
        std::istringstream lines(test::RunFfprobe(File(name), "format_tags"));
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            // rfind from position 0 only matches at the start, so this is a prefix test.
            if (line.rfind("TAG:", 0) == 0 && equals != std::string::npos)
                tags[line.substr(4, equals - 4)] = line.substr(equals + 1);
        }
        return tags;
    }

    // Shared by every test of the suite and owned by it from SetUpTestSuite to TearDownTestSuite.
    static inline test::TTempFolder* Folder_ = nullptr;
    static inline bool Made_ = false;
};

TEST_F(Mp3InfoFiles, ReadsWhatFfprobeReads) {
    rMp3Info info;
    ASSERT_TRUE(ReadMp3Info(Name("v1.mp3"), info));
    auto tags = ProbeTags("v1.mp3");
    EXPECT_EQ(info.Title.toStdString(), tags["title"]);
    EXPECT_EQ(info.Artist.toStdString(), tags["artist"]);
    EXPECT_EQ(info.Album.toStdString(), tags["album"]);
    // ffprobe reports the year as "date" and the track as "track", so the numbers are compared as
    // decimal text.
    EXPECT_EQ(std::to_string(info.Year), tags["date"]);
    EXPECT_EQ(info.Comment.toStdString(), tags["comment"]);
    EXPECT_EQ(std::to_string(info.Track), tags["track"]);
    EXPECT_EQ(info.Genre.toStdString(), tags["genre"]);
    // If both readers returned nothing, the comparisons above would all pass on empty strings.
    EXPECT_EQ(info.Title.toStdString(), "Sine"); // and ffprobe did read something
}

TEST_F(Mp3InfoFiles, GenreOrderAgreesWithFfprobe) {
    // ffprobe names these indexes as the table does; they sample each stretch of it.
    QFile source(Name("v1.mp3"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray content = source.readAll();
    for (int index : {1, 37, 79, 80, 113, 139}) {
        // The file ends with the ID3v1 tag, so its last byte is the genre index. Each pass
        // rewrites only that byte and asks ffprobe again.
        content[content.size() - 1] = char(index);
        Write("genre.mp3", content);
        rMp3Info info;
        ASSERT_TRUE(ReadMp3Info(Name("genre.mp3"), info));
        EXPECT_EQ(info.Genre.toStdString(), ProbeTags("genre.mp3")["genre"]) << index;
    }
}

TEST_F(Mp3InfoFiles, IgnoresId3v2) {
    QFile file(Name("v1v2.mp3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with an ID3v2 header, so reading the v1 values below shows the reader used
    // the tag at the end.
    ASSERT_EQ(file.read(3), "ID3");
    file.close();

    rMp3Info info = Supplied();
    ASSERT_TRUE(ReadMp3Info(Name("v1v2.mp3"), info));
    // Only 29 characters come through: byte 30 of the field is the first half of "é", which is
    // dropped as in the cut-UTF-8 case.
    EXPECT_EQ(info.Title.toStdString(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabc");
    EXPECT_EQ(info.Artist.toStdString(), "Both");

    info = Supplied();
    // With only ID3v2 present, the read fails and the record must stay exactly as supplied.
    EXPECT_FALSE(ReadMp3Info(Name("v2.mp3"), info));
    EXPECT_EQ(info, Supplied());
}

TEST_F(Mp3InfoFiles, FilesWithoutATag) {
    Write("empty.mp3", QByteArray());
    Write("short.mp3", Tag({{3, "T"}}).left(100));
    Write("almost.mp3", Tag({{3, "T"}}).left(127));
    // A directory and a FIFO named like MP3 files, besides files too short for a tag and a missing
    // file, must each give false with the record untouched.
    std::filesystem::create_directory(File("folder.mp3"));
    ASSERT_EQ(mkfifo(File("fifo.mp3").c_str(), 0600), 0); // opening it would block
    for (const char* name :
         {"empty.mp3", "short.mp3", "almost.mp3", "missing.mp3", "folder.mp3", "fifo.mp3"}) {
        rMp3Info info = Supplied();
        EXPECT_FALSE(ReadMp3Info(Name(name), info)) << name;
        EXPECT_EQ(info, Supplied()) << name;
    }
}

} // namespace
} // namespace cw
