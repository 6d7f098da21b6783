/*
 * Turns a saved queue into an indented JSON document, with a "files" array of rows and a "choice"
 * object, and reads it back, writing statuses by name. TQueueStore owns one such file. Claim takes
 * a lock file beside it; Save replaces the file in one step through QSaveFile and skips text equal
 * to its last write; Load reads it back. When Claim fails it clears File_, so every later call
 * does nothing.
 */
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
constexpr std::array<std::pair<TFileStatus, const char*>, 7> kStatusNames{{
    {TFileStatus::fsReading, "reading"},
    {TFileStatus::fsWaiting, "waiting"},
    {TFileStatus::fsConverting, "converting"},
    {TFileStatus::fsDone, "done"},
    {TFileStatus::fsWarned, "warned"},
    {TFileStatus::fsFailed, "failed"},
    {TFileStatus::fsStopped, "stopped"},
}};

// A status missing from the table is written as "waiting".
QString StatusName(TFileStatus status) {
    for (const auto& [value, name] : kStatusNames)
        if (value == status)
            return QString::fromLatin1(name);
    return QStringLiteral("waiting");
}

// A name not in the table, a missing key included, reads back as waiting rather than failing the
// row.
TFileStatus StatusOf(const QString& name) {
    for (const auto& [value, text] : kStatusNames)
        if (name == QLatin1String(text))
            return value;
    return TFileStatus::fsWaiting;
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

// TrimStart goes through qint64 and is read back with toInteger; the other numbers are plain ints.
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
        {"status", StatusName(row.Status)},
        {"message", FromStd(row.Message)},
        {"output", FromStd(row.OutputPath)},
    };
}

// A missing key gives an empty string or 0, so a partial row still loads; SavedQueueFromJson drops
// it only when the file name is empty.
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
    row.Status = StatusOf(object["status"].toString());
    row.Message = object["message"].toString().toStdString();
    row.OutputPath = object["output"].toString().toStdString();
    // Neither a reading nor a conversion under way when the list was written ever finished.
    if (row.Status == TFileStatus::fsReading || row.Status == TFileStatus::fsConverting) {
        row.Status = TFileStatus::fsWaiting;
        // The message goes too, so the row comes back as one that never started.
        row.Message.clear();
    }
    return row;
}

QJsonObject ChoiceToJson(const rSavedChoice& choice) {
    const rNameFormat& naming = choice.Naming;
    return {
        {"format", choice.FormatIndex},           {"preset", choice.PresetIndex},
        {"prefix", FromStd(naming.Prefix)},       {"postfix", FromStd(naming.Postfix)},
        {"nameToken", FromStd(naming.NameToken)}, {"dateText", FromStd(naming.DateText)},
        {"separator", naming.SeparatorIndex},     {"extension", FromStd(naming.Extension)},
        {"pattern", FromStd(naming.Pattern)},     {"outputFolder", FromStd(naming.OutputFolder)},
    };
}

// A missing or empty choice object keeps every default, FormatIndex -1 included, which marks a
// list written without a choice.
rSavedChoice ChoiceFromJson(const QJsonObject& object) {
    rSavedChoice choice;
    if (object.isEmpty())
        return choice;
    // The -1 fallback makes a missing format or preset read the same as no choice saved.
    choice.FormatIndex = object["format"].toInt(-1);
    choice.PresetIndex = object["preset"].toInt(-1);
    rNameFormat& naming = choice.Naming;
    naming.Prefix = object["prefix"].toString().toStdString();
    naming.Postfix = object["postfix"].toString().toStdString();
    naming.NameToken = object["nameToken"].toString().toStdString();
    naming.DateText = object["dateText"].toString().toStdString();
    naming.SeparatorIndex = object["separator"].toInt();
    // The struct's own default is passed as the fallback, so a list without these keys keeps
    // rNameFormat's extension and pattern.
    naming.Extension = object["extension"].toString(FromStd(naming.Extension)).toStdString();
    naming.Pattern = object["pattern"].toString(FromStd(naming.Pattern)).toStdString();
    naming.OutputFolder = object["outputFolder"].toString().toStdString();
    return choice;
}

} // namespace

QByteArray SavedQueueToJson(const rSavedQueue& queue) {
    QJsonArray files;
    for (const rSavedRow& row : queue.Rows)
        files.append(RowToJson(row));
    return QJsonDocument(QJsonObject{{"files", files}, {"choice", ChoiceToJson(queue.Choice)}})
        .toJson(QJsonDocument::Indented);
}

// Text that does not parse yields an empty object, and so no rows and a default choice.
rSavedQueue SavedQueueFromJson(const QByteArray& json) {
    rSavedQueue queue;
    const QJsonObject document = QJsonDocument::fromJson(json).object();
    for (const QJsonValue& file : document["files"].toArray()) {
        rSavedRow row = RowFromJson(file.toObject());
        if (!row.Record.FileName.empty())
            queue.Rows.push_back(std::move(row));
    }
    queue.Choice = ChoiceFromJson(document["choice"].toObject());
    return queue;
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
    // The folder must exist before QLockFile can create its lock file in it.
    QDir().mkpath(QFileInfo(File_).absolutePath());
    Lock_ = std::make_unique<QLockFile>(File_ + QStringLiteral(".lock"));
    // Stale only when its program is no longer running, however old: a window may run for days.
    Lock_->setStaleLockTime(0);
    if (Lock_->tryLock(0))
        return true;
    // With File_ cleared, Save, Load and Remove do nothing, so this window never replaces or
    // deletes a list another running program holds.
    File_.clear();
    return false;
}

bool TQueueStore::Save(const rSavedQueue& queue) {
    if (File_.isEmpty())
        return true;
    // Removing also clears Written_, so a later list is written even when it matches the one
    // written before the removal.
    if (queue.Rows.empty()) {
        Remove();
        return true;
    }
    const QByteArray json = SavedQueueToJson(queue);
    // Written_ holds only this store's own last write, so a file changed by someone else since is
    // not noticed here.
    if (json == Written_)
        return true; // an unchanged list is not written again
    if (!QDir().mkpath(QFileInfo(File_).absolutePath()))
        return false;
    QSaveFile file(File_);
    // QSaveFile writes to a temporary file and commit puts it in place; on any failure Written_
    // stays as it was, so the next Save tries again.
    if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit())
        return false;
    Written_ = json;
    return true;
}

// Load leaves Written_ empty, so the first Save after it writes the file even when the text is the
// same.
rSavedQueue TQueueStore::Load() const {
    QFile file(File_);
    if (File_.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return SavedQueueFromJson(file.readAll());
}

// Clearing Written_ makes the next non-empty Save write the file again rather than taking it as
// unchanged.
void TQueueStore::Remove() {
    if (!File_.isEmpty())
        QFile::remove(File_);
    Written_.clear();
}

} // namespace cw
