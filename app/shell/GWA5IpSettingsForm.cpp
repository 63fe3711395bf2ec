/*
 * Reads a gateway's Ethernet settings in a TNetSettingsThread, then lets the user edit them in a
 * modal window. Open starts the thread and a one-second poll timer. ThreadTimerTick waits for
 * progress 100 and parses the thread's text. It then either fills the edits or closes with 300
 * after an error message. OK passes the edits and the settings read to CheckGatewaySettings. Every
 * close runs through done, which stops a running thread before the dialog ends; the destructor
 * stops it too.
 */
#include "shell/GWA5IpSettingsForm.h"

#include "devicetasks/DeviceThreads.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/Style.h"
#include "shell/WaitCursor.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace quorta::inline gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

constexpr int kTextReading = 3420;
constexpr int kTextStopping = 3415;
constexpr int kTextCaption = 3424;

}  // namespace

TGWA5IpSettingsForm::TGWA5IpSettingsForm(TProgSettings& settings, std::string gatewayIp, int port, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      gatewayIp_(std::move(gatewayIp)),
      port_(port) {
  setObjectName(QStringLiteral("GWA5IpSettingsForm"));
  setModal(true);
  BuildWidgets();
}

// Ends a thread still running, so it does not outlive the window.
TGWA5IpSettingsForm::~TGWA5IpSettingsForm() { StopThread(); }

void TGWA5IpSettingsForm::BuildWidgets() {
  const auto edit = [this](const char* name) {
    auto* created = new QLineEdit(this);
    created->setObjectName(QString::fromLatin1(name));
    created->setMaxLength(kMaxAddressLength);
    return created;
  };
  ipEdit_ = edit("ipAddrAdvEdit");
  maskEdit_ = edit("netMaskAdvEdit");
  gatewayEdit_ = edit("defGatewayAdvEdit");
  ipLabel_ = new QLabel(this);
  maskLabel_ = new QLabel(this);
  gatewayLabel_ = new QLabel(this);
  ipLabel_->setBuddy(ipEdit_);
  maskLabel_->setBuddy(maskEdit_);
  gatewayLabel_->setBuddy(gatewayEdit_);

  // A busy indicator while the gateway is asked (no steps to count).
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("SearchAdvCircularProgress"));
  // A range of 0 to 0 makes the bar a busy indicator with no steps.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  searchLabel_ = new QLabel(this);
  searchLabel_->setObjectName(QStringLiteral("SearchLabel"));
  searchLabel_->setAlignment(Qt::AlignCenter);

  okButton_ = new QPushButton(this);
  okButton_->setObjectName(QStringLiteral("OkAdvGlowButton"));
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(this);
  cancelButton_->setObjectName(QStringLiteral("CancelAdvGlowButton"));
  connect(okButton_, &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClicked(); });

  auto* outer = new QVBoxLayout(this);
  auto* fields = new QGridLayout;
  fields->addWidget(ipLabel_, 0, 0);
  fields->addWidget(ipEdit_, 0, 1);
  fields->addWidget(maskLabel_, 1, 0);
  fields->addWidget(maskEdit_, 1, 1);
  fields->addWidget(gatewayLabel_, 2, 0);
  fields->addWidget(gatewayEdit_, 2, 1);
  outer->addLayout(fields);
  outer->addWidget(progress_);
  outer->addWidget(searchLabel_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  outer->addLayout(buttons);

  threadTimer_ = new QTimer(this);
  threadTimer_->setInterval(kThreadPollMs);
  connect(threadTimer_, &QTimer::timeout, this, [this] { ThreadTimerTick(); });
}

int TGWA5IpSettingsForm::Execute() {
  Open();
  exec();
  return resultCode_;
}

void TGWA5IpSettingsForm::Open() {
  closed_ = false;
  resultCode_ = kResultCancelled;
  ipLabel_->setText(Q(settings_.GetText(3426)));
  maskLabel_->setText(Q(settings_.GetText(3427)));
  gatewayLabel_->setText(Q(settings_.GetText(3428)));
  okButton_->setText(Q(settings_.GetText(11000)));
  cancelButton_->setText(Q(settings_.GetText(11001)));
  cancelButton_->setEnabled(true);
  ApplyStyle(*this, settings_.StyleIndex());
  ShowSearching(true);
  // At least 340 pixels wide, as high as the layout needs.
  resize(sizeHint().expandedTo(QSize(340, 0)));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }

  // A thread from an earlier opening is ended before the new one starts.
  StopThread();
  thread_ = std::make_unique<TNetSettingsThread>(noDevices_, settings_);
  thread_->SetIp(gatewayIp_, port_);
  thread_->Start();
  threadTimer_->start();
}

