// The media probe on files made with the ffmpeg tool.
#include "loader/AVFormatStubs.h"
#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "probe/AVProbe.h"
#include "support/TestSupport.h"
#include "unicode/LibFileIO.h"
#include "unicode/LibFileName.h"
#include "util/EngineError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace cw {
namespace {

// Loads the converter libraries before each test and keeps the warning-level log texts in
// Warnings. It also makes the suite's media files once, for every test to share.
class Probe : public ::testing::Test {
protected:
    // Fixtures are shared by the suite: making them is the slow part.
    static void SetUpTestSuite() {
        // The folder holds every fixture and lives until TearDownTestSuite, so tests reach its
        // files through Fixture() and may add their own there.
        Folder = std::make_unique<test::TTempFolder>();
        // The subtitle file has to exist before the ffmpeg call below reads it as its third input;
        // its single cue runs from 0.5 s to 1.5 s.
        std::ofstream(Folder->File("subtitles.srt")) << "1\n00:00:00,500 --> 00:00:01,500\nHi\n";
        // Two seconds of 25 frames per second, a tone and a subtitle.
        MadeFixtures =
            test::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                            "-f lavfi -i sine=duration=2 -i " +
                            test::ShellQuote(Folder->File("subtitles.srt")) +
                            " -map 0 -map 1 -map 2 -c:v mpeg4 -c:a mp2 -c:s srt " +
                            test::ShellQuote(Folder->File("movie.mkv"))) &&
            test::MakeToneFile(Folder->File("tone.wav"), 1.0) &&
            // A raw elementary stream: nothing in it tells the duration.
            test::RunFfmpeg("-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f h264 " +
                            test::ShellQuote(Folder->File("raw.h264")));
    }
    // Releases the shared folder once the last test of the suite has run.
    static void TearDownTestSuite() { Folder.reset(); }

    void SetUp() override {
        // If any fixture could not be made, every test stops here instead of failing later on a
        // missing file.
        ASSERT_TRUE(MadeFixtures);
        // The path is set before LoadLibs so that the following call looks in the test's library
        // folder.
        FFmpegLoader().SetLibraryPath(test::DllFolder());
        ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
        // Info level lets warnings through to the handler, which keeps only the llWarning texts,
        // so Warnings counts exactly the warnings logged during this test.
        DefaultLogger().SetLogLevel(llInfo);
        DefaultLogger().SetOnLog(
            [this](const void*, uint64_t, TLogLevel level, const std::string& text) {
                if (level == llWarning)
                    Warnings.push_back(text);
            });
    }
    // The handler captures this fixture, which is destroyed after the test, so it has to be
    // removed before a later log call could touch Warnings.
    void TearDown() override { DefaultLogger().SetOnLog(nullptr); }

    // Gives only a path inside the shared folder; the file need not exist, since tests create
    // files there or name missing ones.
    static std::string Fixture(const std::string& name) { return Folder->File(name); }

    // Every counter -1, as without a file.
    static void ExpectNothingCounted(const TAVProbe& probe) {
        // The eight getters are read into one initializer list so that a single loop checks them
        // all.
        for (int counter :
             {probe.StreamCount(), probe.ProgramCount(), probe.AudioStreamCount(),
              probe.VideoStreamCount(), probe.SubtitleStreamCount(), probe.FirstAudioStream(),
              probe.FirstVideoStream(), probe.FirstSubtitleStream()})
            EXPECT_EQ(counter, -1);
    }

    static inline std::unique_ptr<test::TTempFolder> Folder;
    // Stays false if any of the three ffmpeg steps fails, because the && chain stops at the first
    // failure.
    static inline bool MadeFixtures = false;
    // Filled by the log handler set in SetUp; it starts empty because the fixture object is
    // rebuilt for each test.
    std::vector<std::string> Warnings;
    // Tests reuse this probe across loop iterations by calling LoadFile again.
    TAVProbe Probe_;
};

