// Random values for every option and parser: each ends in a value or one of the engine's own
// failures with a message for the user, never in a crash, a hang or another kind of
// exception. Cases it once found are kept as regular tests beside the parsers.
#include "engine/TranscoderTestSupport.h"
#include "transcoder/OptionParsers.h"
#include "util/EngineError.h"

#include <fstream>
#include <functional>
#include <random>

namespace cw {
namespace {

using OptionFuzz = test::TranscoderTest;

std::string RandomValue(std::mt19937& random) {
    static const std::string alphabet = "0123456789:.,=-+x$|/ abcfpalntsc\r\n\t";
    static const char* const seeds[] = {
        "352x288", "16:9",     "0.1:1.0", "1:0.5", "k=v",
        "25",      "00:00:10", "copy",    "mp4a",  "99999999999999999999"};
    std::uniform_int_distribution<int> pick(0, 3);
    std::string value = pick(random) == 0 ? seeds[random() % std::size(seeds)] : "";
    int length = int(random() % 24);
    for (int i = 0; i < length; ++i)
        value += alphabet[random() % alphabet.size()];
    return value;
}

// Runs call and fails the test unless it returns or raises one of the engine's failures with
// a message. Returns whether it returned.
bool AcceptsOrFailsClearly(const std::function<void()>& call, const std::string& what) {
    try {
        call();
        return true;
    } catch (const EEngineError& error) {
        EXPECT_NE(std::string(error.what()), "") << what << " failed without a message";
    } catch (const std::exception& other) {
        ADD_FAILURE() << what << " raised " << other.what();
    }
    return false;
}

TEST_F(OptionFuzz, EveryOptionSurvivesRandomValues) {
    std::mt19937 random(test::RandomSeed());
    std::vector<std::string> names = TCustomFFmpeg::OptionNames();
    names.push_back("g");
    names.push_back("b");
    DefaultLogger().SetOnLog(nullptr); // the "list" values and notices would flood the capture
    for (int round = 0; round < 300; ++round) {
        Engine.Reset();
        for (const std::string& name : names) {
            if (name == "loglevel")
                continue; // a random level would only make the run noisy
            const std::string value = RandomValue(random);
            AcceptsOrFailsClearly([&] { Engine.SetOption(name, value); }, name + "=" + value);
        }
    }
}

// Every parser gets every text, whatever the parsers before it made of it.
TEST_F(OptionFuzz, ParsersSurviveArbitraryBytes) {
    TQuantMatrix matrix;
    const std::pair<const char*, std::function<void(const std::string&)>> parsers[] = {
        {"ParseStreamMap", [](const std::string& t) { ParseStreamMap(t); }},
        {"ParseMetaDataMap", [](const std::string& t) { ParseMetaDataMap(t); }},
        {"ParseMetadataPair", [](const std::string& t) { ParseMetadataPair(t); }},
        {"SplitHookWords", [](const std::string& t) { SplitHookWords(t); }},
        {"BitstreamFilterName", [](const std::string& t) { BitstreamFilterName(t); }},
        {"ParseQuantMatrix", [&](const std::string& t) { ParseQuantMatrix(t, matrix); }},
        {"ParseTsScale", [](const std::string& t) { ParseTsScale(t); }},
        {"ParseAspectRatio", [](const std::string& t) { ParseAspectRatio(t); }},
    };
    std::mt19937 random(test::RandomSeed());
    for (int round = 0; round < 5000; ++round) {
        std::string text(random() % 80, '\0');
        for (char& c : text)
            c = static_cast<char>(random());
        for (const auto& [name, parse] : parsers)
            AcceptsOrFailsClearly([&] { parse(text); }, name);
    }
}

TEST_F(OptionFuzz, PresetFilesOfRandomLinesApplyOrFailCleanly) {
    std::mt19937 random(test::RandomSeed());
    test::TTempFolder folder;
    std::string path = folder.File("random.ffpreset");
    for (int round = 0; round < 300; ++round) {
        std::string content;
        int lines = int(random() % 6);
        for (int i = 0; i < lines; ++i)
            content += RandomValue(random) + (random() % 2 ? "\n" : "\r\n");
        std::ofstream(path, std::ios::binary) << content;
        Engine.Reset();
        try {
            Engine.ApplyPreset("vpre", path);
        } catch (const FFmpegException& error) {
            std::string text = error.what();
            EXPECT_TRUE(text.rfind(path + ": ", 0) == 0 || text.rfind("Preset \"", 0) == 0) << text;
        } catch (const std::exception& other) {
            ADD_FAILURE() << "raised " << other.what() << " for " << content;
        }
    }
}

TEST_F(OptionFuzz, CasesTheRandomRunsTurnedUp) {
    // A negative stream index must be refused like a large one, not written before the table.
    EXPECT_THROW(ParseTsScale("-1:2"), FFmpegException);
    // A folder named as a preset is no preset file.
    EXPECT_EQ(FailureOf("apre", "."), "Preset \".\" not found");
    // Runs of separators count once, at both ends too.
    EXPECT_EQ(SplitHookWords("||a||b|"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitHookWords("  lib.so  -x  "), (std::vector<std::string>{"lib.so", "-x"}));
    EXPECT_TRUE(SplitHookWords("").empty());
    // Huge coefficients wrap to 16 bits instead of overflowing.
    TQuantMatrix matrix;
    std::string text = "99999999999999999999";
    for (int i = 1; i < 64; ++i)
        text += ",1";
    EXPECT_NO_THROW(ParseQuantMatrix(text, matrix));
    EXPECT_EQ(SplitHookWords(std::string(600, 'a') + std::string(300, ' ')).size(), 1u);
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "w ";
    EXPECT_EQ(SplitHookWords(many).size(), 254u);
}

} // namespace
} // namespace cw
