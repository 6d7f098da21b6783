#include "queue/ConvertProgress.h"

#include "UnitFunction.h"

#include <QCoreApplication>

#include <algorithm>

namespace cw {

QString ProgressText(int32_t currentMs, int32_t totalMs, const QLocale& locale) {
    if (totalMs <= 0)
        return FormatDuration(currentMs / 1000);
    const int64_t hundredfold = int64_t{currentMs} * 100;
    const double percent = static_cast<double>(hundredfold) / totalMs;
    return locale.toString(percent, 'f', 2) + QLatin1Char('%');
}

int ProgressPosition(int32_t currentMs, int32_t totalMs) {
    if (totalMs <= 0)
        return 0;
    // A report past the announced end must not push the bar out of its range.
    const int64_t percent = int64_t{currentMs} * 100 / totalMs;
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

QString RowProgressText(const rQueueRow& row, const QLocale& locale) {
    switch (row.Status) {
    case TFileStatus::fsReading:
        return QCoreApplication::translate("cw::TInputListModel", "Reading...");
    case TFileStatus::fsWaiting:
        return QString();
    case TFileStatus::fsConverting:
        return row.Progressed ? ProgressText(row.DoneMs, row.TotalMs, locale) : QString();
    case TFileStatus::fsDone:
        return QStringLiteral("100%");
    case TFileStatus::fsWarned:
        // The mark says "look at me"; the row's tooltip says what the output lacks.
        return QStringLiteral("100% \u26A0");
    case TFileStatus::fsFailed:
        return QCoreApplication::translate("cw::TInputListModel", "Failed");
    case TFileStatus::fsStopped:
        return QCoreApplication::translate("cw::TInputListModel", "Stopped");
    }
    return QString();
}

} // namespace cw
