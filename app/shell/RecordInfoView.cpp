/*
 * Shows a file record's facts and its devices in two tabs. ShowRecord stores a copy of the record
 * and the device list. ShowValues then builds the full texts in texts_, and FitValues puts
 * shortened copies into the labels. FillDevices fills the device chooser, and ShowDevice fills the
 * property grid of the chosen device. SetRecording switches both tabs between their recording and
 * file forms, and ApplyTexts reloads every caption from the settings' texts.
 */
#include "shell/RecordInfoView.h"

#include "settings/ProgSettings.h"
#include "devices/AbstractDevice.h"
#include "devices/DeviceList.h"
#include "linkcommon/LinkText.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace quorta::inline gui {
namespace {

// Row order of the record tab. irComment comes last because its value is an editor and not a
// label, so values_ holds only the rows before it.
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
  // The second unit is left out when it is 0, so 3600 s reads as 1 hour alone.
  auto pair = [&part](std::int64_t first, int firstText, std::int64_t second, int secondText) {
    std::string text = part(first, firstText);
    if (second != 0) text += " " + part(second, secondText);
    return text;
  };
  // For 93846 s the parts are 1 day, 2 hours, 4 minutes and 6 seconds. With days present, days,
  // hours and minutes are shown and the seconds are dropped; below a day only two units appear.
  if (days > 0) {
    std::string text = pair(days, 9014, hours, 9015);
    if (minutes != 0) text += " " + part(minutes, 9016);
    return text;
  }
  if (hours > 0) return pair(hours, 9015, minutes, 9016);
  if (minutes > 0) return pair(minutes, 9016, secs, 9017);
  return part(secs, 9017);
}

TRecordInfoFrame::TRecordInfoFrame(TProgSettings& settings, QWidget* parent) : QWidget(parent), settings_(settings) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pager_ = new QTabWidget(this);
  outer->addWidget(pager_);

  auto* recordPage = new QWidget;
  auto* layout = new QGridLayout(recordPage);
  // Every row gets a caption. The comment row gets the line edit in column 1 instead of a value
  // label.
  for (int row = 0; row < irCount; ++row) {
    captions_[row] = new QLabel(recordPage);
    layout->addWidget(captions_[row], row, 0, Qt::AlignLeft | Qt::AlignTop);
    if (row == irComment) continue;
    values_[row] = new QLabel(recordPage);
    values_[row]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The values are shortened to the panel; they do not widen it.
    values_[row]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(values_[row], row, 1, Qt::AlignTop);
  }
  commentEdit_ = new QLineEdit(recordPage);
  layout->addWidget(commentEdit_, irComment, 1);
  // textEdited fires only for the user's typing and not for setText, so ShowValues refilling the
  // editor does not call OnCommentChanged.
  connect(commentEdit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    texts_[irComment] = text.toStdString();
    rec_.Comment = texts_[irComment];
    if (OnCommentChanged) OnCommentChanged(texts_[irComment]);
  });
  // Column 1 takes the spare width, and the stretching empty row after the last one keeps the rows
  // at the top.
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(irCount, 1);
  pager_->addTab(recordPage, QString());

  auto* devicePage = new QWidget;
  auto* deviceLayout = new QVBoxLayout(devicePage);
  deviceLabel_ = new QLabel(devicePage);
  deviceCombo_ = new QComboBox(devicePage);
  deviceGrid_ = new QTableWidget(0, 2, devicePage);
  deviceGrid_->horizontalHeader()->hide();
  deviceGrid_->verticalHeader()->hide();
  deviceGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  deviceGrid_->horizontalHeader()->setStretchLastSection(true);
  deviceGrid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  deviceLayout->addWidget(deviceLabel_);
  deviceLayout->addWidget(deviceCombo_);
  deviceLayout->addWidget(deviceGrid_);
  deviceLayout->addStretch(1);
  // activated fires only when the user picks an entry, so FillDevices setting the index does not
  // call OnDeviceChanged; FillDevices calls ShowDevice itself.
  connect(deviceCombo_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    ShowDevice();
    if (OnDeviceChanged) OnDeviceChanged(index);
  });
  pager_->addTab(devicePage, QString());
  ApplyTexts();
  ShowValues();
}

void TRecordInfoFrame::ShowRecord(const TFileDataRec& rec, const TDeviceList& devices) {
  rec_ = rec;
  // The copy drops its stream and keeps only the facts. The device list is held by pointer, so it
  // must outlive what the view shows.
  rec_.Stream.reset();  // the view only reads the facts
  devices_ = &devices;
  deviceCount_ = devices.Count();
  ShowValues();
  FillDevices();
}

void TRecordInfoFrame::SetRecording(bool recording, TDateTime now) {
  // The duration caption, the duration value and the device rows all depend on recording_, so
  // captions, values and the device grid are rebuilt.
  recording_ = recording;
  now_ = now;
  ApplyTexts();
  ShowValues();
  ShowDevice();
}

