#pragma once
// The log import window: reads the log directories of a page's devices, lets
// the user download chosen logs into data files (one, or several into a
// folder one after the other) and erase logs in the sensors. It drives one
// device worker thread at a time, polls it from a 500 ms timer and turns the
// devices' task states into messages.
//
// The methods named after user actions run what the clicks run, so a test can
// drive the window without its modal loop.

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace quorta::inline devices {
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings
namespace quorta::inline core {
class TAbstractDeviceThread;
class TLoadLogDirThread;
class TLoadLogThread;
class TEraseLogThread;
}  // namespace quorta::core

namespace quorta::inline gui {

class TImportLogForm final : public QDialog {
 public:
  // Log grid columns: number, second number, name, first number, start.
  enum TLogColumn : int { lcNumber = 0, lcSecond, lcName, lcFirst, lcStart, kLogColumns };

  explicit TImportLogForm(TProgSettings& settings, QWidget* parent = nullptr);
  ~TImportLogForm() override;

  // The page's devices (not owned); reads their directories at once.
  void SetDevices(TDeviceList& devices);

  // Opens a downloaded file in the program (the open-after-download option).
  std::function<void(const std::string& fileName)> OpenFile;
  // Asks for the file of a single log; the proposed name in, no value when
  // the user cancels. A save dialog unless set.
  std::function<std::optional<std::string>(const std::string& proposed)> AskSaveFile;

  // User actions.
  void RefreshClicked();
  void SaveClicked();
  void EraseClicked();
  void DeviceRowClicked(int row);
  void SelectLogRows(const std::vector<int>& rows);

  bool IsBusy() const;
  QTableWidget* DeviceGrid() const { return deviceGrid_; }
  QTableWidget* LogGrid() const { return logGrid_; }
  QPushButton* SaveButton() const { return saveButton_; }
  QPushButton* EraseButton() const { return eraseButton_; }
  QCheckBox* OpenAfterDownload() const { return openCheck_; }

  // The proposed file name of a log row ("" for a row outside the grid).
  std::string LogFileNameOf(int row) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyTexts();
  void LayOut();
  void SetBusy(bool busy);
  void RefreshDirectory();
  void DirectoryDone();
  void FillLogGrid();
  int SelectedDevice() const;
  std::vector<int> SelectedLogRows() const;
  void SaveSingleLog(int row);
  void StartDownload(const std::string& fileName);
  bool DownloadDone();
  void StartErase();
  bool EraseDone();
  void ProgressTick();
  void ClearChain();
  // fileError: the file and why it could not be written (shown for tsFileFailed).
  void ShowStateMessage(int state, const std::string& fileError);

  TProgSettings& settings_;
  TDeviceList* devices_ = nullptr;
  std::vector<std::string> dirTexts_;
  std::unique_ptr<TLoadLogDirThread> dirThread_;
  std::unique_ptr<TLoadLogThread> loadThread_;
  std::unique_ptr<TEraseLogThread> eraseThread_;
  // A chain of several logs: targets (files or log names) and keys (rows or log numbers).
  bool chain_ = false;
  bool eraseChain_ = false;
  int chainIndex_ = 0;
  std::vector<std::string> targets_;
  std::vector<std::string> keys_;
  bool closing_ = false;
  bool lastSucceeded_ = false;

  QLabel* devicesLabel_ = nullptr;
  QLabel* logsLabel_ = nullptr;
  QTableWidget* deviceGrid_ = nullptr;
  QTableWidget* logGrid_ = nullptr;
  QPushButton* refreshButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* eraseButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QCheckBox* openCheck_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QProgressBar* fileBar_ = nullptr;
  QLabel* totalLabel_ = nullptr;
  QProgressBar* totalBar_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace quorta::gui
