// The preview window of a running conversion: made with the first frame and sized to it,
// captioned with the frame's time, dragged by its picture, and left alone once the user has
// closed it. Frames come from a worker thread, as they do from a conversion.
#include "startup/GuiSyncDispatcher.h"
#include "WindowTestSupport.h"
#include "windows/frmPreviewer.h"

#include "util/SyncCall.h"

#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace cw {
namespace {

TfrmPreviewer* PreviewWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "frmPreviewer")
            return dynamic_cast<TfrmPreviewer*>(widget);
    return nullptr;
}

std::unique_ptr<TBitmap24> Filled(int width, int height, QColor colour) {
    auto bitmap = std::make_unique<TBitmap24>(width, height);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            uint8_t* pixel = bitmap->ScanLine(row) + 3 * x;
            pixel[0] = uint8_t(colour.blue());
            pixel[1] = uint8_t(colour.green());
            pixel[2] = uint8_t(colour.red());
        }
    return bitmap;
}

// ShowFrame on a worker while the GUI thread runs its event loop.
bool ShowOnWorker(TPreviewer& previewer, const TBitmap24& bitmap, int64_t pts) {
    std::atomic<bool> done{false};
    bool shown = false;
    std::thread worker([&] {
        shown = previewer.ShowFrame(bitmap, 1, pts);
        done = true;
    });
    test::WaitFor([&] { return done.load(); });
    worker.join();
    return shown;
}

void SendMouse(QWidget* window, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(local), QPointF(window->mapToGlobal(local)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

TEST(PreviewerWindow, ShowsEachFrameUnderItsTimeUntilTheUserClosesIt) {
    DeclareMainThread();
    InstallGuiSyncDispatcher();
    std::unique_ptr<TPreviewer> previewer = CreateFormPreviewer();
    EXPECT_EQ(PreviewWindow(), nullptr) << "no window before the first frame";

    EXPECT_TRUE(ShowOnWorker(*previewer, *Filled(64, 48, Qt::red), 62500000));
    TfrmPreviewer* window = PreviewWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "00:01:02.500");
    EXPECT_EQ(window->size(), QSize(64, 48));
    EXPECT_EQ(window->parentWidget(), nullptr);
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((window->geometry().center() - centre).manhattanLength(), 1);
    EXPECT_EQ(window->grab().toImage().pixelColor(10, 10), QColor(Qt::red));

    // A frame of another size is drawn as it is; the window keeps the first frame's size.
    EXPECT_TRUE(ShowOnWorker(*previewer, *Filled(32, 24, Qt::green), 70000000));
    EXPECT_EQ(window->windowTitle(), "00:01:10.000");
    EXPECT_EQ(window->size(), QSize(64, 48));
    EXPECT_EQ(window->grab().toImage().pixelColor(10, 10), QColor(Qt::green));

    // Any point of the picture drags the window.
    const QPoint start = window->pos();
    SendMouse(window, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    SendMouse(window, QEvent::MouseMove, {50, 35}, Qt::LeftButton);
    SendMouse(window, QEvent::MouseButtonRelease, {50, 35}, Qt::NoButton);
    EXPECT_EQ(window->pos(), start + QPoint(30, 15));

    // Closed by the user: frames are refused and the window shows no further one.
    window->close();
    EXPECT_TRUE(previewer->Closed());
    EXPECT_FALSE(ShowOnWorker(*previewer, *Filled(64, 48, Qt::blue), 80000000));
    EXPECT_EQ(window->windowTitle(), "00:01:10.000");
    EXPECT_EQ(window->grab().toImage().pixelColor(10, 10), QColor(Qt::green));
    previewer.reset();
    EXPECT_EQ(PreviewWindow(), nullptr) << "freed with its previewer";
    RemoveGuiSyncDispatcher();
}

} // namespace
} // namespace cw
