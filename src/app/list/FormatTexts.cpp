/*
 * Gives the window's captions for output formats and presets in the user's language. The English
 * names are listed only so that the translation tools collect them under one context. Each caption
 * is looked up later by that same English text. A preset's trailing codec label is split off and
 * kept untranslated.
 */
#include "list/FormatTexts.h"

#include <QCoreApplication>

namespace cw {

namespace {

// Must equal the context given to QT_TRANSLATE_NOOP in kNames, or every lookup misses and the
// English text is shown.
constexpr const char* kContext = "cw::FormatTexts";

// The names of the formats and presets, for the translation tools to collect; each is
// looked up by its English text when it is shown.
[[maybe_unused]] constexpr const char* kNames[] = {
    QT_TRANSLATE_NOOP("cw::FormatTexts", "3GP Video"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "AVI Video"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "MP4 Video"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "MP3 Audio Only"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Mobile H263 High Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Mobile H263 Standard Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Mobile H263 Economy Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "High Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Optimal Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Standard Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Economy Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Highest Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Touch High Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Touch Standard Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Touch Economy Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Classic High Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Classic Standard Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Classic Economy Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Nano High Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Nano Standard Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "iPod Nano Economy Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Mobile MP4 High Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Mobile MP4 Standard Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Mobile MP4 Balanced Quality"),
    QT_TRANSLATE_NOOP("cw::FormatTexts", "Mobile MP4 Economy Quality"),
};

QString Translated(std::string_view english) {
    // Copied because a string_view need not end in a null character, and translate takes a C
    // string.
    const std::string key(english);
    return QCoreApplication::translate(kContext, key.c_str());
}

// Where a preset's codec label starts: the name ends with the two blanks before it.
constexpr std::string_view kLabelStart = "  (";

} // namespace

QString FormatCaption(const rOutputFormat& format) {
    return Translated(format.Text);
}

QString PresetCaption(const rPreset& preset) {
    const std::string_view text = preset.Text;
    // Only the first "  (" counts. With "High Quality  (X)" the label starts at index 12, so "High
    // Quality" is translated and "  (X)" is appended as it is.
    const size_t label = text.find(kLabelStart);
    if (label == std::string_view::npos)
        return Translated(text);
    const std::string_view rest = text.substr(label);
    // The kept part includes the two blanks and everything after them, taken as UTF-8.
    return Translated(text.substr(0, label)) +
           QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size()));
}

} // namespace cw
