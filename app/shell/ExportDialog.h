#pragma once
// The save dialog of the two export actions: its title, the filters of all
// data or of the current view (which adds the chart pictures), the export
// folder with the page's name proposed, and the filter chosen last, kept
// across both actions.

#include <QStringList>

#include <optional>
#include <string>

class QFileDialog;
class QWidget;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TExportDialog {
 public:
  explicit TExportDialog(TProgSettings& settings) : settings_(settings) {}

  static QStringList Filters(bool currentView);
  // Sets up the dialog as the action shows it (also for the tests and the
  // screenshot, which do not run it).
  void Prepare(QFileDialog& dialog, bool currentView, const std::string& pageFile) const;
  // Shows the dialog; the chosen file, or nothing when cancelled.
  std::optional<std::string> Ask(QWidget* parent, bool currentView, const std::string& pageFile);
  int FilterIndex() const { return filterIndex_; }

 private:
  TProgSettings& settings_;
  int filterIndex_ = 0;
};

}  // namespace quorta::gui
