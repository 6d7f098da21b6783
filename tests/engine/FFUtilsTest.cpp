// Library options through the option contexts, their copy into real contexts, error texts,
// metadata lookup and the picture-to-bitmap converter, against the real libraries.
#include "ffutils/FFUtils.h"
#include "ffutils/HookConverter.h"
#include "loader/AVCodecStubs.h"
#include "loader/AVFormatStubs.h"
#include "loader/AVUtilStubs.h"
#include "loader/FFmpegLoader.h"
#include "log/FFmpegLogger.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace cw {
namespace {

// One message caught by the fixture's log handler, with its level kept so a check can tell an
// error from an info line of the same text.
struct TLoggedLine {
    TLogLevel Level;
    std::string Text;
};

// An integer option of the object or of its private data.
int64_t IntOption(void* object, const char* name) {
    // The value starts at -12345 so that a failed lookup returns a number no check here expects,
    // and the EXPECT_GE marks the failure under the option's name.
    int64_t value = -12345;
    EXPECT_GE(AVUtilStubs.av_opt_get_int(object, name, AV_OPT_SEARCH_CHILDREN, &value), 0) << name;
    return value;
}

// Each test gets the converter libraries loaded, every logger message collected in Lines and a
// fresh set of option contexts, which TearDown frees again.
class LibraryOptions : public ::testing::Test {
protected:
    void SetUp() override {
        FFmpegLoader().SetLibraryPath(test::DllFolder());
        // ASSERT rather than EXPECT: without the libraries every stub call below would fail, so
        // the test body is skipped.
        ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
        // Setting the level to llInfo at the start gives ADebugOptionRaisesTheLogLevel a known
        // level to compare against.
        DefaultLogger().SetLogLevel(llInfo);
        // The handler captures this fixture, so it must be removed in TearDown before the fixture
        // is destroyed.
        DefaultLogger().SetOnLog(
            [this](const void*, uint64_t, TLogLevel level, const std::string& text) {
                Lines.push_back({level, text});
            });
        // The scaler context starts with SWS_BICUBIC, so the sws_flags case can see the value
        // change to SWS_BILINEAR.
        CreateOptionContexts(Contexts, SWS_BICUBIC);
    }
    void TearDown() override {
        // The contexts are freed while the handler is still installed, so any message logged while
        // freeing still lands in Lines rather than in a handler that is gone.
        FreeOptionContexts(Contexts);
        DefaultLogger().SetOnLog(nullptr);
        DefaultLogger().SetLogLevel(llInfo);
    }

    // Matches only when both the level and the whole text are equal, so a message that merely
    // contains the text does not count.
    bool Logged(TLogLevel level, const std::string& text) const {
        for (const TLoggedLine& line : Lines) {
            if (line.Level == level && line.Text == text)
                return true;
        }
        return false;
    }

    // Indexes the per-media-type codec contexts by AVMediaType, so the type must be a valid index
    // into Contexts.Codec.
    AVCodecContext* Codec(AVMediaType type) { return Contexts.Codec[type]; }

