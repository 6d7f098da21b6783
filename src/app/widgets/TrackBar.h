#pragma once

#include <QSlider>

// A horizontal position bar as the player panel wants it: one step per pixel, a selected
// range drawn along the groove, ticks drawn by the bar itself, a slider that can be hidden,
// and the press and release of the mouse reported whatever part of the bar they hit.
namespace cw {

enum class TTickStyle { tsAuto, tsManual };

class TTrackBar : public QSlider {
    Q_OBJECT

public:
    explicit TTrackBar(QWidget* parent = nullptr);

    // Ticks every Frequency steps with tsAuto (thinned where they would run together); only
    // at both ends with tsManual.
    int Frequency() const { return Frequency_; }
    void SetFrequency(int frequency);
    TTickStyle TickStyle() const { return TickStyle_; }
    void SetTickStyle(TTickStyle style);
    // The selected range, in steps; drawn when SelEnd > SelStart.
    int SelStart() const { return SelStart_; }
    void SetSelStart(int position);
    int SelEnd() const { return SelEnd_; }
    void SetSelEnd(int position);
    // Without the slider the bar shows its groove, range and ticks only.
    bool SliderVisible() const { return SliderVisible_; }
    void SetSliderVisible(bool visible);

signals:
    // A mouse button went down on the bar; the position has already moved to where it hit.
    void MouseDown();
    // A mouse button was released; the position is where the user left it. stillDown: the
    // buttons still held.
    void MouseUp(Qt::MouseButtons stillDown);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The pixel column of a position, and the position under a pixel column.
    int PixelOf(int position) const;
    int PositionAt(int x) const;
    void DrawTicks(class QPainter& painter, const QRect& groove) const;

    int Frequency_ = 1;
    TTickStyle TickStyle_ = TTickStyle::tsAuto;
    int SelStart_ = 0, SelEnd_ = 0;
    bool SliderVisible_ = true;
};

} // namespace cw