void TRecordInfoFrame::ApplyTexts() {
  captions_[irCreator]->setText(QString::fromStdString(settings_.GetText(9030)));
  captions_[irInterval]->setText(QString::fromStdString(settings_.GetText(9001)));
  captions_[irRecords]->setText(QString::fromStdString(settings_.GetText(9003)));
  captions_[irStart]->setText(QString::fromStdString(settings_.GetText(9013)));
  captions_[irDuration]->setText(
      QString::fromStdString(recording_ ? settings_.GetText(9011) : settings_.GetText(9002)));
  captions_[irComment]->setText(QString::fromStdString(settings_.GetText(9031)));
  pager_->setTabText(0, QString::fromStdString(settings_.GetText(9000)));
  pager_->setTabText(1, QString::fromStdString(settings_.GetText(9004)));
  deviceLabel_->setText(QString::fromStdString(settings_.GetText(9005)));
  ShowDevice();
}

std::string TRecordInfoFrame::ValueText(int row) const {
  if (row < 0 || row >= irCount) return {};
  return texts_[row];
}

std::string TRecordInfoFrame::ShownValueText(int row) const {
  if (row < 0 || row >= irCount) return {};
  return row == irComment ? commentEdit_->text().toStdString() : values_[row]->text().toStdString();
}

void TRecordInfoFrame::ShowValues() {
  for (std::string& text : texts_) text.clear();
  // Without devices the record counts as empty: all texts stay empty, the hints and the comment
  // are cleared, and the labels end up showing nothing.
  if (deviceCount_ == 0) {
    for (int row = 0; row < irComment; ++row) values_[row]->setToolTip(QString());
    commentEdit_->clear();
    FitValues();
    return;
  }
  const std::string creator = linkcommon::TrimCopy(rec_.FileKind);
  texts_[irCreator] = OrDash(creator);
  // Interval is divided by 1000 and rounded half away from zero, so 2500 shows as 3 followed by
  // the unit text.
  texts_[irInterval] =
      rec_.Interval > 0 ? std::to_string(std::lround(rec_.Interval / 1000.0)) + " " + settings_.GetText(9012) : "-";
  texts_[irRecords] = rec_.RecordCount > 0 ? std::to_string(rec_.RecordCount) : "-";
  texts_[irStart] = rec_.StartTime != 0 ? FormatDateTimeText(rec_.StartTime) : "-";
  // This is the time left: (StartTime - now_) is minus the elapsed time. A recording started 864 s
  // ago with a 3600 s limit shows 3600 - 864 + 1 = 2737 s, which is 45 minutes 37 seconds; past
  // the limit the span clamps to 0.
  if (recording_) {
    texts_[irDuration] =
        rec_.RecordingDuration != kNoRecordingDuration
            ? FormatTimeSpan(settings_, (rec_.StartTime - now_) * kSecondsPerDay + rec_.RecordingDuration + 1)
            : "-";
  } else {
    // A recording knows its last line's time, a file read from disk its end.
    const TDateTime last = std::max(rec_.LastTime, rec_.EndTime);
    const double span = (last - rec_.StartTime) * kSecondsPerDay;
    // The duration reads "-" when the start or the end is unknown (0) or the end lies before the
    // start.
    texts_[irDuration] = rec_.StartTime != 0 && last != 0 && span >= 0 ? FormatTimeSpan(settings_, span) : "-";
  }
  texts_[irComment] = rec_.Comment;
  // The hint keeps the full text of a shortened value; the creator's hint is
  // the creator text even when it reads "-".
  for (int row = 0; row < irComment; ++row) values_[row]->setToolTip(QString::fromStdString(texts_[row]));
  values_[irCreator]->setToolTip(QString::fromStdString(creator));
  // Typing in the editor is not interrupted by a refresh of the record.
  if (commentEdit_->text().toStdString() != texts_[irComment]) {
    commentEdit_->setText(QString::fromStdString(texts_[irComment]));
  }
  FitValues();
}

void TRecordInfoFrame::FitValues() {
  for (int row = 0; row < irComment; ++row) {
    // A label that has not been laid out yet has width 0 and gets the full text. resizeEvent fits
    // it again once it has a size.
    const int width = values_[row]->width();
    const std::string shown =
        width > 0 ? ShortenToWidth(texts_[row], values_[row]->fontMetrics(), width) : texts_[row];
    values_[row]->setText(QString::fromStdString(shown));
  }
}

void TRecordInfoFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitValues();
}