    TOptionContexts Contexts;
    std::vector<TLoggedLine> Lines;
};

// Each accepted option adds exactly one name to Contexts.Names, under the name in the Listed
// column, and reaches only the contexts the Check looks at.
TEST_F(LibraryOptions, AnAcceptedOptionLandsInTheContextsOfItsKindAndIsListed) {
    struct TCase {
        const char* Name;
        const char* Value;
        const char* Listed; // the option's own name, as the list keeps it
        std::function<void(const TOptionContexts&)> Check;
    };
    const TCase cases[] = {
        // "b" is an audio and video encoding option: data and attachment take every codec
        // option, subtitles do not take this one.
        {"b", "64000", "b",
         [](const TOptionContexts& c) {
             EXPECT_EQ(c.Codec[AVMEDIA_TYPE_VIDEO]->bit_rate, 64000);
             EXPECT_EQ(c.Codec[AVMEDIA_TYPE_AUDIO]->bit_rate, 64000);
             EXPECT_EQ(c.Codec[AVMEDIA_TYPE_DATA]->bit_rate, 64000);
             EXPECT_EQ(c.Codec[AVMEDIA_TYPE_ATTACHMENT]->bit_rate, 64000);
             // The check is NE, not a default value: the subtitle context only has to be left
             // without 64000.
             EXPECT_NE(c.Codec[AVMEDIA_TYPE_SUBTITLE]->bit_rate, 64000);
         }},
        {"ab", "96000", "ab",
         [](const TOptionContexts& c) {
             EXPECT_EQ(c.Codec[AVMEDIA_TYPE_AUDIO]->bit_rate, 96000);
             EXPECT_NE(c.Codec[AVMEDIA_TYPE_VIDEO]->bit_rate, 96000);
         }},
        // No library knows "vb": it becomes "b" of the video context alone.
        {"vb", "500000", "b",
         [](const TOptionContexts& c) {
             EXPECT_EQ(c.Codec[AVMEDIA_TYPE_VIDEO]->bit_rate, 500000);
             EXPECT_NE(c.Codec[AVMEDIA_TYPE_AUDIO]->bit_rate, 500000);
         }},
        {"ar", "22050", "ar",
         [](const TOptionContexts& c) {
             EXPECT_EQ(c.Codec[AVMEDIA_TYPE_AUDIO]->sample_rate, 22050);
             EXPECT_NE(c.Codec[AVMEDIA_TYPE_VIDEO]->sample_rate, 22050);
         }},
        {"packetsize", "2048", "packetsize",
         [](const TOptionContexts& c) { EXPECT_EQ(c.Format->packet_size, 2048u); }},
        {"sws_flags", "bilinear", "sws_flags",
         [](const TOptionContexts& c) {
             EXPECT_EQ(IntOption(c.Scaler, "sws_flags"), SWS_BILINEAR);
         }},
    };
    for (const TCase& item : cases) {
        SCOPED_TRACE(item.Name);
        // The count taken before the call shows that Names grew by exactly one, neither zero nor
        // two.
        size_t before = Contexts.Names.size();
        EXPECT_TRUE(SetLibraryOption(Contexts, item.Name, item.Value));
        ASSERT_EQ(Contexts.Names.size(), before + 1);
        EXPECT_EQ(Contexts.Names.back(), item.Listed);
        item.Check(Contexts);
    }
    // All six options are generic library options, so none of them is kept as a private one, and
    // accepting them logs nothing.
    EXPECT_TRUE(Contexts.PrivateOptions.empty());
    EXPECT_TRUE(Lines.empty());
}

// A repeated name is appended again rather than merged, and the last value wins in the context:
// g=25 and then g=50 leaves a gop_size of 50.
TEST_F(LibraryOptions, ANameAcceptedTwiceIsListedTwice) {
    EXPECT_TRUE(SetLibraryOption(Contexts, "g", "25"));
    EXPECT_TRUE(SetLibraryOption(Contexts, "g", "50"));
    EXPECT_EQ(Contexts.Names, (std::vector<std::string>{"g", "g"}));
    EXPECT_EQ(Codec(AVMEDIA_TYPE_VIDEO)->gop_size, 50);
}

// Only a name that a library knows, paired with a value it rejects, logs "Invalid value"; blank or
// empty values, a blank name and unknown names fail silently.
TEST_F(LibraryOptions, RefusedOptionsChangeNothingAndOnlyBadValuesAreLogged) {
    struct TCase {
        const char* Name;
        const char* Value;
        bool LogsInvalidValue;
    };
    const TCase cases[] = {
        {"g", "abc", true},
        {"preload", "xyz", true}, // known to the mpeg muxers only, which reject the value
        {"g", " \t\r\n", false},
        {"g", "", false},
        {" ", "25", false},
        {"nosuchoption", "1", false},
        {"qnosuchoption", "1", false},
    };
    // The gop size is read before any refused call, so the end of the test can show that the
    // failed "g" values left it alone.
    int gop = Codec(AVMEDIA_TYPE_VIDEO)->gop_size;
    for (const TCase& item : cases) {
        SCOPED_TRACE(std::string(item.Name) + "=" + item.Value);
        // Clearing per case keeps a message from an earlier case from counting for this one.
        Lines.clear();
        EXPECT_FALSE(SetLibraryOption(Contexts, item.Name, item.Value));
        // Both the value and the name appear in double quotes, exactly as given, so " \t\r\n"
        // would appear verbatim if it were ever logged.
        std::string expected =
            std::string("Invalid value \"") + item.Value + "\" for option \"" + item.Name + "\"";
        EXPECT_EQ(Logged(llError, expected), item.LogsInvalidValue);
        if (!item.LogsInvalidValue) {
            EXPECT_TRUE(Lines.empty());
        }
    }
    // No refused option is listed or kept as a private option.
    EXPECT_TRUE(Contexts.Names.empty());
    EXPECT_TRUE(Contexts.PrivateOptions.empty());
    EXPECT_EQ(Codec(AVMEDIA_TYPE_VIDEO)->gop_size, gop);
}

// A plain option such as "b" keeps the level at llInfo, while "debug" and "fdebug" raise it to
// llDebug.
TEST_F(LibraryOptions, ADebugOptionRaisesTheLogLevel) {
    const struct {
        const char* Name;
        const char* Value;
        TLogLevel Expected;
    } cases[] = {{"b", "64000", llInfo}, {"debug", "pict", llDebug}, {"fdebug", "ts", llDebug}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.Name);
        // Contexts and log level are rebuilt for each case, so a debug option set by an earlier
        // case cannot carry over.
        FreeOptionContexts(Contexts);
        CreateOptionContexts(Contexts, SWS_BICUBIC);
        DefaultLogger().SetLogLevel(llInfo);
        EXPECT_TRUE(SetLibraryOption(Contexts, item.Name, item.Value));
        EXPECT_EQ(DefaultLogger().LogLevel(), item.Expected);
    }
}

