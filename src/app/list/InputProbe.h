#pragma once

#include "job/JobBuilder.h"

#include <QFileInfo>
#include <QString>

#include <memory>

// Reading one input file for the list: what its row shows and the record it carries.
namespace cw {

// What probing one file found. Made on a probing thread and handed whole to the GUI thread.
struct rProbedFile {
    QString Name; // as given
    // The row's settings; none when the file cannot be read as media (folders, non-media
    // files, libraries not loaded).
    std::unique_ptr<rInputStreamInfo> Record;
    qint64 DurationUs = -1; // -1 when the file does not tell
    qint64 Size = -1;
    // The file's details, read here so that the row's icon costs the GUI thread no file
    // system access (a slow or hung folder would block it).
    QFileInfo Info;
};

// Opens name with a probe of its own and fills the record from what it finds: the tags from
// ID3v1 for MP3 names, from the container otherwise. Safe to run on several threads at once.
rProbedFile ProbeInputFile(const QString& name);

} // namespace cw
