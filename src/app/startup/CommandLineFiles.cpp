#include "startup/CommandLineFiles.h"

#include <QDir>

namespace cw {

namespace {

// An argument is a URL when it starts with "file:" or with a scheme and "://"; every other
// argument is a path, even one holding a colon ("clip: take 2.mkv") that QUrl alone would
// take for a scheme.
bool IsUrl(const QString& argument) {
    if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        return true;
    const qsizetype schemeEnd = argument.indexOf(QStringLiteral("://"));
    return schemeEnd > 0 && QUrl(argument).scheme().size() == schemeEnd;
}

QUrl ArgumentUrl(const QString& argument, const QDir& workingDir) {
    if (IsUrl(argument))
        return QUrl(argument);
    return QUrl::fromLocalFile(QDir::cleanPath(workingDir.absoluteFilePath(argument)));
}

} // namespace

QList<QUrl> CommandLineUrls(const QStringList& arguments, const QString& workingDir) {
    const QDir folder(workingDir);
    QList<QUrl> urls;
    for (const QString& argument : arguments) {
        const QUrl url = ArgumentUrl(argument, folder);
        if (url.isLocalFile())
            urls.append(url);
    }
    return urls;
}

} // namespace cw
