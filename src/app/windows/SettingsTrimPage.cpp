// The settings dialog's Trim page: the file plays in the player panel, and Set Start and
// Set End take the part to convert from the position it has reached. Positions and the
// duration are microseconds, the trim range milliseconds; divisions truncate.
#include "windows/frmSettings.h"

#include "widgets/PlayerPanel.h"
#include "widgets/TrackBar.h"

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
        connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    }
    bbSetStart->setToolTip(QStringLiteral("Start the part to convert at the picture shown (I)"));
    bbSetEnd->setToolTip(QStringLiteral("End the part to convert at the picture shown (O)"));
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
