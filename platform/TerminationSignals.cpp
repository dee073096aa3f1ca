#include "platform/TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Log.h"

namespace {
int pipeEnds[2] = {-1, -1};
volatile std::sig_atomic_t received = 0;

// Only what is safe inside a signal handler: a write to the pipe.
void onSignal(int number) {
  if (received) _exit(128 + number);
  received = number;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}
}  // namespace

bool TerminationSignals::quitApplicationOnSignals() {
  if (pipeEnds[0] >= 0) return true;
  if (!QCoreApplication::instance() || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    Log::write(QStringLiteral("TerminationSignals: cannot watch the stop signals"));
    return false;
  }
  auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char byte = 0;
    while (::read(pipeEnds[0], &byte, 1) > 0) {
    }
    Log::writef("stopping on signal %d", static_cast<int>(received));
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
  return true;
}