// ApplyContextOptions copies only the options whose flags match the mask it is given: the encoder
// gets g, b and flags, the decoder gets only flags, and audio applied as video gets b but not ar.
TEST_F(LibraryOptions, CopyingIntoARealContextHonoursTheFlags) {
    ASSERT_TRUE(SetLibraryOption(Contexts, "g", "50"));                 // video, encoding
    ASSERT_TRUE(SetLibraryOption(Contexts, "b", "64000"));              // encoding only
    ASSERT_TRUE(SetLibraryOption(Contexts, "flags", "+global_header")); // every kind
    ASSERT_TRUE(SetLibraryOption(Contexts, "ar", "22050"));             // audio only

    // Contexts allocated without a codec have no private data, so only the generic codec options
    // can reach them.
    AVCodecContext* encoder = AVCodecStubs.avcodec_alloc_context3(nullptr);
    AVCodecContext* decoder = AVCodecStubs.avcodec_alloc_context3(nullptr);
    AVCodecContext* audioAsVideo = AVCodecStubs.avcodec_alloc_context3(nullptr);
    // The defaults are read from the untouched decoder before any copying, so its unchanged fields
    // can be compared to them afterwards.
    const int defaultGop = decoder->gop_size;
    const int64_t defaultRate = decoder->bit_rate;
    const int defaultSampleRate = decoder->sample_rate;
    const int video = AV_OPT_FLAG_VIDEO_PARAM;

    ApplyContextOptions(Contexts, encoder, Codec(AVMEDIA_TYPE_VIDEO),
                        video | AV_OPT_FLAG_ENCODING_PARAM);
    ApplyContextOptions(Contexts, decoder, Codec(AVMEDIA_TYPE_VIDEO),
                        video | AV_OPT_FLAG_DECODING_PARAM);
    // The audio context holds 22050, but "ar" is no video option.
    ApplyContextOptions(Contexts, audioAsVideo, Codec(AVMEDIA_TYPE_AUDIO),
                        video | AV_OPT_FLAG_ENCODING_PARAM);

    EXPECT_EQ(encoder->gop_size, 50);
    EXPECT_EQ(encoder->bit_rate, 64000);
    EXPECT_TRUE(encoder->flags & AV_CODEC_FLAG_GLOBAL_HEADER);

    EXPECT_EQ(decoder->gop_size, defaultGop);
    EXPECT_EQ(decoder->bit_rate, defaultRate);
    EXPECT_TRUE(decoder->flags & AV_CODEC_FLAG_GLOBAL_HEADER);

    EXPECT_EQ(audioAsVideo->sample_rate, defaultSampleRate);
    // 64000 arrives because the audio context also holds "b", which the video and encoding mask
    // accepts.
    EXPECT_EQ(audioAsVideo->bit_rate, 64000);

    for (AVCodecContext* context : {encoder, decoder, audioAsVideo})
        AVCodecStubs.avcodec_free_context(&context);
}

