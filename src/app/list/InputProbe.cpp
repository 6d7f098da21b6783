#include "list/InputProbe.h"

#include "UnitConst.h"
#include "list/UnitMp3Info.h"

#include "probe/AVProbe.h"
#include "util/EngineError.h"

#include <algorithm>

namespace cw {

namespace {

// Tags read by the probe keep no trailing blanks or control characters.
std::string TrimRight(std::string text) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

// MP3 files carry their tags in ID3v1; so does any name whose lower-cased extension is a
// leading piece of ".mp3" (".mp", ".m"). A name without extension does not qualify.
bool HasMp3Extension(const QString& name) {
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty())
        return false;
    return QStringLiteral(".mp3").contains(QLatin1Char('.') + suffix.toLower());
}

void FillTags(const QString& name, const TFileStreamInfo& info, rInputStreamInfo& record) {
    if (HasMp3Extension(name)) {
        rMp3Info tag; // empty and zero for every file, whatever the last one held
        ReadMp3Info(name, tag);
        record.Track = tag.Track;
        record.Year = tag.Year;
        record.Title = tag.Title.toStdString();
        record.Artist = tag.Artist.toStdString();
        record.Album = tag.Album.toStdString();
        return;
    }
    record.Track = std::max(info.Track, 0);
    record.Year = std::max(info.Year, 0);
    record.Title = TrimRight(info.Title);
    record.Artist = TrimRight(info.Author);
    record.Album = TrimRight(info.Album);
}

} // namespace

rProbedFile ProbeInputFile(const QString& name) {
    rProbedFile probed;
    probed.Name = name;
    TAVProbe probe; // one per call: a probe serves one thread at a time
    TFileStreamInfo info;
    try {
        if (!probe.LoadFile(name.toStdString()))
            return probed;
        info = probe.FileStreamInfo();
        probed.Size = probe.FileSize();
    } catch (const EEngineError&) {
        return probed;
    }
    probe.Close();
    probed.DurationUs = info.Duration;

    auto record = std::make_unique<rInputStreamInfo>();
    record->FileName = name.toStdString();
    FillTags(name, info, *record);
    record->Comment = kWebSite;
    probed.Record = std::move(record);

    probed.Info = QFileInfo(name);
    probed.Info.stat(); // filled now, off the GUI thread
    return probed;
}

} // namespace cw
