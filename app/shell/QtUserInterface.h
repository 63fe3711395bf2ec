#pragma once
// The window side of TUserInterface: the program's message box window, a
// plain error box, status texts handed to the main window's status bar, the
// folder dialog and the size of the primary screen.
//
// Use: create it after the settings object and install it there
// (TProgSettings::SetUserInterface); it reads the texts and the style from
// those settings, which must outlive it.

#include "platform/UserInterface.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


class TQtUserInterface final : public TUserInterface {
 public:
  explicit TQtUserInterface(const TProgSettings& settings);

  int MessageBox(const TMessageBoxRequest& request) override;
  void SystemErrorBox(const std::string& caption, const std::string& text) override;
  // Calls OnStatusText when set; otherwise the text has nowhere to go and is dropped.
  void StatusText(int durationMs, int panel, const std::string& text) override;
  std::optional<std::string> AskFolder(const std::string& caption, const std::string& startFolder) override;
  void BringMessageBoxToFront() override;
  // The primary screen's size; the base class's default without a screen.
  TScreenSize ScreenSize() const override;

  // Set by the main window, which owns the status bar.
  std::function<void(int durationMs, int panel, const std::string& text)> OnStatusText;
  // The window that message boxes and dialogs are centred on (not owned; may be null).
  void SetParentWindow(QWidget* window) { parent_ = window; }

 private:
  const TProgSettings& settings_;
  QWidget* parent_ = nullptr;
};

}  // namespace quorta::gui
