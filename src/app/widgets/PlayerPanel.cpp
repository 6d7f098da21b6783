#include "widgets/PlayerPanel.h"

#include "widgets/TrackBar.h"
#include "UnitConst.h"
#include "UnitFunction.h"
#include "widgets/VideoPanel.h"
#include "widgets/FixedLayout.h"

#include "player/SeekKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QTimer>

namespace cw {

namespace {

const char* const kTag = "Tag";

// The state texts, indexed by TPlayState; a context of their own, since a state ("Play": it
// plays) may read otherwise than the button of the same English name.
constexpr const char* kStateContext = "cw::PlayerStates";
constexpr const char* kStateTexts[] = {
    QT_TRANSLATE_NOOP("cw::PlayerStates", "Play"),  QT_TRANSLATE_NOOP("cw::PlayerStates", "Pause"),
    QT_TRANSLATE_NOOP("cw::PlayerStates", "Play"),  QT_TRANSLATE_NOOP("cw::PlayerStates", "Step"),
    QT_TRANSLATE_NOOP("cw::PlayerStates", "Ready"), QT_TRANSLATE_NOOP("cw::PlayerStates", "End")};

struct rPanelGeometry {
    QSize Video;
    int BarWidth;
    TTickStyle Ticks;
};

rPanelGeometry GeometryOf(TPanelKind kind) {
    if (kind == TPanelKind::pkPreview)
        return {{400, 250}, 390, TTickStyle::tsAuto};
    return {{340, 250}, 340, TTickStyle::tsManual};
}

// The panel's own width: the preview window's client area is narrower than its video area,
// which it clips; the Trim page's panel is as wide as its video.
int PanelWidth(TPanelKind kind) {
    return kind == TPanelKind::pkPreview ? 394 : 340;
}
constexpr int kPanelHeight = 316;

template <typename T> T* Create(QWidget* parent, const char* name, QRect at) {
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(at);
    return control;
}

QLabel* CreateLabel(QWidget* parent, const char* name, const QString& text, QRect at) {
    auto* label = Create<QLabel>(parent, name, at);
    label->setText(text);
    return label;
}

} // namespace

int BarPosition(int64_t APTS, int64_t duration, int barMax) {
    return static_cast<int>(static_cast<int64_t>(barMax) * APTS / duration);
}

int64_t BarTime(int position, int barMax, int64_t duration) {
    return barMax > 0 ? duration * position / barMax : 0;
}

TPlayerPanel::TPlayerPanel(TPanelKind kind, const QString& libraryFolder, QWidget* parent)
    : QWidget(parent), Kind_(kind), LibraryFolder_(libraryFolder) {
    CreateControls();
    ConnectControls();
    CreateKeys();
}

TPlayerPanel::~TPlayerPanel() {
    // Events served now would reach a panel on its way out.
    FFPlayer.SetOnWait(nullptr);
    // While every control is still there: the handlers the stop raises may reach them.
    FFPlayer.Stop(true);
}

void TPlayerPanel::CreateControls() {
    UseFixedLayoutLook(this);
    const rPanelGeometry geometry = GeometryOf(Kind_);
    const int width = PanelWidth(Kind_);
    resize(width, kPanelHeight);

    panPreview = Create<TVideoPanel>(this, "panPreview", QRect(QPoint(0, 0), geometry.Video));
    tbPreview = Create<TTrackBar>(this, "tbPreview",
                                  {(width - geometry.BarWidth) / 2, 252, geometry.BarWidth, 24});
    tbPreview->SetTickStyle(geometry.Ticks);

    labStatus = CreateLabel(this, "labStatus", tr("Status:"), {4, 277, 44, 16});
    labState = CreateLabel(this, "labState", QCoreApplication::translate(kStateContext, "Ready"),
                           {52, 277, 60, 16});
    labPts = CreateLabel(this, "labPts", QString(), {width - 128, 277, 60, 16});
    labDuration = CreateLabel(this, "labDuration", QString(), {width - 64, 277, 60, 16});
    labPts->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labDuration->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QStringList states;
    for (const char* state : kStateTexts)
        states << QCoreApplication::translate(kStateContext, state);
    ShrinkToFit(labState, states);

    bbPlay = Create<QPushButton>(this, "bbPlay", {4, 294, 30, 22});
    bbStop = Create<QPushButton>(this, "bbStop", {38, 294, 30, 22});
    bbStop->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    bbStop->setToolTip(tr("Stop"));
    bbStop->setAccessibleName(bbStop->toolTip());
    SetPlayTag(0);

    cbMute = Create<QCheckBox>(this, "cbMute", {width - 186, 295, 60, 20});
    cbMute->setText(tr("Mute"));
    labVoice = CreateLabel(this, "labVoice", tr("Voice"), {width - 122, 297, 36, 16});
    tbVolume = Create<QSlider>(this, "tbVolume", {width - 84, 294, 80, 22});
    tbVolume->setOrientation(Qt::Horizontal);
    tbVolume->setAccessibleName(tr("Volume"));
    labVoice->setBuddy(tbVolume);
    tbVolume->setRange(0, 192);
    tbVolume->setTickInterval(20);
    tbVolume->setTickPosition(QSlider::TicksBelow);
    tbVolume->setValue(100); // the player keeps its own 128 until the user moves the bar
}

void TPlayerPanel::CreateKeys() {
    AddKey(Qt::Key_Space, [this] { PlayPauseKey(); });
    AddKey(Qt::Key_K, [this] { bbPlay->click(); });
    const std::pair<QKeySequence, TSeekKey> seeks[] = {
        {Qt::Key_Left, TSeekKey::skBack},
        {Qt::Key_Right, TSeekKey::skForward},
        {Qt::SHIFT | Qt::Key_Left, TSeekKey::skFarBack},
        {Qt::SHIFT | Qt::Key_Right, TSeekKey::skFarForward},
        {Qt::Key_Comma, TSeekKey::skFrameBack},
        {Qt::Key_Period, TSeekKey::skFrameForward},
        {Qt::Key_Home, TSeekKey::skFirst},
        {Qt::Key_End, TSeekKey::skLast},
    };
    for (const auto& [key, seek] : seeks)
        AddKey(key, [this, seek] { SeekKey(seek); });
    KeyTimer_ = new QTimer(this);
    KeyTimer_->setInterval(10);
    connect(KeyTimer_, &QTimer::timeout, this, &TPlayerPanel::RunQueuedKeys);
    bbPlay->setToolTip(tr("Play or pause (Space, K)"));
    tbPreview->setAccessibleName(tr("Position"));
    tbPreview->setToolTip(
        tr("Left, Right: 1 s back or on; Shift+Left, Shift+Right: 10 s; comma, period: one "
           "picture back or on; Home, End: the first or the last picture"));
}

// A shortcut's parent must be visible for it to act, so a panel on a page that is not shown
// takes no keys.
void TPlayerPanel::AddKey(const QKeySequence& key, const std::function<void()>& action) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, action] { AfterKeyMoves(action); });
}

