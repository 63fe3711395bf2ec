#pragma once
// Turns the signals that ask a program to end (SIGTERM from a session's end
// or a service manager, SIGHUP when its terminal goes away) into a call on
// the Qt event loop, where the program can stop a recording cleanly and save
// its pages instead of dying in the middle of a write.
//
// A signal handler may only write to a descriptor; the watcher reads the
// other end of that pipe with a socket notifier. One watcher at a time.

#include <QObject>

#include <csignal>

#include <functional>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace quorta::inline gui {

class TTerminationSignals : public QObject {
 public:
  // Installs the handlers; the previous ones come back with the destructor.
  explicit TTerminationSignals(std::initializer_list<int> signalNumbers, QObject* parent = nullptr);
  ~TTerminationSignals() override;
  TTerminationSignals(const TTerminationSignals&) = delete;
  TTerminationSignals& operator=(const TTerminationSignals&) = delete;

  // Whether the handlers are in place (false when another watcher exists or
  // the pipe could not be made).
  bool Installed() const { return installed_; }

  // Called on the event loop with the signal's number.
  std::function<void(int signalNumber)> OnSignal;

 private:
  void ReadSignals();

  std::vector<int> signalNumbers_;
  std::vector<struct sigaction> previous_;
  int readFd_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  bool installed_ = false;
};

}  // namespace quorta::gui
