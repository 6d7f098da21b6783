#include "startup/SingleInstance.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace cw {
namespace {

// A hand-over is a few lines on a local socket: long waits would only mean a hung window.
constexpr int kConnectMs = 1000;
constexpr int kTransferMs = 5000;

// The socket's name: one per user (the folder is the user's) and list file.
QString MeetingName(const QString& queueFile) {
    const QByteArray path = QFileInfo(queueFile).absoluteFilePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(path, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("clipwright-") + QString::fromLatin1(hash.left(24));
}

} // namespace

TSingleInstance::TSingleInstance(const QString& queueFile, QObject* parent)
    : QObject(parent), Name_(MeetingName(queueFile)) {
}

bool TSingleInstance::HandOver(const QList<QUrl>& urls) const {
    QLocalSocket socket;
    socket.connectToServer(Name_);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    // One address a line, fully encoded (no line breaks inside); an empty list still brings
    // the window to the front.
    QByteArray lines;
    for (const QUrl& url : urls)
        lines += url.toEncoded() + '\n';
    socket.write(lines);
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState ||
           socket.waitForDisconnected(kTransferMs);
}

bool TSingleInstance::Listen() {
    Server_ = new QLocalServer(this);
    Server_->setSocketOptions(QLocalServer::UserAccessOption);
    // HandOver found nobody there: a socket left behind is a crashed window's.
    QLocalServer::removeServer(Name_);
    if (!Server_->listen(Name_))
        return false;
    connect(Server_, &QLocalServer::newConnection, this, &TSingleInstance::Receive);
    return true;
}

void TSingleInstance::Receive() {
    while (QLocalSocket* socket = Server_->nextPendingConnection()) {
        // A short hand-over may be over before its connection is seen here.
        if (socket->state() == QLocalSocket::UnconnectedState)
            Take(socket);
        else
            connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Take(socket); });
    }
}

void TSingleInstance::Take(QLocalSocket* socket) {
    QList<QUrl> urls;
    for (const QByteArray& line : socket->readAll().split('\n'))
        if (!line.isEmpty())
            urls.append(QUrl::fromEncoded(line));
    socket->deleteLater();
    emit FilesHandedOver(urls);
}

} // namespace cw