TEST_F(Probe, StreamsAreCountedByKind) {
    // Stream indexes follow the -map order of SetUpTestSuite: in movie.mkv the video is 0, the
    // tone 1 and the subtitle 2. A kind that is absent gives -1 as its first index.
    const struct {
        const char* File;
        int Streams, Video, Audio, Subtitle, FirstVideo, FirstAudio, FirstSubtitle;
    } cases[] = {
        {"movie.mkv", 3, 1, 1, 1, 0, 1, 2},
        {"tone.wav", 1, 0, 1, 0, -1, 0, -1},
        {"raw.h264", 1, 1, 0, 0, 0, -1, -1},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.File);
        ASSERT_TRUE(Probe_.LoadFile(Fixture(item.File))) << Probe_.LastErrMsg();
        EXPECT_NE(Probe_.Context(), nullptr);
        EXPECT_EQ(Probe_.StreamCount(), item.Streams);
        // None of the fixtures declares programs, so the count is 0 rather than the -1 of an empty
        // probe.
        EXPECT_EQ(Probe_.ProgramCount(), 0);
        EXPECT_EQ(Probe_.VideoStreamCount(), item.Video);
        EXPECT_EQ(Probe_.AudioStreamCount(), item.Audio);
        EXPECT_EQ(Probe_.SubtitleStreamCount(), item.Subtitle);
        EXPECT_EQ(Probe_.FirstVideoStream(), item.FirstVideo);
        EXPECT_EQ(Probe_.FirstAudioStream(), item.FirstAudio);
        EXPECT_EQ(Probe_.FirstSubtitleStream(), item.FirstSubtitle);
        // FileSize has to equal the size on disk, raw.h264 included, even though its duration is
        // unknown.
        EXPECT_EQ(Probe_.FileSize(),
                  static_cast<int64_t>(std::filesystem::file_size(Fixture(item.File))));
    }
}

TEST_F(Probe, TimesAreInMicrosecondsAndUnknownOnesAreMinusOne) {
    ASSERT_TRUE(Probe_.LoadFile(Fixture("movie.mkv")));
    TFileStreamInfo info = Probe_.FileStreamInfo();
    EXPECT_EQ(info.StartTime, 0);
    // 2 s is 2000000 µs; the tolerance of 40000 µs is 1/25 s.
    EXPECT_NEAR(static_cast<double>(info.Duration), 2000000.0, 40000.0); // one frame
    EXPECT_GT(info.BitRate, 0);
    // movie.mkv carries no creation_time, date or track tag, so these fields read 0, unlike the -1
    // given when nothing is loaded.
    EXPECT_EQ(info.Timestamp, 0);
    EXPECT_EQ(info.Year, 0);
    EXPECT_EQ(info.Track, 0);

    ASSERT_TRUE(Probe_.LoadFile(Fixture("raw.h264")));
    info = Probe_.FileStreamInfo();
    // A raw stream gives neither a duration nor a start time, so both read -1, and the probe
    // treats this as no error, leaving LastErrMsg empty.
    EXPECT_EQ(info.Duration, -1);
    EXPECT_EQ(info.StartTime, -1);
    EXPECT_TRUE(Probe_.LastErrMsg().empty());
}

TEST_F(Probe, TagsAreReadUnderTheirOldNames) {
    const struct {
        const char* File;
        const char* Codec;
    } containers[] = {
        {"tags.mp3", "libmp3lame"}, {"tags.m4a", "aac"},
        {"tags.mkv", "mp2"},        {"tags.ogg", "libvorbis"}, // tags stay with the audio stream
        {"tags.flac", "flac"},
    };
    for (const auto& item : containers) {
        SCOPED_TRACE(item.File);
        std::string file = Fixture(item.File);
        // The tags use the current names artist and date, which the probe has to place in its
        // Author and Year fields.
        ASSERT_TRUE(test::RunFfmpeg(
            "-f lavfi -i sine=duration=0.5 -c:a " + std::string(item.Codec) +
            " -metadata title='Ein Titel' -metadata artist='Künstler' -metadata date=2009-05-01"
            " -metadata track=3/12 -metadata album=Album -metadata genre=Rock"
            " -metadata comment=Kommentar -metadata copyright=Tessaly"
            " -metadata creation_time=2009-06-01T12:00:00Z " +
            test::ShellQuote(file)));
        ASSERT_TRUE(Probe_.LoadFile(file)) << Probe_.LastErrMsg();
        TFileStreamInfo info = Probe_.FileStreamInfo();
        EXPECT_EQ(info.Title, "Ein Titel");
        EXPECT_EQ(info.Author, "Künstler");
        EXPECT_EQ(info.Album, "Album");
        EXPECT_EQ(info.Genre, "Rock");
        EXPECT_EQ(info.Comment, "Kommentar");
        EXPECT_EQ(info.Copyright, "Tessaly");
        // Year is the leading year of date=2009-05-01 and Track is the number before the slash in
        // 3/12.
        EXPECT_EQ(info.Year, 2009);
        EXPECT_EQ(info.Track, 3);
        // Timestamp is creation_time counted in seconds since the Unix epoch.
        EXPECT_EQ(info.Timestamp, 1243857600); // 2009-06-01 12:00:00 UTC
    }
}