void TRecordInfoFrame::FillDevices() {
  // The index is read before clear(), which resets it. The same device stays chosen while it still
  // exists; otherwise the first is chosen, or none for an empty list.
  const int selected = deviceCombo_->currentIndex();
  deviceCombo_->clear();
  for (int d = 0; devices_ && d < devices_->Count(); ++d) {
    deviceCombo_->addItem(QString::fromStdString(devices_->Get(d)->GetDisplayName()));
  }
  deviceCombo_->setCurrentIndex(selected >= 0 && selected < deviceCombo_->count() ? selected
                                                                                   : (deviceCombo_->count() ? 0 : -1));
  ShowDevice();
}

void TRecordInfoFrame::ShowDevice() {
  std::vector<std::pair<std::string, std::string>> rows;
  const int index = deviceCombo_->currentIndex();
  // With no devices or no selection the rows stay empty, so the grid is emptied and shrinks to its
  // frame.
  const TAbstractDevice* device = devices_ && index >= 0 ? devices_->Get(index) : nullptr;
  if (device) {
    if (recording_) {
      rows.emplace_back(settings_.GetText(9021), device->GetAddressText());
      const int second = device->GetTag1();
      rows.emplace_back(settings_.GetText(9022), second < 0 ? settings_.GetText(3029) : std::to_string(second));
    }
    const std::string sensorId = linkcommon::TrimCopy(device->GetSensorID());
    // The sensor id is split at its last blank, so "AB CD 7" gives "AB CD" and "7". Without a
    // blank the whole id is the first value and the second is empty, which shows as "-".
    const std::size_t blank = sensorId.rfind(' ');
    rows.emplace_back(settings_.GetText(9007), device->GetMeasPoint());
    rows.emplace_back(settings_.GetText(9018), device->GetSerialText());
    rows.emplace_back(settings_.GetText(9006), sensorId.substr(0, blank));
    rows.emplace_back(settings_.GetText(9032), blank == std::string::npos ? std::string() : sensorId.substr(blank + 1));
    // Only the bits under kProtocolMask choose the form. The three network protocols show address
    // and port; every other protocol shows a COM port and a baud rate.
    const int protocol = device->GetProtocol() & kProtocolMask;
    if (protocol == pnKTP || protocol == pnPXTCP || protocol == pnQLXTCP) {
      rows.emplace_back(settings_.GetText(9019), device->GetAddressText());
      rows.emplace_back(settings_.GetText(9020), std::to_string(device->GetPort()));
    } else {
      rows.emplace_back(settings_.GetText(9008), "COM" + std::to_string(device->GetPort()));
      rows.emplace_back(settings_.GetText(9009), std::to_string(device->GetBaudrate()));
    }
    for (int c = 0; c < device->GetChannelCount(); ++c) {
      rows.emplace_back(settings_.GetText(9010) + " " + std::to_string(c + 1), device->GetChannelText(c));
    }
  }
  deviceGrid_->setRowCount(static_cast<int>(rows.size()));
  const QFontMetrics metrics(deviceGrid_->font());
  int firstWidth = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const QString property = QString::fromStdString(rows[r].first);
    const QString value = QString::fromStdString(OrDash(rows[r].second));
    deviceGrid_->setItem(static_cast<int>(r), 0, new QTableWidgetItem(property));
    deviceGrid_->setItem(static_cast<int>(r), 1, new QTableWidgetItem(value));
    firstWidth = std::max(firstWidth, metrics.horizontalAdvance(property));
  }
  // The property column is as wide as its widest caption plus 15 pixels, and the value column
  // stretches over the rest.
  deviceGrid_->setColumnWidth(0, firstWidth + 15);
  deviceGrid_->resizeRowsToContents();
  // The height is the sum of the row heights plus the frame on both sides, so every row shows
  // without a scroll bar.
  int height = 2 * deviceGrid_->frameWidth();
  for (int r = 0; r < deviceGrid_->rowCount(); ++r) height += deviceGrid_->rowHeight(r);
  deviceGrid_->setFixedHeight(height);
}

int TRecordInfoFrame::DeviceRowCount() const { return deviceGrid_->rowCount(); }

std::string TRecordInfoFrame::DeviceProperty(int row) const {
  const QTableWidgetItem* item = deviceGrid_->item(row, 0);
  return item ? item->text().toStdString() : std::string();
}

std::string TRecordInfoFrame::DeviceValue(int row) const {
  const QTableWidgetItem* item = deviceGrid_->item(row, 1);
  return item ? item->text().toStdString() : std::string();
}

std::string ShortenToWidth(const std::string& text, const QFontMetrics& metrics, int width) {
  const QString full = QString::fromStdString(text);
  // A text that already fits is returned unchanged, without "...".
  if (metrics.horizontalAdvance(full) <= width) return text;
  constexpr int kKeptCharacters = 5;
  QString kept = full;
  while (kept.size() > kKeptCharacters && metrics.horizontalAdvance(kept + QStringLiteral("...")) > width) kept.chop(1);
  return (kept + QStringLiteral("...")).toStdString();
}

}  // namespace quorta::gui
