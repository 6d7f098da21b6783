// The input list: adding files (dialog, drop or the command line), probing them, their per-file
// records and removing rows.
#include "frmMain.h"

#include "UnitConst.h"
#include "UnitFunction.h"
#include "UnitMp3Info.h"
#include "frmPreview.h"

#include "util/EngineError.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QMimeData>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace cw {

namespace {

// Four pairs of a description and its pattern list, separated by '|'. QtFilter turns them into the
// dialog's filter, so every pattern list must directly follow its description.
constexpr const char* kInputFilter =
    "Video/Audio "
    "Files|*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*."
    "OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*."
    "MID;*.MKA*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS|Video "
    "Files|*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*."
    "OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;|Audio "
    "Files|*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*."
    "OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS|All Files|*.*";

// Shown once, after the list of every name the probe could not read in one AddFiles call.
constexpr const char* kUnreadable =
    "We cannot read this file.This is not a valid file or its format is not currently "
    "supported.";

// The filter text pairs descriptions and pattern lists with '|'; Qt wants one
// "Description (patterns)" entry per filter, patterns separated by blanks. The patterns are
// taken as written, so "*.MKA*.MP2" stays one pattern that matches neither kind.
QString QtFilter(const QString& filter) {
    // Example: "A|*.X;*.Y|B|*.Z" splits into A, "*.X;*.Y", B, "*.Z" and becomes "A (*.X *.Y);;B
    // (*.Z)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Steps over pairs. A trailing description with no pattern list after it is dropped, and the
    // empty piece after "*.NSV;" is skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

// Tags read by the probe keep no trailing blanks or control characters.
std::string TrimRight(std::string text) {
    // Compared as unsigned bytes so that UTF-8 bytes above 127 are kept while space, tab, newline
    // and NUL are removed. An empty or all-blank tag comes back empty.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.pop_back();
    return text;
}

// MP3 files carry their tags in ID3v1; so does any name whose lower-cased extension is a
// leading piece of ".mp3" (".mp", ".m"). A name without extension does not qualify.
bool HasMp3Extension(const QString& name) {
    // The suffix follows the last dot. "clip.tar.MP3" gives ".mp3", which matches, while ".mp4" is
    // not found inside ".mp3".
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty())
        return false;
    return QStringLiteral(".mp3").contains(QLatin1Char('.') + suffix.toLower());
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// Drops are accepted from the start; SetBusy turns them off and on around a queue run.
void TfrmMain::ConnectInputList() {
    setAcceptDrops(true);
    connect(actAdd, &QAction::triggered, this, &TfrmMain::actAddExecute);
    connect(actRemove, &QAction::triggered, this, &TfrmMain::actRemoveExecute);
    connect(actRemoveAll, &QAction::triggered, this, &TfrmMain::actRemoveAllExecute);
    connect(actPreview, &QAction::triggered, this, &TfrmMain::actPreviewExecute);
}

// A linear scan of column 0, which holds each file's full name as added, so "A.MP3" and "a.mp3"
// count as the same file.
bool TfrmMain::IsListed(const QString& name) const {
    for (int row = 0; row < lvInput->rowCount(); ++row) {
        const QTableWidgetItem* item = lvInput->item(row, 0);
        if (item && item->text().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Null for any row outside Records_, which is kept index-aligned with the table.
rInputStreamInfo* TfrmMain::RowRecord(int row) {
    if (row < 0 || static_cast<size_t>(row) >= Records_.size())
        return nullptr;
    return Records_[static_cast<size_t>(row)].get();
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // While the queue runs the list must not change under it.
    if (acceptDrops() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// A drop refused while busy also discards any pending dropped list, so a later Add press opens the
// dialog.
void TfrmMain::dropEvent(QDropEvent* event) {
    if (!acceptDrops()) {
        DroppedFlag_ = false;
        Dropped_.clear();
        return;
    }
    event->acceptProposedAction();
    AddDroppedUrls(event->mimeData()->urls());
}

// Only local files are kept. If none remain, DroppedFlag_ stays false and actAddExecute opens the
// file dialog instead of adding nothing.
void TfrmMain::AddDroppedUrls(const QList<QUrl>& urls) {
    DroppedFlag_ = false;
    Dropped_.clear();
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            Dropped_.append(url.toLocalFile()); // read whole, whatever its length
    if (!Dropped_.isEmpty())
        DroppedFlag_ = true;
    actAddExecute();
}

void TfrmMain::actAddExecute() {
    QStringList names;
    // The flag picks the source. It is cleared after AddFiles so the next Add press shows the
    // dialog again.
    if (DroppedFlag_) {
        names = Dropped_;
    } else {
        QFileDialog odInput(this);
        odInput.setObjectName(QStringLiteral("odInput"));
        odInput.setFileMode(QFileDialog::ExistingFiles);
        odInput.setNameFilter(QtFilter(QString::fromUtf8(kInputFilter)));
        odInput.setOption(QFileDialog::ReadOnly, false);
        if (odInput.exec() == QDialog::Accepted)
            names = odInput.selectedFiles();
    }
    AddFiles(names);
    if (DroppedFlag_) {
        Dropped_.clear();
        DroppedFlag_ = false;
    }
}

// Names already listed are skipped, including a repeat later in the same call, because IsListed
// sees rows added earlier in the loop.
void TfrmMain::AddFiles(const QStringList& names) {
    QString errors;
    for (const QString& name : names) {
        if (IsListed(name))
            continue;
        auto record = std::make_unique<rInputStreamInfo>();
        qint64 durationUs = -1;
        qint64 size = -1;
        // An unreadable file gets no row; its fresh record is dropped and its name joins the error
        // text, one per line.
        if (!ProbeFile(name, *record, durationUs, size)) {
            errors += QStringLiteral("\r\n") + name;
            continue;
        }
        AddRow(std::move(record), durationUs, size);
    }
    if (!errors.isEmpty())
        QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle),
                    errors + QStringLiteral("\r\r") + QString::fromUtf8(kUnreadable),
                    QMessageBox::Ok, this)
            .exec();
    // Once any row exists, the empty-list panel is hidden, and the newest row is selected when
    // nothing is selected.
    if (lvInput->rowCount() > 0) {
        panBack->hide();
        if (!lvInput->selectionModel()->hasSelection())
            SelectRow(lvInput->rowCount() - 1);
    }
}

// Opens name with the component's probe and fills the record from what it finds. False
// when the file cannot be read as media (folders, non-media files, unloaded libraries).
bool TfrmMain::ProbeFile(const QString& name, rInputStreamInfo& record, qint64& durationUs,
                         qint64& size) {
    // The probe belongs to the converter component and is reused for every file.
    TAVProbe& probe = Ravelin.Probe();
    TFileStreamInfo info;
    try {
        if (!probe.LoadFile(name.toStdString()))
            return false;
        info = probe.FileStreamInfo();
        size = probe.FileSize();
    } catch (const EEngineError&) {
        return false;
    }
    probe.Close();
    durationUs = info.Duration;

    record.FileName = name.toStdString();
    // MP3-like names take their tags from ID3v1 through ReadMp3Info. Any other file takes the
    // probe's tags, with blanks trimmed.
    if (HasMp3Extension(name)) {
        rMp3Info tag; // empty and zero for every file, whatever the last one held
        ReadMp3Info(name, tag);
        record.Track = tag.Track;
        record.Year = tag.Year;
        record.Title = tag.Title.toStdString();
        record.Artist = tag.Artist.toStdString();
        record.Album = tag.Album.toStdString();
    } else {
        // A negative track or year from the probe is stored as 0.
        record.Track = std::max(info.Track, 0);
        record.Year = std::max(info.Year, 0);
        record.Title = TrimRight(info.Title);
        record.Artist = TrimRight(info.Author);
        record.Album = TrimRight(info.Album);
    }
    record.Comment = kWebSite;
    return true;
}

void TfrmMain::AddRow(std::unique_ptr<rInputStreamInfo> record, qint64 durationUs, qint64 size) {
    // Built once, on the first call, and shared by every later row.
    static const QFileIconProvider icons;
    const QString name = FromStd(record->FileName);
    const int row = lvInput->rowCount();
    Records_.push_back(std::move(record));
    // Records_, Queue_ and the table rows are appended in step so that one index names the same
    // file in all three. The queue gets milliseconds, or -1 when the duration is unknown.
    Queue_.Append(durationUs >= 0 ? durationUs / 1000 : -1);
    lvInput->insertRow(row);
    auto* caption = new QTableWidgetItem(icons.icon(QFileInfo(name)), name);
    lvInput->setItem(row, 0, caption);
    // An unknown duration of -1 microseconds divides to 0 in integer arithmetic, so it is shown as
    // FormatDuration(0).
    lvInput->setItem(row, 1, new QTableWidgetItem(FormatDuration(durationUs / 1000000)));
    auto* sizeItem = new QTableWidgetItem(size >= 0 ? FormatFileSize(size) : QString());
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lvInput->setItem(row, 2, sizeItem);
    // The progress column starts empty; ShowQueueRow fills it during a run.
    lvInput->setItem(row, 3, new QTableWidgetItem(QString()));
}

// Removes the row from all three parallel stores. LastDeleted_ lets actRemoveExecute pick the next
// selection.
void TfrmMain::DeleteRow(int row) {
    lvInput->removeRow(row);
    Records_.erase(Records_.begin() + row);
    Queue_.Remove(row);
    LastDeleted_ = row;
}

void TfrmMain::SelectRow(int row) {
    QItemSelectionModel* selection = lvInput->selectionModel();
    const QModelIndex index = lvInput->model()->index(row, 0);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// With nothing selected, the last row is selected and removed.
void TfrmMain::actRemoveExecute() {
    if (lvInput->rowCount() == 0)
        return;
    QItemSelectionModel* selection = lvInput->selectionModel();
    if (!selection->hasSelection())
        SelectRow(lvInput->rowCount() - 1);
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedRows())
        rows.append(index.row());
    // Deleting from the highest row down keeps the indexes still waiting valid. For rows 1 and 3,
    // row 3 goes first.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        DeleteRow(row);

    // LastDeleted_ is now the lowest removed row, so the row that slid into its place is selected.
    // Example: with five rows, removing 3 and 4 leaves count 3 and next 3, which becomes row 2,
    // the new last row.
    const int count = lvInput->rowCount();
    if (selection->hasSelection() || count == 0)
        return;
    int next = LastDeleted_;
    if (next > count)
        return;
    if (next == count)
        next = count - 1;
    SelectRow(next);
}

// Bottom-up, so each DeleteRow removes the current last index from the table, Records_ and Queue_
// alike.
void TfrmMain::actRemoveAllExecute() {
    for (int row = lvInput->rowCount() - 1; row >= 0; --row)
        DeleteRow(row);
}

// Selects row 0 when nothing is selected. Returns the lowest selected row, or -1 for an empty
// list.
int TfrmMain::ChosenRow() {
    if (lvInput->rowCount() == 0)
        return -1;
    if (!lvInput->selectionModel()->hasSelection())
        SelectRow(0);
    int first = lvInput->rowCount();
    for (const QModelIndex& index : lvInput->selectionModel()->selectedRows())
        first = std::min(first, index.row());
    return first;
}

// Opens a modal preview of that row's file, using the setup's library folder.
void TfrmMain::actPreviewExecute() {
    const int row = ChosenRow();
    if (row < 0)
        return;
    TfrmPreview frmPreview(FromStd(Records_[static_cast<size_t>(row)]->FileName),
                           Setup_.LibraryFolder, this);
    frmPreview.exec();
}

} // namespace cw
