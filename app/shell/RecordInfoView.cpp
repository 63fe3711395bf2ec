#include "shell/RecordInfoView.h"

#include "settings/ProgSettings.h"
#include "devices/DeviceList.h"
#include "linkcommon/LinkText.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorta::inline gui {
namespace {

enum TInfoRow { irCreator, irInterval, irRecords, irStart, irDuration, irComment, irCount };

std::string OrDash(std::string text) { return text.empty() ? std::string("-") : text; }

}  // namespace

std::string FormatTimeSpan(const TProgSettings& settings, double seconds) {
  // Whole seconds of the span taken to the millisecond (date differences
  // carry rounding noise).
  const std::int64_t total =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(std::round(seconds * 1000) / 1000)));
  const std::int64_t days = total / 86400;
  const std::int64_t hours = total % 86400 / 3600;
  const std::int64_t minutes = total % 3600 / 60;
  const std::int64_t secs = total % 60;
  auto part = [&settings](std::int64_t value, int unitText) {
    return std::to_string(value) + " " + settings.GetText(unitText);
  };
  auto pair = [&part](std::int64_t first, int firstText, std::int64_t second, int secondText) {
    std::string text = part(first, firstText);
    if (second != 0) text += " " + part(second, secondText);
    return text;
  };
  if (days > 0) return pair(days, 9014, hours, 9015);
  if (hours > 0) return pair(hours, 9015, minutes, 9016);
  if (minutes > 0) return pair(minutes, 9016, secs, 9017);
  return part(secs, 9017);
}

TRecordInfoFrame::TRecordInfoFrame(TProgSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  auto* layout = new QGridLayout(this);
  for (int row = 0; row < irCount; ++row) {
    captions_[row] = new QLabel(this);
    values_[row] = new QLabel(this);
    values_[row]->setWordWrap(row == irComment);
    values_[row]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(captions_[row], row, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(values_[row], row, 1, Qt::AlignLeft | Qt::AlignTop);
  }
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(irCount, 1);
  ApplyTexts();
  ShowValues();
}

void TRecordInfoFrame::ShowRecord(const TFileDataRec& rec, const TDeviceList& devices) {
  rec_ = rec;
  rec_.Stream.reset();  // the view only reads the facts
  deviceCount_ = devices.Count();
  ShowValues();
}

void TRecordInfoFrame::SetRecording(bool recording, TDateTime now) {
  recording_ = recording;
  now_ = now;
  ApplyTexts();
  ShowValues();
}

void TRecordInfoFrame::ApplyTexts() {
  captions_[irCreator]->setText(QString::fromStdString(settings_.GetText(9030)));
  captions_[irInterval]->setText(QString::fromStdString(settings_.GetText(9001)));
  captions_[irRecords]->setText(QString::fromStdString(settings_.GetText(9003)));
  captions_[irStart]->setText(QString::fromStdString(settings_.GetText(9013)));
  captions_[irDuration]->setText(
      QString::fromStdString(recording_ ? settings_.GetText(9011) : settings_.GetText(9002)));
  captions_[irComment]->setText(QString::fromStdString(settings_.GetText(9031)));
}

std::string TRecordInfoFrame::ValueText(int row) const {
  if (row < 0 || row >= irCount) return {};
  return values_[row]->text().toStdString();
}

void TRecordInfoFrame::ShowValues() {
  std::string texts[irCount];
  if (deviceCount_ == 0) {
    for (int row = 0; row < irCount; ++row) values_[row]->clear();
    return;
  }
  const std::string creator = linkcommon::TrimCopy(rec_.FileKind);
  texts[irCreator] = OrDash(creator);
  values_[irCreator]->setToolTip(QString::fromStdString(creator));
  texts[irInterval] =
      rec_.Interval > 0 ? std::to_string(std::lround(rec_.Interval / 1000.0)) + " " + settings_.GetText(9012) : "-";
  texts[irRecords] = rec_.RecordCount > 0 ? std::to_string(rec_.RecordCount) : "-";
  texts[irStart] = rec_.StartTime != 0 ? FormatDateTimeText(rec_.StartTime) : "-";
  if (recording_) {
    texts[irDuration] =
        rec_.RecordingDuration != kNoRecordingDuration
            ? FormatTimeSpan(settings_, (rec_.StartTime - now_) * kSecondsPerDay + rec_.RecordingDuration + 1)
            : "-";
  } else {
    // A recording knows its last line's time, a file read from disk its end.
    const TDateTime last = std::max(rec_.LastTime, rec_.EndTime);
    const double span = (last - rec_.StartTime) * kSecondsPerDay;
    texts[irDuration] = rec_.StartTime != 0 && last != 0 && span >= 0 ? FormatTimeSpan(settings_, span) : "-";
  }
  texts[irComment] = rec_.Comment;
  for (int row = 0; row < irCount; ++row) values_[row]->setText(QString::fromStdString(texts[row]));
}

}  // namespace quorta::gui
