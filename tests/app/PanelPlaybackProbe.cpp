// The window program's start cut down to what a Wayland session changes, for
// WaylandSessionTest.cpp: Qt's platform is chosen as clipwright chooses it, then the preview
// window plays the file named by the argument. Once its picture shows in the panel (or after a
// generous limit), it writes on standard output, a "name=value" line each, and ends:
//   platform=NAME       the platform Qt runs on
//   playing=0|1         whether the player plays
//   panel-window=0|1    whether the panel handed the player its native window to draw into
//   panel-centre=R,G,B  the colour in the middle of that window as the X server holds it:
//                       what the user sees there ("none" off X11)
#include "startup/DisplayPlatform.h"
#include "startup/GuiSyncDispatcher.h"
#include "widgets/PlayerPanel.h"
#include "widgets/VideoPanel.h"
#include "windows/frmPreview.h"

#include "util/SyncCall.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr qint64 kGiveUpMs = 30000;

// The colour of the middle pixel of the surface's window as the X server holds it, or "none"
// (not on X11, or the window not shown). Read from the window itself: with XWayland the
// screen's root holds none of the windows' pictures.
std::string CentreColour(const cw::TVideoSurface& surface) {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || !surface.isVisible())
        return "none";
    xcb_connection_t* connection = x11->connection();
    const xcb_get_image_cookie_t cookie = xcb_get_image(
        connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(surface.winId()),
        static_cast<int16_t>(surface.width() / 2), static_cast<int16_t>(surface.height() / 2), 1, 1,
        ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    if (reply == nullptr)
        return "none";
    // XWayland's windows are 24-bit true colour, 4 bytes a pixel: blue, green, red, unused.
    std::string colour = "none";
    if (reply->depth == 24 && xcb_get_image_data_length(reply) >= 4) {
        const uint8_t* pixel = xcb_get_image_data(reply);
        colour = std::to_string(pixel[2]) + "," + std::to_string(pixel[1]) + "," +
                 std::to_string(pixel[0]);
    }
    std::free(reply);
    return colour;
}

bool IsBlack(const std::string& colour) {
    return colour == "0,0,0";
}

} // namespace

int main(int argc, char* argv[]) {
    cw::UseDisplayPlatform(argc, argv);
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication app(argc, argv);
    if (QApplication::arguments().size() != 2) {
        std::fputs("usage: panel_playback_probe FILE\n", stderr);
        return 2;
    }
    cw::DeclareMainThread();
    cw::InstallGuiSyncDispatcher();
    int status;
    {
        cw::TfrmPreview preview(QApplication::arguments()[1],
                                QApplication::applicationDirPath() + QStringLiteral("/Dll/"),
                                nullptr);
        const auto* surface =
            preview.findChild<cw::TVideoPanel*>(QStringLiteral("panPreview"))->Surface();
        QElapsedTimer clock;
        clock.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const bool playing = preview.Panel()->Player().Playing();
            // A panel that kept its window leaves the player one of its own: nothing to wait for.
            const std::string centre = CentreColour(*surface);
            const bool shown = playing && (!surface->isVisible() || !IsBlack(centre));
            if (!shown && clock.elapsed() < kGiveUpMs)
                return;
            std::printf("platform=%s\nplaying=%d\npanel-window=%d\npanel-centre=%s\n",
                        qPrintable(QGuiApplication::platformName()), playing ? 1 : 0,
                        surface->isVisible() ? 1 : 0, centre.c_str());
            std::fflush(stdout);
            QCoreApplication::exit(shown ? 0 : 1);
        });
        poll.start(50);
        preview.show();
        status = QApplication::exec();
    }
    cw::RemoveGuiSyncDispatcher();
    return status;
}
