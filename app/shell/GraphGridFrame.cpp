/*
 * Builds the Data tab's two pages (chart and grid) and keeps a TDataFrame view and the shared
 * TDataFrameSettings in step with the controls. Control signals go through Changed. Changed drops
 * them while the controls are being filled or before LoadSettings has made loaded_ valid.
 * Otherwise it calls ApplyChange, which runs the step for that change code, then ApplyCommonPart,
 * then OnChange. ApplyCommonPart pushes the general options to the view, copies the view's ranges
 * back into the editors and records the state in the shared settings. The constructor must run
 * before LoadSettings, and LoadSettings before any change takes effect; ViewChanged only mirrors
 * the view back into the controls.
 */
#include "shell/GraphGridFrame.h"

#include "settings/ProgSettings.h"
#include "shell/DataFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorta::inline gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Used whenever the points-per-page text is not a positive number.
constexpr int kDefaultPointsPerPage = 100;
// Bounds of both value-axis spin boxes, in either direction.
constexpr double kAxisLimit = 1e12;

}  // namespace

// The order of this list is the format combo's item order, so a combo index and TimeFormatIndex
// index straight into it.
const std::vector<TTimeFormatChoice>& TimeFormatChoices() {
  // A function-local static, built once on the first call. Captions and formats differ only in the
  // case of the year letters.
  static const std::vector<TTimeFormatChoice> choices = {
      {"", ""},
      {"hh:mm:ss", "hh:mm:ss"},
      {"hh:mm", "hh:mm"},
      {"dd.MM.YY", "dd.MM.yy"},
      {"dd.MM.YY hh:mm:ss", "dd.MM.yy hh:mm:ss"},
      {"dd.MM.YY hh:mm", "dd.MM.yy hh:mm"},
      {"dd.MM hh:mm", "dd.MM hh:mm"},
  };
  return choices;
}

// " 250 " gives 250; "", "abc", "0" and "-5" give 100, and so does a number too large for int,
// because toInt then fails.
int PointsPerPageOf(const std::string& text) {
  bool ok = false;
  const int points = QString::fromStdString(text).trimmed().toInt(&ok);
  return ok && points > 0 ? points : kDefaultPointsPerPage;
}

TGraphGridFrameSettings DefaultGraphGridSettings(const TProgSettings& settings) {
  TGraphGridFrameSettings defaults;
  defaults.TitleText = settings.GetText(103);
  // Device shading defaults on only when the profile file list is empty.
  defaults.ShadeDevices = settings.ProfileFiles().empty();
  return defaults;
}

// loaded_ starts with Valid false, so Changed ignores every signal until LoadSettings.
// CreateControls must come first because Connect and ApplyTexts dereference the control pointers.
TGraphGridFrame::TGraphGridFrame(TProgSettings& settings, TDataFrame& view, QWidget* parent)
    : QWidget(parent), settings_(settings), view_(view), loaded_(DefaultGraphGridSettings(settings)) {
  CreateControls();
  Connect();
  ApplyTexts();
}

