#include "startup/TerminationSignals.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace cw {

namespace {

// The write end of a socket pair the handler wakes the GUI thread through: writing is all
// a signal handler may safely do. The byte written is the signal's number.
int WakeFd = -1;

void OnTerminationSignal(int signal) {
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] ssize_t written = ::write(WakeFd, &byte, 1);
    errno = saved;
}

} // namespace

void WatchTerminationSignals(QObject& context, std::function<void(int signal)> onSignal) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return; // the signals keep their default action
    WakeFd = fds[0];
    auto* notifier = new QSocketNotifier(fds[1], QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context, [onSignal, fds] {
        char bytes[16];
        ssize_t count;
        while ((count = ::read(fds[1], bytes, sizeof bytes)) > 0)
            for (ssize_t i = 0; i < count; ++i)
                onSignal(static_cast<unsigned char>(bytes[i]));
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace cw
