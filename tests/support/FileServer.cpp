/*
 * Runs TSlowFileServer. The constructor opens a loopback listener on a port the system picks and
 * starts a feeder thread that runs Serve. Serve accepts one connection, sends the head bytes at
 * once, then sends the rest a byte at a time. The destructor sets Done_ and joins the thread
 * before closing the listener, so Serve must notice Done_ within one poll or sleep step.
 */
#include "support/FileServer.h"

#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cw::test {

TSlowFileServer::TSlowFileServer(const std::string& fileName, size_t headBytes,
                                 std::chrono::milliseconds byteInterval)
    : Bytes_(FileBytes(fileName)), HeadBytes_(std::min(headBytes, Bytes_.size())),
      ByteInterval_(byteInterval) {
    Listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so bind takes any free port and getsockname reads it back; if any step
    // fails, Port_ stays 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(Listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(Listener_, 1) == 0 &&
        getsockname(Listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        Port_ = ntohs(address.sin_port);
    Feeder_ = std::thread([this] { Serve(); });
}

TSlowFileServer::~TSlowFileServer() {
    Done_ = true;
    Feeder_.join();
    close(Listener_);
}

void TSlowFileServer::Serve() {
    pollfd waiting{Listener_, POLLIN, 0};
    // The 50 ms poll timeout lets the destructor end the wait even when no reader ever connects.
    while (!Done_ && poll(&waiting, 1, 50) == 0) {
    }
    if (Done_)
        return;
    const int out = accept(Listener_, nullptr, nullptr);
    size_t sent = HeadBytes_;
    bool ok = out >= 0 && send(out, Bytes_.data(), sent, MSG_NOSIGNAL) == ssize_t(sent);
    while (ok && !Done_) {
        // With a zero interval this only sleeps in 20 ms steps, keeping the connection open until
        // the server goes. Otherwise it sends one byte per interval and leaves once the last byte
        // is out.
        const bool trickles = ByteInterval_.count() > 0 && sent < Bytes_.size();
        std::this_thread::sleep_for(trickles ? ByteInterval_ : std::chrono::milliseconds(20));
        if (trickles)
            ok = send(out, Bytes_.data() + sent++, 1, MSG_NOSIGNAL) == 1;
        else if (ByteInterval_.count() > 0)
            break; // all of it sent
    }
    close(out);
}

} // namespace cw::test
