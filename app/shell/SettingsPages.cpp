/*
 * Builds the three settings pages shown by the settings window: general, measurement and data.
 * Each frame creates its controls in its constructor and sets their texts from settings text ids
 * in ApplyTexts. Fill puts a TSettingsEdit into the controls, and Collect reads the controls back
 * into one; the frames store nothing themselves. Controls marked with kAlwaysEditable are skipped
 * by the window's recording lock. The measurement page also keeps the daily new-file time in its
 * normal form and lets the user browse for the data folder.
 */
#include "shell/SettingsPages.h"

#include "settings/ProgSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorta::inline gui {
namespace {

constexpr int kMargin = 8;
constexpr int kRowSpacing = 4;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The settings window's lock reads this property and leaves such controls enabled.
void MarkAlwaysEditable(QWidget* widget) { widget->setProperty(kAlwaysEditable, true); }

// A row that gives the widget two thirds of the page's width, as the page's
// drop-down lists and the restore button have.
QHBoxLayout* TwoThirdsRow(QWidget* widget) {
  auto* row = new QHBoxLayout;
  row->addWidget(widget, 2);
  row->addStretch(1);
  return row;
}

// Children inherit a group box's font, so the bold caption font must be undone for them.
QGroupBox* BoldGroup(QWidget* parent) {
  auto* group = new QGroupBox(parent);
  QFont font = group->font();
  font.setBold(true);
  group->setFont(font);
  return group;
}

// The group's children keep the normal font; only the caption is bold.
void NormalFont(QWidget* widget) {
  QFont font = widget->font();
  font.setBold(false);
  widget->setFont(font);
}

}  // namespace

// ---------------------------------------------------------------------------
// General

