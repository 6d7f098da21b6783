#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>

// The end of a long batch announced on the desktop, through the freedesktop notification
// service (org.freedesktop.Notifications) on a D-Bus bus. Where no such service runs the
// notice is simply not shown.
namespace cw {

// The notice's text: how many files converted (warned of them with a warning) and how many
// failed.
QString BatchNoticeText(int converted, int warned, int failed);

// One notice at a time, on the GUI thread.
class TBatchNotice : public QObject {
    Q_OBJECT

public:
    // busAddress: the bus whose notification service is asked; empty: the session bus.
    explicit TBatchNotice(const QString& busAddress, QObject* parent = nullptr);
    ~TBatchNotice() override;

    // Asks the service to show summary and body, replacing a notice of this object still on
    // screen. onClick runs when the user clicks the notice. Returns at once: the service is
    // never waited for.
    void Show(const QString& summary, const QString& body, std::function<void()> onClick);

private slots:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection Bus_;
    QString PrivateBus_; // the name of the connection this object opened; empty: the session bus
    uint Shown_ = 0;     // the service's id of the notice on screen; 0: none
    std::function<void()> OnClick_;
};

} // namespace cw
