// The input list: adding files (dialog, drop or the command line), each a row at once that is
// filled in as its file is read, their per-file records, and removing rows.
#include "windows/frmMain.h"

#include "UnitConst.h"
#include "UnitFunction.h"
#include "list/InputListModel.h"
#include "windows/frmPreview.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

namespace cw {

namespace {

constexpr const char* kInputFilter =
    "Video/Audio "
    "Files|*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*."
    "OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*."
    "MID;*.MKA*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS|Video "
    "Files|*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*."
    "OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;|Audio "
    "Files|*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*."
    "OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS|All Files|*.*";

constexpr const char* kUnreadable = QT_TRANSLATE_NOOP(
    "cw::TfrmMain", "We cannot read this file.This is not a valid file or its format is not "
                    "currently supported.");

// The filter's descriptions, shown in the user's language.
[[maybe_unused]] constexpr const char* kFilterNames[] = {
    QT_TRANSLATE_NOOP("cw::TfrmMain", "Video/Audio Files"),
    QT_TRANSLATE_NOOP("cw::TfrmMain", "Video Files"),
    QT_TRANSLATE_NOOP("cw::TfrmMain", "Audio Files"),
    QT_TRANSLATE_NOOP("cw::TfrmMain", "All Files"),
};

// The filter text pairs descriptions and pattern lists with '|'; Qt wants one
// "Description (patterns)" entry per filter, patterns separated by blanks. The patterns are
// taken as written, so "*.MKA*.MP2" stays one pattern that matches neither kind.
QString QtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QString name =
            QCoreApplication::translate("cw::TfrmMain", parts[i].toUtf8().constData());
        entries << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString FromStd(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void TfrmMain::ConnectInputList() {
    setAcceptDrops(true);
    connect(actAdd, &QAction::triggered, this, &TfrmMain::actAddExecute);
    connect(actRemove, &QAction::triggered, this, &TfrmMain::actRemoveExecute);
    connect(actRemoveAll, &QAction::triggered, this, &TfrmMain::actRemoveAllExecute);
    connect(actPreview, &QAction::triggered, this, &TfrmMain::actPreviewExecute);
    connect(actConvertAgain, &QAction::triggered, this, &TfrmMain::actConvertAgainExecute);
    Probes_ = std::make_unique<TProbeQueue>(
        [this](uint64_t batch, uint64_t row, rProbedFile probed) {
            AddProbedFile(batch, row, std::move(probed));
        },
        [this](uint64_t batch) { EndProbedBatch(batch); }, [this] { ShowProbing(false); });
}

bool TfrmMain::IsListed(const QString& name) const {
    for (int row = 0; row < Queue_.Count(); ++row)
        if (QString::fromStdString(Queue_.At(row).Record.FileName)
                .compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

const rInputStreamInfo* TfrmMain::RowRecord(int row) const {
    if (row < 0 || row >= Queue_.Count())
        return nullptr;
    return &Queue_.At(row).Record;
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // While the queue runs the list must not change under it.
    if (acceptDrops() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    if (!acceptDrops()) {
        DroppedFlag_ = false;
        Dropped_.clear();
        return;
    }
    event->acceptProposedAction();
    AddDroppedUrls(event->mimeData()->urls());
}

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

void TfrmMain::AddHandedOverUrls(const QList<QUrl>& urls) {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    HandedOver_.append(urls);
    AddWaitingHandOvers();
}

void TfrmMain::AddWaitingHandOvers() {
    if (acceptDrops() && !HandedOver_.isEmpty())
        AddDroppedUrls(std::exchange(HandedOver_, {}));
}

void TfrmMain::actAddExecute() {
    QStringList names;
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

// Every new name gets its row at once, in the order given, saying it is being read; a name
// listed already, or given twice, is skipped.
void TfrmMain::AddFiles(const QStringList& names) {
    std::vector<rQueueRow> rows;
    std::set<QString> seen; // the names listed and given so far, letter case ignored
    for (int row = 0; row < Queue_.Count(); ++row)
        seen.insert(QString::fromStdString(Queue_.At(row).Record.FileName).toCaseFolded());
    for (const QString& name : names) {
        if (!seen.insert(name.toCaseFolded()).second)
            continue;
        rQueueRow& row = rows.emplace_back();
        row.Record.FileName = name.toStdString();
        row.Status = TFileStatus::fsReading;
    }
    ReadRows(Queue_.Append(std::move(rows)));
}

uint64_t TfrmMain::ReadRows(const std::vector<uint64_t>& rows) {
    std::vector<TProbeQueue::TItem> items;
    for (uint64_t id : rows)
        items.emplace_back(id, FromStd(Queue_.Row(id)->Record.FileName));
    const uint64_t batch = Probes_->Add(items);
    ProbeErrors_[batch]; // the batch's unreadable names, none yet
    if (!rows.empty())
        panBack->hide(); // the rows show while they are read
    ShowProbing(true);
    return batch;
}

void TfrmMain::AddProbedFile(uint64_t batch, uint64_t row, rProbedFile probed) {
    static const QFileIconProvider icons;
    if (RestoreProbedFile(row, probed))
        return;
    if (!probed.Record) {
        ProbeErrors_[batch][row] = probed.Name;
        Queue_.Remove(row);
        return;
    }
    AnyRowRead_ = true;
    ListModel_->SetIcon(row, icons.icon(probed.Info));
    Queue_.Change(row, [&probed](rQueueRow& read) {
        read.Record = std::move(*probed.Record);
        read.DurationUs = probed.DurationUs;
        read.SizeBytes = probed.Size;
        read.Status = TFileStatus::fsWaiting;
    });
}

void TfrmMain::EndProbedBatch(uint64_t batch) {
    // Taken first: a later batch's results arrive while the message is up.
    QString errors;
    for (const auto& [row, name] : ProbeErrors_[batch])
        errors += QStringLiteral("\r\n") + name;
    ProbeErrors_.erase(batch);
    if (batch == RestoreBatch_)
        ReportRestoreGone();
    if (!errors.isEmpty())
        QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle),
                    errors + QStringLiteral("\r\r") + tr(kUnreadable), QMessageBox::Ok, this)
            .exec();
    if (Queue_.Count() > 0) {
        panBack->hide();
        if (!lvInput->selectionModel()->hasSelection())
            SelectRow(Queue_.Count() - 1);
    } else if (!AnyRowRead_) {
        panBack->show(); // hidden for good only by an add that leaves rows in the list
    }
}

void TfrmMain::ShowProbing(bool probing) {
    if (probing) {
        if (!Converting())
            labFileName->setText(tr("Reading files…"));
        lvInput->viewport()->setCursor(Qt::BusyCursor);
    } else {
        if (!Converting())
            labFileName->clear();
        lvInput->viewport()->unsetCursor();
    }
}

void TfrmMain::CancelProbing() {
    if (!Probing())
        return;
    Probes_->CancelAll();
    ProbeErrors_.clear();
    Restoring_.clear();
    RestoreGone_.clear();
    ShowProbing(false);
}

// A row still being read stops being read; a converting one stops converting.
void TfrmMain::DeleteRow(int row) {
    const uint64_t id = Queue_.At(row).Id;
    Probes_->Cancel(id);
    Restoring_.erase(id);
    Runner_->Remove(id);
    LastDeleted_ = row;
}

void TfrmMain::SelectRow(int row) {
    QItemSelectionModel* selection = lvInput->selectionModel();
    const QModelIndex index = lvInput->model()->index(row, 0);
    selection->setCurrentIndex(index,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::vector<int> TfrmMain::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : lvInput->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmMain::actRemoveExecute() {
    if (Queue_.Count() == 0)
        return;
    QItemSelectionModel* selection = lvInput->selectionModel();
    if (!selection->hasSelection())
        SelectRow(Queue_.Count() - 1);
    const std::vector<int> rows = SelectedRows();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        DeleteRow(*row);

    const int count = Queue_.Count();
    if (selection->hasSelection() || count == 0)
        return;
    int next = LastDeleted_;
    if (next > count)
        return;
    if (next == count)
        next = count - 1;
    SelectRow(next);
}

void TfrmMain::actRemoveAllExecute() {
    for (int row = Queue_.Count() - 1; row >= 0; --row)
        DeleteRow(row);
}

// The selected rows that are converted already (or failed, or were stopped) are converted
// again by the next Convert, into a name of their own.
void TfrmMain::actConvertAgainExecute() {
    std::vector<uint64_t> ids;
    for (int row : SelectedRows())
        ids.push_back(Queue_.At(row).Id);
    Runner_->ConvertAgain(ids);
}

int TfrmMain::ChosenRow() {
    if (Queue_.Count() == 0)
        return -1;
    if (!lvInput->selectionModel()->hasSelection())
        SelectRow(0);
    const std::vector<int> rows = SelectedRows();
    return rows.empty() ? 0 : rows.front();
}

void TfrmMain::actPreviewExecute() {
    const int row = ChosenRow();
    if (row < 0)
        return;
    TfrmPreview frmPreview(FromStd(Queue_.At(row).Record.FileName), Setup_.LibraryFolder, this);
    frmPreview.exec();
}

} // namespace cw
