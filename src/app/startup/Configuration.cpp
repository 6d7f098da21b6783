#include "startup/Configuration.h"

#include "UnitConst.h"

#include <QSettings>
#include <QThread>

namespace cw {

namespace {

// The value as a string; anything stored with another type (a list, a byte array, a
// number written by some other program) counts as missing.
QString StringValue(const QSettings& store, const char* name) {
    QVariant value = store.value(QLatin1String(name));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString OptionText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

int MaxConcurrentFiles() {
    return std::max(QThread::idealThreadCount(), 1);
}

bool ConfigurationAvailable(const QSettings& store) {
    return store.status() != QSettings::AccessError;
}

bool ReadConfiguration(QSettings& store, const QString& defaultFolder, rConfiguration& config) {
    if (!ConfigurationAvailable(store))
        return false;
    store.beginGroup(QLatin1String(kConfigGroup));
    QString outPath = StringValue(store, kOutPathValue);
    config.OutPath = outPath.isEmpty() ? defaultFolder : outPath;
    // Only an explicit "0" switches an option off, so a store edited by hand with
    // "false" or "no" keeps it on.
    config.OpenFolder = StringValue(store, kOpenFolderValue) != QLatin1String("0");
    config.MusicPlay = StringValue(store, kMusicPlayValue) != QLatin1String("0");
    bool number = false;
    const int files = StringValue(store, kConcurrentFilesValue).toInt(&number);
    config.ConcurrentFiles = number && files >= 1 && files <= MaxConcurrentFiles() ? files : 1;
    store.endGroup();
    return true;
}

bool WriteConfiguration(QSettings& store, const rConfiguration& config) {
    if (!ConfigurationAvailable(store))
        return false;
    store.beginGroup(QLatin1String(kConfigGroup));
    store.setValue(QLatin1String(kOutPathValue), config.OutPath);
    store.setValue(QLatin1String(kOpenFolderValue), OptionText(config.OpenFolder));
    store.setValue(QLatin1String(kMusicPlayValue), OptionText(config.MusicPlay));
    store.setValue(QLatin1String(kConcurrentFilesValue), QString::number(config.ConcurrentFiles));
    store.endGroup();
    store.sync();
    return ConfigurationAvailable(store);
}

} // namespace cw