// Options that no option context has are still accepted and listed, and are kept as the two
// private options until they are applied to a muxer that has them.
TEST_F(LibraryOptions, APrivateMuxerOptionIsKeptUntilARealMuxerHasIt) {
    ASSERT_TRUE(SetLibraryOption(Contexts, "muxrate", "10080000"));
    ASSERT_TRUE(SetLibraryOption(Contexts, "preload", "700000"));
    EXPECT_EQ(Contexts.Names, (std::vector<std::string>{"muxrate", "preload"}));
    ASSERT_EQ(Contexts.PrivateOptions.size(), 2u);

    // EXPECT instead of ASSERT, because an ASSERT cannot be used in a lambda that returns a value.
    auto makeMuxer = [](const char* name) {
        AVFormatContext* muxer = nullptr;
        EXPECT_GE(AVFormatStubs.avformat_alloc_output_context2(&muxer, nullptr, name, nullptr), 0);
        return muxer;
    };
    AVFormatContext* mpeg = makeMuxer("mpeg");
    AVFormatContext* mpegts = makeMuxer("mpegts"); // has "muxrate", not "preload"
    AVFormatContext* reading = makeMuxer("mpeg");  // served as if it were an input
    // The default is read before the copy, so the last check can show that a decoding mask kept
    // the encoding option out.
    int64_t defaultRate = IntOption(reading, "muxrate");

    // The same private list goes to all three: each muxer takes only the names its own private
    // options have.
    ApplyContextOptions(Contexts, mpeg, Contexts.Format, AV_OPT_FLAG_ENCODING_PARAM);
    ApplyContextOptions(Contexts, mpegts, Contexts.Format, AV_OPT_FLAG_ENCODING_PARAM);
    ApplyContextOptions(Contexts, reading, Contexts.Format, AV_OPT_FLAG_DECODING_PARAM);

    EXPECT_EQ(IntOption(mpeg, "muxrate"), 10080000);
    EXPECT_EQ(IntOption(mpeg, "preload"), 700000);
    EXPECT_EQ(IntOption(mpegts, "muxrate"), 10080000);
    // The mpeg muxer has "muxrate", but a decoding mask excludes encoding options, so its default
    // stays.
    EXPECT_EQ(IntOption(reading, "muxrate"), defaultRate);

    for (AVFormatContext* muxer : {mpeg, mpegts, reading})
        AVFormatStubs.avformat_free_context(muxer);
}

