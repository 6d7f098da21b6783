/*
 * Tests how output file names are formed. First, a name pattern is built from the user's choices:
 * prefix, postfix, separator, date and extension. Then forbidden characters are stripped, the
 * extension is replaced, and the output folder is picked. Last, MakeOutputName puts the input's
 * base name in place of the OriginalName token and adds _1, _2 and so on for names already taken
 * in the folder. The tests that touch the disk run in their own mkdtemp folder, so numbering
 * depends only on the files each test creates.
 */
#include "job/OutputNaming.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace cw {
namespace {

namespace fs = std::filesystem;

// Label becomes the generated test name, so it must stay a plain identifier.
struct PatternCase {
    const char* Label;
    rNameChoice Choice;
    const char* Pattern;
};

class OutputNamingPattern : public testing::TestWithParam<PatternCase> {};

TEST_P(OutputNamingPattern, BuildsPattern) {
    rNameFormat format;
    // The pattern is taken from the return value; the call does not store it in format.Pattern, as
    // a later test shows.
    EXPECT_EQ(BuildNamePattern(GetParam().Choice, format), GetParam().Pattern);
}

// prefix, postfix, include name, include date, date text, separator index, extension
INSTANTIATE_TEST_SUITE_P(
    Choices, OutputNamingPattern,
    testing::Values(
        PatternCase{"Defaults", {"", "", true, false, "", 0, ".3gp"}, "OriginalName.3gp"},
        PatternCase{"AllPartsDash",
                    {"tv", "hd", true, true, "12312009", 3, ".3gp"},
                    "tv-OriginalName-12312009-hd.3gp"},
        PatternCase{"TrailingSeparatorDropped",
                    {"tv", "", true, false, "", 0, ".3gp"},
                    "tv_OriginalName.3gp"},
        PatternCase{"NothingIncluded", {"", "", false, false, "", 0, ".3gp"}, ".3gp"},
        PatternCase{"PostfixOnly", {"", "hd", false, false, "", 0, ".3gp"}, "hd.3gp"},
        PatternCase{"DotSeparator", {"", "x", true, false, "", 1, ".3gp"}, "OriginalName.x.3gp"},
        PatternCase{"SpaceSeparator", {"a", "", true, false, "", 4, ".3gp"}, "a OriginalName.3gp"},
        PatternCase{
            "DateOnlyIsStripped", {"", "", false, true, "12/31/2009", 0, ".mp3"}, "12312009.mp3"},
        PatternCase{"PastedForbiddenStripped",
                    {"t?v*", "h|d", true, false, "", 0, ".3gp"},
                    "tv_OriginalName_hd.3gp"},
        PatternCase{"PrefixOfForbiddenOnlyIsEmpty",
                    {"'?", "", true, false, "", 0, ".3gp"},
                    "OriginalName.3gp"},
        PatternCase{"NoSeparatorKeepsLastCharacter",
                    {"tv", "", true, false, "", -1, ".3gp"},
                    "tvOriginalName.3gp"}),
    [](const testing::TestParamInfo<PatternCase>& info) { return info.param.Label; });

// BuildNamePattern writes the cleaned parts into the format it is given but leaves Pattern as it
// was.
TEST(OutputNaming, BuildNamePatternUpdatesNamingFields) {
    rNameFormat format;
    format.Pattern = "kept.avi";
    // The forbidden "?" is stripped from "t?v", leaving "tv", and leaving the name out gives an
    // empty NameToken.
    BuildNamePattern({"t?v", "hd", false, true, "1.2.2009", 3, ".avi"}, format);
    EXPECT_EQ(format.Prefix, "tv");
    EXPECT_EQ(format.Postfix, "hd");
    EXPECT_EQ(format.NameToken, "");
    EXPECT_EQ(format.DateText, "1.2.2009");
    EXPECT_EQ(format.SeparatorIndex, 3);
    EXPECT_EQ(format.Pattern, "kept.avi") << "the caller decides whether to take the pattern";

    BuildNamePattern({"", "", true, false, "1.2.2009", 0, ".avi"}, format);
    EXPECT_EQ(format.NameToken, "OriginalName");
    EXPECT_EQ(format.DateText, "") << "an excluded date leaves no date text behind";
}

// The table's order fixes the separator indexes used by the pattern cases: 0 underline, 1 dot, 2
// comma, 3 dash and 4 space.
TEST(OutputNaming, SeparatorTable) {
    const auto& table = Separators();
    const char* texts[] = {"_ (underline)", ". (dot)", ", (comma)", "- (dash)", "  (space)"};
    const char characters[] = {'_', '.', ',', '-', ' '};
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].ItemText, texts[i]) << i;
        EXPECT_EQ(table[i].Character, characters[i]) << i;
    }
}

