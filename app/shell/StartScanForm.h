#pragma once
// The scan start window: which serial ports and network addresses a scan
// searches, edited in two grids over the scan settings, with the buttons that
// start and stop a scan. It loads scan.ini when it opens and writes it back
// when it closes.
//
// Grid rows here count from 0 (the first entry's row); the header row is the
// grid's header. The methods named after user actions (Choose..., Edit...,
// ...Clicked) run exactly what the corresponding click or edit runs, so a
// test can drive the window without the modal loop: Open(), act, done().

#include "devicetasks/DeviceLogCalls.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;

namespace quorta::inline core {
class TScanManager;
class TScanSettings;
}  // namespace quorta::core
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TRadioCell;

class TStartScanForm final : public QDialog {
 public:
  enum TSerialColumn : int { scPort = 0, scMode, scProtocol, scAddress, scBaudrate, kSerialColumnCount };
  // The last column is hidden: the row's IP address, ":" and port as filled.
  enum TNetworkColumn : int { ncIp = 0, ncPort, ncMode, ncProtocol, ncFilledAddress, kNetworkColumnCount };

  static constexpr int kResultDone = 100;       // closed through "Main window" or after a scan start
  static constexpr int kResultCancelled = 200;  // closed any other way
  static constexpr int kSearchIntervalMs = 1000;
  static constexpr int kMinWidth = 500;
  static constexpr int kMinHeight = 300;
  static constexpr const char* kFormName = "StartScanForm";  // its INI placement section

  // None of the three is owned; all must outlive the window.
  TStartScanForm(TProgSettings& settings, TScanSettings& scanSettings, TScanManager& manager,
                 QWidget* parent = nullptr);
  ~TStartScanForm() override;

  // Open() and the modal run; the result code.
  int Execute();
  // The opening steps: loads scan.ini, chooses the page, fills both grids,
  // applies texts, style, layout, the check box and the placement, and shows
  // Start or Stop.
  void Open();
  int ResultCode() const { return resultCode_; }
  // Runs the closing steps (placement, showScanDialog, scan.ini) once.
  void done(int result) override;

  // --- buttons and timer ----------------------------------------------------
  void StartScanClicked();
  void StopScanClicked();
  void MainWindowClicked();
  void SearchTimerTick();
  bool StartVisible() const;
  bool StopVisible() const;
  bool SearchTimerActive() const;
  // "Network settings" is shown only while the network page is active.
  bool NetworkSettingsVisible() const;
  // Asks for the gateway's address, reads and edits its network settings,
  // then writes them (result 100 of the settings window) or switches the
  // gateway's throughput mode on again (200). `port` is the gateway's QLX
  // service port. Does nothing while a scan runs (the button is disabled then).
  void NetworkSettingsClicked(int port = kGatewayQlxPort);
  static constexpr const char* kProposedGatewayIp = "192.168.0.30";

  bool NetworkPageActive() const;
  bool ShowOnStartChecked() const;
  void SetShowOnStartChecked(bool checked);

  // --- serial grid ------------------------------------------------------------
  int SerialRowCount() const;
  // The text a cell shows: port; the checked choice of mode and protocol; the
  // current item of address and baud rate.
  QString SerialText(int row, int column) const;
  // The checked choice of a mode or protocol cell, -1 for other cells.
  int SerialChoice(int row, int column) const;
  bool SerialCellEnabled(int row, int column) const;
  // The drop-down items of an address or baud rate cell.
  QStringList SerialItems(int row, int column) const;
  void ChooseSerialMode(int row, int choice);
  void ChooseSerialProtocol(int row, int choice);
  void ChooseSerialAddress(int row, int item);
  void ChooseSerialBaudrate(int row, int item);

  // --- network grid -----------------------------------------------------------
  int NetworkRowCount() const;
  QString NetworkText(int row, int column) const;
  int NetworkChoice(int row, int column) const;
  int NetworkChoiceCount(int row, int column) const;
  bool NetworkCellEnabled(int row, int column) const;
  void ChooseNetworkMode(int row, int choice);
  void ChooseNetworkProtocol(int row, int choice);
  // Puts the text into the IP or port cell and finishes the edit.
  void EditNetworkCell(int row, int column, const QString& text);

  QTableWidget* SerialGrid() const { return serialGrid_; }
  QTableWidget* NetworkGrid() const { return networkGrid_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class TNetworkCellDelegate;

  void BuildWidgets();
  void ApplyTexts();
  void LayOut();
  void FillSerialGrid();
  void FillNetworkGrid();
  void ApplySerialEnabling();
  void ApplyNetworkEnabling();
  void ShowScanButtons(bool scanning);
  void NetworkCellEdited(int row, int column);

  TRadioCell* SerialRadio(int row, int column) const;
  TRadioCell* NetworkRadio(int row, int column) const;
  std::string SerialComName(int row) const;
  int DefaultRowHeight() const;
  // The width without a placement of its own: every column of both grids
  // shows its header and cells whole.
  int DefaultWidth() const;

  TProgSettings& settings_;
  TScanSettings& scanSettings_;
  TScanManager& manager_;

  QWidget* settingsPanel_ = nullptr;
  QTabWidget* pager_ = nullptr;
  QWidget* serialPage_ = nullptr;
  QWidget* networkPage_ = nullptr;
  QTableWidget* serialGrid_ = nullptr;
  QTableWidget* networkGrid_ = nullptr;
  QCheckBox* showOnStart_ = nullptr;
  QPushButton* startButton_ = nullptr;
  QPushButton* stopButton_ = nullptr;
  QPushButton* mainWindowButton_ = nullptr;
  QPushButton* networkSettingsButton_ = nullptr;
  QTimer* searchTimer_ = nullptr;

  int resultCode_ = kResultCancelled;
  bool filling_ = false;  // grid changes of a fill are no edits
  bool closed_ = false;
};

}  // namespace quorta::gui
