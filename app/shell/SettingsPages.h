#pragma once
// The three pages of the settings window: general (language, scan window at
// start, factory settings), measurement (duration, interval, daily file
// change, data folder, automatic start) and data (device names and the
// display options). Each page shows a TSettingsEdit and reads it back; the
// controls that stay editable during a recording carry the property
// kAlwaysEditable.

#include "settings/SettingsEdit.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

// The dynamic property that exempts a control from the lock during a recording.
inline constexpr const char* kAlwaysEditable = "alwaysEditable";

class TGeneralSettingsFrame final : public QWidget {
 public:
  explicit TGeneralSettingsFrame(const TProgSettings& settings, QWidget* parent = nullptr);
  void ApplyTexts();
  void Fill(const TSettingsEdit& edit);
  void Collect(TSettingsEdit& edit) const;

  QComboBox* LanguageBox() const { return language_; }
  QCheckBox* ScanDialogBox() const { return scanDialog_; }
  QPushButton* RestoreButton() const { return restore_; }

 private:
  const TProgSettings& settings_;
  QLabel* languageLabel_ = nullptr;
  QComboBox* language_ = nullptr;
  QCheckBox* scanDialog_ = nullptr;
  QPushButton* restore_ = nullptr;
};

class TMeasSettingsFrame final : public QWidget {
 public:
  // Parts of a time's spin edits.
  enum TTimePart : int { tpHours = 0, tpMinutes, tpSeconds };

  explicit TMeasSettingsFrame(TProgSettings& settings, QWidget* parent = nullptr);
  void ApplyTexts();
  void Fill(const TSettingsEdit& edit);
  void Collect(TSettingsEdit& edit) const;
  // The time field enabled as its box is ticked (after the page was unlocked too).
  void ApplyNewFileEnabling();
  // The folder question (title text 1071) from the folder shown.
  void BrowseDataFolder();

  QRadioButton* UserStopsButton() const { return userStops_; }
  QRadioButton* StopAfterButton() const { return stopAfter_; }
  QSpinBox* DurationEdit(int part) const { return duration_[static_cast<std::size_t>(part)]; }
  QSpinBox* IntervalEdit(int part) const { return interval_[static_cast<std::size_t>(part)]; }
  QCheckBox* NewFileBox() const { return newFile_; }
  QLineEdit* NewFileTimeEdit() const { return newFileTime_; }
  QLineEdit* DataFolderEdit() const { return dataFolder_; }
  QToolButton* BrowseButton() const { return browse_; }
  QCheckBox* AutoStartBox() const { return autoStart_; }

 private:
  std::array<QSpinBox*, 3> MakeTimeEdits(QWidget* group, std::array<QLabel*, 3>& labels);
  void DailyTimeEdited();

  TProgSettings& settings_;
  QGroupBox* durationGroup_ = nullptr;
  QGroupBox* intervalGroup_ = nullptr;
  QGroupBox* dataGroup_ = nullptr;
  QGroupBox* autoStartGroup_ = nullptr;
  QRadioButton* userStops_ = nullptr;
  QRadioButton* stopAfter_ = nullptr;
  std::array<QSpinBox*, 3> duration_{};
  std::array<QSpinBox*, 3> interval_{};
  std::array<QLabel*, 3> durationLabels_{};
  std::array<QLabel*, 3> intervalLabels_{};
  QCheckBox* newFile_ = nullptr;
  QLineEdit* newFileTime_ = nullptr;
  QLabel* newFileLabel_ = nullptr;
  QLabel* dataFolderLabel_ = nullptr;
  QLineEdit* dataFolder_ = nullptr;
  QToolButton* browse_ = nullptr;
  QCheckBox* autoStart_ = nullptr;
};

class TDataSettingsFrame final : public QWidget {
 public:
  explicit TDataSettingsFrame(const TProgSettings& settings, QWidget* parent = nullptr);
  void ApplyTexts();
  void Fill(const TSettingsEdit& edit);
  void Collect(TSettingsEdit& edit) const;

  QComboBox* DeviceNameBox() const { return deviceName_; }
  QCheckBox* ContValuesBox() const { return contValues_; }
  QCheckBox* TempValuesBox() const { return tempValues_; }
  QCheckBox* FlowBox() const { return flow_; }
  QCheckBox* CommentsBox() const { return comments_; }

 private:
  const TProgSettings& settings_;
  QLabel* deviceNameLabel_ = nullptr;
  QComboBox* deviceName_ = nullptr;
  QCheckBox* contValues_ = nullptr;
  QCheckBox* tempValues_ = nullptr;
  QCheckBox* flow_ = nullptr;
  QCheckBox* comments_ = nullptr;
};

}  // namespace quorta::gui
