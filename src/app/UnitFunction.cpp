#include "UnitFunction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>

namespace cw {

namespace {

QString WithTrailingSlash(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QString GetAppPath() {
    return WithTrailingSlash(QCoreApplication::applicationDirPath());
}

QString GetSpecialFolder(TSpecialFolder folder) {
    switch (folder) {
    case TSpecialFolder::sfDesktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    }
    return {};
}

bool IsOpticalMount(const QByteArray& fileSystemType, const QByteArray& device) {
    const QByteArray type = fileSystemType.toLower();
    if (type == "iso9660" || type == "udf")
        return true;
    // /dev/cdrom and friends are usually links to /dev/srN.
    QString path = QString::fromLocal8Bit(device);
    QString target = QFileInfo(path).canonicalFilePath();
    if (!target.isEmpty())
        path = target;
    static const QRegularExpression optical(
        QStringLiteral("^/dev/((sr|scd)\\d+|(cdrom|cdrw|dvd|dvdrw)\\d*)$"));
    return optical.match(path).hasMatch();
}

bool IsCdRomFolder(const QString& path) {
    QStorageInfo storage(path);
    if (!storage.isValid())
        return false;
    return IsOpticalMount(storage.fileSystemType(), storage.device());
}

bool BrowseForFolder(QWidget* owner, const QString& title, const QString& root, QString& folder) {
    QFileInfo start(folder);
    folder = !folder.isEmpty() && start.isDir() ? start.absoluteFilePath() : QString();

    QString startAt = folder.isEmpty() ? root : folder;
    QString chosen = QFileDialog::getExistingDirectory(owner, title, startAt);
    if (chosen.isEmpty())
        return false;
    folder = WithTrailingSlash(QDir::cleanPath(QFileInfo(chosen).absoluteFilePath()));
    return true;
}

namespace {

// |value| without overflow, also for the most negative value.
quint64 Magnitude(qint64 value) {
    return value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
}

} // namespace

QString FormatDuration(qint64 seconds) {
    // The sign goes in front once; taken into every field it would read "00:-1:-1".
    const quint64 total = Magnitude(seconds);
    const quint64 days = total / 86400;
    QString text =
        QString::asprintf("%02llu:%02llu:%02llu", total / 3600 % 24, total / 60 % 60, total % 60);
    if (days != 0)
        text = QString::number(days) + QLatin1Char(' ') + text;
    return seconds < 0 ? QLatin1Char('-') + text : text;
}

QString FormatFileSize(qint64 bytes) {
    constexpr quint64 kMebibyte = 1048576;
    // Counted in integer hundredths so that a half is recognised exactly (a double would
    // drift for large sizes). The whole mebibytes and the remainder are scaled apart to keep
    // every product in range.
    const quint64 magnitude = Magnitude(bytes);
    const quint64 scaledRest = magnitude % kMebibyte * 100;
    quint64 hundredths = magnitude / kMebibyte * 100 + scaledRest / kMebibyte;
    const quint64 fraction = scaledRest % kMebibyte;
    if (fraction > kMebibyte / 2 || (fraction == kMebibyte / 2 && hundredths % 2 == 1))
        ++hundredths;
    // A negative size (an error code slipped through) keeps its sign, but never "-0.00".
    const char* sign = bytes < 0 && hundredths != 0 ? "-" : "";
    return QString::asprintf("%s%llu.%02llu MB", sign, hundredths / 100, hundredths % 100);
}

} // namespace cw