// Creates every control with empty captions (ApplyTexts fills them) and its starting state:
// legend, axis grid, measuring range and date-time checked, index panel hidden.
void TGraphGridFrame::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pager_ = new QTabWidget(this);
  outer->addWidget(pager_);

  // --- graph page ---
  auto* scroll = new QScrollArea;
  // The page widget is resized with the viewport, so scroll bars appear only when the page is
  // taller than the tab.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* graphPage = new QWidget;
  scroll->setWidget(graphPage);
  auto* graph = new QVBoxLayout(graphPage);
  auto* titleRow = new QHBoxLayout;
  titleCheck_ = new QCheckBox;
  titleEdit_ = new QLineEdit;
  titleRow->addWidget(titleCheck_);
  titleRow->addWidget(titleEdit_, 1);
  graph->addLayout(titleRow);
  legendCheck_ = new QCheckBox;
  legendCheck_->setChecked(true);
  graph->addWidget(legendCheck_);
  pagesCheck_ = new QCheckBox;
  graph->addWidget(pagesCheck_);
  auto* pagesRow = new QHBoxLayout;
  pointsLabel_ = new QLabel;
  pointsEdit_ = new QLineEdit(QStringLiteral("100"));
  // The validator admits 0, which PointsPerPageOf still turns into 100.
  pointsEdit_->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), pointsEdit_));
  pointsEdit_->setMaximumWidth(70);
  minusPage_ = new QToolButton;
  minusPage_->setArrowType(Qt::LeftArrow);
  plusPage_ = new QToolButton;
  plusPage_->setArrowType(Qt::RightArrow);
  pagesRow->addWidget(pointsLabel_);
  pagesRow->addWidget(pointsEdit_);
  pagesRow->addWidget(minusPage_);
  pagesRow->addWidget(plusPage_);
  pagesRow->addStretch(1);
  graph->addLayout(pagesRow);
  pageLabel_ = new QLabel;
  graph->addWidget(pageLabel_);

  yGroup_ = new QGroupBox;
  auto* y = new QGridLayout(yGroup_);
  axisCombo_ = new QComboBox;
  allAxesCheck_ = new QCheckBox;
  measRadio_ = new QRadioButton;
  measRadio_->setChecked(true);
  autoRadio_ = new QRadioButton;
  manRadio_ = new QRadioButton;
  // Makes the three range-mode radios exclusive; the group is owned by yGroup_.
  auto* modes = new QButtonGroup(yGroup_);
  modes->addButton(measRadio_);
  modes->addButton(autoRadio_);
  modes->addButton(manRadio_);
  minLabel_ = new QLabel;
  maxLabel_ = new QLabel;
  // Loops over pointers to the members so that both editors are created and configured
  // identically.
  for (QDoubleSpinBox** edit : {&axisMin_, &axisMax_}) {
    *edit = new QDoubleSpinBox;
    (*edit)->setDecimals(2);
    (*edit)->setSingleStep(0.5);
    (*edit)->setRange(-kAxisLimit, kAxisLimit);
  }
  axisApply_ = new QPushButton;
  cursorCheck_ = new QCheckBox;
  axisGridCheck_ = new QCheckBox;
  axisGridCheck_->setChecked(true);
  y->addWidget(axisCombo_, 0, 0, 1, 2);
  y->addWidget(cursorCheck_, 1, 0);
  y->addWidget(axisGridCheck_, 1, 1);
  y->addWidget(allAxesCheck_, 2, 0, 1, 2);
  y->addWidget(measRadio_, 3, 0, 1, 2);
  y->addWidget(autoRadio_, 4, 0, 1, 2);
  y->addWidget(manRadio_, 5, 0, 1, 2);
  y->addWidget(minLabel_, 6, 0);
  y->addWidget(axisMin_, 6, 1);
  y->addWidget(maxLabel_, 7, 0);
  y->addWidget(axisMax_, 7, 1);
  y->addWidget(axisApply_, 8, 1);
  graph->addWidget(yGroup_);

  xGroup_ = new QGroupBox;
  auto* x = new QGridLayout(xGroup_);
  indexRadio_ = new QRadioButton;
  dateTimeRadio_ = new QRadioButton;
  dateTimeRadio_->setChecked(true);
  auto* axisKinds = new QButtonGroup(xGroup_);
  axisKinds->addButton(indexRadio_);
  axisKinds->addButton(dateTimeRadio_);
  formatLabel_ = new QLabel;
  formatCombo_ = new QComboBox;
  // The first caption is empty here; ApplyTexts puts the word for automatic in its place.
  for (const TTimeFormatChoice& choice : TimeFormatChoices()) formatCombo_->addItem(QString::fromUtf8(choice.Caption));
  x->addWidget(indexRadio_, 0, 0, 1, 2);
  x->addWidget(dateTimeRadio_, 1, 0, 1, 2);
  x->addWidget(formatLabel_, 2, 0);
  x->addWidget(formatCombo_, 2, 1);

  indexPanel_ = new QWidget;
  auto* indexes = new QGridLayout(indexPanel_);
  indexes->setContentsMargins(0, 0, 0, 0);
  fromIndexLabel_ = new QLabel;
  toIndexLabel_ = new QLabel;
  fromIndex_ = new QSpinBox;
  toIndex_ = new QSpinBox;
  for (QSpinBox* edit : {fromIndex_, toIndex_}) edit->setRange(0, std::numeric_limits<int>::max());
  indexApply_ = new QPushButton;
  indexes->addWidget(fromIndexLabel_, 0, 0);
  indexes->addWidget(fromIndex_, 0, 1);
  indexes->addWidget(toIndexLabel_, 1, 0);
  indexes->addWidget(toIndex_, 1, 1);
  indexes->addWidget(indexApply_, 2, 1);
  x->addWidget(indexPanel_, 3, 0, 1, 2);

  dateTimePanel_ = new QWidget;
  auto* dates = new QGridLayout(dateTimePanel_);
  dates->setContentsMargins(0, 0, 0, 0);
  fromDateLabel_ = new QLabel;
  toDateLabel_ = new QLabel;
  fromDate_ = new QDateEdit;
  toDate_ = new QDateEdit;
  fromTime_ = new QTimeEdit;
  toTime_ = new QTimeEdit;
  for (QDateEdit* edit : {fromDate_, toDate_}) edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
  for (QTimeEdit* edit : {fromTime_, toTime_}) edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
  dateTimeApply_ = new QPushButton;
  dates->addWidget(fromDateLabel_, 0, 0);
  dates->addWidget(fromDate_, 0, 1);
  dates->addWidget(fromTime_, 0, 2);
  dates->addWidget(toDateLabel_, 1, 0);
  dates->addWidget(toDate_, 1, 1);
  dates->addWidget(toTime_, 1, 2);
  dates->addWidget(dateTimeApply_, 2, 2);
  x->addWidget(dateTimePanel_, 4, 0, 1, 2);
  // Hidden because the date-time radio starts checked; UpdateEnabling switches the two panels
  // later.
  indexPanel_->hide();
  graph->addWidget(xGroup_);
  graph->addStretch(1);
  pager_->addTab(scroll, QString());

  // --- grid page ---
  auto* gridPage = new QWidget;
  auto* grid = new QVBoxLayout(gridPage);
  gridDateCheck_ = new QCheckBox;
  gridTimeCheck_ = new QCheckBox;
  gridDevSelectCheck_ = new QCheckBox;
  gridZoomOnlyCheck_ = new QCheckBox;
  // Zoom-range-only is the one grid option that starts unchecked.
  for (QCheckBox* box : {gridDateCheck_, gridTimeCheck_, gridDevSelectCheck_}) box->setChecked(true);
  for (QCheckBox* box : {gridDateCheck_, gridTimeCheck_, gridDevSelectCheck_, gridZoomOnlyCheck_}) {
    grid->addWidget(box);
  }
  grid->addStretch(1);
  pager_->addTab(gridPage, QString());
}