// The test is skipped rather than failed when the loaded libraries were built without libx264.
TEST_F(LibraryOptions, APrivateEncoderOptionReachesOnlyAnEncoderThatHasIt) {
    const AVCodec* x264 = AVCodecStubs.avcodec_find_encoder_by_name("libx264");
    if (x264 == nullptr)
        GTEST_SKIP() << "the libraries have no libx264 encoder";
    ASSERT_TRUE(SetLibraryOption(Contexts, "me_method", "dia"));
    ASSERT_TRUE(SetLibraryOption(Contexts, "preset", "veryfast"));

    // Allocating with the codec creates its private data, which is where "preset" and "me_method"
    // live.
    AVCodecContext* encoder = AVCodecStubs.avcodec_alloc_context3(x264);
    AVCodecContext* other =
        AVCodecStubs.avcodec_alloc_context3(AVCodecStubs.avcodec_find_encoder_by_name("mpeg4"));
    const int videoEncoding = AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM;
    ApplyContextOptions(Contexts, encoder, Codec(AVMEDIA_TYPE_VIDEO), videoEncoding);
    ApplyContextOptions(Contexts, other, Codec(AVMEDIA_TYPE_VIDEO), videoEncoding);

    uint8_t* preset = nullptr;
    // av_opt_get hands back an allocated string, which must be released with av_free.
    ASSERT_GE(AVUtilStubs.av_opt_get(encoder, "preset", AV_OPT_SEARCH_CHILDREN, &preset), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(preset), "veryfast");
    AVUtilStubs.av_free(preset);
    EXPECT_EQ(IntOption(encoder, "me_method"), 0); // X264_ME_DIA
    // A null result shows that no "preset" option exists in the mpeg4 context, so none could have
    // been set there.
    EXPECT_EQ(AVUtilStubs.av_opt_find(other, "preset", nullptr, 0, AV_OPT_SEARCH_CHILDREN),
              nullptr);

    AVCodecStubs.avcodec_free_context(&encoder);
    AVCodecStubs.avcodec_free_context(&other);
}

// Codes without a template of their own, such as -1 and AVERROR_EOF, fall back to "Error while
// opening file"; the file name is only prefixed, never formatted.
TEST(ErrorText, EachCodeHasItsTemplateAndTheNameIsNeverAFormat) {
    const struct {
        int Code;
        const char* Expected;
    } cases[] = {
        {AVERROR(ENOENT), "movie.avi: no such file or directory"},
        {-1, "movie.avi: Error while opening file"},
        {AVERROR_EOF, "movie.avi: Error while opening file"},
        {AVERROR_INVALIDDATA, "movie.avi: Unknown format"},
        {AVERROR(EINVAL), "movie.avi: Error while parsing header"},
        {AVERROR(ENOMEM), "movie.avi: memory allocation error occurred"},
        {AVERROR(EIO), "movie.avi: I/O error occurred\r\nUsually that means that input file is "
                       "truncated and/or corrupted."},
        {ImageNumberExpected,
         "movie.avi: Incorrect image filename syntax.\r\nUse '%d' to specify the image number:"
         "\r\n  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n  for img001.jpg, img002.jpg,"
         " ..., use 'img%03d.jpg'."},
    };
    for (const auto& item : cases)
        EXPECT_EQ(ErrorText("movie.avi", item.Code), item.Expected) << item.Code;
    // The % sequences in the name come out literally, which they would not if the name were used
    // as a format string.
    EXPECT_EQ(ErrorText("100%s %d.avi", AVERROR(ENOENT)),
              "100%s %d.avi: no such file or directory");
}

TEST(MediaTypeName, KnownTypesAndAnythingElse) {
    // Only 0 to 4 have names; -1, 5 and AVMEDIA_TYPE_UNKNOWN all give "Unknown".
    const std::pair<int, const char*> cases[] = {
        {-1, "Unknown"}, {0, "Video"},      {1, "Audio"},   {2, "Data"},
        {3, "Subtitle"}, {4, "Attachment"}, {5, "Unknown"}, {AVMEDIA_TYPE_UNKNOWN, "Unknown"}};
    for (const auto& [type, name] : cases)
        EXPECT_EQ(MediaTypeName(type), name) << type;
}

// The key is stored as "Title", so finding it as "title" and "TITLE" shows that lookup ignores
// case; a missing key or a null dictionary gives the default.
TEST_F(LibraryOptions, MetadataValueIgnoresLetterCaseAndFallsBackToTheDefault) {
    AVDictionary* metadata = nullptr;
    AVUtilStubs.av_dict_set(&metadata, "Title", "Ein Titel", 0);
    EXPECT_EQ(MetadataValue(metadata, "title", "-"), "Ein Titel");
    EXPECT_EQ(MetadataValue(metadata, "TITLE", "-"), "Ein Titel");
    EXPECT_EQ(MetadataValue(metadata, "album", "-"), "-");
    EXPECT_EQ(MetadataValue(nullptr, "title", "none"), "none");
    AVUtilStubs.av_dict_free(&metadata);
}

