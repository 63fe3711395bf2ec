#pragma once
// The program settings window: a menu list of three pages (general,
// measurement, data) with a header above the page shown, OK and Cancel.
// Nothing is stored before OK, and OK stores only values that pass the
// check; a faulty time is painted red for a moment. While a recording runs
// the pages are locked but for the controls that stay editable.
//
// The methods named after user actions run exactly what the click runs, so
// a test can drive the window without the modal loop: Open(), act, done().

#include "settings/SettingsEdit.h"

#include <QDialog>

#include <functional>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TDataSettingsFrame;
class TGeneralSettingsFrame;
class TMeasSettingsFrame;

class TSettingsForm final : public QDialog {
 public:
  enum TPage : int { pgGeneral = 0, pgMeasurement, pgData, kPageCount };

  static constexpr int kResultOK = 100;
  static constexpr int kResultCancel = 200;
  static constexpr int kMinWidth = 580;
  static constexpr int kMinHeight = 504;
  static constexpr int kErrorMs = 200;
  static constexpr int kLockCheckMs = 200;
  static constexpr const char* kFormName = "SettingsForm";  // its INI placement section

  // Whether a recording runs now (the project list's answer).
  using TRecordingQuery = std::function<bool()>;

  // The settings must outlive the window.
  TSettingsForm(TProgSettings& settings, TRecordingQuery isRecording, QWidget* parent = nullptr);
  ~TSettingsForm() override;

  // Open() and the modal run; the result code (100 after OK, else 200).
  int Execute();
  // The showing steps: result 200, texts, style, placement, the general
  // page, the lock check started, OK focused.
  void Open();
  int ResultCode() const { return resultCode_; }
  // True when the factory settings were restored while the window was open:
  // they are in force even when the window is then cancelled.
  bool FactoryReset() const { return factoryReset_; }
  // The closing steps (lock check stopped, placement saved) run once.
  void done(int result) override;

  // --- user actions -----------------------------------------------------------
  void ChoosePage(int page);
  int CurrentPage() const;
  void OKClicked();
  void CancelClicked();
  void RestoreFactorySettings();
  // The lock check's tick: locks or unlocks the pages when the recording
  // state has changed since the last tick.
  void CheckRecordingState();
  // The error timer's tick: the six time edits back to the window colour.
  void ClearErrorColours();

  // The values as the pages show them now.
  TSettingsEdit ShownEdit() const;

  // --- parts for the tests ----------------------------------------------------
  QListWidget* MenuList() const { return menu_; }
  QLabel* HeaderLabel() const { return headerLabel_; }
  QPushButton* OKButton() const { return okButton_; }
  QPushButton* CancelButton() const { return cancelButton_; }
  QTimer* ErrorTimer() const { return errTimer_; }
  QTimer* LockTimer() const { return disableControlsTimer_; }
  // The pages; rebuilt by a factory reset, so fetch them again afterwards.
  TGeneralSettingsFrame* GeneralPage() const { return general_; }
  TMeasSettingsFrame* MeasurementPage() const { return measurement_; }
  TDataSettingsFrame* DataPage() const { return data_; }

 private:
  void BuildPages();
  void FreePages();
  void FillPages();
  void ApplyTexts();
  void RestorePlacement();
  void SavePlacement();
  void ApplyLock(bool locked);
  void PaintTimes(int which, bool red);  // 0 interval, 1 duration

  TProgSettings& settings_;
  TRecordingQuery isRecording_;

  QListWidget* menu_ = nullptr;
  QFrame* header_ = nullptr;
  QLabel* headerLabel_ = nullptr;
  QStackedWidget* settingsPanel_ = nullptr;
  QScrollArea* pageAreas_[kPageCount] = {};
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* errTimer_ = nullptr;
  QTimer* disableControlsTimer_ = nullptr;

  TGeneralSettingsFrame* general_ = nullptr;
  TMeasSettingsFrame* measurement_ = nullptr;
  TDataSettingsFrame* data_ = nullptr;

  int resultCode_ = kResultCancel;
  bool lockedSeen_ = false;  // the recording state of the last lock check
  bool factoryReset_ = false;
  bool closed_ = false;
};

}  // namespace quorta::gui
