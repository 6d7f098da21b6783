// The input list: adding files (dialog, drop or the command line) as their probes finish, their
// per-file records and removing rows.
#include "windows/frmMain.h"

#include "UnitConst.h"
#include "UnitFunction.h"
#include "windows/frmPreview.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <functional>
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

constexpr const char* kUnreadable =
    "We cannot read this file.This is not a valid file or its format is not currently "
    "supported.";

// The filter text pairs descriptions and pattern lists with '|'; Qt wants one
// "Description (patterns)" entry per filter, patterns separated by blanks. The patterns are
// taken as written, so "*.MKA*.MP2" stays one pattern that matches neither kind.
QString QtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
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
    Probes_ = std::make_unique<TProbeQueue>(
        [this](rProbedFile probed) { AddProbedFile(std::move(probed)); },
        [this] { EndProbedBatch(); }, [this] { ShowProbing(false); });
}

bool TfrmMain::IsListed(const QString& name) const {
    for (int row = 0; row < lvInput->rowCount(); ++row) {
        const QTableWidgetItem* item = lvInput->item(row, 0);
        if (item && item->text().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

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

void TfrmMain::AddFiles(const QStringList& names) {
    // Rows are never removed while files are read, so a name listed now is still listed when
    // its turn comes; names repeated within the batch are skipped as their turn comes.
    QStringList unlisted;
    for (const QString& name : names)
        if (!IsListed(name))
            unlisted << name;
    Probes_->Add(unlisted);
    ShowProbing(true);
}

void TfrmMain::AddProbedFile(rProbedFile probed) {
    // A name given twice: the first one listed takes the place.
    if (RestoreProbedFile(probed) || IsListed(probed.Name))
        return;
    if (!probed.Record) {
        ProbeErrors_ += QStringLiteral("\r\n") + probed.Name;
        return;
    }
    AddRow(std::move(probed));
    panBack->hide();
}

void TfrmMain::EndProbedBatch() {
    // Taken first: a later batch's results arrive while the message is up.
    const QString errors = std::exchange(ProbeErrors_, QString());
    if (Restoring_.empty())
        ReportRestoreGone();
    if (!errors.isEmpty())
        QMessageBox(QMessageBox::Information, QString::fromUtf8(kAppTitle),
                    errors + QStringLiteral("\r\r") + QString::fromUtf8(kUnreadable),
                    QMessageBox::Ok, this)
            .exec();
    if (lvInput->rowCount() > 0) {
        panBack->hide();
        if (!lvInput->selectionModel()->hasSelection())
            SelectRow(lvInput->rowCount() - 1);
    }
}

void TfrmMain::ShowProbing(bool probing) {
    if (probing) {
        labFileName->setText(QStringLiteral("Reading files\u2026"));
        lvInput->viewport()->setCursor(Qt::BusyCursor);
    } else {
        labFileName->clear();
        lvInput->viewport()->unsetCursor();
    }
    actRemoveUpdate();
}

void TfrmMain::CancelProbing() {
    if (!Probing())
        return;
    Probes_->Cancel();
    ProbeErrors_.clear();
    Restoring_.clear();
    RestoreGone_.clear();
    ShowProbing(false);
}

void TfrmMain::AddRow(rProbedFile probed) {
    static const QFileIconProvider icons;
    const QString name = FromStd(probed.Record->FileName);
    const int row = lvInput->rowCount();
    Records_.push_back(std::move(probed.Record));
    Queue_.Append(probed.DurationUs >= 0 ? probed.DurationUs / 1000 : -1);
    lvInput->insertRow(row);
    auto* caption = new QTableWidgetItem(icons.icon(probed.Info), name);
    lvInput->setItem(row, 0, caption);
    lvInput->setItem(row, 1, new QTableWidgetItem(FormatDuration(probed.DurationUs / 1000000)));
    auto* sizeItem =
        new QTableWidgetItem(probed.Size >= 0 ? FormatFileSize(probed.Size) : QString());
    sizeItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lvInput->setItem(row, 2, sizeItem);
    lvInput->setItem(row, 3, new QTableWidgetItem(QString()));
}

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

void TfrmMain::actRemoveExecute() {
    if (lvInput->rowCount() == 0)
        return;
    QItemSelectionModel* selection = lvInput->selectionModel();
    if (!selection->hasSelection())
        SelectRow(lvInput->rowCount() - 1);
    QList<int> rows;
    for (const QModelIndex& index : selection->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int row : rows)
        DeleteRow(row);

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

void TfrmMain::actRemoveAllExecute() {
    for (int row = lvInput->rowCount() - 1; row >= 0; --row)
        DeleteRow(row);
}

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

void TfrmMain::actPreviewExecute() {
    const int row = ChosenRow();
    if (row < 0)
        return;
    TfrmPreview frmPreview(FromStd(Records_[static_cast<size_t>(row)]->FileName),
                           Setup_.LibraryFolder, this);
    frmPreview.exec();
}

} // namespace cw
