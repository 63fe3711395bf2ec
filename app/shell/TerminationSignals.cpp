/*
 * Turns signals into calls on the Qt event loop through a pipe. The constructor makes a
 * non-blocking pipe, publishes its write end in signalWriteFd for the handler, and watches the
 * read end with a socket notifier. The handler writes each signal's number as one byte, and
 * ReadSignals drains the pipe and hands each number to OnSignal. Because the write end is one
 * global, only the first live watcher installs; the destructor restores the saved handlers before
 * closing both ends.
 */
#include "shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace quorta::inline gui {
namespace {

// The write end of the watcher's pipe, for the handler (which cannot reach
// an object); -1 while no watcher exists.
std::atomic<int> signalWriteFd{-1};

extern "C" void WriteSignalNumber(int signalNumber) {
  // write may change errno, and the interrupted code may be in the middle of reading it, so the
  // handler puts the old value back.
  const int savedErrno = errno;
  const int fd = signalWriteFd.load();
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds enough wake-ups; the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
  }
  errno = savedErrno;
}

}  // namespace

TTerminationSignals::TTerminationSignals(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent), signalNumbers_(signalNumbers) {
  int fds[2];
  // With a watcher already present or no pipe, nothing is installed and OnSignal never fires.
  if (signalWriteFd.load() >= 0 || ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  readFd_ = fds[0];
  signalWriteFd.store(fds[1]);
  notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadSignals(); });

  struct sigaction action {};
  action.sa_handler = WriteSignalNumber;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal elsewhere resume instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  previous_.resize(signalNumbers_.size());
  for (std::size_t i = 0; i < signalNumbers_.size(); ++i) ::sigaction(signalNumbers_[i], &action, &previous_[i]);
  installed_ = true;
}

TTerminationSignals::~TTerminationSignals() {
  if (!installed_) return;
  for (std::size_t i = 0; i < signalNumbers_.size(); ++i) ::sigaction(signalNumbers_[i], &previous_[i], nullptr);
  // The old handlers are back first, and the exchange leaves -1, so a late handler finds no
  // descriptor to write to.
  const int writeFd = signalWriteFd.exchange(-1);
  ::close(writeFd);
  delete notifier_;
  ::close(readFd_);
}

void TTerminationSignals::ReadSignals() {
  unsigned char numbers[16];
  ssize_t count = 0;
  // The non-blocking read returns -1 once the pipe is empty, so the loop drains every byte, 16 at
  // a time, and the notifier does not fire again for old data.
  while ((count = ::read(readFd_, numbers, sizeof numbers)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      if (OnSignal) OnSignal(numbers[i]);
    }
  }
}

}  // namespace quorta::gui
