#pragma once
// The Info tab of a page's tool box: what the file record says about the
// recording or file (creator, interval, record count, start, duration or the
// time a running recording has left, the editable comment) and, on its
// second page, every fact of a chosen device.

#include "datafiles/MeasDataHandler.h"

#include <QWidget>

#include <functional>
#include <string>

class QComboBox;
class QFontMetrics;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


// "2 d 3 h 10 min", "1 h 5 min", "4 min 10 s", "12 s": days with hours and
// minutes, else the largest unit and the next one, each with its unit text;
// a following part of 0 is left out ("1 d 5 min").
std::string FormatTimeSpan(const TProgSettings& settings, double seconds);

class TRecordInfoFrame : public QWidget, public TRecordInfoView {
 public:
  explicit TRecordInfoFrame(TProgSettings& settings, QWidget* parent = nullptr);

  // The record's facts, the comment and the devices (the device selection
  // stays while it is in range).
  void ShowRecord(const TFileDataRec& rec, const TDeviceList& devices) override;
  // While recording the duration row shows the time left (with a duration
  // limit) and the device rows begin with the addresses; `now` is the
  // page's clock.
  void SetRecording(bool recording, TDateTime now);
  void ApplyTexts();

  // The full value texts in row order: creator, interval, records, start,
  // duration, comment (the editor's text).
  std::string ValueText(int row) const;
  // The text a value label shows: shortened with "..." to its width.
  std::string ShownValueText(int row) const;
  // Rows of the device grid: property and value.
  int DeviceRowCount() const;
  std::string DeviceProperty(int row) const;
  std::string DeviceValue(int row) const;

  QTabWidget* Pager() const { return pager_; }
  QLineEdit* CommentEdit() const { return commentEdit_; }
  QComboBox* DeviceCombo() const { return deviceCombo_; }
  QTableWidget* DeviceGrid() const { return deviceGrid_; }

  // The user changed the comment (each edit).
  std::function<void(const std::string& text)> OnCommentChanged;
  // Another device was chosen.
  std::function<void(int device)> OnDeviceChanged;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowValues();
  void FillDevices();
  void ShowDevice();
  void FitValues();

  TProgSettings& settings_;
  TFileDataRec rec_;
  const TDeviceList* devices_ = nullptr;
  int deviceCount_ = 0;
  bool recording_ = false;
  TDateTime now_ = 0;
  std::string texts_[6];
  QTabWidget* pager_ = nullptr;
  QLabel* captions_[6] = {};
  QLabel* values_[5] = {};
  QLineEdit* commentEdit_ = nullptr;
  QLabel* deviceLabel_ = nullptr;
  QComboBox* deviceCombo_ = nullptr;
  QTableWidget* deviceGrid_ = nullptr;
};

// The text shortened with "..." until it fits `width` pixels (characters
// removed from its end, at least 5 kept).
std::string ShortenToWidth(const std::string& text, const QFontMetrics& metrics, int width);

}  // namespace quorta::gui