// Routes every control signal to Changed with the change code it belongs to.
void TGraphGridFrame::Connect() {
  // Helper that connects a button's toggled signal to Changed with a fixed code.
  const auto onToggle = [this](QAbstractButton* box, int code) {
    connect(box, &QAbstractButton::toggled, this, [this, code] { Changed(code); });
  };
  for (QCheckBox* box : {titleCheck_, legendCheck_, cursorCheck_, axisGridCheck_, gridDateCheck_, gridTimeCheck_,
                         gridDevSelectCheck_, gridZoomOnlyCheck_}) {
    onToggle(box, ggcView);
  }
  connect(titleEdit_, &QLineEdit::textChanged, this, [this] { Changed(ggcView); });
  onToggle(pagesCheck_, ggcPaging);
  connect(pointsEdit_, &QLineEdit::textChanged, this, [this] { Changed(ggcPaging); });
  connect(plusPage_, &QToolButton::clicked, this, [this] { Changed(ggcNextPage); });
  connect(minusPage_, &QToolButton::clicked, this, [this] { Changed(ggcPreviousPage); });
  // activated is emitted only for a user's choice, not for setCurrentIndex, but filling_ is
  // checked as well. The listener is told first, then the view selects the axis, then ranges are
  // applied.
  connect(axisCombo_, qOverload<int>(&QComboBox::activated), this, [this] {
    if (filling_) return;
    if (OnAxisSelected) OnAxisSelected(SelectedAxis());
    view_.SelectAxis(SelectedAxis());
    Changed(ggcAxisRange);
  });
  // A range mode takes effect when it is chosen, not when another one is left.
  for (QRadioButton* mode : {measRadio_, autoRadio_, manRadio_}) {
    connect(mode, &QRadioButton::toggled, this, [this](bool on) {
      if (on) Changed(ggcAxisRange);
    });
  }
  onToggle(allAxesCheck_, ggcAxisRange);
  connect(axisApply_, &QPushButton::clicked, this, [this] { Changed(ggcAxisRange); });
  for (QDoubleSpinBox* edit : {axisMin_, axisMax_}) {
    // Finishing an edit of the bounds applies only in manual mode; in the other modes
    // ApplyCommonPart overwrites the editors from the view.
    connect(edit, &QDoubleSpinBox::editingFinished, this, [this] {
      if (manRadio_->isChecked()) Changed(ggcAxisRange);
    });
  }
  // Index and date-time are exclusive, so every switch between them toggles indexRadio_; one
  // connection covers both directions.
  connect(indexRadio_, &QRadioButton::toggled, this, [this] { Changed(ggcTimeAxis); });
  // Also fires when LoadSettings sets the index, but Changed drops it then because filling_ is
  // set.
  connect(formatCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { Changed(ggcTimeAxis); });
  connect(indexApply_, &QPushButton::clicked, this, [this] { Changed(ggcTimeRange); });
  connect(dateTimeApply_, &QPushButton::clicked, this, [this] { Changed(ggcTimeRange); });
}

