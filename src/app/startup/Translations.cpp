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
    const QString own = QString::fromLatin1(kOwnName), ownFolder = QString::fromLatin1(kOwnFolder);
    Install(Load(QLocale(QLocale::English), own, ownFolder));
    // Qt asks the translator installed last first, so the user's language goes over English.
    // A language of no catalogue of ours may end at the English one, which is there already.
    std::unique_ptr<QTranslator> user = Load(language, own, ownFolder);
    if (user && !user->language().startsWith(QLatin1String("en"))) {
        Language_ = user->language();
        Install(std::move(user));
    }
    Install(Load(language, QStringLiteral("qtbase"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
}

TTranslations::~TTranslations() {
    for (const std::unique_ptr<QTranslator>& translator : Installed_)
        QCoreApplication::removeTranslator(translator.get());
}

// QTranslator tries each of the language's names in turn ("de_AT", "de", ...).
std::unique_ptr<QTranslator> TTranslations::Load(const QLocale& language, const QString& name,
                                                 const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(language, name, QStringLiteral("_"), folder))
        return nullptr;
    return translator;
}

void TTranslations::Install(std::unique_ptr<QTranslator> translator) {
    if (!translator)
        return;
    QCoreApplication::installTranslator(translator.get());
    Installed_.push_back(std::move(translator));
}

} // namespace cw
