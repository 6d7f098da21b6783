// The settings dialog's Trim page: the file plays in the player panel, and Set Start and
// Set End take the part to convert from the position it has reached; the time fields under
// them show the part and take typed times. Positions and the duration are microseconds, the
// trim range milliseconds; divisions truncate.
#include "windows/frmSettings.h"

#include "widgets/PlayerPanel.h"
#include "widgets/TrackBar.h"

#include "util/ClockText.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace cw {

namespace {

// Once a position this close to the end has been shown, playback stops a timer's tick
// later, in case the end of the file is never reported.
constexpr int64_t kNearEnd = 200000;

} // namespace

void TfrmSettings::ConnectTrimPage() {
    connect(bbSetStart, &QPushButton::clicked, this, &TfrmSettings::bbSetStartClick);
    connect(bbSetEnd, &QPushButton::clicked, this, &TfrmSettings::bbSetEndClick);
    connect(TrimPanel_, &TPlayerPanel::Positioned, this, &TfrmSettings::TrimPositioned);
    connect(Timer, &QTimer::timeout, this, &TfrmSettings::TimerTimer);
    // On the page, so that they act only while it shows (as the panel's keys do).
    for (auto [key, button] : {std::pair{Qt::Key_I, bbSetStart}, std::pair{Qt::Key_O, bbSetEnd}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), tsTrim);
        shortcut->setContext(Qt::WindowShortcut);
        // In turn with the panel's keys: I pressed after Right takes the picture Right went to.
        connect(shortcut, &QShortcut::activated, this, [this, button] {
            TrimPanel_->AfterKeyMoves([button] {
                if (button->isEnabled())
                    button->click();
            });
        });
    }
    bbSetStart->setToolTip(tr("Start the part to convert at the picture shown (I)"));
    bbSetEnd->setToolTip(tr("End the part to convert at the picture shown (O)"));
    ConnectTrimTimes();
}

void TfrmSettings::ConnectTrimTimes() {
    const std::pair<QLineEdit*, QString> fields[] = {
        {edtTrimStart, tr("Start of the part to convert")},
        {edtTrimEnd, tr("End of the part to convert")},
        {edtTrimLength, tr("Length of the part to convert")}};
    for (const auto& [edit, name] : fields) {
        edit->setAccessibleName(name);
        edit->setToolTip(tr("%1 (hh:mm:ss.mmm)").arg(name));
        connect(edit, &QLineEdit::editingFinished, this,
                [this, edit = edit] { TrimTimeTyped(edit); });
    }
    connect(TrimPanel_, &TPlayerPanel::Opened, this, [this] {
        ShowTrimTimes();
        ShowTrimMarks();
    });
}

int64_t TfrmSettings::FileLengthMs() const {
    if (TrimPanel_->Duration() > 0)
        return TrimPanel_->Duration() / 1000;
    return Input_.DurationUs > 0 ? Input_.DurationUs / 1000 : -1;
}

int64_t TfrmSettings::TrimEndMs() const {
    if (TrimLength_ > 0)
        return int64_t(TrimStart_) + TrimLength_;
    return FileLengthMs();
}

void TfrmSettings::ShowTrimTimes() {
    const int64_t end = TrimEndMs();
    const auto show = [](QLineEdit* edit, int64_t milliseconds) {
        edit->setText(milliseconds < 0 ? QString()
                                       : QString::fromStdString(FormatClockTime(milliseconds)));
    };
    show(edtTrimStart, TrimStart_);
    show(edtTrimEnd, end);
    show(edtTrimLength, end < 0 ? -1 : end - TrimStart_);
}

// A typed time is held to the file's length; one that leaves no part to convert (or is no
// time) is not taken, and the fields show the part as it was. The player shows the picture
// at the time typed.
void TfrmSettings::TrimTimeTyped(QLineEdit* edit) {
    // Leaving a field without typing (its text is still the one shown) changes nothing.
    if (!edit->isModified())
        return;
    int64_t typed = 0, start = 0, end = 0;
    if (ParseClockTime(edit->text().toStdString(), typed) &&
        TypedTrimRange(edit, typed, start, end)) {
        TrimStart_ = int32_t(start);
        TrimLength_ = end < 0 ? 0 : int32_t(end - start);
        TrimPanel_->Player().Seek((edit == edtTrimStart ? start : end) * 1000);
        ShowTrimMarks();
    }
    ShowTrimTimes();
}