void TGWA5IpSettingsForm::ShowSearching(bool searching) {
  for (QWidget* field : {static_cast<QWidget*>(ipLabel_), static_cast<QWidget*>(ipEdit_),
                         static_cast<QWidget*>(maskLabel_), static_cast<QWidget*>(maskEdit_),
                         static_cast<QWidget*>(gatewayLabel_), static_cast<QWidget*>(gatewayEdit_)})
    field->setVisible(!searching);
  progress_->setVisible(searching);
  searchLabel_->setVisible(searching);
  searchLabel_->setText(Q(settings_.GetText(kTextReading)));
  okButton_->setEnabled(!searching);
  // The title shows the reading text while searching and the caption afterwards.
  setWindowTitle(Q(settings_.GetText(searching ? kTextReading : kTextCaption)));
}

// isHidden rather than isVisible: it follows ShowSearching even while the window itself is not
// shown.
bool TGWA5IpSettingsForm::Searching() const { return !progress_->isHidden(); }
bool TGWA5IpSettingsForm::OkEnabled() const { return okButton_->isEnabled(); }

TGatewayEthernet TGWA5IpSettingsForm::EditedSettings() const {
  return {ipEdit_->text().trimmed().toStdString(), maskEdit_->text().trimmed().toStdString(),
          gatewayEdit_->text().trimmed().toStdString()};
}

void TGWA5IpSettingsForm::SetEditedSettings(const TGatewayEthernet& settings) {
  ipEdit_->setText(Q(settings.IpAddress));
  maskEdit_->setText(Q(settings.NetMask));
  gatewayEdit_->setText(Q(settings.DefaultGateway));
}

void TGWA5IpSettingsForm::ThreadTimerTick() {
  // Nothing happens until the thread reports 100.
  if (!thread_ || thread_->Progress() != 100) return;
  threadTimer_->stop();
  thread_->Terminate();
  thread_->WaitFor(std::chrono::hours(1));
  // The text is taken before the thread object is destroyed.
  const std::string text = thread_->SettingsText();
  thread_.reset();
  const auto read = ParseGatewaySettings(text);
  if (!read) {
    settings_.MsgBox(kTextGatewaySettingsFailed, mkError, mbOK);
    // 300 tells the caller that nothing was read; the window closes after the message.
    resultCode_ = kResultNotRead;
    done(resultCode_);
    return;
  }
  // Kept as the reference that OkClicked checks the edits against.
  read_ = *read;
  SetEditedSettings(read_);
  ShowSearching(false);
  ipEdit_->setFocus();
}

void TGWA5IpSettingsForm::OkClicked() {
  // OK does nothing while reading, even when called directly.
  if (Searching()) return;
  const int refusal = CheckGatewaySettings(EditedSettings(), read_);
  // CheckGatewaySettings gives 0 for acceptable settings, otherwise the number of the message to
  // show; the window then stays open.
  if (refusal != 0) {
    settings_.MsgBox(refusal, mkWarning, mbOK);
    return;
  }
  resultCode_ = kResultWrite;
  done(resultCode_);
}

void TGWA5IpSettingsForm::CancelClicked() {
  resultCode_ = kResultCancelled;
  done(resultCode_);
}

void TGWA5IpSettingsForm::done(int result) {
  (void)result;  // the window answers with its own result code
  // Any later call does nothing, so the thread is stopped and the dialog ended only once per
  // opening.
  if (closed_) return;
  closed_ = true;
  if (thread_) {
    const TWaitCursor wait;
    threadTimer_->stop();
    cancelButton_->setEnabled(false);
    // Painted at once, before the wait for the thread, so the stopping text is seen while the
    // window waits.
    searchLabel_->setText(Q(settings_.GetText(kTextStopping)));
    searchLabel_->repaint();
    StopThread();
  }
  threadTimer_->stop();
  // The argument is ignored; exec returns resultCode_.
  QDialog::done(resultCode_);
}

void TGWA5IpSettingsForm::StopThread() {
  if (!thread_) return;
  threadTimer_->stop();
  thread_->Terminate();
  // Waits up to one hour for the thread after asking it to end.
  thread_->WaitFor(std::chrono::hours(1));
  thread_.reset();
}

}  // namespace quorta::gui
