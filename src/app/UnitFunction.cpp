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

} // namespace cw