// The converter, fed with pictures made here.
class HookConverter : public ::testing::Test {
protected:
    // Only the libraries are loaded here; unlike LibraryOptions, no log handler is installed.
    void SetUp() override {
        FFmpegLoader().SetLibraryPath(test::DllFolder());
        ASSERT_TRUE(FFmpegLoader().LoadLibs(ConverterLibs)) << FFmpegLoader().LastErrMsg();
    }

    // A grey YUV 4:2:0 picture that runs from black at the top to white at the bottom.
    struct TGradient {
        // U and V are a quarter of Y and filled with 128, so the picture is grey; luma runs from
        // 16 to 235, e.g. height 48 gives row 47 the value 16 + 47·219/47 = 235.
        TGradient(int width, int height)
            : Y(static_cast<size_t>(width) * height),
              U(static_cast<size_t>(width) * height / 4, 128), V(U) {
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                    Y[static_cast<size_t>(row) * width + column] =
                        static_cast<uint8_t>(16 + row * 219 / (height - 1));
            Picture.Data[0] = Y.data();
            Picture.Data[1] = U.data();
            Picture.Data[2] = V.data();
            // The planes are tightly packed: luma lines are width bytes and chroma lines width/2,
            // so the sizes used here are even.
            Picture.LineSize[0] = width;
            Picture.LineSize[1] = Picture.LineSize[2] = width / 2;
        }
        // Picture points into these vectors, so a copy of a TGradient would still point at the
        // original's planes.
        std::vector<uint8_t> Y, U, V;
        TPicture Picture;
    };

    // A single converter serves every call in a test, which is how the reuse of its scaler and
    // buffer can be observed.
    THookConverter Converter;
};

// The padding bytes past each row must not reach the bitmap, so rows are read lineSize apart
// rather than width·3 apart.
TEST_F(HookConverter, APictureAlreadyInBgrIsCopiedWithoutScaling) {
    const int width = 5, height = 3, lineSize = 32; // rows padded beyond the pixels
    // 0xEE marks the padding; pixel bytes reach at most 2·40 + 14 = 94, so a padding byte can
    // never pass for a pixel.
    std::vector<uint8_t> pixels(lineSize * height, 0xEE);
    for (int row = 0; row < height; ++row)
        for (int byte = 0; byte < width * 3; ++byte)
            pixels[row * lineSize + byte] = static_cast<uint8_t>(row * 40 + byte);
    TPicture picture;
    picture.Data[0] = pixels.data();
    picture.LineSize[0] = lineSize;

    ASSERT_TRUE(PictureToBitmap(Converter, picture, AV_PIX_FMT_BGR24, width, height));
    ASSERT_TRUE(Converter.Bitmap);
    EXPECT_EQ(Converter.Bitmap->Width(), width);
    EXPECT_EQ(Converter.Bitmap->Height(), height);
    for (int row = 0; row < height; ++row)
        EXPECT_EQ(
            std::vector<uint8_t>(Converter.Bitmap->ScanLine(row),
                                 Converter.Bitmap->ScanLine(row) + width * 3),
            std::vector<uint8_t>(&pixels[row * lineSize], &pixels[row * lineSize] + width * 3))
            << row;
    // Without conversion the current picture is the caller's own data, and neither a scaler nor a
    // buffer is created.
    EXPECT_EQ(Converter.CurrentPicture.Data[0], pixels.data());
    EXPECT_EQ(Converter.Scaler, nullptr);
    EXPECT_EQ(Converter.Buffer, nullptr);
}

