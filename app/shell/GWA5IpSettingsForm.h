#pragma once
// The gateway network settings window: reads the Ethernet settings of the
// gateway at a given address in the network settings thread (searching
// state: the edits hidden, a busy indicator shown, OK disabled), then lets the
// user edit IP address, net mask and default gateway. Results: 100 when the
// edited settings are to be written (SettingsText), 200 when cancelled, 300
// when nothing could be read (after message 3411). The caller writes the
// settings or puts the gateway back into throughput mode.

#include "devicetasks/DeviceLogCalls.h"
#include "devicetasks/GatewayNetSettings.h"
#include "devices/DeviceList.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quorta::inline core {
class TNetSettingsThread;
}  // namespace quorta::core
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TGWA5IpSettingsForm final : public QDialog {
 public:
  static constexpr int kResultWrite = 100;
  static constexpr int kResultCancelled = 200;
  static constexpr int kResultNotRead = 300;
  static constexpr int kThreadPollMs = 1000;
  static constexpr int kMaxAddressLength = 15;

  // The settings give texts, style and messages; not owned. `port` is the
  // gateway's QLX service port.
  TGWA5IpSettingsForm(TProgSettings& settings, std::string gatewayIp, int port = kGatewayQlxPort,
                      QWidget* parent = nullptr);
  ~TGWA5IpSettingsForm() override;

  // Open() and the modal run; the result code.
  int Execute();
  // The opening steps: texts, style, layout, the searching state, and the
  // start of the network settings thread and the poll timer.
  void Open();
  int ResultCode() const { return resultCode_; }

  // While the settings are being read.
  bool Searching() const;
  bool OkEnabled() const;
  // The three addresses as the edits hold them.
  TGatewayEthernet EditedSettings() const;
  // The addresses as read from the gateway.
  const TGatewayEthernet& ReadSettings() const { return read_; }
  // The settings text of the edited addresses (what the caller writes).
  std::string SettingsText() const { return GatewaySettingsText(EditedSettings()); }

  void SetEditedSettings(const TGatewayEthernet& settings);
  void ThreadTimerTick();
  void OkClicked();
  void CancelClicked();
  // Ends the thread first when it still runs.
  void done(int result) override;

 private:
  void BuildWidgets();
  void ShowSearching(bool searching);
  void StopThread();

  TProgSettings& settings_;
  std::string gatewayIp_;
  int port_;
  TDeviceList noDevices_;  // the thread works on no device of a list
  std::unique_ptr<TNetSettingsThread> thread_;
  TGatewayEthernet read_;

  QLabel* ipLabel_ = nullptr;
  QLabel* maskLabel_ = nullptr;
  QLabel* gatewayLabel_ = nullptr;
  QLineEdit* ipEdit_ = nullptr;
  QLineEdit* maskEdit_ = nullptr;
  QLineEdit* gatewayEdit_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* searchLabel_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* threadTimer_ = nullptr;
  int resultCode_ = kResultCancelled;
  bool closed_ = false;
};

}  // namespace quorta::gui
