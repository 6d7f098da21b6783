#pragma once

#include "job/QueueModel.h"

#include <QLocale>
#include <QString>

#include <cstdint>

// The arithmetic of the conversion queue, kept apart from the window so it can be checked
// on its own.
namespace cw {

// The progress column's text for a file currentMs into totalMs of output: the percentage
// with two decimals in locale's notation and "%" ("37.51%"). When the total is unknown
// (zero or negative) a percentage means nothing; the output time reached is shown instead.
QString ProgressText(int32_t currentMs, int32_t totalMs, const QLocale& locale);

// The progress bar's position for the same values: whole percent truncated toward zero,
// 0 when the total is unknown.
int ProgressPosition(int32_t currentMs, int32_t totalMs);

// What the progress column shows of a row: nothing while it waits, its percentage while it
// converts (nothing before its first report), "100%" once done, and that it is being read,
// failed or was stopped; a failed row never shows a percentage.
QString RowProgressText(const rQueueRow& row, const QLocale& locale);

} // namespace cw
