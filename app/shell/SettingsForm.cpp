/*
 * Builds the settings dialog, which holds a bold menu list, a grey header, a stacked panel of
 * three scrolled page frames, and OK and Cancel. The three frames fill their controls from a
 * TSettingsEdit read from the settings and collect them back into one. Open readies the window
 * each time it is shown. OK checks the collected edit and stores it only when valid; otherwise it
 * paints the faulty time rows red until the single-shot error timer clears them. A repeating timer
 * polls the recording query and enables or disables the lockable controls whenever the answer
 * changes. A factory reset frees the page frames and builds new ones.
 */
#include "shell/SettingsForm.h"

#include "platform/IniFile.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/SettingsPages.h"
#include "shell/Style.h"
#include "shell/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorta::inline gui {
namespace {

constexpr int kMargin = 8;
// The window's size when it has no placement of its own yet.
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 540;
// Text ids of the menu entries and of the header, indexed by TPage.
constexpr int kMenuTextIds[TSettingsForm::kPageCount] = {1100, 1109, 1108};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The kinds of control the lock covers: edits, spin edits, drop-down lists,
// labels, check boxes, radio buttons, and the folder chooser's button.
bool Lockable(const QWidget* widget) {
  // Push buttons are not among these kinds, so OK, Cancel and the restore button stay usable while
  // locked. QAbstractSpinBox covers the time spin boxes.
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
         qobject_cast<const QComboBox*>(widget) || qobject_cast<const QLabel*>(widget) ||
         qobject_cast<const QCheckBox*>(widget) || qobject_cast<const QRadioButton*>(widget) ||
         qobject_cast<const QToolButton*>(widget);
}

}  // namespace

// The pages are built and filled here, but no text, style or placement is applied until Open.
TSettingsForm::TSettingsForm(TProgSettings& settings, TRecordingQuery isRecording, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      isRecording_(std::move(isRecording)) {
  setObjectName(QString::fromLatin1(kFormName));
  setModal(true);
  setSizeGripEnabled(true);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kDesignWidth, kDesignHeight);

  menu_ = new QListWidget(this);
  menu_->setObjectName(QStringLiteral("setMenuAdvStringGrid"));
  QFont menuFont = menu_->font();
  menuFont.setBold(true);
  menuFont.setPointSize(10);
  // The items start without text; ApplyTexts names them from kMenuTextIds.
  for (int page = 0; page < kPageCount; ++page) {
    auto* item = new QListWidgetItem(menu_);
    item->setFont(menuFont);
  }
  menu_->setFixedWidth(150);
  connect(menu_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ChoosePage(menu_->row(item)); });

  header_ = new QFrame(this);
  header_->setObjectName(QStringLiteral("PrgMenuHeaderAdvPanel"));
  header_->setAutoFillBackground(true);
  QPalette headerPalette = header_->palette();
  headerPalette.setColor(QPalette::Window, QColor(Qt::gray));
  headerPalette.setColor(QPalette::WindowText, QColor(Qt::white));
  header_->setPalette(headerPalette);
  headerLabel_ = new QLabel(header_);
  headerLabel_->setObjectName(QStringLiteral("PrgMenuHeaderLabel"));
  QFont headerFont = headerLabel_->font();
  headerFont.setBold(true);
  headerFont.setPointSize(14);
  headerLabel_->setFont(headerFont);
  headerLabel_->setPalette(headerPalette);
  auto* headerLayout = new QHBoxLayout(header_);
  headerLayout->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin / 2);
  headerLayout->addWidget(headerLabel_);

  settingsPanel_ = new QStackedWidget(this);
  settingsPanel_->setObjectName(QStringLiteral("settingsAdvPanel"));
  // The areas are added in TPage order, so a stack index equals a page number.
  for (auto& area : pageAreas_) {
    area = new QScrollArea(settingsPanel_);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    settingsPanel_->addWidget(area);
  }

  okButton_ = new QPushButton(this);
  okButton_->setObjectName(QStringLiteral("OKAdvGlowButton"));
  cancelButton_ = new QPushButton(this);
  cancelButton_->setObjectName(QStringLiteral("CancelAdvGlowButton"));
  // Without auto-default, pressing Enter in an edit does not press OK or Cancel.
  okButton_->setAutoDefault(false);
  cancelButton_->setAutoDefault(false);
  connect(okButton_, &QPushButton::clicked, this, [this] { OKClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClicked(); });

  auto* pageColumn = new QVBoxLayout;
  pageColumn->setSpacing(16);
  pageColumn->addWidget(header_);
  pageColumn->addWidget(settingsPanel_, 1);
  auto* body = new QHBoxLayout;
  body->setSpacing(kMargin);
  body->addWidget(menu_);
  body->addLayout(pageColumn, 1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(kMargin);
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(16);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  errTimer_ = new QTimer(this);
  errTimer_->setObjectName(QStringLiteral("errTimer"));
  // Single-shot: the red colours last kErrorMs and are then cleared once.
  errTimer_->setSingleShot(true);
  errTimer_->setInterval(kErrorMs);
  connect(errTimer_, &QTimer::timeout, this, [this] { ClearErrorColours(); });
  disableControlsTimer_ = new QTimer(this);
  disableControlsTimer_->setObjectName(QStringLiteral("DisableControlsTimer"));
  // This timer repeats; Open starts it and done stops it.
  disableControlsTimer_->setInterval(kLockCheckMs);
  connect(disableControlsTimer_, &QTimer::timeout, this, [this] { CheckRecordingState(); });

  BuildPages();
  FillPages();
}