TGeneralSettingsFrame::TGeneralSettingsFrame(const TProgSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("GeneralSettingsFrame"));
  languageLabel_ = new QLabel(this);
  language_ = new QComboBox(this);
  language_->setObjectName(QStringLiteral("lanAdvComboBox"));
  // The language and scan-dialog choices stay editable during a recording. The restore button is a
  // push button, which the lock does not cover.
  MarkAlwaysEditable(language_);
  scanDialog_ = new QCheckBox(this);
  scanDialog_->setObjectName(QStringLiteral("scanDialogAdvOfficeCheckBox"));
  MarkAlwaysEditable(scanDialog_);
  restore_ = new QPushButton(this);
  restore_->setObjectName(QStringLiteral("RestoreAdvGlowButton"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  layout->addWidget(languageLabel_);
  layout->addLayout(TwoThirdsRow(language_));
  layout->addWidget(scanDialog_);
  layout->addStretch();
  layout->addLayout(TwoThirdsRow(restore_));
}

void TGeneralSettingsFrame::ApplyTexts() {
  languageLabel_->setText(Q(settings_.GetText(1001)));
  scanDialog_->setText(Q(settings_.GetText(1116)));
  restore_->setText(Q(settings_.GetText(1215)));
}

void TGeneralSettingsFrame::Fill(const TSettingsEdit& edit) {
  language_->clear();
  // The language list is rebuilt on every fill, one entry per language known to the settings.
  for (int column = 0; column < settings_.LanguageCount(); ++column)
    language_->addItem(Q(settings_.GetLanguageName(column)));
  // An index outside the list selects nothing, and Collect then reads -1.
  language_->setCurrentIndex(edit.LanguageIndex >= 0 && edit.LanguageIndex < language_->count() ? edit.LanguageIndex
                                                                                                 : -1);
  scanDialog_->setChecked(edit.ShowScanDialog);
}

void TGeneralSettingsFrame::Collect(TSettingsEdit& edit) const {
  edit.LanguageIndex = language_->currentIndex();
  edit.ShowScanDialog = scanDialog_->isChecked();
}

// ---------------------------------------------------------------------------
// Measurement

TMeasSettingsFrame::TMeasSettingsFrame(TProgSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("measSettingsFrame"));

  durationGroup_ = BoldGroup(this);
  durationGroup_->setObjectName(QStringLiteral("durationAdvGroupBox"));
  userStops_ = new QRadioButton(durationGroup_);
  userStops_->setObjectName(QStringLiteral("abrtAdvOfficeRadioButton"));
  stopAfter_ = new QRadioButton(durationGroup_);
  stopAfter_->setObjectName(QStringLiteral("stopInAdvOfficeRadioButton"));
  // MakeTimeEdits creates the three spin boxes and their labels as children of the group.
  duration_ = MakeTimeEdits(durationGroup_, durationLabels_);
  auto* durationLayout = new QVBoxLayout(durationGroup_);
  durationLayout->addWidget(userStops_);
  auto* stopRow = new QHBoxLayout;
  stopRow->setSpacing(kRowSpacing);
  stopRow->addWidget(stopAfter_);
  for (std::size_t i = 0; i < 3; ++i) {
    stopRow->addWidget(duration_[i]);
    stopRow->addWidget(durationLabels_[i]);
  }
  stopRow->addStretch();
  durationLayout->addLayout(stopRow);

  intervalGroup_ = BoldGroup(this);
  intervalGroup_->setObjectName(QStringLiteral("intervalAdvGroupBox"));
  interval_ = MakeTimeEdits(intervalGroup_, intervalLabels_);
  auto* intervalRow = new QHBoxLayout(intervalGroup_);
  intervalRow->setSpacing(kRowSpacing);
  for (std::size_t i = 0; i < 3; ++i) {
    intervalRow->addWidget(interval_[i]);
    intervalRow->addWidget(intervalLabels_[i]);
  }
  intervalRow->addStretch();

  dataGroup_ = BoldGroup(this);
  dataGroup_->setObjectName(QStringLiteral("dataAdvGroupBox"));
  newFile_ = new QCheckBox(dataGroup_);
  newFile_->setObjectName(QStringLiteral("CreateNewFileAtAdvOfficeCheckBox"));
  newFileTime_ = new QLineEdit(dataGroup_);
  newFileTime_->setObjectName(QStringLiteral("CreateNewFileMaskEditEx"));
  // In this mask, 9 requires a digit, so the text is acceptable only once all four digits are
  // typed.
  newFileTime_->setInputMask(QStringLiteral("99:99"));
  // The width is that of "00:00" plus 24 pixels for the frame and margins.
  newFileTime_->setMaximumWidth(newFileTime_->fontMetrics().horizontalAdvance(QStringLiteral("00:00")) + 24);
  newFileLabel_ = new QLabel(dataGroup_);
  dataFolderLabel_ = new QLabel(dataGroup_);
  dataFolder_ = new QLineEdit(dataGroup_);
  dataFolder_->setObjectName(QStringLiteral("dataPathAdvDirectoryEdit"));
  browse_ = new QToolButton(dataGroup_);
  browse_->setObjectName(QStringLiteral("dataPathBrowseButton"));
  browse_->setText(QStringLiteral("..."));
  auto* dataLayout = new QVBoxLayout(dataGroup_);
  auto* newFileRow = new QHBoxLayout;
  newFileRow->setSpacing(kRowSpacing);
  newFileRow->addWidget(newFile_);
  newFileRow->addWidget(newFileTime_);
  newFileRow->addWidget(newFileLabel_);
  newFileRow->addStretch();
  dataLayout->addLayout(newFileRow);
  dataLayout->addWidget(dataFolderLabel_);
  auto* folderRow = new QHBoxLayout;
  folderRow->setSpacing(kRowSpacing);
  folderRow->addWidget(dataFolder_, 1);
  folderRow->addWidget(browse_);
  dataLayout->addLayout(folderRow);

  autoStartGroup_ = BoldGroup(this);
  autoStartGroup_->setObjectName(QStringLiteral("autoStartAdvGroupBox"));
  autoStart_ = new QCheckBox(autoStartGroup_);
  autoStart_->setObjectName(QStringLiteral("autoStartAdvOfficeCheckBox"));
  MarkAlwaysEditable(autoStart_);
  auto* autoStartLayout = new QVBoxLayout(autoStartGroup_);
  autoStartLayout->addWidget(autoStart_);

  // Every widget of the four groups is a direct child of its group, so this unbolds all of them.
  for (QGroupBox* group : {durationGroup_, intervalGroup_, dataGroup_, autoStartGroup_})
    for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) NormalFont(child);

  auto* layout = new QVBoxLayout(this);
  // A 16-pixel top margin, unlike the 8 pixels of the other pages.
  layout->setContentsMargins(kMargin, 16, kMargin, kMargin);
  layout->setSpacing(kMargin);
  for (QGroupBox* group : {durationGroup_, intervalGroup_, dataGroup_, autoStartGroup_}) layout->addWidget(group);
  layout->addStretch();

  connect(newFile_, &QCheckBox::toggled, this, [this] { ApplyNewFileEnabling(); });
  // textEdited fires only on the user's typing, not on setText, so the rewrites below do not call
  // DailyTimeEdited again.
  connect(newFileTime_, &QLineEdit::textEdited, this, [this] { DailyTimeEdited(); });
  connect(newFileTime_, &QLineEdit::editingFinished, this,
          [this] { newFileTime_->setText(Q(NormalizeDailyTime(newFileTime_->text().toStdString()))); });
  connect(browse_, &QToolButton::clicked, this, [this] { BrowseDataFolder(); });
}

