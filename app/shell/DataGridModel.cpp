/*
 * A table model that computes every cell from the data handler when asked. The layout decides the
 * columns: record number, optional date and time, one column per channel, and an optional comment
 * column. Rows map to records arithmetically, or through rowRecords_ once any record is hidden.
 * RebuildRowMap must run whenever records_, hidden_ or newestFirst_ change, inside a begin/end
 * reset pair. Otherwise RecordOfRow and rowCount disagree with the views. Each column's longest
 * shown text is kept so the panel can size its columns.
 */
#include "shell/DataGridModel.h"

#include "shell/DataFrameRules.h"
#include "datafiles/MeasDataHandler.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace quorta::inline gui {

// ColorToRgb's result is unpacked with red in bits 16 to 23. FromQColor builds the opposite
// layout, with red in the low byte and blue in bits 16 to 23.
QColor ToQColor(TColor colour) {
  const std::uint32_t rgb = ColorToRgb(colour);
  return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>(rgb & 0xFF));
}

TColor FromQColor(const QColor& colour) {
  return static_cast<TColor>(colour.red()) | (static_cast<TColor>(colour.green()) << 8) |
         (static_cast<TColor>(colour.blue()) << 16);
}

namespace {

void SplitDateTime(double dateTime, QDate& date, QTime& time) {
  const double days = std::floor(dateTime);
  auto ms = static_cast<long long>(std::llround((dateTime - days) * 86400000.0));
  long long wholeDays = static_cast<long long>(days);
  if (ms >= 86400000) {
    ms -= 86400000;
    ++wholeDays;
  }
  date = QDate(1899, 12, 30).addDays(wholeDays);
  time = QTime(0, 0).addMSecs(static_cast<int>(ms));
}

}  // namespace

std::string GridDateText(double dateTime) {
  QDate date;
  QTime time;
  SplitDateTime(dateTime, date, time);
  // The short date format of the default locale. The time part is not used here.
  return QLocale().toString(date, QLocale::ShortFormat).toStdString();
}

std::string GridTimeText(double dateTime) {
  QDate date;
  QTime time;
  SplitDateTime(dateTime, date, time);
  // The long time format without the time zone, which a local clock value lacks.
  QString format = QLocale().timeFormat(QLocale::LongFormat);
  format.remove(QLatin1Char('t'));
  // trimmed() drops the space left where the zone stood. For example, "HH:mm:ss t" becomes
  // "HH:mm:ss".
  return QLocale().toString(time, format.trimmed()).toStdString();
}

TDataGridModel::TDataGridModel(const TMeasDataHandler& handler, QObject* parent)
    : QAbstractTableModel(parent), handler_(handler) {}

// The column count depends on the layout, so views must be reset. The remembered texts are
// reseeded from the new headers before the reset ends.
void TDataGridModel::SetLayout(TGridLayout layout) {
  beginResetModel();
  layout_ = std::move(layout);
  ResetRememberedTexts();
  endResetModel();
}

// Each column starts with the longer of its two header lines. data() then grows the text as longer
// cell texts are shown.
void TDataGridModel::ResetRememberedTexts() {
  rememberedTexts_.assign(static_cast<std::size_t>(columnCount()), std::string());
  for (int column = 0; column < columnCount(); ++column) {
    const std::string first = CellText(column, 0);
    const std::string second = CellText(column, 1);
    rememberedTexts_[static_cast<std::size_t>(column)] = first.size() > second.size() ? first : second;
  }
}

// The comment column sits right after the last channel. For example, time stamps and 4 channels
// give column 3 + 4 = 7.
int TDataGridModel::CommentColumn() const {
  return layout_.ShowComments ? FirstChannelColumn() + static_cast<int>(layout_.ChannelHeaders.size()) : -1;
}

// With time stamps, column 3 is channel 0. Columns 0 to 2, and the comment column, give -1.
int TDataGridModel::ChannelOfColumn(int column) const {
  const int channel = column - FirstChannelColumn();
  if (channel < 0 || channel >= static_cast<int>(layout_.ChannelHeaders.size())) return -1;
  return channel;
}

// When no rows are hidden, growth inserts rows instead of resetting. New records have the highest
// numbers, so they go at the end in record order, or at row 0 when newest first: going from 5 to 8
// records inserts rows 0 to 2. Any other change resets the model, and a shrink truncates hidden_
// to the new count.
void TDataGridModel::SetRecordCount(int records) {
  records = std::max(records, 0);
  if (records == records_) return;
  if (hiddenCount_ == 0 && records > records_ && !newestFirst_) {
    beginInsertRows(QModelIndex(), records_, records - 1);
    records_ = records;
    endInsertRows();
    return;
  }
  if (hiddenCount_ == 0 && records > records_ && newestFirst_) {
    beginInsertRows(QModelIndex(), 0, records - records_ - 1);
    records_ = records;
    endInsertRows();
    return;
  }
  beginResetModel();
  records_ = records;
  if (hidden_.size() > static_cast<std::size_t>(records_)) hidden_.resize(static_cast<std::size_t>(records_));
  RebuildRowMap();
  endResetModel();
}

