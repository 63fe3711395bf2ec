#pragma once
// The merge window: the user picks the files to merge (from a folder's file
// list, or every matching file of a folder) and the merged file's name. A
// thin view over the merge selection of the core (datafiles/MergeSelection).
//
// The methods named after user actions run what the click runs, so a test
// can drive the window without its modal loop.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


class TMergeLogsForm final : public QDialog {
 public:
  static constexpr int kResultNext = 100;
  static constexpr int kResultCancelled = 200;

  // isFileOpen: whether a page holds the file (such files are refused).
  TMergeLogsForm(TProgSettings& settings, std::function<bool(const std::string&)> isFileOpen,
                 QWidget* parent = nullptr);
  ~TMergeLogsForm() override;

  // Texts, start folder, proposed target and mode from the settings.
  void Open();
  int Execute();
  int ResultCode() const { return resultCode_; }

  // The order window, shown when the files carry no time stamps; returns
  // its result (100 or 200). Replaceable for tests.
  std::function<int()> RunOrderWindow;

  void SetFolder(const std::string& folder);
  std::string Folder() const;
  // false: pick files from the list; true: every matching file of the folder.
  void SetFolderMode(bool folderMode);
  void SetTypeChoice(int choice);
  std::vector<std::string> FolderFiles() const;
  // Selects these names (without folder) in the folder's file list.
  void SelectFolderFiles(const std::vector<std::string>& names);
  const std::vector<std::string>& ChosenFiles() const { return chosen_; }
  void SetTarget(const std::string& target);
  std::string Target() const;

  void AddClicked();
  // Removes the selected rows of the chosen list, or all when all are selected.
  void RemoveClicked();
  void SelectChosenRows(const std::vector<int>& rows);
  void NextClicked();
  void CancelClicked();
  // The 200 ms look at the buttons.
  void UpdateButtons();
  bool AddEnabled() const;
  bool RemoveEnabled() const;
  bool NextEnabled() const;

  void done(int result) override;

 private:
  void RefreshFolderFiles();
  void RefreshChosenList();
  void Finish(int result);

  TProgSettings& settings_;
  std::function<bool(const std::string&)> isFileOpen_;
  QRadioButton* filesMode_;
  QRadioButton* folderMode_;
  QLineEdit* folder_;
  QPushButton* browseFolder_;
  QComboBox* types_;
  QListWidget* folderFiles_;
  QLabel* chosenLabel_;
  QListWidget* chosenList_;
  QPushButton* add_;
  QPushButton* remove_;
  QLabel* targetLabel_;
  QLineEdit* target_;
  QPushButton* browseTarget_;
  QPushButton* next_;
  QPushButton* cancel_;
  QTimer* timer_;
  std::vector<std::string> chosen_;
  int resultCode_ = kResultCancelled;
  bool finished_ = false;
};

}  // namespace quorta::gui
