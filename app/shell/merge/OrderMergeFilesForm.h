#pragma once
// The order window: files without time stamps are merged in the order the
// user sets here (Up, Down, or dragging a row). Next stores the order in the
// settings' MergeFiles.

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


class TOrderMergeFilesForm final : public QDialog {
 public:
  static constexpr int kResultNext = 100;
  static constexpr int kResultCancelled = 200;

  explicit TOrderMergeFilesForm(TProgSettings& settings, QWidget* parent = nullptr);

  // Texts and the list of MergeFiles.
  void Open();
  int Execute();
  int ResultCode() const { return resultCode_; }

  std::vector<std::string> Files() const;
  int CurrentRow() const;
  void SetCurrentRow(int row);
  void UpClicked();
  void DownClicked();
  void NextClicked();
  void CancelClicked();

 private:
  void MoveCurrent(int by);

  TProgSettings& settings_;
  QLabel* label_;
  QListWidget* list_;
  QPushButton* up_;
  QPushButton* down_;
  QPushButton* next_;
  QPushButton* cancel_;
  int resultCode_ = kResultCancelled;
};

}  // namespace quorta::gui
