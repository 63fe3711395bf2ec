#pragma once
// The device configuration window: the page's devices in a list and, for the
// chosen one, its bus address, a gateway's throughput mode, the settings and
// part counter of the metallic-particle sensors and the device's own settings
// dialog. Changes run in one configuration thread at a time, polled every
// 500 ms; the window turns the device's task state into a message.
//
// The methods named after user actions run what the clicks run, so a test can
// drive the window without its modal loop.

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace quorta::inline devices {
class TAbstractDevice;
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings
namespace quorta::inline core {
class TConfigThread;
}  // namespace quorta::core

namespace quorta::inline gui {

class TDialogForm;

// The window's result: 200 as opened, 100 when the devices must be searched again.
inline constexpr int kConfigResultOpen = 200;
inline constexpr int kConfigResultSearchAgain = 100;

class TConfigForm final : public QDialog {
 public:
  explicit TConfigForm(TProgSettings& settings, QWidget* parent = nullptr);
  ~TConfigForm() override;

  // The page's devices (not owned): reads each device's bus address, its
  // parameter block and, with `readPortCounts`, the throughput port count.
  void SetDevices(TDeviceList& devices, bool readPortCounts = true);

  // A device's settings were written or its address changed.
  std::function<void()> OnDeviceChanged;
  // The page must forget its devices (they are searched again).
  std::function<void()> OnClearDevices;
  // Runs the device dialog modally; exec() unless set.
  std::function<int(TDialogForm& dialog)> RunDialog;

  int Result() const { return result_; }
  bool ClosedByReconnect() const { return closedByReconnect_; }
  bool IsBusy() const { return thread_ != nullptr; }

  // User actions.
  void SelectDevice(int row);
  void SetAddressClicked();
  void TurnOnClicked();
  void TurnOffClicked();
  void AcceptRm6000Clicked();
  void AcceptRmNovaClicked();
  void ResetClicked();
  void DeviceDialogClicked();

  QTableWidget* DeviceGrid() const { return deviceGrid_; }
  QComboBox* AddressCombo() const { return addressCombo_; }
  QComboBox* PortCombo() const { return portCombo_; }
  QComboBox* DestinationCombo() const { return destinationCombo_; }
  QGroupBox* ThroughputGroup() const { return throughputGroup_; }
  QGroupBox* Rm6000Group() const { return rmGroup_; }
  QGroupBox* ResetGroup() const { return resetGroup_; }
  QGroupBox* RmNovaGroup() const { return novaGroup_; }
  QPushButton* SetAddressButton() const { return setAddressButton_; }
  QPushButton* DeviceDialogButton() const { return dialogButton_; }
  QPushButton* TurnOnButton() const { return turnOnButton_; }
  // RM6000: switch out, switch level (drop-down lists), pulse, save time.
  QComboBox* RmSwitchOut() const { return rmSwitchOut_; }
  QComboBox* RmSwitchLevel() const { return rmSwitchLevel_; }
  QLineEdit* RmPulse() const { return rmPulse_; }
  QLineEdit* RmSaveTime() const { return rmSaveTime_; }
  QComboBox* NovaParity() const { return novaParity_; }
  QComboBox* NovaStopBits() const { return novaStopBits_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct TRow {
    std::string rm6000Text;
    std::string rmNovaText;
  };
  void BuildRmNovaGroup();
  void ApplyTexts();
  int SelectedRow() const;
  TAbstractDevice* Selected() const;
  void ShowSelected();
  void StartJob(int operation, std::int32_t value, std::string text);
  void ProgressTick();
  void JobDone();
  void SetBusy(bool busy);
  void Message(int textId, int kind, const std::string& deviceName);
  void CloseForSearch();

  TProgSettings& settings_;
  TDeviceList* devices_ = nullptr;
  std::vector<TRow> rows_;
  std::unique_ptr<TConfigThread> thread_;
  int result_ = kConfigResultOpen;
  bool closedByReconnect_ = false;

  QLabel* sensorLabel_ = nullptr;
  QTableWidget* deviceGrid_ = nullptr;
  QGroupBox* addressGroup_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QComboBox* addressCombo_ = nullptr;
  QPushButton* setAddressButton_ = nullptr;
  QGroupBox* throughputGroup_ = nullptr;
  QLabel* portLabel_ = nullptr;
  QComboBox* portCombo_ = nullptr;
  QLabel* destinationLabel_ = nullptr;
  QComboBox* destinationCombo_ = nullptr;
  QPushButton* turnOnButton_ = nullptr;
  QPushButton* turnOffButton_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QGroupBox* rmGroup_ = nullptr;
  std::array<QLabel*, 4> rmLabels_{};
  QComboBox* rmSwitchOut_ = nullptr;
  QComboBox* rmSwitchLevel_ = nullptr;
  QLineEdit* rmPulse_ = nullptr;
  QLineEdit* rmSaveTime_ = nullptr;
  QPushButton* rmAccept_ = nullptr;
  QGroupBox* resetGroup_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QGroupBox* novaGroup_ = nullptr;
  std::vector<std::pair<int, QLabel*>> novaLabels_;
  std::vector<QLineEdit*> novaEdits_;  // by TNovaField
  QComboBox* novaSwitchOut_ = nullptr;
  QComboBox* novaSwitchLevel_ = nullptr;
  QComboBox* novaDisplayDefault_ = nullptr;
  QComboBox* novaBaud_ = nullptr;
  QComboBox* novaParity_ = nullptr;
  QComboBox* novaStopBits_ = nullptr;
  QComboBox* novaProtocol_ = nullptr;
  QPushButton* novaAccept_ = nullptr;
  QPushButton* dialogButton_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace quorta::gui