TEST_F(Probe, OldTagNamesAreReadWhenTheNewOnesAreMissing) {
    std::string file = Fixture("old-names.mkv");
    // Only the older names author and year are written. The track value ' 7' carries a leading
    // space that the probe skips to give 7.
    ASSERT_TRUE(test::RunFfmpeg("-f lavfi -i sine=duration=0.5 -c:a mp2 -metadata author=Jemand"
                                " -metadata year=1999 -metadata track=' 7' " +
                                test::ShellQuote(file)));
    ASSERT_TRUE(Probe_.LoadFile(file));
    TFileStreamInfo info = Probe_.FileStreamInfo();
    EXPECT_EQ(info.Author, "Jemand");
    EXPECT_EQ(info.Year, 1999);
    EXPECT_EQ(info.Track, 7);
    // No title tag was written, so Title stays empty.
    EXPECT_EQ(info.Title, "");
}

TEST_F(Probe, FilesThatCannotBeOpenedGiveTheirErrorText) {
    std::string text = Fixture("notes.avi");
    std::ofstream(text) << "this is a text file, not a movie\n";
    std::string missing = Fixture("missing.avi");
    const struct {
        std::string File, Format, Expected;
    } cases[] = {
        {text, "", text + ": Unknown format"},
        {missing, "", missing + ": no such file or directory"},
        {Fixture("tone.wav"), "nosuchformat", "Unknown input format: nosuchformat"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.File);
        // Each case first loads a good file, so the checks below show that a failed LoadFile drops
        // the earlier file instead of keeping it.
        ASSERT_TRUE(Probe_.LoadFile(Fixture("tone.wav")));
        EXPECT_FALSE(Probe_.LoadFile(item.File, item.Format));
        // A file that cannot be read is reported as its path followed by the cause; an unknown
        // forced format is reported without the path.
        EXPECT_EQ(Probe_.LastErrMsg(), item.Expected);
        EXPECT_EQ(Probe_.Context(), nullptr);
        EXPECT_EQ(Probe_.FormatName(), "");
        ExpectNothingCounted(Probe_);
    }
}

TEST_F(Probe, AForcedFormatIsRemembered) {
    ASSERT_TRUE(Probe_.LoadFile(Fixture("tone.wav"), "wav"));
    EXPECT_EQ(Probe_.FormatName(), "wav");
    // Close forgets the format name along with the file.
    Probe_.Close();
    EXPECT_EQ(Probe_.FormatName(), "");
}

TEST_F(Probe, NothingLoadedGivesMinusOneEmptyTextsAndAWarning) {
    ASSERT_TRUE(Probe_.LoadFile(Fixture("movie.mkv")));
    Probe_.Close();
    // After Close the probe reads as if nothing had ever been loaded.
    ExpectNothingCounted(Probe_);

    // On an empty probe FileStreamInfo fills every number with -1 and every text with an empty
    // string, sets LastErrMsg and logs one warning.
    TFileStreamInfo info = Probe_.FileStreamInfo();
    EXPECT_EQ(Probe_.LastErrMsg(), "file not loaded.");
    for (int64_t number : {info.StartTime, info.Duration, int64_t{info.BitRate}, info.Timestamp,
                           int64_t{info.Year}, int64_t{info.Track}})
        EXPECT_EQ(number, -1);
    for (const std::string* text :
         {&info.Title, &info.Author, &info.Copyright, &info.Comment, &info.Album, &info.Genre})
        EXPECT_EQ(*text, "");
    // Only one warning is there at this point, so the counter getters checked above log nothing.
    EXPECT_EQ(Warnings, std::vector<std::string>{"file not loaded."});

    // FileSize logs the same warning again, which makes two.
    EXPECT_EQ(Probe_.FileSize(), -1);
    EXPECT_EQ(Probe_.LastErrMsg(), "file not loaded.");
    EXPECT_EQ(Warnings.size(), 2u);
}

