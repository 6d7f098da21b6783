// The desktop notice at the end of a long batch, asked of a stand-in notification service on
// a private bus that a dbus-daemon of the test's own runs.
#include "windows/frmMain.h"

#include "UrlCatcher.h"
#include "WindowTestSupport.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace cw {

// Records what the window asks of the notification service.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct rNotice {
        QString Summary, Body;
        QStringList Actions;
    };
    QList<rNotice> Notices;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        Notices.append({summary, body, actions});
        return static_cast<uint>(Notices.size());
    }
};

// Receives the folder the window opens instead of starting a file manager.
namespace {

using test::Find;

const char* const kPath = "/org/freedesktop/Notifications";
const char* const kService = "org.freedesktop.Notifications";

// A message bus of its own, without the desktop's services (nothing is started on demand).
class TPrivateBus {
public:
    explicit TPrivateBus(const test::TTempFolder& folder) {
        const QString config = QString::fromStdString(folder.File("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:path=" +
                   QByteArray::fromStdString(folder.File("bus")) +
                   "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/><allow own=\"*\"/>"
                   "</policy></busconfig>\n");
        file.close();
        Daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                       QStringLiteral("--config-file=") + config});
        if (Daemon_.waitForReadyRead(30000))
            Address = QString::fromUtf8(Daemon_.readLine()).trimmed();
    }
    ~TPrivateBus() {
        Daemon_.kill();
        Daemon_.waitForFinished();
    }
    QString Address; // empty when the daemon did not start

private:
    QProcess Daemon_;
};

// Only a batch of at least NoticeAfterMs that ends while another window is active is announced
// (the window's own is checked by message order: a connection's messages arrive in the order
// sent, so a notice of an earlier batch would be the first one recorded). Clicking the notice
// opens the output folder once; where the service is gone, a batch ends as always.
TEST(BatchNotice, ALongBatchEndingUnseenIsAnnouncedAndItsClickOpensTheFolder) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    test::TTempFolder scratch;
    TPrivateBus bus(scratch);
    ASSERT_FALSE(bus.Address.isEmpty());
    QDBusConnection service = QDBusConnection::connectToBus(bus.Address, "notification-service");
    NotificationService notices;
    ASSERT_TRUE(service.registerObject(kPath, &notices, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(service.registerService(kService));

    const QString out = QString::fromStdString(scratch.File("out"));
    rMainWindowSetup setup;
    setup.SettingsFile = QString::fromStdString(scratch.File("Clipwright.conf"));
    test::WriteWindowSettings(setup.SettingsFile, out, false, false);
    setup.NoticeAfterMs = 0;
    setup.NotificationBus = bus.Address;
    QStringList files;
    for (const char* name : {"one.wav", "two.wav", "three.wav", "four.wav"}) {
        ASSERT_TRUE(test::MakeToneFile(scratch.File(name), 1.0));
        files << QString::fromStdString(scratch.File(name));
    }
    auto frm = test::ShownMainWindow(setup);
    Find<QComboBox>(*frm, "cbFormats")->setCurrentIndex(3); // MP3
    QWidget other;
    // Converts what the list holds after a batch ended with the window active, or not.
    auto convert = [&](bool seen) {
        QWidget* active = seen ? static_cast<QWidget*>(frm.get()) : &other;
        active->show();
        active->activateWindow();
        test::WaitFor([&] { return QApplication::activeWindow() == active; });
        test::ConvertAndWait(*frm);
    };

    test::AddFilesAndWait(*frm, {files[0]});
    convert(true);
    test::AddFilesAndWait(*frm, {files[1], files[2]});
    // Past the end: that file fails.
    test::EditRecord(*frm, 2, [](rInputStreamInfo& record) { record.TrimStart = 5000; });
    convert(false);
    test::WaitFor([&] { return !notices.Notices.isEmpty(); });
    ASSERT_EQ(notices.Notices.size(), 1);
    EXPECT_EQ(notices.Notices[0].Summary.toStdString(), "Conversion finished");
    EXPECT_EQ(notices.Notices[0].Body.toStdString(), "1 file converted, 1 failed.");
    EXPECT_EQ(notices.Notices[0].Actions.value(0).toStdString(), "default");

    test::TUrlCatcher opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "Open");
    for (const auto& [id, action] :
         {std::pair{7u, "default"}, std::pair{1u, "other"}, std::pair{1u, "default"}}) {
        QDBusMessage click =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        click << id << QString::fromLatin1(action);
        service.send(click);
    }
    test::WaitFor([&] { return !opened.Urls.isEmpty(); });
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(opened.Urls.size(), 1) << "only the click on this notice's body";
    EXPECT_EQ(QDir(opened.Urls[0].toLocalFile()), QDir(out));

    service.unregisterService(kService);
    Find<QAction>(*frm, "actRemoveAll")->trigger();
    test::AddFilesAndWait(*frm, {files[3]});
    convert(false);
    EXPECT_EQ(frm->QueueModel().At(0).Status, TFileStatus::fsDone);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QDBusConnection::disconnectFromBus("notification-service");
}

} // namespace
} // namespace cw

#include "BatchNoticeTest.moc"