// The part (milliseconds; end -1 for an end not known yet) with typed in edit; false when
// nothing would be left of it.
bool TfrmSettings::TypedTrimRange(QLineEdit* edit, int64_t typed, int64_t& start,
                                  int64_t& end) const {
    const int64_t total = FileLengthMs();
    start = TrimStart_;
    end = TrimEndMs();
    if (edit == edtTrimStart)
        start = typed;
    else
        end = edit == edtTrimEnd ? typed : start + typed;
    if (total >= 0) {
        start = std::min(start, total);
        end = std::min(end, total);
    }
    // A start moved past the end keeps the part running to the end of the file.
    if (edit == edtTrimStart && end >= 0 && end <= start)
        end = total;
    return start <= INT32_MAX && (end < 0 || (start < end && end - start <= INT32_MAX));
}

// The bar's selection marks show the part (the buttons set them where the bar stands).
void TfrmSettings::ShowTrimMarks() {
    const int64_t duration = TrimPanel_->Duration();
    if (duration <= 0 || (TrimStart_ == 0 && TrimLength_ == 0))
        return;
    TTrackBar* bar = TrimPanel_->PositionBar();
    bar->SetSelStart(BarPosition(int64_t(TrimStart_) * 1000, duration, bar->maximum()));
    bar->SetSelEnd(BarPosition(TrimEndMs() * 1000, duration, bar->maximum()));
}

void TfrmSettings::tsTrimShow() {
    if (!TrimPanel_->LoadLibraries())
        return;
    if (!FirstTrim_)
        return;
    FirstTrim_ = false;
    TrimPanel_->PlayButton()->click();
    bbSetStart->setEnabled(true);
}

void TfrmSettings::TrimPositioned(int64_t APTS) {
    LastPosition_ = APTS;
    // Enabling a running timer would start its second again.
    if (APTS + kNearEnd >= TrimPanel_->Duration() && !Timer->isActive())
        Timer->start();
}

void TfrmSettings::TimerTimer() {
    TrimPanel_->StopButton()->click();
    Timer->stop();
}

void TfrmSettings::bbSetStartClick() {
    const int64_t duration = TrimPanel_->Duration();
    if (LastPosition_ >= 0 && LastPosition_ <= duration) {
        TrimStart_ = static_cast<int32_t>(LastPosition_ / 1000);
        TrimLength_ = static_cast<int32_t>(duration / 1000) - TrimStart_; // to the end
    }
    TTrackBar* bar = TrimPanel_->PositionBar();
    bar->SetSelStart(bar->value());
    ShowTrimTimes();
}

void TfrmSettings::bbSetEndClick() {
    const int64_t duration = TrimPanel_->Duration();
    int32_t s = TrimStart_;
    // A position outside the file (past a reported end) ends the range at the end.
    const bool inside = LastPosition_ >= 0 && LastPosition_ <= duration;
    int32_t e = static_cast<int32_t>((inside ? LastPosition_ : duration) / 1000);
    TTrackBar* bar = TrimPanel_->PositionBar();
    bar->SetSelEnd(bar->value());
    if (CheckTrimRange(static_cast<int32_t>(duration / 1000), s, e)) {
        TrimStart_ = s;
        TrimLength_ = e - s;
    }
    ShowTrimTimes();
}

// Brings s .. e within 0 .. total (an empty or reversed range starts at 0 again), moving
// the bar's selection marks along; answers whether a range is left.
bool TfrmSettings::CheckTrimRange(int32_t total, int32_t& s, int32_t& e) {
    TTrackBar* bar = TrimPanel_->PositionBar();
    if (s < 0) {
        s = 0;
        bar->SetSelStart(0);
    }
    if (e > total) {
        e = total;
        bar->SetSelEnd(bar->maximum());
    }
    if (s >= e) {
        s = 0;
        bar->SetSelStart(0);
    }
    return s < e;
}

} // namespace cw
