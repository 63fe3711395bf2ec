#include "shell/config/DialogSectionFrame.h"

#include "devices/AbstractDevice.h"
#include "devices/ModelTable.h"
#include "devicetasks/DeviceConfigCalls.h"
#include "linkcommon/Cp1252.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/config/DisplayFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace quorta::inline gui {
namespace {

constexpr int kStartedTimerMs = 10;
constexpr int kDisplayRefreshMs = 500;
constexpr int kCaptionHeight = 18;
constexpr int kProgressHeight = 40;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A field's control: its caption above its editor.
class TCaptionedField final : public QWidget {
 public:
  // The editor is reparented to the field, so deleting the field in BuildControls also deletes the
  // editor.
  TCaptionedField(QWidget* editor, QWidget* parent) : QWidget(parent), caption_(new QLabel(this)), editor_(editor) {
    editor_->setParent(this);
  }
  QLabel* Caption() const { return caption_; }
  QWidget* Editor() const { return editor_; }

 protected:
  void resizeEvent(QResizeEvent*) override {
    caption_->setGeometry(0, 0, width(), kCaptionHeight);
    // The caption takes the top 18 px and the editor fills the rest, less 2 px.
    editor_->setGeometry(0, kCaptionHeight, width(), height() - kCaptionHeight - 2);
  }

 private:
  QLabel* caption_;
  QWidget* editor_;
};

template <typename Editor>
Editor* EditorOf(QWidget* control) {
  // Looks through a captioned field to its editor, so ShowValues and ReadControls treat wrapped
  // and bare controls alike; gives nullptr when neither cast matches.
  if (auto* field = dynamic_cast<TCaptionedField*>(control)) return dynamic_cast<Editor*>(field->Editor());
  return dynamic_cast<Editor*>(control);
}

}  // namespace

std::string DialogHelpFile(const TProgSettings& settings, const TAbstractDevice& device) {
  const std::string id = device.GetSensorID();
  if (IsPX5Family(id)) return settings.Paths().PxHelpFile();
  if (IsLU4Family(id) || IsLU42Family(id) || IsLU6(id)) return settings.Paths().LuHelpFile();
  return {};
}

