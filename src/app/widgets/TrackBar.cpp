#include "widgets/TrackBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace cw {

namespace {

// Ticks closer than this many pixels would run into one grey line.
constexpr int kMinTickGap = 8;
constexpr int kTickLength = 4;

} // namespace

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // The bar draws its own ticks; the style lays the groove out as for none.
    setTickPosition(QSlider::NoTicks);
    setFocusPolicy(Qt::NoFocus);
}

void TTrackBar::SetFrequency(int frequency) {
    Frequency_ = frequency > 0 ? frequency : 1;
    update();
}

void TTrackBar::SetTickStyle(TTickStyle style) {
    TickStyle_ = style;
    update();
}

void TTrackBar::SetSelStart(int position) {
    SelStart_ = position;
    update();
}

void TTrackBar::SetSelEnd(int position) {
    SelEnd_ = position;
    update();
}

void TTrackBar::SetSliderVisible(bool visible) {
    SliderVisible_ = visible;
    update();
}

int TTrackBar::PixelOf(int position) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    return groove.x() + handle.width() / 2 +
           QStyle::sliderPositionFromValue(minimum(), maximum(), position, span);
}

int TTrackBar::PositionAt(int x) const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    return QStyle::sliderValueFromPosition(minimum(), maximum(),
                                           x - groove.x() - handle.width() / 2, span);
}

void TTrackBar::mousePressEvent(QMouseEvent* event) {
    if (!SliderVisible_) {
        // Nothing to drag: the press is only reported.
        event->accept();
        emit MouseDown();
        return;
    }
    // A click anywhere on the bar takes the slider there at once, ready to be dragged on;
    // stepping a page at a time means nothing on a time line.
    if (event->button() == Qt::LeftButton)
        setValue(PositionAt(event->position().toPoint().x()));
    emit MouseDown();
    QSlider::mousePressEvent(event);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
    if (SliderVisible_)
        QSlider::mouseReleaseEvent(event);
    else
        event->accept();
    emit MouseUp(event->buttons());
}

void TTrackBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    // The groove as at the start: some styles fill it up to the slider, which would hide
    // the selected range.
    QStyleOptionSlider empty = option;
    empty.subControls = QStyle::SC_SliderGroove;
    empty.sliderPosition = empty.sliderValue = minimum();
    style()->drawComplexControl(QStyle::CC_Slider, &empty, &painter, this);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    if (SelEnd_ > SelStart_) {
        const int left = PixelOf(SelStart_), right = PixelOf(SelEnd_);
        const int middle = groove.center().y();
        painter.fillRect(QRect(left, middle - 2, right - left + 1, 5),
                         palette().color(QPalette::Highlight));
    }
    DrawTicks(painter, groove);
    if (SliderVisible_) {
        option.subControls = QStyle::SC_SliderHandle;
        style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
    }
}

void TTrackBar::DrawTicks(QPainter& painter, const QRect& groove) const {
    painter.setPen(palette().color(QPalette::Mid));
    const int bottom = height() - 1;
    auto tick = [&](int position) {
        const int x = PixelOf(position);
        painter.drawLine(x, bottom - kTickLength + 1, x, bottom);
    };
    tick(minimum());
    tick(maximum());
    const int range = maximum() - minimum();
    if (TickStyle_ != TTickStyle::tsAuto || range <= 0)
        return;
    int step = Frequency_;
    const int width = groove.width() > 0 ? groove.width() : 1;
    while (static_cast<long long>(step) * width < static_cast<long long>(kMinTickGap) * range)
        step *= 2;
    for (int position = minimum() + step; position < maximum(); position += step)
        tick(position);
}

} // namespace cw
