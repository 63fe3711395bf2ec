#pragma once
// The Info tab of a page's tool box: what the file record says about the
// recording or file (creator, interval, record count, start, duration or the
// time a running recording has left, comment).

#include "datafiles/MeasDataHandler.h"

#include <QWidget>

#include <string>

class QLabel;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


// "2 d 3 h", "1 h 5 min", "4 min 10 s", "12 s": the largest unit and the
// next one, each with its unit text; a following part of 0 is left out.
std::string FormatTimeSpan(const TProgSettings& settings, double seconds);

class TRecordInfoFrame : public QWidget, public TRecordInfoView {
 public:
  explicit TRecordInfoFrame(TProgSettings& settings, QWidget* parent = nullptr);

  void ShowRecord(const TFileDataRec& rec, const TDeviceList& devices) override;
  // While recording the duration row shows the time left (with a duration
  // limit); `now` is the page's clock.
  void SetRecording(bool recording, TDateTime now);
  void ApplyTexts();

  // The value texts in row order: creator, interval, records, start, duration, comment.
  std::string ValueText(int row) const;

 private:
  void ShowValues();

  TProgSettings& settings_;
  TFileDataRec rec_;
  int deviceCount_ = 0;
  bool recording_ = false;
  TDateTime now_ = 0;
  QLabel* captions_[6] = {};
  QLabel* values_[6] = {};
};

}  // namespace quorta::gui
