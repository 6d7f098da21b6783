#pragma once

#include <QFrame>

#include <cstdint>

// The black area the player draws into. SDL draws into a native child window of the panel
// from a thread of its own; Qt must never paint over that window, so it is a window Qt does
// not paint at all, shown only while a playback draws into it. When nothing plays it is
// hidden and the black panel shows.
namespace cw {

class TVideoSurface : public QWidget {
    Q_OBJECT

public:
    explicit TVideoSurface(QWidget* parent);
    // No paint engine: Qt draws nothing into the window, and keeps it out of the window's
    // backing store, whose flushes would cover the player's pictures.
    QPaintEngine* paintEngine() const override { return nullptr; }

signals:
    // The window system wants the window drawn again (it was uncovered).
    void Exposed();

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TVideoPanel : public QFrame {
    Q_OBJECT

public:
    explicit TVideoPanel(QWidget* parent);

    // The window the player is to draw into, shown: its X11 window id. 0 where the platform
    // has no windows SDL can draw into (the offscreen platform of tests and headless runs);
    // the player then draws into a surface of its own, at the size the panel gives it.
    uintptr_t DrawingWindow();
    // Takes the drawing window away, so that the black panel replaces the last picture.
    void Blank();
    TVideoSurface* Surface() const { return Surface_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TVideoSurface* Surface_;
};

} // namespace cw
