#pragma once

#include <QLocale>
#include <QString>
#include <QTranslator>

#include <memory>
#include <vector>

namespace cw {

// The window's texts in the user's language, installed for as long as this object lives.
// The English catalogue is always there beneath the others: it holds the English plural
// forms (the sources say "%n file(s)"), so a language without a catalogue of its own reads
// English as it should. Qt's own catalogue translates its standard dialogs and buttons.
class TTranslations {
public:
    // language: the system's by default, which Qt takes from LANGUAGE, LC_ALL, LC_MESSAGES
    // and LANG.
    explicit TTranslations(const QLocale& language = QLocale::system());
    ~TTranslations();
    TTranslations(const TTranslations&) = delete;
    TTranslations& operator=(const TTranslations&) = delete;

    // The language of the catalogue of ours that was chosen ("de"), empty for English.
    QString Language() const { return Language_; }

private:
    static std::unique_ptr<QTranslator> Load(const QLocale& language, const QString& name,
                                             const QString& folder);
    void Install(std::unique_ptr<QTranslator> translator);

    std::vector<std::unique_ptr<QTranslator>> Installed_;
    QString Language_;
};

} // namespace cw
