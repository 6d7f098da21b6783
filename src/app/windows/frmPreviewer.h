#pragma once

#include "transcoder/Previewer.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace cw {

// The window a running conversion shows its frames in: no owner, on top of other windows, a
// tool-window border with only a close button, centred on the screen and as large as the first
// frame (never resized). It can be dragged by any point of the picture. Closing it hides it;
// its previewer then reports the window closed.
class TfrmPreviewer : public QWidget {
public:
    TfrmPreviewer(int width, int height, std::function<void()> onClose);

    // Shows a copy of the bitmap at the top left corner under the caption.
    void ShowBitmap(const TBitmap24& bitmap, const QString& caption);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage Picture_;
    std::function<void()> OnClose_;
    // Where the picture was grabbed, when the window system does not move the window itself.
    std::optional<QPoint> DragOffset_;
};

// The previewer the application installs as the engine's factory (InstallPreviewerFactory):
// its window is made, painted and freed on the GUI thread.
std::unique_ptr<TPreviewer> CreateFormPreviewer();

} // namespace cw