TSettingsForm::~TSettingsForm() = default;

// ---------------------------------------------------------------------------
// Pages

void TSettingsForm::BuildPages() {
  // The frames are created without a parent; setWidget hands each one to its scroll area, which
  // owns it from then on.
  general_ = new TGeneralSettingsFrame(settings_);
  measurement_ = new TMeasSettingsFrame(settings_);
  data_ = new TDataSettingsFrame(settings_);
  pageAreas_[pgGeneral]->setWidget(general_);
  pageAreas_[pgMeasurement]->setWidget(measurement_);
  pageAreas_[pgData]->setWidget(data_);
  // This connection is made again on each rebuild, since every rebuild creates a new general page
  // and restore button.
  connect(general_->RestoreButton(), &QPushButton::clicked, this, [this] { RestoreFactorySettings(); });
  // New pages are unlocked: the next check locks them if a recording runs.
  lockedSeen_ = false;
}

void TSettingsForm::FreePages() {
  // takeWidget releases the area's ownership before the frame is deleted. The pointers are cleared
  // because the frames are gone.
  for (auto* area : pageAreas_) delete area->takeWidget();
  general_ = nullptr;
  measurement_ = nullptr;
  data_ = nullptr;
}

void TSettingsForm::FillPages() {
  const TSettingsEdit edit = ReadSettingsEdit(settings_);
  general_->Fill(edit);
  measurement_->Fill(edit);
  data_->Fill(edit);
}

TSettingsEdit TSettingsForm::ShownEdit() const {
  TSettingsEdit edit;
  general_->Collect(edit);
  measurement_->Collect(edit);
  data_->Collect(edit);
  return edit;
}

void TSettingsForm::ApplyTexts() {
  setWindowTitle(Q(settings_.GetText(1110)));
  for (int page = 0; page < kPageCount; ++page) menu_->item(page)->setText(Q(settings_.GetText(kMenuTextIds[page])));
  // max guards against -1, the index of a stack without pages.
  headerLabel_->setText(Q(settings_.GetText(kMenuTextIds[std::max(0, CurrentPage())])));
  okButton_->setText(Q(settings_.GetText(1117)));
  cancelButton_->setText(Q(settings_.GetText(1118)));
  general_->ApplyTexts();
  measurement_->ApplyTexts();
  data_->ApplyTexts();
}

void TSettingsForm::ChoosePage(int page) {
  // Pages outside 0..2 are ignored.
  if (page < 0 || page >= kPageCount) return;
  menu_->setCurrentRow(page);
  headerLabel_->setText(Q(settings_.GetText(kMenuTextIds[page])));
  settingsPanel_->setCurrentIndex(page);
}

int TSettingsForm::CurrentPage() const { return settingsPanel_->currentIndex(); }

// ---------------------------------------------------------------------------
// Opening and closing

int TSettingsForm::Execute() {
  // The result comes from resultCode_, which done also passes to QDialog::done.
  Open();
  exec();
  return resultCode_;
}

void TSettingsForm::Open() {
  // Resetting closed_ lets a reopened window run its closing steps again. The cancel result covers
  // closing by the title bar or Escape.
  closed_ = false;
  resultCode_ = kResultCancel;
  ApplyTexts();
  ApplyStyle(*this, settings_.StyleIndex());
  RestorePlacement();
  ChoosePage(pgGeneral);
  CheckRecordingState();
  disableControlsTimer_->start();
  okButton_->setFocus();
}

