#pragma once

#include "job/QueueModel.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QLocale>

#include <unordered_map>

// The main window's input list as Qt sees it: a table over the queue model's rows, with the
// columns "Input File", "Total Time", "File Size" and "Progress".
namespace cw {

class TInputListModel : public QAbstractTableModel, private TQueueModelObserver {
public:
    static constexpr int kFileColumn = 0;
    static constexpr int kTimeColumn = 1;
    static constexpr int kSizeColumn = 2;
    static constexpr int kProgressColumn = 3;

    // Shows rows, which must outlive this model.
    explicit TInputListModel(TQueueModel& rows, QObject* parent = nullptr);
    ~TInputListModel() override;

    // The icon shown beside a row's file (by row id); rows without one show none.
    void SetIcon(uint64_t row, const QIcon& icon);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVariant SpokenText(const rQueueRow& row, int column) const;
    QVariant Display(const rQueueRow& row, int column) const;

    // TQueueModelObserver
    void RowsAboutToBeInserted(int first, int last) override;
    void RowsInserted(int first, int last) override;
    void RowAboutToBeRemoved(int position) override;
    void RowRemoved(int position) override;
    void RowChanged(int position, TRowChange change) override;

    TQueueModel& Rows_;
    std::unordered_map<uint64_t, QIcon> Icons_;
    QLocale Locale_; // the user's, for the percentages' decimal separator
};

} // namespace cw
