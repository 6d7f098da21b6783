#include "startup/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace cw {

namespace {

// Where the build puts our catalogues: into the program itself, so they travel with it.
const char* const kOwnFolder = ":/i18n";
const char* const kOwnName = "clipwright";

} // namespace

TTranslations::TTranslations(const QLocale& language) {
    Install(QLocale(QLocale::English), QString::fromLatin1(kOwnName),
            QString::fromLatin1(kOwnFolder));
    // Qt asks the translator installed last first, so the user's language goes over English.
    if (Install(language, QString::fromLatin1(kOwnName), QString::fromLatin1(kOwnFolder)))
        Language_ = Installed_.back()->language();
    Install(language, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

TTranslations::~TTranslations() {
    for (const std::unique_ptr<QTranslator>& translator : Installed_)
        QCoreApplication::removeTranslator(translator.get());
}

// QTranslator tries each of the language's names in turn ("de_AT", "de", ...).
bool TTranslations::Install(const QLocale& language, const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(language, name, QStringLiteral("_"), folder))
        return false;
    if (translator->language().startsWith(QLatin1String("en")) && !Installed_.empty() &&
        name == QLatin1String(kOwnName))
        return false; // the English catalogue is there already
    QCoreApplication::installTranslator(translator.get());
    Installed_.push_back(std::move(translator));
    return true;
}

} // namespace cw