std::array<QSpinBox*, 3> TMeasSettingsFrame::MakeTimeEdits(QWidget* group, std::array<QLabel*, 3>& labels) {
  // The first edit allows up to 1000; the other two allow up to 59.
  static constexpr int kMaximum[3] = {1000, 59, 59};
  std::array<QSpinBox*, 3> edits{};
  for (std::size_t i = 0; i < 3; ++i) {
    edits[i] = new QSpinBox(group);
    edits[i]->setRange(0, kMaximum[i]);
    labels[i] = new QLabel(group);
  }
  return edits;
}

void TMeasSettingsFrame::ApplyTexts() {
  const auto text = [this](int id) { return Q(settings_.GetText(id)); };
  durationGroup_->setTitle(text(1060));
  userStops_->setText(text(1065));
  stopAfter_->setText(text(1061));
  intervalGroup_->setTitle(text(1066));
  for (std::size_t i = 0; i < 3; ++i) {
    // Both rows use the same three text ids, 1062 to 1064.
    durationLabels_[i]->setText(text(1062 + static_cast<int>(i)));
    intervalLabels_[i]->setText(text(1062 + static_cast<int>(i)));
  }
  dataGroup_->setTitle(text(1058));
  newFile_->setText(text(1130));
  newFileLabel_->setText(text(1131));
  dataFolderLabel_->setText(text(1070));
  browse_->setToolTip(text(1071));
  autoStartGroup_->setTitle(text(1119));
  autoStart_->setText(text(1120));
}

void TMeasSettingsFrame::Fill(const TSettingsEdit& edit) {
  const auto put = [](std::array<QSpinBox*, 3>& edits, const THms& time) {
    // setValue clamps to the spin box's range, so for example an hour of 1500 is shown as 1000.
    edits[tpHours]->setValue(time.Hours);
    edits[tpMinutes]->setValue(time.Minutes);
    edits[tpSeconds]->setValue(time.Seconds);
  };
  put(interval_, edit.Interval);
  put(duration_, edit.Duration);
  (edit.End == TRecordingEnd::AfterDuration ? stopAfter_ : userStops_)->setChecked(true);
  newFile_->setChecked(edit.NewFileActive);
  newFileTime_->setText(Q(NormalizeDailyTime(edit.NewFileTime)));
  // setChecked emits toggled only on a change, so the enabling is applied here for an unchanged
  // box too.
  ApplyNewFileEnabling();
  dataFolder_->setText(Q(edit.DataDirectory));
  autoStart_->setChecked(edit.AutoStart);
}

void TMeasSettingsFrame::Collect(TSettingsEdit& edit) const {
  const auto get = [](const std::array<QSpinBox*, 3>& edits) {
    const auto part = [&edits](int index) {
      return ReadTimePart(edits[static_cast<std::size_t>(index)]->text().toStdString());
    };
    return THms{part(tpHours), part(tpMinutes), part(tpSeconds)};
  };
  edit.Interval = get(interval_);
  edit.Duration = get(duration_);
  edit.End = stopAfter_->isChecked() ? TRecordingEnd::AfterDuration : TRecordingEnd::UserStops;
  edit.NewFileActive = newFile_->isChecked();
  edit.NewFileTime = NormalizeDailyTime(newFileTime_->text().toStdString());
  // Surrounding spaces are not kept in the folder name.
  edit.DataDirectory = dataFolder_->text().trimmed().toStdString();
  edit.AutoStart = autoStart_->isChecked();
}