void TDataGridModel::SetNewestFirst(bool on) {
  if (on == newestFirst_) return;
  beginResetModel();
  newestFirst_ = on;
  RebuildRowMap();
  endResetModel();
}

void TDataGridModel::SetHiddenRecords(const std::vector<bool>& hidden) {
  beginResetModel();
  hidden_ = hidden;
  RebuildRowMap();
  endResetModel();
}

// Only flags below records_ are counted. Records beyond hidden_'s length count as shown. With
// nothing hidden, rowRecords_ stays empty and rows map arithmetically. Otherwise it lists the
// shown records in display order: ascending, or descending when newest first.
void TDataGridModel::RebuildRowMap() {
  rowRecords_.clear();
  hiddenCount_ = 0;
  for (int record = 0; record < records_ && record < static_cast<int>(hidden_.size()); ++record) {
    if (hidden_[static_cast<std::size_t>(record)]) ++hiddenCount_;
  }
  if (hiddenCount_ == 0) return;
  rowRecords_.reserve(static_cast<std::size_t>(records_ - hiddenCount_));
  for (int i = 0; i < records_; ++i) {
    const int record = newestFirst_ ? records_ - 1 - i : i;
    const bool isHidden = record < static_cast<int>(hidden_.size()) && hidden_[static_cast<std::size_t>(record)];
    if (!isHidden) rowRecords_.push_back(record);
  }
}

// Without hidden rows and with 10 records shown newest first, row 0 is record 9.
int TDataGridModel::RecordOfRow(int row) const {
  if (row < 0) return -1;
  if (hiddenCount_ > 0) {
    return row < static_cast<int>(rowRecords_.size()) ? rowRecords_[static_cast<std::size_t>(row)] : -1;
  }
  if (row >= records_) return -1;
  return newestFirst_ ? records_ - 1 - row : row;
}

// Ascending rowRecords_ allows a binary search. Newest first the list descends, so a linear find
// is used.
int TDataGridModel::RowOfRecord(int record) const {
  if (record < 0 || record >= records_) return -1;
  if (hiddenCount_ > 0) {
    const auto found = newestFirst_
                           ? std::find(rowRecords_.begin(), rowRecords_.end(), record)
                           : std::lower_bound(rowRecords_.begin(), rowRecords_.end(), record);
    if (found == rowRecords_.end() || *found != record) return -1;
    return static_cast<int>(found - rowRecords_.begin());
  }
  return newestFirst_ ? records_ - 1 - record : record;
}

// The flags are indexed by channel. Channels past the end of the string keep two decimals.
void TDataGridModel::SetIntegerChannels(std::string flags) {
  integerFlags_ = std::move(flags);
  Reset();
}

void TDataGridModel::SetDeviceShading(bool on) {
  shading_ = on;
  Reset();
}

// The table is row-major by record, with colourChannels_ entries per record. Every entry is
// cleared to kNoCellColour. No change signal is emitted.
void TDataGridModel::SetCellColours(int records, int channels) {
  colourRecords_ = std::max(records, 0);
  colourChannels_ = std::max(channels, 0);
  cellColours_.assign(static_cast<std::size_t>(colourRecords_) * static_cast<std::size_t>(colourChannels_),
                      kNoCellColour);
}

// Out-of-range positions are ignored, and no change signal is emitted.
void TDataGridModel::SetCellColour(int record, int channel, TColor colour) {
  if (record < 0 || record >= colourRecords_ || channel < 0 || channel >= colourChannels_) return;
  cellColours_[static_cast<std::size_t>(record) * static_cast<std::size_t>(colourChannels_) +
               static_cast<std::size_t>(channel)] = colour;
}

// While saturation colours are off, stored colours are kept but every cell reports none.
TColor TDataGridModel::CellColour(int record, int channel) const {
  if (!saturationColours_ || record < 0 || record >= colourRecords_ || channel < 0 || channel >= colourChannels_) {
    return kNoCellColour;
  }
  return cellColours_[static_cast<std::size_t>(record) * static_cast<std::size_t>(colourChannels_) +
                      static_cast<std::size_t>(channel)];
}

void TDataGridModel::SetSaturationColours(bool on) {
  saturationColours_ = on;
  Reset();
}