// Takes each caption from the settings' texts by number. It ends with RefreshPageText so the page
// label is also current.
void TGraphGridFrame::ApplyTexts() {
  pager_->setTabText(0, Q(settings_.GetText(300)));
  pager_->setTabText(1, Q(settings_.GetText(400)));
  titleCheck_->setText(Q(settings_.GetText(301)));
  legendCheck_->setText(Q(settings_.GetText(302)));
  pagesCheck_->setText(Q(settings_.GetText(303)));
  pointsLabel_->setText(Q(settings_.GetText(304)));
  minusPage_->setToolTip(Q(settings_.GetText(107)));
  plusPage_->setToolTip(Q(settings_.GetText(106)));
  yGroup_->setTitle(Q(settings_.GetText(320)));
  allAxesCheck_->setText(Q(settings_.GetText(123)));
  measRadio_->setText(Q(settings_.GetText(327)));
  autoRadio_->setText(Q(settings_.GetText(321)));
  manRadio_->setText(Q(settings_.GetText(322)));
  minLabel_->setText(Q(settings_.GetText(323)));
  maxLabel_->setText(Q(settings_.GetText(324)));
  cursorCheck_->setText(Q(settings_.GetText(325)));
  axisGridCheck_->setText(Q(settings_.GetText(326)));
  // The three apply buttons share text 117.
  for (QPushButton* apply : {axisApply_, indexApply_, dateTimeApply_}) apply->setText(Q(settings_.GetText(117)));
  xGroup_->setTitle(Q(settings_.GetText(330)));
  indexRadio_->setText(Q(settings_.GetText(332)));
  dateTimeRadio_->setText(Q(settings_.GetText(333)));
  formatLabel_->setText(Q(settings_.GetText(334)));
  // The automatic format carries the word the range modes use for it.
  formatCombo_->setItemText(0, Q(settings_.GetText(321)));
  for (QLabel* from : {fromIndexLabel_, fromDateLabel_}) from->setText(Q(settings_.GetText(313)));
  for (QLabel* to : {toIndexLabel_, toDateLabel_}) to->setText(Q(settings_.GetText(314)));
  gridDateCheck_->setText(Q(settings_.GetText(401)));
  gridTimeCheck_->setText(Q(settings_.GetText(402)));
  gridDevSelectCheck_->setText(Q(settings_.GetText(403)));
  gridZoomOnlyCheck_->setText(Q(settings_.GetText(404)));
  RefreshPageText();
}

// --- settings -------------------------------------------------------------------------

void TGraphGridFrame::LoadSettings(const TGraphGridFrameSettings& settings, bool hasTimeStamps, bool channelsPresent) {
  // While filling_ is set, the setChecked and setText calls below cannot reach ApplyChange through
  // Changed.
  filling_ = true;
  loaded_ = settings;
  hasTimeStamps_ = hasTimeStamps;
  pager_->setCurrentIndex(0);
  titleCheck_->setChecked(settings.Title);
  titleEdit_->setText(Q(settings.TitleText));
  legendCheck_->setChecked(settings.Legend);
  pagesCheck_->setChecked(settings.Paging);
  pointsEdit_->setText(Q(settings.PointsPerPage));
  cursorCheck_->setChecked(settings.Cursor);
  axisGridCheck_->setChecked(settings.AxisGrid);
  gridZoomOnlyCheck_->setChecked(settings.ZoomRangeOnly);
  gridDevSelectCheck_->setChecked(settings.ShadeDevices);
  (settings.AutomaticRange ? autoRadio_ : measRadio_)->setChecked(true);
  // Clamps a stored index into the list: 9 with seven choices becomes 6, and -1 becomes 0.
  formatCombo_->setCurrentIndex(
      std::clamp(settings.TimeFormatIndex, 0, static_cast<int>(TimeFormatChoices().size()) - 1));
  // Without time stamps the date-time radio is disabled and the index radio is chosen instead.
  dateTimeRadio_->setEnabled(hasTimeStamps);
  (hasTimeStamps ? dateTimeRadio_ : indexRadio_)->setChecked(true);
  gridDateCheck_->setChecked(hasTimeStamps);
  gridTimeCheck_->setChecked(hasTimeStamps);
  // filling_ is cleared and Valid set before FillVisibleAxes, whose closing
  // ApplyChange(ggcAxisRange) runs only once loaded_ is valid.
  filling_ = false;
  loaded_.Valid = true;
  FillVisibleAxes();
  // Loading always assumes that no recording is running.
  UpdateEnabling(hasTimeStamps, view_.VisibleSeriesCount() > 0, view_.RecordCount(), false);
  // The time axis takes the chosen mode and format with the first change.
  pagingApplied_ = !settings.Paging;
  // No format is "?" (a string built, as g++ 12 -O2 warns falsely with
  // -Wrestrict about assigning the literal).
  formatApplied_ = std::string(1, '?');
  // Undoes any zoom and sets the time axis mode. The common part then also calls SetPaging and
  // SetTimeFormat, because the applied markers were just set to differ.
  ApplyChange(ggcTimeAxis);
  // Runs after the apply, so the X-axis group stays disabled until UpdateEnabling next sets it.
  if (!channelsPresent) xGroup_->setEnabled(false);
}

