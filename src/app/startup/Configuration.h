#pragma once

#include <QString>

class QSettings;

// The settings that outlive a run, under the group "Configuration" of the store.
namespace cw {

struct rConfiguration {
    QString OutPath;         // output folder
    bool OpenFolder = false; // open the output folder after the queue
    bool MusicPlay = false;  // play the sound after each finished file
    int ConcurrentFiles = 1; // files converted at the same time, 1 to MaxConcurrentFiles()
};

// The most files the window converts at the same time: the machine's cores.
int MaxConcurrentFiles();

// True when the store can be read and written. A store that cannot be opened keeps
// its values to itself: nothing is applied from it and nothing is saved to it.
bool ConfigurationAvailable(const QSettings& store);

// Reads the settings into config. A missing or empty "OutPath" gives defaultFolder; an
// option is on unless its value is exactly "0". A value that is not a string counts as
// missing; a number of files outside its range gives 1. Returns false, leaving config untouched,
// when the store cannot be opened.
bool ReadConfiguration(QSettings& store, const QString& defaultFolder, rConfiguration& config);

// Writes the settings as strings ("1" / "0" for the options) and flushes them.
// Returns false when the store cannot be opened or the write failed; nothing is reported.
bool WriteConfiguration(QSettings& store, const rConfiguration& config);

} // namespace cw