void TPlayerPanel::AfterKeyMoves(std::function<void()> action) {
    KeyQueue_.push_back(std::move(action));
    RunQueuedKeys();
}

void TPlayerPanel::RunQueuedKeys() {
    const bool waiting = KeySeeker_.Retry();
    while (!waiting && !KeySeeker_.Moving() && !KeyQueue_.empty()) {
        const std::function<void()> action = std::move(KeyQueue_.front());
        KeyQueue_.pop_front();
        action();
    }
    if (waiting || !KeyQueue_.empty())
        KeyTimer_->start();
    else
        KeyTimer_->stop();
}

// Space presses a button that has the focus, as it always does; elsewhere it plays or pauses.
void TPlayerPanel::PlayPauseKey() {
    if (auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
        button->animateClick();
    else
        bbPlay->click();
}

void TPlayerPanel::SeekKey(TSeekKey key) {
    KeySeeker_.Press(key, Duration_);
    if (KeySeeker_.Retry())
        KeyTimer_->start();
}

void TPlayerPanel::ConnectControls() {
    connect(bbPlay, &QPushButton::clicked, this, &TPlayerPanel::bbPlayClick);
    connect(bbStop, &QPushButton::clicked, this, &TPlayerPanel::bbStopClick);
    connect(tbVolume, &QSlider::valueChanged, this, &TPlayerPanel::tbVolumeChange);
    connect(tbPreview, &TTrackBar::MouseDown, this, &TPlayerPanel::tbPreviewMouseDown);
    connect(tbPreview, &TTrackBar::MouseUp, this, &TPlayerPanel::tbPreviewMouseUp);
    connect(cbMute, &QCheckBox::clicked, this, &TPlayerPanel::cbMuteClick);
    connect(panPreview->Surface(), &TVideoSurface::Exposed, this, [this] { FFPlayer.Redraw(); });

    FFPlayer.SetOnFileOpen([this](int64_t duration, int32_t frameWidth, int32_t frameHeight,
                                  int32_t& screenWidth, int32_t& screenHeight) {
        FFPlayerFileOpen(duration, frameWidth, frameHeight, screenWidth, screenHeight);
    });
    FFPlayer.SetOnPosition([this](int64_t pts) { FFPlayerPosition(pts); });
    // A slow file (a network folder, a server) keeps the window answering while it opens.
    FFPlayer.SetOnWait([] { QCoreApplication::processEvents(); });
    // Raised on the player's threads as well as this one: always queued, so that the states
    // reach the labels in the order they were raised.
    FFPlayer.SetOnState([this](TPlayState state) {
        QMetaObject::invokeMethod(
            this, [this, state] { FFPlayerState(state); }, Qt::QueuedConnection);
    });
}

int TPlayerPanel::PlayTag() const {
    return bbPlay->property(kTag).toInt();
}

void TPlayerPanel::SetPlayTag(int tag) {
    bbPlay->setProperty(kTag, tag);
    const bool playing = tag == 1;
    bbPlay->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    bbPlay->setToolTip(playing ? tr("Pause") : tr("Play"));
    bbPlay->setAccessibleName(bbPlay->toolTip());
}

void TPlayerPanel::ShowMessage(const std::string& text) {
    QMessageBox(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), QString::fromStdString(text),
                QMessageBox::Ok, this)
        .exec();
}

