#pragma once
// The panel a page shows instead of its data while it scans, loads, saves or
// exports: a text above a list of progress lines (each with an icon), a
// progress bar and the Abort button beside it.

#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quorta::inline gui {

enum TWaitIconKind : int { wikNone = 0, wikDone = 1, wikInfo = 2, wikWarning = 3, wikError = 4 };

class TWaitPanel : public QWidget {
 public:
  explicit TWaitPanel(QWidget* parent = nullptr);

  // Resets the progress bar and shows the text above the lines.
  void Begin(const std::string& text);
  // Fills the last row when it has no text yet, else adds a row; shown at
  // once, without running the event loop (a line may arrive while the job
  // that sends it is being finished).
  void AddLine(const std::string& text, int iconKind);
  // Two rows: a bold header and a first line.
  void ResetLines(const std::string& header, const std::string& first);
  void SetProgress(int percent);
  void SetAbortText(const std::string& text);

  QLabel* Label() const { return label_; }
  QTableWidget* Lines() const { return lines_; }
  QProgressBar* ProgressBar() const { return progressBar_; }
  QPushButton* AbortButton() const { return abortButton_; }

  // The Abort button was pressed.
  std::function<void()> OnAbort;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QIcon Icon(int kind) const;
  void Layout();

  QLabel* label_ = nullptr;
  QTableWidget* lines_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* abortButton_ = nullptr;
};

}  // namespace quorta::gui
