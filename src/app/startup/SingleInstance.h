#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace cw {

// One window per list: a start that finds a window already running on the same list file (the
// same user and state folder) hands its files to that window and ends; the window adds them
// as a drop of them does and comes to the front.
class TSingleInstance : public QObject {
    Q_OBJECT

public:
    // queueFile: the list file the window keeps (DefaultQueueFile); it names the meeting place.
    explicit TSingleInstance(const QString& queueFile, QObject* parent = nullptr);

    // True when a running window took urls (then this start ends); false when none runs.
    bool HandOver(const QList<QUrl>& urls) const;
    // Waits for later starts' files, which arrive through FilesHandedOver. False when the
    // meeting place cannot be made (the window then runs on its own).
    bool Listen();

signals:
    void FilesHandedOver(const QList<QUrl>& urls);

private:
    void Receive();
    void Take(QLocalSocket* socket);

    QString Name_;
    QLocalServer* Server_ = nullptr;
};

} // namespace cw