// A hidden record has no row, so nothing is emitted.
void TDataGridModel::RecordChanged(int record) {
  const int row = RowOfRecord(record);
  if (row < 0) return;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TDataGridModel::Reset() {
  beginResetModel();
  RebuildRowMap();
  endResetModel();
}

// Column 0 shows the handler's index rounded to an integer. A channel value of 3.456 shows as
// "3.46", or "3" when the channel's flag is '1'.
std::string TDataGridModel::DataText(int column, int record) const {
  if (column == 0) return std::to_string(std::llround(handler_.ShownIndex(record)));
  if (column == DateColumn()) return GridDateText(handler_.ShownTime(record));
  if (column == TimeColumn()) return GridTimeText(handler_.ShownTime(record));
  if (column == CommentColumn()) return handler_.ShownComment(record);
  const int channel = ChannelOfColumn(column);
  if (channel < 0) return std::string();
  const bool integer =
      channel < static_cast<int>(integerFlags_.size()) && integerFlags_[static_cast<std::size_t>(channel)] == '1';
  return GridValueText(handler_.ShownValue(channel, record), !integer);
}

// Rows 0 and 1 are the header lines; rows from 2 down map to RecordOfRow(gridRow - 2). The
// record-number column has empty headers. DeviceHeaders and ChannelHeaders are indexed by the same
// channel.
std::string TDataGridModel::CellText(int column, int gridRow) const {
  if (column < 0 || column >= columnCount()) return std::string();
  if (gridRow == 0 || gridRow == 1) {
    const int channel = ChannelOfColumn(column);
    if (channel >= 0) {
      const auto c = static_cast<std::size_t>(channel);
      return gridRow == 0 ? layout_.DeviceHeaders[c] : layout_.ChannelHeaders[c];
    }
    if (gridRow == 0) return std::string();
    if (column == DateColumn()) return layout_.DateHeader;
    if (column == TimeColumn()) return layout_.TimeHeader;
    if (column == CommentColumn()) return layout_.CommentHeader;
    return std::string();
  }
  const int record = RecordOfRow(gridRow - 2);
  if (record < 0) return std::string();
  return DataText(column, record);
}

// The static empty string keeps the returned reference valid for any column.
const std::string& TDataGridModel::RememberedText(int column) const {
  static const std::string kEmpty;
  if (column < 0 || column >= static_cast<int>(rememberedTexts_.size())) return kEmpty;
  return rememberedTexts_[static_cast<std::size_t>(column)];
}

// Unlike CellText, Qt's rows start at the first record, not at the header lines.
int TDataGridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return hiddenCount_ > 0 ? static_cast<int>(rowRecords_.size()) : records_;
}

int TDataGridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return FirstChannelColumn() + static_cast<int>(layout_.ChannelHeaders.size()) + (layout_.ShowComments ? 1 : 0);
}

QVariant TDataGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int record = RecordOfRow(index.row());
  if (record < 0) return {};
  const int column = index.column();
  // Painting a cell may widen its column's remembered text; rememberedTexts_ is mutable for this
  // reason.
  if (role == Qt::DisplayRole) {
    std::string text = DataText(column, record);
    if (column < static_cast<int>(rememberedTexts_.size())) {
      std::string& remembered = rememberedTexts_[static_cast<std::size_t>(column)];
      if (text.size() > remembered.size()) remembered = text;
    }
    return QString::fromStdString(text);
  }
  // Background priority is a search highlight in yellow, then the cell's own colour, then device
  // shading. ChannelShaded is indexed by channel.
  if (role == Qt::BackgroundRole) {
    if (IsHighlighted(column, record)) return QColor(Qt::yellow);
    const int channel = ChannelOfColumn(column);
    if (channel >= 0) {
      const TColor colour = CellColour(record, channel);
      if (colour != kNoCellColour) return ToQColor(colour);
      if (shading_ && layout_.ChannelShaded[static_cast<std::size_t>(channel)]) return ToQColor(kShadeColour);
    }
    return {};
  }
  if (role == Qt::TextAlignmentRole) {
    return ChannelOfColumn(column) >= 0 || column == 0 ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

// Nothing happens when both the text and the case setting are unchanged. Otherwise only the
// background role of all cells is refreshed, without a reset.
void TDataGridModel::SetHighlightedText(const std::string& text, bool matchCase) {
  const QString highlighted = QString::fromStdString(text);
  const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (highlighted == highlightedText_ && sensitivity == highlightCase_) return;
  highlightedText_ = highlighted;
  highlightCase_ = sensitivity;
  if (rowCount() > 0 && columnCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
  }
}

// The match is tested against the same text the cell displays.
bool TDataGridModel::IsHighlighted(int column, int record) const {
  return !highlightedText_.isEmpty() &&
         QString::fromStdString(DataText(column, record)).contains(highlightedText_, highlightCase_);
}

// Both header lines are joined into one two-line label. Vertical headers and other roles use the
// base class behaviour.
QVariant TDataGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  return QString::fromStdString(CellText(section, 0) + "\n" + CellText(section, 1));
}

}  // namespace quorta::gui