TDialogSectionFrame::TDialogSectionFrame(TProgSettings& settings, TAbstractDevice& device, int language,
                                         QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      device_(device),
      target_(configcalls::ConfigTargetOf(device)),
      sensorId_(device.GetSensorID()),
      language_(language),
      page_(DialogHelpFile(settings, device),
            (device.GetProtocol() & kProtocolMask) == pnDMB || (device.GetProtocol() & kProtocolMask) == pnPXTCP) {
  setObjectName(QStringLiteral("DialogSectionFrame"));
  splitter_ = new QSplitter(Qt::Horizontal, this);
  scroll_ = new QScrollArea(splitter_);
  scroll_->setObjectName(QStringLiteral("DialogAdvPanel"));
  // The panel is sized by hand (width in BuildControls and resizeEvent, height in ShowValues) to
  // match the page model's layout.
  scroll_->setWidgetResizable(false);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  dialogPanel_ = new QWidget;
  scroll_->setWidget(dialogPanel_);
  display_ = new TDisplayFrame(splitter_);
  display_->OnKey = [this](int section) { OpenSection(section); };
  // The display's Cancel and the Close button both raise code 0, which the dialog treats as a
  // normal close.
  display_->OnCancel = [this](int) { RaiseError(0); };
  display_->SetCancelText(settings_.GetText(11006));
  progressPanel_ = new QWidget(this);
  progressPanel_->setObjectName(QStringLiteral("ProgressAdvPanel"));
  progressBar_ = new QProgressBar(progressPanel_);
  // A 0..0 range makes the bar an indeterminate busy indicator.
  progressBar_->setRange(0, 0);
  progressBar_->hide();
  closeButton_ = new QPushButton(Q(settings_.GetText(2603)), progressPanel_);
  closeButton_->setObjectName(QStringLiteral("CloseAdvGlowButton"));
  QObject::connect(closeButton_, &QPushButton::clicked, this, [this] { RaiseError(0); });
  changeTimer_ = new QTimer(this);
  changeTimer_->setObjectName(QStringLiteral("ChangeSectionDataTimer"));
  changeTimer_->setSingleShot(true);
  QObject::connect(changeTimer_, &QTimer::timeout, this, [this] { TimerTick(); });

  page_.OnGetText = [this](int id) { return GetText(id); };
  page_.OnOpenSection = [this](int section) { OpenSection(section); };
  page_.OnSend = [this](const std::string& dataText) { Send(dataText); };
  page_.OnInvalidInput = [this](const std::string& message) {
    if (OnMessage) OnMessage(message);
  };
  page_.SetInvalidInputMessage(settings_.GetText(1334));
  ApplyDisplayMode();
}

TDialogSectionFrame::~TDialogSectionFrame() { changeTimer_->stop(); }

std::string TDialogSectionFrame::GetText(int textNumber) {
  // The lambda fetches a text from the device only when the cache has none for this number and
  // language, and converts it from Windows-1252 to UTF-8. A device error yields an empty string.
  return cache_.Get(textNumber, language_, [this](int number) {
    const auto answer = configcalls::DialogText(target_, number, language_);
    return answer.Error == 0 ? linkcommon::Cp1252ToUtf8(answer.Text) : std::string();
  });
}

bool TDialogSectionFrame::AlwaysSend(int section) const {
  const int protocol = device_.GetProtocol() & kProtocolMask;
  // Under DMB, sections 7 and 53 are loaded as always-send, and so is section 20 on GWD9 models.
  if (protocol == pnDMB && (section == 7 || section == 53)) return true;
  return IsGWD9(sensorId_) && section == 20;
}

void TDialogSectionFrame::SetBusy(bool busy) {
  busy_ = busy;
  progressBar_->setVisible(busy);
  // The page is disabled during a device call, so the user cannot edit it mid-call.
  scroll_->setEnabled(!busy);
}

void TDialogSectionFrame::Start() {
  // Start empties the text cache, so every text is fetched again for the new session.
  cache_.Clear();
  section_ = 0;
  Load();
  if (page_.HasTimer()) StartTimerFor();
}

void TDialogSectionFrame::StartTimerFor() {
  int interval = page_.TimerInterval();
  // With the display shown the refresh keeps up with the device's panel;
  // otherwise it never asks faster than twice the measured round trip.
  if (displayMode_ != dmDialog) interval = std::min(interval, kDisplayRefreshMs);
  else interval = std::max(interval, static_cast<int>(2 * averageRoundTripMs_));
  changeTimer_->start(std::max(interval, kStartedTimerMs));
}

void TDialogSectionFrame::StopTimer() { changeTimer_->stop(); }

void TDialogSectionFrame::Load() {
  // Nothing in this frame clears lastError_, so after the first failure no further load or refresh
  // reaches the device.
  if (busy_ || lastError_ != 0) return;
  SetBusy(true);
  roundTrip_.Restart();
  const auto lists = configcalls::LoadDialogLists(target_, sensorId_, section_, language_);
  // The first measurement is taken as it is, and later ones are averaged with the previous value:
  // 100 ms, then 40 ms, gives 70 ms.
  averageRoundTripMs_ = averageRoundTripMs_ > 0 ? (averageRoundTripMs_ + roundTrip_.ElapsedMs()) / 2
                                                 : roundTrip_.ElapsedMs();
  if (lists.Error != 0) {
    lastError_ = lists.Error;
    lastErrorText_ = configcalls::ErrorText(target_, lists.Error);
    SetBusy(false);
    StopTimer();
    // The busy state is cleared and the timer stopped before the error is raised, so the dialog's
    // close is not blocked by a pending tick.
    RaiseError(3);
    return;
  }
  page_.Load(lists.Elements, lists.Options, AlwaysSend(section_), lists.Ranges, lists.Data);
  diagnostic_ = "ID=" + std::to_string(section_) + " " + page_.DescriptionText();
  BuildControls();
  loaded_ = true;
  SetBusy(false);
  if (OnLoaded) OnLoaded();
}

void TDialogSectionFrame::Refresh() {
  if (busy_ || lastError_ != 0) return;
  SetBusy(true);
  roundTrip_.Restart();
  const auto lists = configcalls::RefreshDialogData(target_, sensorId_, section_, language_);
  averageRoundTripMs_ = (averageRoundTripMs_ + roundTrip_.ElapsedMs()) / 2;
  SetBusy(false);
  if (lists.Error != 0) {
    lastError_ = lists.Error;
    lastErrorText_ = configcalls::ErrorText(target_, lists.Error);
    RaiseError(4);
    return;
  }
  // The data text is compared, so an unchanged page is neither laid out nor redrawn. The controls
  // themselves are kept; only their positions and values are updated.
  if (lists.Data != page_.LoadedDataText()) {
    page_.SetData(lists.Data, lists.Ranges);
    page_.LayOutAll();
    ShowValues();
  }
}

void TDialogSectionFrame::TimerTick() {
  // The single-shot timer is re-armed only at the end, so the next interval is counted from after
  // this call's device work, and not at all after an error.
  changeTimer_->stop();
  if (loaded_)
    Refresh();
  else
    Load();
  if (lastError_ == 0 && page_.HasTimer()) StartTimerFor();
}

void TDialogSectionFrame::OpenSection(int section) {
  // Sections outside 0..255 are clamped; for example, 300 opens 255.
  section_ = std::clamp(section, 0, 255);
  // This tests the current (old) page. Clearing loaded_ makes a later tick load the new section
  // instead of refreshing data for the old one.
  if (page_.HasTimer()) loaded_ = false;
  Load();
  // A timer that is already running keeps its schedule.
  if (lastError_ == 0 && page_.HasTimer() && !changeTimer_->isActive()) StartTimerFor();
}

void TDialogSectionFrame::Send(const std::string& dataText) {
  SetBusy(true);
  const auto answer = configcalls::WriteDialogData(target_, section_, dataText);
  SetBusy(false);
  // The page counts the write as valid only when both the transport error and the device's answer
  // value are zero.
  page_.SetValid(answer.Error == 0 && answer.Value == 0);
  if (answer.Error != 0) {
    if (OnMessage)
      OnMessage(settings_.GetText(1330) + ": " + configcalls::ErrorText(target_, answer.Error));
    return;
  }
  if (answer.Value > 0) {
    // The device refused the values and names the text that says why.
    const std::string why = GetText(answer.Value);
    if (OnMessage)
      OnMessage(settings_.GetText(1330) + " (ID: " + std::to_string(answer.Value) + ")\n" + why);
    // Value 84 from a GWD9 model also asks the owner to search the devices again.
    if (answer.Value == 84 && IsGWD9(sensorId_) && OnReconnect) OnReconnect();
  }
}

void TDialogSectionFrame::RaiseError(int code) {
  StopTimer();
  if (OnError) OnError(code);
}

QWidget* TDialogSectionFrame::ControlOf(int k) const {
  // Indices outside the element range give nullptr rather than reading past the vector.
  return k >= 0 && k < static_cast<int>(controls_.size()) ? controls_[static_cast<std::size_t>(k)] : nullptr;
}

int TDialogSectionFrame::PageHeight() const { return page_.Height() + 16; }

void TDialogSectionFrame::BuildControls() {
  // The old controls are children of dialogPanel_; deleting them here removes them from the panel
  // before a control is built for each element of the new page.
  for (QWidget* control : controls_) delete control;
  controls_.assign(static_cast<std::size_t>(page_.Count()), nullptr);
  // The width is at least 200 px, even when the viewport is narrower (for example, before the
  // first layout).
  dialogPanel_->setFixedWidth(std::max(200, scroll_->viewport()->width()));
  page_.SetPanelWidth(dialogPanel_->width());
  for (int k = 0; k < page_.Count(); ++k) {
    TDlgElement& e = page_.Element(k);
    QWidget* control = nullptr;
    // Hidden elements still get a control, but with empty text.
    const QString text = e.FHidden ? QString() : Q(e.FActText);
    switch (e.FElType) {
      case dkLabel:
        // A help-text label becomes a read-only memo holding the page's help lines, each followed
        // by a newline.
        if (e.FAddInfo == kHelpTextLabel) {
          auto* memo = new QPlainTextEdit(dialogPanel_);
          memo->setReadOnly(true);
          std::string help;
          for (const auto& line : page_.HelpText()) help += line + "\n";
          memo->setPlainText(Q(help));
          control = memo;
        } else {
          auto* label = new QLabel(text, dialogPanel_);
          const auto style = e.LabelStyle();
          // The font is changed only when the element's style is known; otherwise the label keeps
          // the default font.
          if (style.Known) {
            QFont font = label->font();
            if (style.Courier) font.setFamily(QStringLiteral("Courier"));
            font.setBold(style.Bold);
            font.setPointSize(style.FontSize);
            label->setFont(font);
          }
          control = label;
        }
        break;
      case dkLink:
      case dkSendLink: {
        auto* button = new QPushButton(text, dialogPanel_);
        // The click looks the element up again by index. Clicks while busy are ignored. A link
        // opens the section named in FAddInfo. A send link first copies every control's state into
        // the model, so the page collects the current values.
        QObject::connect(button, &QPushButton::clicked, this, [this, k] {
          if (busy_) return;
          if (page_.Element(k).FElType == dkLink) {
            OpenSection(page_.Element(k).FAddInfo);
          } else {
            ReadControls();
            page_.CollectAndSend(k);
          }
        });
        control = button;
        break;
      }
      case dkDivider: {
        auto* line = new QFrame(dialogPanel_);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        control = line;
        break;
      }
      case dkCheckbox: {
        auto* box = new QCheckBox(text, dialogPanel_);
        box->setEnabled(!e.FReadOnly);
        control = box;
        break;
      }
      case dkComboBox: {
        // The combo is created without a parent; TCaptionedField reparents it.
        auto* combo = new QComboBox;
        combo->setEnabled(!e.FReadOnly);
        auto* field = new TCaptionedField(combo, dialogPanel_);
        field->Caption()->setText(text);
        control = field;
        break;
      }
      default:
        if (e.IsField()) {
          auto* edit = new QLineEdit;
          edit->setReadOnly(e.FReadOnly);
          // The text limit is the element's byte limit, but never below 1.
          if (e.IsText()) edit->setMaxLength(std::max(1, e.MaxTextBytes()));
          if (e.IsNumber()) edit->setMaxLength(e.MaxNumberChars());
          if (e.FElType == dkPasswordEdit) edit->setEchoMode(QLineEdit::Password);
          // textEdited fires only for user edits, not for setText in ShowValues, so each keystroke
          // updates the model and its limit check without a feedback loop.
          if (e.IsNumber())
            QObject::connect(edit, &QLineEdit::textEdited, this, [this, k](const QString& value) {
              auto& element = page_.Element(k);
              element.EditText = value.toStdString();
              element.CheckLimits();
            });
          auto* field = new TCaptionedField(edit, dialogPanel_);
          field->Caption()->setText(text);
          QFont font = field->Caption()->font();
          font.setPointSize(9);
          field->Caption()->setFont(font);
          control = field;
        }
    }
    // Each control's name is taken from its index, for example DlgElement3.
    if (control) control->setObjectName(QStringLiteral("DlgElement%1").arg(k));
    // Elements that build no control keep nullptr in their slot, which ControlOf and the loops
    // below skip.
    controls_[static_cast<std::size_t>(k)] = control;
  }
  page_.LayOutAll();
  ShowValues();
}

void TDialogSectionFrame::ShowValues() {
  // The focused editor is skipped below, so a timed refresh does not overwrite what the user is
  // typing.
  QWidget* focused = QApplication::focusWidget();
  for (int k = 0; k < page_.Count(); ++k) {
    QWidget* control = ControlOf(k);
    if (!control) continue;
    const TDlgElement& e = page_.Element(k);
    control->setVisible(e.Visible);
    if (!e.Visible) continue;
    // A model width of 0 means the control's natural width plus 16 px.
    const int width = e.Width > 0 ? e.Width : control->sizeHint().width() + 16;
    control->setGeometry(e.Left, e.Top, width, e.ControlHeight);
    if (auto* edit = EditorOf<QLineEdit>(control); edit && edit != focused) {
      edit->setText(Q(e.EditText));
    } else if (auto* box = dynamic_cast<QCheckBox*>(control)) {
      box->setChecked(e.Checked);
    } else if (auto* combo = EditorOf<QComboBox>(control); combo && combo != focused) {
      // The combo's items are rebuilt from the model on every pass, then the model's index is
      // selected.
      combo->clear();
      for (const auto& item : e.Items) combo->addItem(Q(item));
      combo->setCurrentIndex(e.ItemIndex);
    }
  }
  // The panel is at least 40 px high, even for an empty page.
  dialogPanel_->setFixedHeight(std::max(PageHeight(), 40));
  const auto& values = page_.Display();
  // The first page that carries display values switches dialog-only mode to both; nothing here
  // switches it back.
  if (values.Any() && displayMode_ == dmDialog) {
    displayMode_ = dmBoth;
    ApplyDisplayMode();
  }
  display_->ShowData(values);
}

void TDialogSectionFrame::ReadControls() {
  for (int k = 0; k < page_.Count(); ++k) {
    QWidget* control = ControlOf(k);
    if (!control) continue;
    TDlgElement& e = page_.Element(k);
    if (auto* edit = EditorOf<QLineEdit>(control)) {
      e.EditText = edit->text().toStdString();
    } else if (auto* box = dynamic_cast<QCheckBox*>(control)) {
      e.Checked = box->isChecked();
    } else if (auto* combo = EditorOf<QComboBox>(control)) {
      e.ItemIndex = combo->currentIndex();
    }
  }
}

void TDialogSectionFrame::ApplyDisplayMode() {
  // dmDialog shows only the page, dmDisplay only the front panel, and dmBoth shows both.
  display_->setVisible(displayMode_ != dmDialog);
  scroll_->setVisible(displayMode_ != dmDisplay);
}

void TDialogSectionFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bottom 40 px are kept for the progress bar and the Close button.
  splitter_->setGeometry(0, 0, width(), std::max(0, height() - kProgressHeight));
  progressPanel_->setGeometry(0, height() - kProgressHeight, width(), kProgressHeight);
  progressBar_->setGeometry(8, 12, std::max(0, width() - 140), 16);
  closeButton_->setGeometry(width() - 108, 6, 100, 28);
  // The page is laid out again only when it has elements and the viewport width no longer matches
  // the panel.
  if (page_.Count() > 0 && scroll_->viewport()->width() != dialogPanel_->width()) {
    dialogPanel_->setFixedWidth(std::max(200, scroll_->viewport()->width()));
    page_.SetPanelWidth(dialogPanel_->width());
    page_.LayOutAll();
    ShowValues();
  }
}

}  // namespace quorta::gui
