#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The conversion queue's view of the listed files, kept apart from the widgets: one status
// per list row, from which the progress column, its tooltips and the run's first row are
// drawn. All on the GUI thread.
namespace cw {

enum class TFileStatus {
    fsWaiting,    // not converted in this session (or added since)
    fsConverting, // the file being converted
    fsDone,       // converted to its end; the progress column says "100%"
    fsFailed,     // the conversion failed; Message says why
    fsStopped,    // the user stopped the conversion
};

struct rQueueRow {
    TFileStatus Status = TFileStatus::fsWaiting;
    QString Progress;     // the progress column's text: the last percentage shown, or "100%"
    QString Message;      // why the file failed; empty otherwise
    int64_t InputMs = -1; // the input's length as probed; -1 when unknown
};

class TConvertQueueState {
public:
    int Count() const { return static_cast<int>(Rows_.size()); }
    // The row at index; rows are added at the end and removed anywhere, as the list's are.
    const rQueueRow& Row(int row) const { return Rows_.at(static_cast<size_t>(row)); }
    void Append(int64_t inputMs = -1);
    void Remove(int row);

    // Called after every change that a saved list keeps: a row added or removed, a file
    // started or ended. Progress alone does not call it.
    void SetOnChange(std::function<void()> onChange) { OnChange_ = std::move(onChange); }
    // Puts back a row's status and texts as a saved list had them.
    void Restore(int row, const rQueueRow& state);

    // The row a run starts at: the first one after the leading rows that are done. Count()
    // when every row is done. The rows after it are converted whatever their status.
    int FirstRowToConvert() const;

    // A file of a run: Started, any number of Progressed, then one of the three ends.
    void Started(int row);
    void Progressed(int row, const QString& text);
    void Finished(int row);
    void Failed(int row, const QString& message);
    void Stopped(int row);

private:
    rQueueRow& At(int row) { return Rows_.at(static_cast<size_t>(row)); }
    void Changed() const;

    std::vector<rQueueRow> Rows_;
    std::function<void()> OnChange_;
};

} // namespace cw