// Returns the defaults until LoadSettings has run once. Manual range mode is stored as
// AutomaticRange false.
TGraphGridFrameSettings TGraphGridFrame::StoreSettings() const {
  if (!loaded_.Valid) return loaded_;
  TGraphGridFrameSettings settings;
  settings.Valid = true;
  settings.Paging = pagesCheck_->isChecked();
  settings.Legend = legendCheck_->isChecked();
  settings.Title = titleCheck_->isChecked();
  settings.Cursor = cursorCheck_->isChecked();
  settings.AxisGrid = axisGridCheck_->isChecked();
  settings.ZoomRangeOnly = gridZoomOnlyCheck_->isChecked();
  settings.ShadeDevices = gridDevSelectCheck_->isChecked();
  settings.TimeFormatIndex = formatCombo_->currentIndex();
  settings.AutomaticRange = autoRadio_->isChecked();
  settings.TitleText = titleEdit_->text().toStdString();
  settings.PointsPerPage = pointsEdit_->text().toStdString();
  return settings;
}

// --- axis list --------------------------------------------------------------------------

void TGraphGridFrame::FillVisibleAxes() {
  const TDataFrameSettings& shared = settings_.DataFrameSettings();
  // Taken before the combo is cleared, so that a change of selection can be detected afterwards.
  const int previous = SelectedAxis();
  filling_ = true;
  comboAxes_.clear();
  axisCombo_->clear();
  // Capped at kMaxDataFrameAxes because shared.Axes is indexed by axis. comboAxes_ maps combo rows
  // to axes: with axes 0, 2 and 3 visible it holds {0, 2, 3}, and row 1 is axis 2.
  for (int axis = 0; axis < view_.AxisCount() && axis < kMaxDataFrameAxes; ++axis) {
    if (!view_.AxisVisible(axis)) continue;
    comboAxes_.push_back(axis);
    axisCombo_->addItem(Q(shared.Axes[static_cast<std::size_t>(axis)].Title));
  }
  int current = shared.CurrentAxis;
  // Falls back to the view's first visible axis when the stored current axis is hidden.
  if (!view_.AxisVisible(current)) current = view_.FirstVisibleAxis();
  const auto at = std::find(comboAxes_.begin(), comboAxes_.end(), current);
  // Index -1 leaves the combo with no selection, for example when no axis is visible.
  axisCombo_->setCurrentIndex(at == comboAxes_.end() ? -1 : static_cast<int>(at - comboAxes_.begin()));
  filling_ = false;
  // UpdateEnabling reads this enabled state, so it must be set here before UpdateEnabling runs.
  yGroup_->setEnabled(!comboAxes_.empty());
  // The listener and the view are told only when the selection really moved to an axis.
  if (SelectedAxis() != previous && SelectedAxis() >= 0) {
    if (OnAxisSelected) OnAxisSelected(SelectedAxis());
    view_.SelectAxis(SelectedAxis());
  }
  if (loaded_.Valid) ApplyChange(ggcAxisRange);
}

int TGraphGridFrame::SelectedAxis() const {
  const int index = axisCombo_->currentIndex();
  // Any combo index outside the row mapping, including -1, gives -1.
  return index >= 0 && index < static_cast<int>(comboAxes_.size()) ? comboAxes_[static_cast<std::size_t>(index)] : -1;
}

