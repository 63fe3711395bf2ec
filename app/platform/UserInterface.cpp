/*
 * Carries out the user interface for two uses that never show a window. The console one answers
 * every question at once by a fixed button order and writes messages to standard error. The
 * scripted one records each call and answers from queues that a test fills beforehand.
 */
#include "platform/UserInterface.h"

#include <fmt/format.h>

#include <cstdio>

namespace quorta::inline platform {

// Only single bits map; a combined value such as mbYesNo (3) falls to the default and gives
// mrNone.
int ResultOfButton(int button) {
  switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOK;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbHelp: return mrHelp;
    default: return mrNone;
  }
}

namespace {

const char* KindName(int kind) {
  switch (kind) {
    case mkWarning: return "Warning";
    case mkError: return "Error";
    case mkInformation: return "Information";
    case mkConfirmation: return "Question";
    default: return "Message";
  }
}

}  // namespace

int TConsoleUserInterface::AutomaticAnswer(int buttons, bool assumeYes) {
  if (assumeYes) {
    // With assumeYes, a box without Yes or OK still gets the ordered choice below. For example,
    // mbOKCancel gives mrOK with assumeYes and mrCancel without it.
    if (buttons & mbYes) return mrYes;
    if (buttons & mbOK) return mrOK;
  }
  for (const int button : {mbCancel, mbNo, mbAbort, mbOK, mbIgnore, mbRetry, mbYes, mbHelp}) {
    if (buttons & button) return ResultOfButton(button);
  }
  return mrCancel;  // a box without buttons can only be closed
}

int TConsoleUserInterface::MessageBox(const TMessageBoxRequest& request) {
  const int answer = AutomaticAnswer(request.buttons, assumeYes_);
  // quiet only silences the output; the answer is the same either way.
  if (!quiet_) fmt::print(stderr, "{}: {}\n", KindName(request.kind), request.text);
  return answer;
}

void TConsoleUserInterface::SystemErrorBox(const std::string& caption, const std::string& text) {
  // Error boxes are printed even in quiet mode.
  fmt::print(stderr, "{}: {}\n", caption, text);
}

void TConsoleUserInterface::StatusText(int /*durationMs*/, int /*panel*/, const std::string& text) {
  // An empty text, which clears the panel in a window, prints nothing here; the duration and the
  // panel are ignored.
  if (!quiet_ && !text.empty()) fmt::print(stderr, "{}\n", text);
}

std::optional<std::string> TConsoleUserInterface::AskFolder(const std::string& /*caption*/,
                                                            const std::string& /*startFolder*/) {
  // The answer is always the cancelled one, since the console cannot ask.
  return std::nullopt;
}

int TScriptedUserInterface::MessageBox(const TMessageBoxRequest& request) {
  // The request is recorded before the queue is checked, so unanswered boxes are listed too.
  messages.push_back(request);
  if (messageAnswers.empty()) return mrCancel;
  const int answer = messageAnswers.front();
  messageAnswers.pop_front();
  return answer;
}

void TScriptedUserInterface::SystemErrorBox(const std::string& caption, const std::string& text) {
  errorBoxes.push_back({caption, text});
}

void TScriptedUserInterface::StatusText(int durationMs, int panel, const std::string& text) {
  statusTexts.push_back({durationMs, panel, text});
}

std::optional<std::string> TScriptedUserInterface::AskFolder(const std::string& caption,
                                                             const std::string& /*startFolder*/) {
  folderQuestions.push_back(caption);
  if (folderAnswers.empty()) return std::nullopt;
  // A queued empty answer is also consumed and gives a cancelled question.
  auto answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

}  // namespace quorta::platform
