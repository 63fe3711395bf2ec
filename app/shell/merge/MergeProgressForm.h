#pragma once
// The progress window of a merge: it runs the merge thread over the
// settings' MergeFiles and MergeTarget, lists its status texts, shows the
// current file's and the total progress, and closes with 100 (merged), or
// 300 after showing the failure (the merge window opens again).

#include "datafiles/MergeFileThread.h"

#include <QDialog>

#include <memory>
#include <string>

class QCloseEvent;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


class TMergeProgressForm final : public QDialog {
 public:
  static constexpr int kResultMerged = 100;
  static constexpr int kResultFailed = 300;

  explicit TMergeProgressForm(TProgSettings& settings, QWidget* parent = nullptr);
  ~TMergeProgressForm() override;

  // Texts; creates and starts the merge thread and the 500 ms timer.
  void Open();
  int Execute();
  // 100 or 300 once the merge ended, 0 before.
  int ResultCode() const { return resultCode_; }
  const std::string& MergedFileName() const { return mergedFileName_; }
  bool Working() const;

  // The timer's look at the thread.
  void Tick();
  // Asks the thread to stop after its current file.
  void CancelClicked();
  QListWidget* Messages() const { return messages_; }
  int FileBar() const;
  int TotalBar() const;

  void done(int result) override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ReleaseThread();

  TProgSettings& settings_;
  QLabel* info_;
  QLabel* fileLabel_;
  QProgressBar* fileBar_;
  QLabel* totalLabel_;
  QProgressBar* totalBar_;
  QListWidget* messages_;
  QPushButton* cancel_;
  QTimer* timer_;
  std::unique_ptr<TMergeFileThread> thread_;
  std::string mergedFileName_;
  int resultCode_ = 0;  // 0 until the window closes
};

}  // namespace quorta::gui
