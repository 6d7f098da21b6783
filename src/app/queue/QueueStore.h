#pragma once

#include "job/JobBuilder.h"
#include "job/OutputNaming.h"
#include "job/QueueModel.h"

#include <QByteArray>
#include <QLockFile>
#include <QString>

#include <memory>
#include <vector>

// The list of files kept on disk while the window runs, so that a run that ends without
// closing the window (a crash, a kill, a lost session) can be taken up again by the next start.
namespace cw {

// One list row: the file with its trim and tags, and where the queue had got with it.
struct rSavedRow {
    rInputStreamInfo Record;
    TFileStatus Status = TFileStatus::fsWaiting;
    std::string Message;    // why it failed
    std::string OutputPath; // what it was converted into
};

// What Convert would use for the list: the format, its preset, the naming and the folder.
struct rSavedChoice {
    int FormatIndex = -1; // -1: none saved (a list written before these were kept)
    int PresetIndex = -1;
    rNameFormat Naming; // OutputFolder included
};

struct rSavedQueue {
    std::vector<rSavedRow> Rows;
    rSavedChoice Choice;
};

// The saved list as JSON text, and back. Reading skips rows without a file name and takes
// anything else it does not know as a default; a file being read or converted when the list
// was written comes back waiting, since neither ever finished. Unreadable text gives no rows.
QByteArray SavedQueueToJson(const rSavedQueue& queue);
rSavedQueue SavedQueueFromJson(const QByteArray& json);

// Where the program keeps its list: "clipwright/queue.json" in the user's state folder
// ($XDG_STATE_HOME, else ~/.local/state).
QString DefaultQueueFile();

// One saved list in one file. All on the GUI thread.
class TQueueStore {
public:
    // file: where the list lives; empty keeps nothing (every call does nothing).
    explicit TQueueStore(QString file = {}) : File_(std::move(file)) {}

    // Claims the file for as long as this store lives ("<file>.lock"). False when a running
    // program holds it: its list is not this window's to restore or replace, and every later
    // call does nothing. A claim left by a program that did not end normally is taken over.
    bool Claim();

    // Replaces the file with queue in one step (a reader finds the old list or the new one,
    // never part of either), creating its folder; a list without rows removes the file. Returns
    // false when it could not be written.
    bool Save(const rSavedQueue& queue);
    // The list in the file; no rows when there is no file or it cannot be read.
    rSavedQueue Load() const;
    // Removes the file.
    void Remove();

private:
    QString File_;
    std::unique_ptr<QLockFile> Lock_;
    QByteArray Written_; // what the file holds, as this store last wrote it
};

} // namespace cw
