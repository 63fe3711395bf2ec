#pragma once
// The program's only ways to ask or tell the user something: the modal
// message box, the timed status text and the folder question. The GUI
// implements them with windows; TConsoleUserInterface serves the
// command-line program and TScriptedUserInterface the tests.

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace quorta::inline platform {

// Kinds of message (the icon shown); any other value shows no icon.
enum TMsgKind : int { mkWarning = 0, mkError = 1, mkInformation = 2, mkConfirmation = 3 };

// Buttons, a bit set.
enum TMsgButton : int {
  mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64, mbHelp = 1024,
};
inline constexpr int mbYesNo = mbYes | mbNo;
inline constexpr int mbOKCancel = mbOK | mbCancel;
inline constexpr int mbYesNoCancel = mbYes | mbNo | mbCancel;

// Result codes: the button pressed; closing the box any other way gives mrCancel.
enum TMsgResult : int {
  mrNone = 0, mrOK = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7, mrHelp = 9,
};

// The result code of a single button bit; mrNone for anything else.
int ResultOfButton(int button);

struct TScreenSize {
  int Width = 1920;
  int Height = 1080;
};

struct TMessageBoxRequest {
  std::string caption;  // the product title
  std::string text;     // line feeds separate lines
  int kind = mkInformation;
  int buttons = mbOK;
  int textId = -1;  // the text id the text came from, -1 when given as text
};

class TUserInterface {
 public:
  virtual ~TUserInterface() = default;

  // Shows the modal message box; returns a TMsgResult.
  virtual int MessageBox(const TMessageBoxRequest& request) = 0;

  // A plain error box for failures that happen before any texts are loaded
  // (the languages file itself).
  virtual void SystemErrorBox(const std::string& caption, const std::string& text) = 0;

  // Shows text for durationMs in status panel 0 (left) or 1 (middle); an
  // empty text clears the panel.
  virtual void StatusText(int durationMs, int panel, const std::string& text) = 0;

  // Asks for a folder; no value when the user cancels.
  virtual std::optional<std::string> AskFolder(const std::string& caption, const std::string& startFolder) = 0;

  // Brings an open message box to the front, if there is one.
  virtual void BringMessageBoxToFront() {}

  // Size of the screen that windows are placed on; without a screen a
  // common desktop size.
  virtual TScreenSize ScreenSize() const { return {}; }
};

// Command-line use: writes messages and status texts to the error stream and
// never waits for an answer. A question is answered with the safest button
// the box offers (Cancel, No, Abort, OK, Ignore, Retry, Yes, Help in that
// order), or with Yes/OK when AssumeYes is set (the CLI's --yes switch).
class TConsoleUserInterface final : public TUserInterface {
 public:
  explicit TConsoleUserInterface(bool assumeYes = false, bool quiet = false)
      : assumeYes_(assumeYes), quiet_(quiet) {}

  int MessageBox(const TMessageBoxRequest& request) override;
  void SystemErrorBox(const std::string& caption, const std::string& text) override;
  void StatusText(int durationMs, int panel, const std::string& text) override;
  std::optional<std::string> AskFolder(const std::string& caption, const std::string& startFolder) override;

  // The answer the box gets without asking.
  static int AutomaticAnswer(int buttons, bool assumeYes);

 private:
  bool assumeYes_;
  bool quiet_;
};

// Tests: records every call and answers from queues given in advance. With
// no answer queued, a message box is "closed" (mrCancel) and a folder
// question cancelled.
class TScriptedUserInterface final : public TUserInterface {
 public:
  struct StatusCall {
    int durationMs;
    int panel;
    std::string text;
  };
  struct ErrorBoxCall {
    std::string caption;
    std::string text;
  };

  int MessageBox(const TMessageBoxRequest& request) override;
  void SystemErrorBox(const std::string& caption, const std::string& text) override;
  void StatusText(int durationMs, int panel, const std::string& text) override;
  std::optional<std::string> AskFolder(const std::string& caption, const std::string& startFolder) override;

  TScreenSize ScreenSize() const override { return screen; }

  TScreenSize screen{1600, 900};
  std::deque<int> messageAnswers;
  std::deque<std::optional<std::string>> folderAnswers;

  std::vector<TMessageBoxRequest> messages;
  std::vector<ErrorBoxCall> errorBoxes;
  std::vector<StatusCall> statusTexts;
  std::vector<std::string> folderQuestions;
};

}  // namespace quorta::platform
