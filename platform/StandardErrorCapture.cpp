#include "platform/StandardErrorCapture.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StandardErrorCapture::StandardErrorCapture() {
  std::fflush(stderr);
  FILE* held = std::tmpfile();
  if (!held) return;  // nothing is held back: standard error stays as it is
  holding_ = ::dup(::fileno(held));
  std::fclose(held);
  saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (holding_ < 0 || saved_ < 0 || ::dup2(holding_, STDERR_FILENO) < 0) {
    if (holding_ >= 0) ::close(holding_);
    if (saved_ >= 0) ::close(saved_);
    holding_ = saved_ = -1;
  }
}

StandardErrorCapture::~StandardErrorCapture() {
  if (saved_ < 0) return;
  const QByteArray held = finish();
  if (!held.isEmpty()) {
    std::fwrite(held.constData(), 1, static_cast<size_t>(held.size()), stderr);
    std::fflush(stderr);
  }
}

QByteArray StandardErrorCapture::finish() {
  if (saved_ < 0) return {};
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  saved_ = -1;
  QByteArray held;
  char buffer[4096];
  ::lseek(holding_, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(holding_, buffer, sizeof buffer)) > 0;) held.append(buffer, n);
  ::close(holding_);
  holding_ = -1;
  return held;
}
