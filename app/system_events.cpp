/*
 * Turns SIGTERM, SIGINT and resume from sleep into Qt signals. The signal handler only writes a
 * byte to a process-wide non-blocking pipe. A socket notifier on the read end drains the pipe on
 * the event loop and emits terminateRequested, and logind's PrepareForSleep on the system bus
 * drives resumed.
 */
#include "system_events.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <csignal>

namespace wexo {

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe calls here; a full pipe loses nothing that
    // matters (one byte is enough to end).
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

}  // namespace

SystemEvents::SystemEvents(QObject* parent) : QObject(parent) {
    if (g_signalPipe[0] < 0 && pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_signalPipe[0] = -1;
    if (g_signalPipe[0] >= 0) {
        m_pNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_pNotifier, &QSocketNotifier::activated, this, [this] {
            char bytes[16];
            // Every byte is drained so that several signals arriving together give one emission;
            // because the read end is non-blocking, the loop stops once the pipe is empty.
            while (read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            emit terminateRequested();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        // Handlers are installed only when the pipe exists; otherwise both signals keep their
        // default action.
        sigaction(SIGINT, &action, nullptr);
    }
    QDBusConnection::systemBus().connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(OnPrepareForSleep(bool)));
}

SystemEvents::~SystemEvents() {
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
}

void SystemEvents::OnPrepareForSleep(bool sleeping) {
    // PrepareForSleep carries true before sleeping and false after waking, and only the waking is
    // reported.
    if (!sleeping) emit resumed();
}

}  // namespace wexo
