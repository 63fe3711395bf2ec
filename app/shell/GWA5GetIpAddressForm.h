#pragma once
// The gateway address window: asks for the current IP address of the network
// gateway whose own settings are to be read. OK accepts only an address that
// makes a valid scan address with the port 5000 (else message 3413 and the
// window stays open); the result is 100 for OK, 200 otherwise.

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TGWA5GetIpAddressForm final : public QDialog {
 public:
  static constexpr int kResultOk = 100;
  static constexpr int kResultCancelled = 200;
  static constexpr int kMaxAddressLength = 15;

  // The settings give texts, style and messages; not owned.
  TGWA5GetIpAddressForm(TProgSettings& settings, const std::string& proposedIp, QWidget* parent = nullptr);
  ~TGWA5GetIpAddressForm() override;

  // Shows the window modally; the result code.
  int Execute();
  int ResultCode() const { return resultCode_; }
  // The address as entered (blanks around it removed).
  std::string IpAddress() const;

  void SetIpAddress(const QString& text);
  void OkClicked();
  void CancelClicked();
  void done(int result) override;

 private:
  TProgSettings& settings_;
  QLabel* ipLabel_ = nullptr;
  QLineEdit* ipEdit_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  int resultCode_ = kResultCancelled;
};

}  // namespace quorta::gui