// Does nothing for an axis that is not in the combo. The radios are set under filling_ so their
// toggles do not apply ggcAxisRange. ggcView is applied afterwards, and its common part refreshes
// the editors and stores the state.
void TGraphGridFrame::ShowAxis(int axis) {
  const auto at = std::find(comboAxes_.begin(), comboAxes_.end(), axis);
  if (at == comboAxes_.end()) return;
  filling_ = true;
  axisCombo_->setCurrentIndex(static_cast<int>(at - comboAxes_.begin()));
  TDataFrameSettings& shared = settings_.DataFrameSettings();
  shared.CurrentAxis = axis;
  const TYAxisRec& rec = shared.Axes[static_cast<std::size_t>(axis)];
  // Only manual mode restores the stored bounds into the editors; the other modes get them from
  // the view in the common part.
  if (rec.RangeMode == armManual) {
    manRadio_->setChecked(true);
    axisMin_->setValue(rec.ManualMin);
    axisMax_->setValue(rec.ManualMax);
  } else {
    (rec.RangeMode == armAutomatic ? autoRadio_ : measRadio_)->setChecked(true);
  }
  filling_ = false;
  view_.SelectAxis(axis);
  if (OnAxisSelected) OnAxisSelected(axis);
  ApplyChange(ggcView);
}

// --- enabling -------------------------------------------------------------------------------

void TGraphGridFrame::UpdateEnabling(bool hasTimeStamps, bool anyVisibleSeries, int records, bool recording) {
  const bool channels = view_.SeriesCount() > 0;
  const bool paging = pagesCheck_->isChecked();
  const bool yEnabled = yGroup_->isEnabled();
  const bool manual = manRadio_->isChecked();
  const bool allAxes = allAxesCheck_->isChecked();
  legendCheck_->setEnabled(anyVisibleSeries);
  pagesCheck_->setEnabled(channels);
  xGroup_->setEnabled(channels);
  // With 100 points per page, 250 records enable the page buttons and 100 records do not.
  const bool morePointsThanPage = PointsPerPageOf(pointsEdit_->text().toStdString()) < records;
  minusPage_->setEnabled(paging && morePointsThanPage);
  plusPage_->setEnabled(paging && morePointsThanPage);
  pointsEdit_->setEnabled(paging);
  // All-axes and manual mode exclude each other: all-axes disables the axis choice and the manual
  // radio, and manual disables all-axes.
  axisCombo_->setEnabled(yEnabled && !allAxes);
  for (QWidget* control : std::initializer_list<QWidget*>{cursorCheck_, axisGridCheck_, measRadio_, autoRadio_}) {
    control->setEnabled(yEnabled);
  }
  manRadio_->setEnabled(yEnabled && !allAxes);
  allAxesCheck_->setEnabled(yEnabled && !manual);
  for (QWidget* control : std::initializer_list<QWidget*>{axisMin_, axisMax_, axisApply_}) {
    control->setEnabled(manual && yEnabled);
  }
  dateTimeRadio_->setEnabled(hasTimeStamps);
  // False without time stamps even if the date-time radio is still checked.
  const bool dateTime = hasTimeStamps && dateTimeRadio_->isChecked();
  formatCombo_->setEnabled(dateTime);
  indexPanel_->setVisible(!dateTime);
  dateTimePanel_->setVisible(dateTime);
  // Range editors work only when not recording, with at least two records and paging off.
  const bool ranges = !recording && records >= 2 && !paging;
  for (QWidget* control : std::initializer_list<QWidget*>{fromIndex_, toIndex_, indexApply_, fromDate_, toDate_,
                                                          fromTime_, toTime_, dateTimeApply_}) {
    control->setEnabled(ranges);
  }
  gridDevSelectCheck_->setEnabled(channels);
  gridDateCheck_->setEnabled(channels && hasTimeStamps);
  gridTimeCheck_->setEnabled(channels && hasTimeStamps);
  gridZoomOnlyCheck_->setEnabled(channels && !recording);
}

// --- changes ----------------------------------------------------------------------------------

void TGraphGridFrame::Changed(int code) {
  // Drops signals while the controls are being filled or before LoadSettings has run.
  if (filling_ || !loaded_.Valid) return;
  ApplyChange(code);
}

void TGraphGridFrame::ApplyChange(int code) {
  // A call made while another is applied returns at once and is not queued.
  if (applying_) return;
  applying_ = true;
  switch (code) {
    // Paging undoes any zoom and forces measuring range. The blocker stops the radio's toggled
    // signal from firing at all.
    case ggcPaging: {
      view_.UndoZoom();
      const QSignalBlocker blocker(measRadio_);
      measRadio_->setChecked(true);
      break;
    }
    // Page bounds are left to the view.
    case ggcNextPage: view_.SetPage(view_.Page() + 1); break;
    case ggcPreviousPage: view_.SetPage(view_.Page() - 1); break;
    case ggcAxisRange: ApplyAxisRanges(); break;
    case ggcTimeAxis: {
      view_.UndoZoom();
      const bool dateTime = hasTimeStamps_ && dateTimeRadio_->isChecked();
      // The mode is set only when it differs from what the view already shows.
      if (dateTime != view_.TimeAxisShowsDateTime()) view_.SetTimeAxisMode(dateTime);
      break;
    }
    case ggcTimeRange: ApplyTimeRange(); break;
    default: break;
  }
  // Runs for every code, including unknown ones.
  ApplyCommonPart();
  // applying_ is cleared before OnChange, so its handler may apply another change.
  applying_ = false;
  if (OnChange) OnChange(code);
}

