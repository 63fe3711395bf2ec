#pragma once
// What the commands that touch devices or files share: the program's settings
// (console user interface: messages to stderr, questions answered safely), the
// main-thread message loop the threads report through, and Ctrl+C / SIGTERM
// turned into a stop request.

#include <atomic>
#include <string>

#include "platform/MainThreadDispatcher.h"
#include "settings/ProgSettings.h"
#include "platform/UserInterface.h"

namespace quorta::cli {

// Messages and questions as the console shows them (stderr, safe answers);
// the threads' status lines, meant for a window's status bar, are left out.
class TCliUserInterface final : public TUserInterface {
 public:
  int MessageBox(const TMessageBoxRequest& request) override { return console_.MessageBox(request); }
  void SystemErrorBox(const std::string& caption, const std::string& text) override {
    console_.SystemErrorBox(caption, text);
  }
  void StatusText(int, int, const std::string&) override {}
  std::optional<std::string> AskFolder(const std::string& caption, const std::string& startFolder) override {
    return console_.AskFolder(caption, startFolder);
  }

 private:
  TConsoleUserInterface console_;
};

class TCliSession {
 public:
  TCliSession();
  ~TCliSession();
  TCliSession(const TCliSession&) = delete;
  TCliSession& operator=(const TCliSession&) = delete;

  TProgSettings& Settings() { return settings_; }
  TLoopDispatcher& Dispatcher() { return dispatcher_; }
  // Set once Ctrl+C or SIGTERM arrived.
  static bool StopRequested();

 private:
  TCliUserInterface userInterface_;
  TProgSettings& settings_;
  TLoopDispatcher dispatcher_;
};

// Device texts for the terminal: what the program stores is UTF-8 already.
std::string DeviceAddressText(int protocol, int port, const std::string& addressText);

}  // namespace quorta::cli
