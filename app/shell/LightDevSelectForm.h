#pragma once
// The device selection window: after a scan that found more devices than the
// device limit, the user ticks the devices to keep; when the window closes
// the others are removed from the scan manager's device list (all of them
// when it was cancelled).
//
// Rows count from 0, one per device in list order. The methods named after
// user actions run what the click runs, so a test can drive the window
// without the modal loop: Open(), act, and read the result.

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace quorta::inline core {
class TScanManager;
}  // namespace quorta::core
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


class TLightDevSelectForm final : public QDialog {
 public:
  enum TColumn : int { dcTick = 0, dcSensorId, dcSerial, dcInterface, dcAddress, kColumnCount };
  static constexpr int kResultOK = 100;
  static constexpr int kResultCancelled = 200;
  static constexpr int kClientWidth = 480;
  static constexpr int kClientHeight = 265;

  // Neither is owned; both must outlive the window.
  TLightDevSelectForm(TProgSettings& settings, TScanManager& manager, QWidget* parent = nullptr);
  ~TLightDevSelectForm() override;

  // Shows the window modally over the manager's device list; 100 or 200. The
  // entry the measuring page calls after a scan with too many devices.
  static int SelectDevices(TProgSettings& settings, TScanManager& manager, QWidget* parent = nullptr);

  // Style, size, texts, one row per device with the first DeviceLimit ticked,
  // layout and focus on OK.
  void Open();
  int Execute();
  int ResultCode() const { return resultCode_; }
  // Closing: removes the unticked devices (or all after a cancel) once.
  void done(int result) override;
  // Escape: as Cancel.
  void reject() override;

  int RowCount() const;
  bool IsTicked(int row) const;
  // As a click on the row's check box: ticks or clears it and (un)selects the row.
  void SetTicked(int row, bool ticked);
  QString CellText(int row, int column) const;
  void OKClicked();
  void CancelClicked();

  QTableWidget* Grid() const { return grid_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyTexts();
  void Fill();
  void LayOut();
  int TickedCount() const;

  TProgSettings& settings_;
  TScanManager& manager_;
  QLabel* selectLabel1_ = nullptr;
  QLabel* selectLabel3_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  int resultCode_ = kResultCancelled;
  bool closed_ = false;
};

}  // namespace quorta::gui