void TSettingsForm::RestorePlacement() {
  // A window without a placement of its own opens at its design size, centred.
  const TIniFile ini(settings_.IniFileName());
  const TFormPlacement placement = settings_.RestoreFormPlacement(kFormName, kMinHeight, kMinWidth);
  // A saved size is used only for a normal state and only when the INI section holds both Width
  // and Height. Otherwise the window takes its design size, centred in the primary screen's free
  // area; for a 1920x1080 area that places it at 640, 270.
  if (placement.State == 0 && ini.ValueExists(kFormName, "Width") && ini.ValueExists(kFormName, "Height")) {
    resize(placement.Width, placement.Height);
    move(placement.Left, placement.Top);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    resize(kDesignWidth, kDesignHeight);
    const QRect area = screen->availableGeometry();
    move(area.left() + std::max(0, (area.width() - width()) / 2),
         area.top() + std::max(0, (area.height() - height()) / 2));
  }
  // A saved maximized state still maximizes the window, even when it took the centred branch.
  setWindowState(placement.State == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

void TSettingsForm::SavePlacement() {
  TFormPlacement placement;
  // 2 means maximized, 1 minimized and 0 normal. The geometry is saved in every state.
  placement.State = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  placement.Left = x();
  placement.Top = y();
  placement.Width = width();
  placement.Height = height();
  settings_.SaveFormPlacement(kFormName, placement);
}

void TSettingsForm::done(int result) {
  (void)result;  // the window answers with its own result code
  // This guard keeps a second close, such as a reject after OK, from saving the placement twice.
  if (closed_) return;
  closed_ = true;
  disableControlsTimer_->stop();
  errTimer_->stop();
  SavePlacement();
  QDialog::done(resultCode_);
}

// ---------------------------------------------------------------------------
// OK, Cancel, factory settings

void TSettingsForm::OKClicked() {
  const TSettingsEdit edit = ShownEdit();
  const TSettingsCheck check = CheckSettingsEdit(edit, settings_.LanguageCount());
  if (!check.Valid()) {
    // The page shown is the general page when the language is wrong, and the measurement page
    // otherwise.
    if (!check.LanguageValid)
      ChoosePage(pgGeneral);
    else
      ChoosePage(pgMeasurement);
    settings_.MsgBox(5070, mkWarning, mbOK);
    // Both time rows are painted, so a row that has become valid loses an earlier red.
    PaintTimes(0, !check.IntervalValid);
    PaintTimes(1, !check.DurationValid);
    errTimer_->start();
    // The window stays open and nothing is stored.
    return;
  }
  StoreSettingsEdit(edit, settings_);
  resultCode_ = kResultOK;
  done(kResultOK);
}

void TSettingsForm::CancelClicked() {
  resultCode_ = kResultCancel;
  done(kResultCancel);
}

void TSettingsForm::RestoreFactorySettings() {
  {
    // The wait cursor ends with this block, before the message box appears.
    TWaitCursor wait;
    // The language box is moved to its first entry, when there is one, before the page is
    // collected.
    if (settings_.LanguageCount() > 0) general_->LanguageBox()->setCurrentIndex(0);
    TSettingsEdit edit = ReadSettingsEdit(settings_);
    general_->Collect(edit);
    // The language and scan-dialog choices go into the settings before the reset is requested and
    // the settings are loaded again.
    settings_.SetLanNumber(edit.LanguageIndex);
    settings_.SetShowScanDialog(edit.ShowScanDialog);
    // The placement is saved before the pages are freed, and RestorePlacement reads it back after
    // the rebuild.
    SavePlacement();
    FreePages();
    settings_.RequestFactoryReset();
    settings_.LoadSettings();
    // Callers read this even after a cancel, because the reset is already in force.
    factoryReset_ = true;
    // The new pages are unlocked (BuildPages clears lockedSeen_), so the check below locks them
    // again if a recording runs.
    BuildPages();
    FillPages();
    ApplyTexts();
    ApplyStyle(*this, settings_.StyleIndex());
    RestorePlacement();
    ChoosePage(pgGeneral);
    CheckRecordingState();
    disableControlsTimer_->start();
    okButton_->setFocus();
  }
  settings_.MsgBox(1216, mkInformation, mbOK);
}

// ---------------------------------------------------------------------------
// Lock and error colours

void TSettingsForm::CheckRecordingState() {
  // An empty query counts as no recording.
  const bool recording = isRecording_ && isRecording_();
  // Controls are enabled or disabled only when the state changes, not on every 200 ms tick.
  if (recording == lockedSeen_) return;
  lockedSeen_ = recording;
  ApplyLock(recording);
}

void TSettingsForm::ApplyLock(bool locked) {
  for (QWidget* page : {static_cast<QWidget*>(general_), static_cast<QWidget*>(measurement_),
                        static_cast<QWidget*>(data_)}) {
    // findChildren walks every descendant, including the controls inside group boxes.
    for (QWidget* control : page->findChildren<QWidget*>()) {
      if (!Lockable(control) || control->property(kAlwaysEditable).toBool()) continue;
      // The line edit inside a spin edit or drop-down list follows its owner.
      if (qobject_cast<QLineEdit*>(control) && (qobject_cast<QAbstractSpinBox*>(control->parentWidget()) ||
                                               qobject_cast<QComboBox*>(control->parentWidget())))
        continue;
      control->setEnabled(!locked);
    }
  }
  // Unlocking enables every control, so the daily time edit is set back to follow its check box.
  if (!locked) measurement_->ApplyNewFileEnabling();
}

void TSettingsForm::PaintTimes(int which, bool red) {
  for (int part = 0; part < 3; ++part) {
    // Each row has three spin boxes, for hours, minutes and seconds.
    QSpinBox* edit = which == 0 ? measurement_->IntervalEdit(part) : measurement_->DurationEdit(part);
    QPalette palette = edit->palette();
    // A valid row goes back to the window's base colour, not to a colour remembered from before.
    palette.setColor(QPalette::Base, red ? QColor(Qt::red) : this->palette().color(QPalette::Base));
    edit->setPalette(palette);
  }
}

void TSettingsForm::ClearErrorColours() {
  PaintTimes(0, false);
  PaintTimes(1, false);
}

}  // namespace quorta::gui
