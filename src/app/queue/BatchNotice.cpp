/*
 * Sends desktop notices as asynchronous Notify calls on a D-Bus connection, opened on either the
 * session bus or a private connection to a given address. The constructor subscribes to the
 * service's ActionInvoked and NotificationClosed signals. Show records the id the service returns
 * in Shown_, and both slots match incoming ids against it. Shown_ is also passed as the id to
 * replace, so each Show takes the place of this object's notice still on screen.
 */
#include "queue/BatchNotice.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace cw {

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
// The action a click on the notice's body invokes.
const char* const kDefaultAction = "default";

// An empty address means the shared session bus; any other address gets a connection under the
// name the caller passes, which the destructor later closes.
QDBusConnection OpenBus(const QString& address, const QString& name) {
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, name);
}

} // namespace

// %n takes its plural form from converted, and the args fill %1 and %2 in order: converted 5,
// warned 1, failed 2 gives "5 file(s) converted (1 with a warning), 2 failed." with the plural
// resolved.
QString BatchNoticeText(int converted, int warned, int failed) {
    if (warned > 0 && failed > 0)
        return TBatchNotice::tr("%n file(s) converted (%1 with a warning), %2 failed.", nullptr,
                                converted)
            .arg(warned)
            .arg(failed);
    if (warned > 0)
        return TBatchNotice::tr("%n file(s) converted (%1 with a warning).", nullptr, converted)
            .arg(warned);
    if (failed > 0)
        return TBatchNotice::tr("%n file(s) converted, %1 failed.", nullptr, converted).arg(failed);
    return TBatchNotice::tr("%n file(s) converted.", nullptr, converted);
}

TBatchNotice::TBatchNotice(const QString& busAddress, QObject* parent)
    : QObject(parent),
      Bus_(OpenBus(busAddress,
                   QStringLiteral("clipwright-notice-%1").arg(reinterpret_cast<quintptr>(this)))) {
    if (!busAddress.isEmpty())
        PrivateBus_ = Bus_.name();
    // Without a connection no signals are subscribed, and Show returns before sending anything.
    if (!Bus_.isConnected())
        return;
    // The service raises these for every client's notices; the ids tell ours apart.
    Bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(ActionInvoked(uint, QString)));
    Bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(NotificationClosed(uint, uint)));
}

TBatchNotice::~TBatchNotice() {
    if (!PrivateBus_.isEmpty())
        QDBusConnection::disconnectFromBus(PrivateBus_);
}

void TBatchNotice::Show(const QString& summary, const QString& body,
                        std::function<void()> onClick) {
    if (!Bus_.isConnected())
        return;
    const QString appId = QGuiApplication::desktopFileName();
    QVariantMap hints;
    if (!appId.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), appId);
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Notify's arguments: app name, id to replace (0 asks for a new notice), icon, summary, body,
    // action key and label pairs, hints, and a timeout of -1 for the service's default.
    notify << QGuiApplication::applicationDisplayName() << Shown_ << appId << summary << body
           << QStringList{QString::fromLatin1(kDefaultAction), tr("Open Folder")} << hints << -1;
    OnClick_ = std::move(onClick);
    // A missing service answers with an error, which leaves Shown_ at no notice.
    auto* watcher = new QDBusPendingCallWatcher(Bus_.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<uint> reply = *call;
                if (reply.isValid())
                    Shown_ = reply.value();
                call->deleteLater();
            });
}

void TBatchNotice::ActionInvoked(uint id, const QString& action) {
    // Id 0 never matches, and only the body-click action runs the callback.
    if (id == 0 || id != Shown_ || action != QLatin1String(kDefaultAction) || !OnClick_)
        return;
    OnClick_();
}

void TBatchNotice::NotificationClosed(uint id, uint) {
    // Once the notice is closed, the next Show asks for a new one instead of replacing it.
    if (id != 0 && id == Shown_)
        Shown_ = 0;
}

} // namespace cw
