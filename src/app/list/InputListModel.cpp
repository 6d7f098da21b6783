/*
 * Presents the queue model's rows to Qt views as a flat four-column table. The model registers as
 * the queue's observer on construction and unregisters on destruction. It turns the queue's
 * insert, remove and change callbacks into Qt's begin/end notifications and dataChanged signals.
 * Cell values are computed on demand from each row. Icons are kept by row id, so they stay with
 * their file when other rows are removed.
 */
#include "list/InputListModel.h"

#include "UnitFunction.h"
#include "queue/ConvertProgress.h"

#include <QCoreApplication>

namespace cw {

namespace {

constexpr int kColumns = 4;
constexpr const char* kContext = "cw::TInputListModel";
constexpr const char* kCaptions[kColumns] = {QT_TRANSLATE_NOOP("cw::TInputListModel", "Input File"),
                                             QT_TRANSLATE_NOOP("cw::TInputListModel", "Total Time"),
                                             QT_TRANSLATE_NOOP("cw::TInputListModel", "File Size"),
                                             QT_TRANSLATE_NOOP("cw::TInputListModel", "Progress")};

// The size column is read by its digits' places.
Qt::Alignment ColumnAlignment(int column) {
    // Vertical centring is added in every column; only the horizontal side differs.
    return (column == TInputListModel::kSizeColumn ? Qt::AlignRight : Qt::AlignLeft) |
           Qt::AlignVCenter;
}

} // namespace

TInputListModel::TInputListModel(TQueueModel& rows, QObject* parent)
    : QAbstractTableModel(parent), Rows_(rows) {
    Rows_.AddObserver(this);
}

TInputListModel::~TInputListModel() {
    Rows_.RemoveObserver(this);
}

void TInputListModel::SetIcon(uint64_t row, const QIcon& icon) {
    // Stored even when the id is not in the list yet; views are told only when the row is found.
    Icons_[row] = icon;
    const int position = Rows_.Find(row);
    if (position >= 0)
        emit dataChanged(index(position, kFileColumn), index(position, kFileColumn),
                         {Qt::DecorationRole});
}

int TInputListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so any valid parent has zero rows.
    return parent.isValid() ? 0 : Rows_.Count();
}

int TInputListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TInputListModel::data(const QModelIndex& index, int role) const {
    // A view may still hold an index to a row that is gone; it gets an empty value.
    if (!index.isValid() || index.row() >= Rows_.Count())
        return {};
    const rQueueRow& row = Rows_.At(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return Display(row, index.column());
    case Qt::DecorationRole:
        if (index.column() == kFileColumn)
            if (const auto icon = Icons_.find(row.Id); icon != Icons_.end())
                return icon->second;
        return {};
    case Qt::ToolTipRole:
        // A failure message is shown only as the tooltip of the progress cell, and only when it is
        // non-empty.
        if (index.column() == kProgressColumn && !row.Message.empty())
            return QString::fromStdString(row.Message);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    case Qt::AccessibleTextRole:
        return SpokenText(row, index.column());
    default:
        return {};
    }
}

// A screen reader reads the cells as shown, and an empty progress cell as the file's state.
QVariant TInputListModel::SpokenText(const rQueueRow& row, int column) const {
    const QString shown = Display(row, column).toString();
    if (column != kProgressColumn || !shown.isEmpty())
        return shown;
    // An empty progress cell is read as "Starting" while the row converts, and as "Waiting" in
    // every other status.
    return row.Status == TFileStatus::fsConverting
               ? QCoreApplication::translate("cw::TInputListModel", "Starting")
               : QCoreApplication::translate("cw::TInputListModel", "Waiting");
}

QVariant TInputListModel::Display(const rQueueRow& row, int column) const {
    // While the file is still being read, the time and size cells stay blank.
    const bool read = row.Status != TFileStatus::fsReading;
    switch (column) {
    case kFileColumn:
        return QString::fromStdString(row.Record.FileName);
    case kTimeColumn:
        // A length the file does not tell shows as no time at all.
        return read ? FormatDuration(row.DurationUs > 0 ? row.DurationUs / 1000000 : 0) : QString();
    case kSizeColumn:
        // A negative size means it is not known, and it shows as blank.
        return read && row.SizeBytes >= 0 ? FormatFileSize(row.SizeBytes) : QString();
    case kProgressColumn:
        return RowProgressText(row, Locale_);
    default:
        return {};
    }
}

QVariant TInputListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QCoreApplication::translate(kContext, kCaptions[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(section));
    return {};
}

void TInputListModel::RowsAboutToBeInserted(int first, int last) {
    // The insertion begins here and ends in RowsInserted, so views see the new rows only once both
    // calls have been made.
    beginInsertRows({}, first, last);
}

void TInputListModel::RowsInserted(int, int) {
    endInsertRows();
}

void TInputListModel::RowAboutToBeRemoved(int position) {
    // The icon is dropped while the row can still be read by its position, before Qt is told of
    // the removal.
    Icons_.erase(Rows_.At(position).Id);
    beginRemoveRows({}, position, position);
}

void TInputListModel::RowRemoved(int) {
    endRemoveRows();
}

void TInputListModel::RowChanged(int position, TRowChange change) {
    // Progress touches only its own column, so that the views hear of real changes only.
    const int first = change == TRowChange::rcProgress ? kProgressColumn : kFileColumn;
    // A progress change covers only column 3. Any other change refreshes columns 0 to 3 of that
    // row.
    emit dataChanged(index(position, first), index(position, kProgressColumn),
                     {Qt::DisplayRole, Qt::ToolTipRole});
}

} // namespace cw
