#include "windows/frmPreviewer.h"

#include "util/SyncCall.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace cw {
namespace {

// The engine's previewer with a TfrmPreviewer as its window. Window_ is touched only on the
// GUI thread: in PaintFrame, which the engine runs there, and in the destructor, which hands
// the freeing over to it.
class TFormPreviewer final : public TPreviewer {
public:
    ~TFormPreviewer() override {
        SyncCall([this] { Window_.reset(); });
    }

protected:
    void PaintFrame(const TBitmap24& bitmap, int32_t, int64_t pts) override {
        if (!Window_) {
            Window_ = std::make_unique<TfrmPreviewer>(bitmap.Width(), bitmap.Height(),
                                                      [this] { MarkClosed(); });
            Window_->show();
        }
        Window_->ShowBitmap(bitmap, QString::fromStdString(FormatTime(pts)));
    }

private:
    std::unique_ptr<TfrmPreviewer> Window_;
};

} // namespace

TfrmPreviewer::TfrmPreviewer(int width, int height, std::function<void()> onClose)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      OnClose_(std::move(onClose)) {
    setObjectName("frmPreviewer");
    setFixedSize(width, height);
    // The picture (the client area) is centred; the border grows around it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area(0, 0, width, height);
        area.moveCenter(screen->availableGeometry().center());
        setGeometry(area);
    }
}

void TfrmPreviewer::ShowBitmap(const TBitmap24& bitmap, const QString& caption) {
    // A copy: the bitmap is the conversion's, and it goes on as soon as this returns.
    Picture_ = QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                      QImage::Format_BGR888)
                   .copy();
    setWindowTitle(caption);
    update();
}

void TfrmPreviewer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Picture_);
}

void TfrmPreviewer::closeEvent(QCloseEvent* event) {
    OnClose_();
    event->accept();
}

// The whole picture acts as the caption: a left button press starts moving the window, done
// by the window system when it can, else by following the mouse.
void TfrmPreviewer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    DragOffset_ = event->globalPosition().toPoint() - pos();
}

void TfrmPreviewer::mouseMoveEvent(QMouseEvent* event) {
    if (DragOffset_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *DragOffset_);
}

void TfrmPreviewer::mouseReleaseEvent(QMouseEvent*) {
    DragOffset_.reset();
}

std::unique_ptr<TPreviewer> CreateFormPreviewer() {
    return std::make_unique<TFormPreviewer>();
}

} // namespace cw