TEST_F(Probe, AnAttachedContextIsDescribedButLeftOpen) {
    AVFormatContext* context = nullptr;
    // The context is opened directly through the library wrapper, so the test owns it and closes
    // it at the end.
    ASSERT_GE(LibOpenInput(&context, ToLibFileName(Fixture("movie.mkv")), nullptr, nullptr), 0);
    {
        TAVProbe attached;
        // Attach describes an existing context without taking it over.
        attached.Attach(context);
        EXPECT_EQ(attached.Context(), context);
        EXPECT_EQ(attached.StreamCount(), 3);
        EXPECT_EQ(attached.FirstSubtitleStream(), 2);
        EXPECT_GT(attached.FileSize(), 0);
        // On an attached probe, Close only detaches: the counters return to -1 while the context
        // stays open.
        attached.Close();
        ExpectNothingCounted(attached);
        // The context is attached again so that the probe's destructor meets it at the end of the
        // scope.
        attached.Attach(context);
    } // destroying the probe closes nothing either
    // The owner goes on using the context (a freed one would trip the address sanitizer).
    EXPECT_GE(AVFormatStubs.avformat_find_stream_info(context, nullptr), 0);
    // Three streams are still there, so the context outlived both Close and the destructor.
    EXPECT_EQ(context->nb_streams, 3u);
    LibCloseInput(&context);
}

TEST_F(Probe, ANonLatinOrNonUtf8NameIsOpened) {
    // Each name is a copy of tone.wav, so the expected values are those of tone.wav.
    for (const std::string name : {"Видео 日本語 — ü.wav", "ton\xff\xfe.wav"}) {
        SCOPED_TRACE(name);
        std::string file = Fixture(name);
        std::filesystem::copy_file(Fixture("tone.wav"), file,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(Probe_.LoadFile(file)) << Probe_.LastErrMsg();
        EXPECT_EQ(Probe_.AudioStreamCount(), 1);
        EXPECT_EQ(Probe_.FileSize(), static_cast<int64_t>(std::filesystem::file_size(file)));
        // tone.wav was made 1.0 s long, which is 1000000 µs here, checked to within 1 ms.
        EXPECT_NEAR(static_cast<double>(Probe_.FileStreamInfo().Duration), 1000000.0, 1000.0);
        Probe_.Close();
    }
    // A missing file under such a name must still appear unchanged in the error text.
    std::string missing = Fixture("fehlt ü\xff.wav");
    EXPECT_FALSE(Probe_.LoadFile(missing));
    EXPECT_EQ(Probe_.LastErrMsg(), missing + ": no such file or directory");
}

TEST_F(Probe, WithoutTheLibrariesLoadingAndAttachingThrow) {
    // With the converter libraries unloaded, the probe's calls throw instead of returning false.
    FFmpegLoader().UnloadLibs(ConverterLibs);
    try {
        Probe_.LoadFile(Fixture("tone.wav"));
        // Runs only if no exception came; ADD_FAILURE records this without leaving the test.
        ADD_FAILURE() << "LoadFile did not throw";
    } catch (const EEngineError& error) {
        EXPECT_STREQ(error.what(), "LibAVCodec not loaded.");
    }
    EXPECT_THROW(Probe_.Attach(nullptr), EEngineError);
    // After reloading, the same probe loads again, so the calls that threw left it usable.
    ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
    EXPECT_TRUE(Probe_.LoadFile(Fixture("tone.wav")));
}

} // namespace
} // namespace cw