void TGraphGridFrame::ApplyAxisRanges() {
  TDataFrameSettings& shared = settings_.DataFrameSettings();
  const bool automatic = autoRadio_->isChecked();
  // With all axes, every axis gets the chosen mode and has its automatic and manual bounds reset
  // to the measuring range; the per-axis branch is skipped.
  if (allAxesCheck_->isChecked()) {
    for (int axis = 0; axis < view_.AxisCount() && axis < kMaxDataFrameAxes; ++axis) {
      TYAxisRec& rec = shared.Axes[static_cast<std::size_t>(axis)];
      rec.RangeMode = automatic ? armAutomatic : armMeasuringRange;
      rec.AutoMin = rec.ManualMin = rec.MeasMin;
      rec.AutoMax = rec.ManualMax = rec.MeasMax;
      view_.SetAxisRange(axis, automatic, rec.MeasMin, rec.MeasMax);
    }
    return;
  }
  const int axis = SelectedAxis();
  if (axis < 0) return;
  const TYAxisRec& rec = shared.Axes[static_cast<std::size_t>(axis)];
  // Bounds are put in order: min 50 and max 10 give SetAxisRange(axis, false, 10, 50). The shared
  // record is updated later by StoreAxisState.
  if (manRadio_->isChecked()) {
    const double a = axisMin_->value();
    const double b = axisMax_->value();
    view_.SetAxisRange(axis, false, std::min(a, b), std::max(a, b));
  } else {
    // Both automatic and measuring modes pass the measuring range; only the flag differs.
    view_.SetAxisRange(axis, automatic, rec.MeasMin, rec.MeasMax);
  }
}

void TGraphGridFrame::ApplyTimeRange() {
  // The branch follows the view's current mode, not the radio.
  if (view_.TimeAxisShowsDateTime()) {
    // The fields are read as UTC, which ShowTimeRange also uses, so the values round-trip:
    // 01.01.1970 00:01:00 gives 60.
    const QDateTime from(fromDate_->date(), fromTime_->time(), Qt::UTC);
    const QDateTime to(toDate_->date(), toTime_->time(), Qt::UTC);
    const double a = static_cast<double>(from.toSecsSinceEpoch());
    const double b = static_cast<double>(to.toSecsSinceEpoch());
    view_.ZoomTimeAxis(std::min(a, b), std::max(a, b));
  } else {
    // The index range uses the spin values directly, put in order.
    const double a = fromIndex_->value();
    const double b = toIndex_->value();
    view_.ZoomTimeAxis(std::min(a, b), std::max(a, b));
  }
}

void TGraphGridFrame::ApplyCommonPart() {
  const std::string title = titleEdit_->text().toStdString();
  // The title is shown only when checked and not empty.
  view_.SetTitle(titleCheck_->isChecked() && !title.empty(), title);
  view_.SetLegend(legendCheck_->isChecked());
  const bool paging = pagesCheck_->isChecked();
  const int points = PointsPerPageOf(pointsEdit_->text().toStdString());
  // SetPaging is called only on a change. With paging on at 100, typing 200 calls it with 200;
  // changing the points while paging is off calls nothing.
  if (paging != pagingApplied_ || (paging && points != pointsApplied_)) {
    view_.SetPaging(paging, points);
    pagingApplied_ = paging;
    pointsApplied_ = points;
  }
  const int axis = SelectedAxis();
  double minimum = 0;
  double maximum = 0;
  bool automatic = false;
  // The editors follow the view unless in manual mode. The blockers keep these programmatic values
  // from emitting signals. If the view has no range for the axis (for example axis -1), the
  // editors are left as they are.
  if (view_.GetAxisRange(axis, minimum, maximum, automatic) && !manRadio_->isChecked()) {
    const QSignalBlocker blockMin(axisMin_);
    const QSignalBlocker blockMax(axisMax_);
    axisMin_->setValue(minimum);
    axisMax_->setValue(maximum);
  }
  view_.SetCursor(axis, cursorCheck_->isChecked());
  view_.SetGridLines(axis, axisGridCheck_->isChecked());
  // An empty combo (index -1) maps to the automatic choice.
  const int formatIndex = std::max(formatCombo_->currentIndex(), 0);
  const std::string format = TimeFormatChoices()[static_cast<std::size_t>(formatIndex)].Format;
  // The "?" set by LoadSettings matches no choice, so the first apply always sends the format.
  if (format != formatApplied_) {
    view_.SetTimeFormat(format);
    formatApplied_ = format;
  }
  ShowTimeRange();
  view_.SetShowDateColumn(gridDateCheck_->isChecked());
  view_.SetShowTimeColumn(gridTimeCheck_->isChecked());
  view_.SetDeviceShading(gridDevSelectCheck_->isChecked());
  view_.SetGridFollowsZoom(gridZoomOnlyCheck_->isChecked());
  RefreshPageText();
  // Runs last, so it records the view's time format after SetTimeFormat.
  StoreAxisState();
}

