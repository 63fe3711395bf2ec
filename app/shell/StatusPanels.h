#pragma once
// The three panels of the main window's status bar: two timed message panels
// and a progress bar. A message stays for its duration, then its panel
// clears; the same text again while it shows stops the timer and leaves it
// standing until the next message for that panel; an empty text clears the
// panel at once. The panels keep 9/20, 9/20 and 2/20 of the bar's width.

#include <QObject>

#include <array>
#include <string>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;
class QWidget;

namespace quorta::inline gui {

struct TStatusPanelWidths {
  int Message = 0;   // each of panels 0 and 1
  int Progress = 0;  // panel 2
};

// w / 20 * 9 - 1 and w / 20 * 2 - 1, in integer arithmetic.
TStatusPanelWidths StatusPanelWidths(int statusBarWidth);

class TStatusPanels final : public QObject {
 public:
  static constexpr int kPanelCount = 2;

  // Adds the panels to the bar (which owns them).
  explicit TStatusPanels(QStatusBar& bar);

  // Panel 0 or 1; other panel numbers are ignored.
  void ShowMessage(int durationMs, int panel, const std::string& text);
  // Panel 2: positions within 0..100 only.
  void SetProgress(int position);

  std::string PanelText(int panel) const;
  bool TimerActive(int panel) const;
  int TimerInterval(int panel) const;
  QLabel* Panel(int panel) const;
  QProgressBar* ProgressBar() const { return progress_; }
  // Sets the panel widths for the bar's current width.
  void Relayout();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QStatusBar& bar_;
  QWidget* strip_ = nullptr;
  std::array<QLabel*, kPanelCount> panels_{};
  std::array<QTimer*, kPanelCount> timers_{};
  QProgressBar* progress_ = nullptr;
};

}  // namespace quorta::gui