bool TPlayerPanel::LoadLibraries() {
    if (TCustomPlayer::AVLibsLoaded() || FFPlayer.LoadAVLibs(LibraryFolder_.toStdString()))
        return true;
    ShowMessage(FFPlayer.LastErrMsg());
    return false;
}

void TPlayerPanel::bbPlayClick() {
    if (Waiting_)
        return;
    switch (PlayTag()) {
    case 0: {
        Waiting_ = true;
        StoppedWhileOpening_ = false;
        const bool opened = FFPlayer.Open(FileName_.toStdString(), panPreview->DrawingWindow());
        Waiting_ = false;
        if (opened) {
            SetPlayTag(1);
        } else {
            panPreview->Blank();
            // Given up by the user's Stop: nothing to tell.
            if (!StoppedWhileOpening_)
                ShowMessage(FFPlayer.LastErrMsg());
        }
        break;
    }
    case 1:
        FFPlayer.TogglePause();
        SetPlayTag(2);
        break;
    default:
        FFPlayer.TogglePause();
        SetPlayTag(1);
        break;
    }
}

void TPlayerPanel::bbStopClick() {
    if (Waiting_) {
        // Inside a wait of Open or Stop: this gives up the file opening, or leaves the
        // stopping to the stop under way.
        StoppedWhileOpening_ = true;
        FFPlayer.Stop(false);
    } else {
        Waiting_ = true;
        FFPlayer.Stop(true);
        Waiting_ = false;
    }
    tbPreview->setValue(0);
    labDuration->clear();
    labPts->clear();
    SetPlayTag(0);
    emit StopClicked();
}

void TPlayerPanel::FFPlayerFileOpen(int64_t ADuration, int32_t, int32_t, int32_t& AScreenWidth,
                                    int32_t& AScreenHeight) {
    // The picture fills the panel.
    AScreenWidth = panPreview->width();
    AScreenHeight = panPreview->height();
    labDuration->setText(FormatDuration(ADuration / 1000000));
    labPts->setText(QStringLiteral("0.0"));
    Duration_ = ADuration;

    tbPreview->SetFrequency(1);
    tbPreview->SetTickStyle(GeometryOf(Kind_).Ticks);
    tbPreview->setMaximum(tbPreview->width());
    tbPreview->SetSelStart(0);
    tbPreview->SetSelEnd(0);
    tbPreview->SetSliderVisible(ADuration > 0);
    // Moving the bar here is no seek of the user's (setValue throws nothing, so the flag
    // is always cleared again).
    Updating_ = true;
    tbPreview->setValue(0);
    Updating_ = false;
    emit Opened(ADuration);
}

void TPlayerPanel::FFPlayerPosition(int64_t APTS) {
    KeySeeker_.Shown(APTS);
    labPts->setText(FormatDuration(APTS / 1000000));
    if (APTS > 0 && Duration_ > 0)
        tbPreview->setValue(BarPosition(APTS, Duration_, tbPreview->maximum()));
    emit Positioned(APTS);
}

void TPlayerPanel::FFPlayerState(TPlayState AState) {
    labState->setText(QCoreApplication::translate(kStateContext, kStateTexts[AState]));
    if (AState == psStop && !FFPlayer.Playing()) {
        panPreview->Blank();
    } else if (AState == psEnd) {
        FFPlayer.Stop(false);
    }
}

void TPlayerPanel::tbPreviewMouseDown() {
    FFPlayer.Pause();
}

void TPlayerPanel::tbPreviewMouseUp(Qt::MouseButtons stillDown) {
    // Without a known duration the bar stands for no time: nothing to seek to.
    if (!Updating_ && !(stillDown & Qt::LeftButton) && Duration_ > 0)
        FFPlayer.Seek(BarTime(tbPreview->value(), tbPreview->maximum(), Duration_));
    FFPlayer.Resume();
}

void TPlayerPanel::tbVolumeChange() {
    FFPlayer.SetAudioVolume(tbVolume->value());
}

void TPlayerPanel::cbMuteClick() {
    FFPlayer.SetMute(cbMute->isChecked());
}

} // namespace cw
