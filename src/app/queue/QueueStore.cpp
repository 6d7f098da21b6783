#include "queue/QueueStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>
#include <utility>

namespace cw {

namespace {

// A status's name in the file. Names, not numbers, so that a reordering of the enumeration
// never reads an old file wrongly.
constexpr std::array<std::pair<TFileStatus, const char*>, 5> kStatusNames{{
    {TFileStatus::fsWaiting, "waiting"},
    {TFileStatus::fsConverting, "converting"},
    {TFileStatus::fsDone, "done"},
    {TFileStatus::fsFailed, "failed"},
    {TFileStatus::fsStopped, "stopped"},
}};

QString StatusName(TFileStatus status) {
    for (const auto& [value, name] : kStatusNames)
        if (value == status)
            return QString::fromLatin1(name);
    return QStringLiteral("waiting");
}

TFileStatus StatusOf(const QString& name) {
    for (const auto& [value, text] : kStatusNames)
        if (name == QLatin1String(text))
            return value;
    return TFileStatus::fsWaiting;
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QJsonObject RowToJson(const rSavedRow& row) {
    const rInputStreamInfo& record = row.Record;
    return {
        {"file", FromStd(record.FileName)},
        {"trimStart", static_cast<qint64>(record.TrimStart)},
        {"trimLength", record.TrimLength},
        {"title", FromStd(record.Title)},
        {"artist", FromStd(record.Artist)},
        {"album", FromStd(record.Album)},
        {"comment", FromStd(record.Comment)},
        {"year", record.Year},
        {"track", record.Track},
        {"status", StatusName(row.State.Status)},
        {"progress", row.State.Progress},
        {"message", row.State.Message},
    };
}

rSavedRow RowFromJson(const QJsonObject& object) {
    rSavedRow row;
    rInputStreamInfo& record = row.Record;
    record.FileName = object["file"].toString().toStdString();
    record.TrimStart = object["trimStart"].toInteger();
    record.TrimLength = object["trimLength"].toInt();
    record.Title = object["title"].toString().toStdString();
    record.Artist = object["artist"].toString().toStdString();
    record.Album = object["album"].toString().toStdString();
    record.Comment = object["comment"].toString().toStdString();
    record.Year = object["year"].toInt();
    record.Track = object["track"].toInt();
    row.State.Status = StatusOf(object["status"].toString());
    row.State.Progress = object["progress"].toString();
    row.State.Message = object["message"].toString();
    if (row.State.Status == TFileStatus::fsConverting)
        row.State = {};
    return row;
}

} // namespace

QByteArray SavedQueueToJson(const std::vector<rSavedRow>& rows) {
    QJsonArray files;
    for (const rSavedRow& row : rows)
        files.append(RowToJson(row));
    return QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Indented);
}

std::vector<rSavedRow> SavedQueueFromJson(const QByteArray& json) {
    std::vector<rSavedRow> rows;
    const QJsonArray files = QJsonDocument::fromJson(json).object()["files"].toArray();
    for (const QJsonValue& file : files) {
        rSavedRow row = RowFromJson(file.toObject());
        if (!row.Record.FileName.empty())
            rows.push_back(std::move(row));
    }
    return rows;
}

QString DefaultQueueFile() {
    // Only an absolute path counts, as the base directory rules say.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/clipwright/queue.json");
}

bool TQueueStore::Claim() {
    if (File_.isEmpty())
        return true;
    QDir().mkpath(QFileInfo(File_).absolutePath());
    Lock_ = std::make_unique<QLockFile>(File_ + QStringLiteral(".lock"));
    // Stale only when its program is no longer running, however old: a window may run for days.
    Lock_->setStaleLockTime(0);
    if (Lock_->tryLock(0))
        return true;
    File_.clear();
    return false;
}

bool TQueueStore::Save(const std::vector<rSavedRow>& rows) {
    if (File_.isEmpty())
        return true;
    if (rows.empty()) {
        Remove();
        return true;
    }
    const QByteArray json = SavedQueueToJson(rows);
    if (json == Written_)
        return true; // an unchanged list is not written again
    if (!QDir().mkpath(QFileInfo(File_).absolutePath()))
        return false;
    QSaveFile file(File_);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return false;
    Written_ = json;
    return true;
}

std::vector<rSavedRow> TQueueStore::Load() const {
    QFile file(File_);
    if (File_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return SavedQueueFromJson(file.readAll());
}

void TQueueStore::Remove() {
    if (!File_.isEmpty())
        QFile::remove(File_);
    Written_.clear();
}

} // namespace cw