// Only the nine forbidden ASCII characters are removed; multibyte UTF-8, control bytes and the
// double quote come back unchanged, and a string made only of forbidden characters becomes empty.
TEST(OutputNaming, StripFileNameChars) {
    struct Case {
        std::string In, Out;
    } cases[] = {
        {"a'b*c/d:e<f>g?h\\i|j", "abcdefghij"},
        {"say \"hi\"", "say \"hi\""}, // the double quote is allowed
        {"Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x80\x99x",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x80\x99x"},
        {std::string("\t\x01\x7F", 3), std::string("\t\x01\x7F", 3)},
        {"", ""},
        {"'''", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripFileNameChars(c.In), c.Out) << c.In;
}

// In the second list, 0x10027 ends in the byte 0x27, an apostrophe, and 0x13F ends in 0x3F, a
// question mark, so a check on the low byte alone would wrongly refuse them.
TEST(OutputNaming, ForbiddenKeys) {
    for (char32_t c : {U'\'', U'*', U'/', U':', U'<', U'>', U'?', U'\\', U'|'})
        EXPECT_TRUE(IsForbiddenNameChar(c)) << static_cast<uint32_t>(c);
    // Characters outside ASCII must not alias the forbidden ones by their low byte.
    for (char32_t c : {U'"', U'a', U'\b', U'\x2019', char32_t(0x10027), char32_t(0x13F)})
        EXPECT_FALSE(IsForbiddenNameChar(c)) << static_cast<uint32_t>(c);
}

// Only the text after the last dot of the final path part is replaced; when that part has no dot,
// the extension is added, as "dir.x/name" shows.
TEST(OutputNaming, ReplaceExtension) {
    struct Case {
        const char* Pattern;
        const char* Extension;
        const char* Result;
    } cases[] = {
        {"OriginalName.avi", ".mp4", "OriginalName.mp4"},
        {".3gp", ".avi", ".avi"},
        {"name", ".mp3", "name.mp3"},
        {"a.b.avi", ".mp4", "a.b.mp4"},
        {"dir.x/name", ".mp4", "dir.x/name.mp4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceExtension(c.Pattern, c.Extension), c.Result) << c.Pattern;
}

// Exactly one slash ends up before "Clipwright/" whether or not the desktop path ends in one, and
// an empty chosen folder falls back to the default.
TEST(OutputNaming, OutputFolders) {
    EXPECT_EQ(DefaultOutputFolder("/home/u/Desktop"), "/home/u/Desktop/Clipwright/");
    EXPECT_EQ(DefaultOutputFolder("/home/u/Desktop/"), "/home/u/Desktop/Clipwright/");
    EXPECT_EQ(EffectiveOutputFolder("", "/d/Clipwright/"), "/d/Clipwright/");
    EXPECT_EQ(EffectiveOutputFolder("/media/x/", "/d/Clipwright/"), "/media/x/");
}

// A fresh output folder per test.
class OutputNamingFolder : public testing::Test {
protected:
    // mkdtemp fills in the XXXXXX in place, so tmpl holds the created path; the trailing slash
    // lets Touch simply append a file name.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "cw-naming-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        Folder = tmpl + "/";
        Format.OutputFolder = Folder;
    }
    // Everything Touch created is removed, so taken names never carry over into the next test.
    void TearDown() override { fs::remove_all(Folder); }

    void Touch(const std::string& name) { std::ofstream(Folder + name) << "x"; }

    std::string Folder;
    rNameFormat Format;
};

// A default format gives "holiday.3gp", and each taken name moves the number up by one until a
// free name is found.
TEST_F(OutputNamingFolder, NumbersTakenNames) {
    EXPECT_EQ(MakeOutputName(Format, "/clips/holiday.avi"), "holiday.3gp");
    Touch("holiday.3gp");
    EXPECT_EQ(MakeOutputName(Format, "/clips/holiday.avi"), "holiday_1.3gp");
    Touch("holiday_1.3gp");
    EXPECT_EQ(MakeOutputName(Format, "/clips/holiday.avi"), "holiday_2.3gp");
}

// With no name token the pattern is used as it is, and the number still goes before the extension,
// even when nothing comes before it: ".3gp" becomes "_1.3gp".
TEST_F(OutputNamingFolder, PatternOfExtensionAlone) {
    Format.NameToken.clear();
    Format.Pattern = ".3gp";
    EXPECT_EQ(MakeOutputName(Format, "holiday.avi"), ".3gp");
    Touch(".3gp");
    EXPECT_EQ(MakeOutputName(Format, "holiday.avi"), "_1.3gp");
}

// The token is replaced by the input's last path part minus its final extension, at every place it
// occurs; an input that is itself called OriginalName is not substituted a second time.
TEST_F(OutputNamingFolder, InputNames) {
    struct Case {
        const char* Pattern;
        const char* Input;
        const char* Name;
    } cases[] = {
        {"OriginalName.3gp", "README", "README.3gp"},
        {"OriginalName.3gp", "a.b.avi", "a.b.3gp"},
        {"OriginalName.3gp", "/x.y/clip", "clip.3gp"},
        {"OriginalName-OriginalName.mp4", "a.avi", "a-a.mp4"},
        {"OriginalName.mp4", "OriginalName.avi", "OriginalName.mp4"},
        {"originalname.3gp", "a.avi", "originalname.3gp"}, // the token is case-sensitive
        {"tv_OriginalName_hd.3gp", "clip.mkv", "tv_clip_hd.3gp"},
    };
    for (const Case& c : cases) {
        Format.Pattern = c.Pattern;
        EXPECT_EQ(MakeOutputName(Format, c.Input), c.Name) << c.Pattern << " " << c.Input;
    }
}

// The number goes before the final extension, not after the first dot: "tv.a.b.3gp" is taken, so
// the result is "tv.a.b_1.3gp".
TEST_F(OutputNamingFolder, NumberGoesBeforeExtension) {
    Format.Pattern = "tv.OriginalName.3gp";
    Touch("tv.a.b.3gp");
    EXPECT_EQ(MakeOutputName(Format, "a.b.avi"), "tv.a.b_1.3gp");
}

// A folder with the wanted name counts as taken, just as a file does.
TEST_F(OutputNamingFolder, DirectoryTakesTheName) {
    fs::create_directory(Folder + "holiday.3gp");
    EXPECT_EQ(MakeOutputName(Format, "holiday.avi"), "holiday_1.3gp");
}

} // namespace
} // namespace cw