// Mirrors the view's time axis bounds into the range editors without triggering them.
void TGraphGridFrame::ShowTimeRange() {
  const double lo = view_.TimeAxisMinimum();
  const double hi = view_.TimeAxisMaximum();
  // One blocker per editor, each held until the function returns.
  const QSignalBlocker blocks[] = {QSignalBlocker(fromIndex_), QSignalBlocker(toIndex_), QSignalBlocker(fromDate_),
                                   QSignalBlocker(toDate_), QSignalBlocker(fromTime_), QSignalBlocker(toTime_)};
  if (view_.TimeAxisShowsDateTime()) {
    // Rounded to the nearest second: 59.6 becomes 60.
    const QDateTime from = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::llround(lo)), Qt::UTC);
    const QDateTime to = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::llround(hi)), Qt::UTC);
    fromDate_->setDate(from.date());
    fromTime_->setTime(from.time());
    toDate_->setDate(to.date());
    toTime_->setTime(to.time());
  } else if (std::lround(lo) != std::lround(hi)) {
    // Negative bounds clamp to 0: both -0.4 and -3 give 0.
    fromIndex_->setValue(static_cast<int>(std::max(0L, std::lround(lo))));
    toIndex_->setValue(static_cast<int>(std::max(0L, std::lround(hi))));
  }
}

void TGraphGridFrame::StoreAxisState() {
  TDataFrameSettings& shared = settings_.DataFrameSettings();
  const int axis = SelectedAxis();
  // Without a valid axis nothing is stored, not even the general options.
  if (axis < 0 || axis >= kMaxDataFrameAxes) return;
  shared.CurrentAxis = axis;
  shared.CurrentAxisVisiblePosition = axisCombo_->currentIndex();
  shared.CursorActive = cursorCheck_->isChecked();
  shared.TitleVisible = titleCheck_->isChecked();
  shared.TitleText = titleEdit_->text().toStdString();
  shared.LegendVisible = legendCheck_->isChecked();
  shared.PagingActive = pagesCheck_->isChecked();
  // Stores the normalized value, so an invalid text is stored as 100.
  shared.PointsPerPage = PointsPerPageOf(pointsEdit_->text().toStdString());
  shared.TimeAxisShowsDateTime = view_.TimeAxisShowsDateTime();
  shared.TimeAxisDateTimeFormat = view_.TimeFormat();
  TYAxisRec& rec = shared.Axes[static_cast<std::size_t>(axis)];
  // With all axes the per-axis record stays as ApplyAxisRanges set it.
  if (allAxesCheck_->isChecked()) return;
  if (manRadio_->isChecked()) {
    rec.RangeMode = armManual;
    rec.ManualMin = std::min(axisMin_->value(), axisMax_->value());
    rec.ManualMax = std::max(axisMin_->value(), axisMax_->value());
  } else if (autoRadio_->isChecked()) {
    rec.RangeMode = armAutomatic;
    // These editor values were just copied from the view by ApplyCommonPart.
    rec.AutoMin = axisMin_->value();
    rec.AutoMax = axisMax_->value();
  } else {
    rec.RangeMode = armMeasuringRange;
  }
}

void TGraphGridFrame::ViewChanged() {
  // Ignored during an apply, because ApplyCommonPart refreshes the same controls itself.
  if (applying_) return;
  ShowTimeRange();
  RefreshPageText();
}

void TGraphGridFrame::RefreshPageText() {
  // The text is still updated while the label is hidden.
  pageLabel_->setVisible(pagesCheck_->isChecked());
  pageLabel_->setText(Q(view_.PageText()));
}

}  // namespace quorta::gui