void TMeasSettingsFrame::ApplyNewFileEnabling() {
  // Requiring the box to be enabled also disables the time edit while the lock disables the box.
  newFileTime_->setEnabled(newFile_->isChecked() && newFile_->isEnabled());
}

void TMeasSettingsFrame::DailyTimeEdited() {
  // Rewritten once both parts are typed, so that the first digit of an hour
  // is not taken for a whole hour while the user is still typing.
  if (!newFileTime_->hasAcceptableInput()) return;
  const QString shown = Q(NormalizeDailyTime(newFileTime_->text().toStdString()));
  if (shown == newFileTime_->text()) return;
  const int cursor = newFileTime_->cursorPosition();
  // setText moves the cursor to the end, so the position is restored afterwards.
  newFileTime_->setText(shown);
  newFileTime_->setCursorPosition(cursor);
}

void TMeasSettingsFrame::BrowseDataFolder() {
  const std::string shown = dataFolder_->text().trimmed().toStdString();
  const auto chosen =
      settings_.UserInterface().AskFolder(settings_.GetText(1071), shown.empty() ? settings_.DataFolder() : shown);
  if (chosen) dataFolder_->setText(Q(*chosen));
}

// ---------------------------------------------------------------------------
// Data

TDataSettingsFrame::TDataSettingsFrame(const TProgSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  setObjectName(QStringLiteral("dataSettingsFrame"));
  deviceNameLabel_ = new QLabel(this);
  deviceName_ = new QComboBox(this);
  deviceName_->setObjectName(QStringLiteral("DeviceNameAdvComboBox"));
  contValues_ = new QCheckBox(this);
  contValues_->setObjectName(QStringLiteral("ContValuesAdvOfficeCheckBox"));
  tempValues_ = new QCheckBox(this);
  tempValues_->setObjectName(QStringLiteral("tempValAdvOfficeCheckBox"));
  flow_ = new QCheckBox(this);
  flow_->setObjectName(QStringLiteral("FlowAdvOfficeCheckBox"));
  comments_ = new QCheckBox(this);
  comments_->setObjectName(QStringLiteral("commentsAdvOfficeCheckBox"));
  // The four check boxes stay editable during a recording, while the device name list is locked.
  for (QCheckBox* box : {contValues_, tempValues_, flow_, comments_}) MarkAlwaysEditable(box);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(0);
  layout->addWidget(deviceNameLabel_);
  layout->addLayout(TwoThirdsRow(deviceName_));
  layout->addSpacing(kMargin);
  for (QCheckBox* box : {contValues_, tempValues_, flow_, comments_}) layout->addWidget(box);
  layout->addStretch();
}

void TDataSettingsFrame::ApplyTexts() {
  deviceNameLabel_->setText(Q(settings_.GetText(1090)));
  // clear() drops the selection, so the index is kept across the rebuild of the four entries.
  const int current = deviceName_->currentIndex();
  deviceName_->clear();
  for (int id = 1091; id <= 1094; ++id) deviceName_->addItem(Q(settings_.GetText(id)));
  deviceName_->setCurrentIndex(current);
  contValues_->setText(Q(settings_.GetText(1067)));
  tempValues_->setText(Q(settings_.GetText(1075)));
  flow_->setText(Q(settings_.GetText(1072)));
  comments_->setText(Q(settings_.GetText(1076)));
}

void TDataSettingsFrame::Fill(const TSettingsEdit& edit) {
  // The window fills its pages before it first applies their texts, so the list is given its
  // entries here and the index below can take effect.
  if (deviceName_->count() == 0) ApplyTexts();
  deviceName_->setCurrentIndex(DeviceIdChoiceOfFormat(edit.DeviceIdChoice));
  contValues_->setChecked(edit.ContValuesInteger);
  tempValues_->setChecked(edit.TempValuesFahrenheit);
  flow_->setChecked(edit.HideFlowErrors);
  comments_->setChecked(edit.ShowComments);
}

void TDataSettingsFrame::Collect(TSettingsEdit& edit) const {
  edit.DeviceIdChoice = deviceName_->currentIndex();
  edit.ContValuesInteger = contValues_->isChecked();
  edit.TempValuesFahrenheit = tempValues_->isChecked();
  edit.HideFlowErrors = flow_->isChecked();
  edit.ShowComments = comments_->isChecked();
}

}  // namespace quorta::gui