TEST_F(HookConverter, AYuvPictureIsConvertedTopDownAndTheConverterIsReused) {
    TGradient first(64, 48);
    ASSERT_TRUE(PictureToBitmap(Converter, first.Picture, AV_PIX_FMT_YUV420P, 64, 48));
    const TBitmap24& bitmap = *Converter.Bitmap;
    ASSERT_EQ(bitmap.Width(), 64);
    ASSERT_EQ(bitmap.Height(), 48);
    // Row 0 is the black top of the gradient, so the bitmap is filled top-down; limited-range luma
    // 16 and 235 map close to 0 and 255.
    EXPECT_LE(bitmap.ScanLine(0)[0], 8);
    EXPECT_GE(bitmap.ScanLine(47)[0], 247);
    for (int row = 1; row < 48; ++row) {
        const uint8_t* pixel = bitmap.ScanLine(row) + 30 * 3;
        // The tolerance of 2 allows for rounding in the scaler.
        EXPECT_GE(pixel[0] + 2, bitmap.ScanLine(row - 1)[30 * 3]) << row; // darker above
        EXPECT_NEAR(pixel[0], pixel[1], 2) << row;                        // grey: B = G = R
        EXPECT_NEAR(pixel[1], pixel[2], 2) << row;
    }
    // The converted planes live in Converter.Buffer, which the current picture now points to.
    EXPECT_EQ(Converter.CurrentPicture.Data[0], Converter.Buffer);

    // The scaler and buffer are saved so that a second call with the same size and format can be
    // shown to reuse them.
    SwsContext* scaler = Converter.Scaler;
    uint8_t* buffer = Converter.Buffer;
    TGradient second(64, 48);
    ASSERT_TRUE(PictureToBitmap(Converter, second.Picture, AV_PIX_FMT_YUV420P, 64, 48));
    EXPECT_EQ(Converter.Scaler, scaler);
    EXPECT_EQ(Converter.Buffer, buffer);

    TGradient smaller(32, 16);
    ASSERT_TRUE(PictureToBitmap(Converter, smaller.Picture, AV_PIX_FMT_YUV420P, 32, 16));
    // The bitmap still shrinks to 32x16 even though the buffer is kept.
    EXPECT_EQ(Converter.Buffer, buffer); // big enough already
    EXPECT_EQ(Converter.Bitmap->Width(), 32);
    EXPECT_EQ(Converter.Bitmap->Height(), 16);
    EXPECT_GE(Converter.Bitmap->ScanLine(15)[0], 247);

    int size = Converter.BufferSize;
    TGradient larger(128, 96);
    ASSERT_TRUE(PictureToBitmap(Converter, larger.Picture, AV_PIX_FMT_YUV420P, 128, 96));
    // A larger picture does need a bigger buffer, and BufferSize grows with it.
    EXPECT_GT(Converter.BufferSize, size);
    // The last byte of the bottom row checks that the full 128-pixel width was converted.
    EXPECT_GE(Converter.Bitmap->ScanLine(95)[128 * 3 - 1], 247);

    // After the reset everything is released, while the target format stays BGR24 for the next
    // use.
    ResetConverter(Converter);
    EXPECT_FALSE(Converter.Bitmap);
    EXPECT_EQ(Converter.Buffer, nullptr);
    EXPECT_EQ(Converter.BufferSize, 0);
    EXPECT_EQ(Converter.Scaler, nullptr);
    EXPECT_EQ(Converter.CurrentPicture.Data[0], nullptr);
    EXPECT_EQ(Converter.TargetFormat, AV_PIX_FMT_BGR24);
}

// A format the scaler cannot read gives false and leaves no scaler behind, and a later call with a
// readable format still succeeds.
TEST_F(HookConverter, NoScalerForTheSourceGivesFalse) {
    TGradient picture(16, 16);
    // A hardware surface has no planes the scaler could read; "none" is no format at all.
    for (AVPixelFormat format : {AV_PIX_FMT_VAAPI, AV_PIX_FMT_NONE}) {
        EXPECT_FALSE(PictureToBitmap(Converter, picture.Picture, format, 16, 16)) << format;
        EXPECT_EQ(Converter.Scaler, nullptr);
    }
    // The converter still works afterwards.
    EXPECT_TRUE(PictureToBitmap(Converter, picture.Picture, AV_PIX_FMT_YUV420P, 16, 16));
}

} // namespace
} // namespace cw
