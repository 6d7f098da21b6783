#include "widgets/VideoPanel.h"

#include <QGuiApplication>
#include <QResizeEvent>

namespace cw {

namespace {

// SDL adopts windows of the X11 platform only (on Wayland desktops Qt runs on XWayland).
bool PlatformHasForeignWindows() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

TVideoSurface::TVideoSurface(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Clicks go to the panel, whose parent may want them; the player takes no input.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TVideoSurface::paintEvent(QPaintEvent*) {
    emit Exposed();
}

TVideoPanel::TVideoPanel(QWidget* parent) : QFrame(parent), Surface_(new TVideoSurface(this)) {
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    Surface_->setObjectName(QStringLiteral("panVideoSurface"));
    Surface_->hide();
}

uintptr_t TVideoPanel::DrawingWindow() {
    if (!PlatformHasForeignWindows())
        return 0;
    Surface_->setGeometry(rect());
    Surface_->show();
    return static_cast<uintptr_t>(Surface_->winId());
}

void TVideoPanel::Blank() {
    Surface_->hide();
    repaint();
}

void TVideoPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Surface_->setGeometry(rect());
}

} // namespace cw
