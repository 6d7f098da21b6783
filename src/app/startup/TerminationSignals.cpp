#include "startup/TerminationSignals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace cw {

namespace {

// The write end of a socket pair the handler wakes the GUI thread through: writing is all
// a signal handler may safely do.
int WakeFd = -1;

void OnTerminationSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(WakeFd, &byte, 1);
    errno = saved;
}

} // namespace

void CloseOnTerminationSignals(QWidget& window) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return; // the signals keep their default action
    WakeFd = fds[0];
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, fds] {
        char bytes[16];
        while (::read(fds[1], bytes, sizeof bytes) > 0) {
        }
        window.close();
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

} // namespace cw
