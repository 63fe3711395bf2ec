/*
 * Asks for a gateway's IP address in a modal window, with the proposed address preselected so
 * typing replaces it. OK checks the trimmed text with IsValidGatewayAddress and, when it fails,
 * shows a warning and keeps the window open. Every way of closing ends in done, which answers with
 * resultCode_ instead of its argument.
 */
#include "shell/GWA5GetIpAddressForm.h"

#include "devicetasks/GatewayNetSettings.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/Style.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace quorta::inline gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

void CentreOnScreen(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // Centres by the window's current size, so it runs after adjustSize. Without a primary screen
  // the window stays where it is.
  window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
}

}  // namespace

TGWA5GetIpAddressForm::TGWA5GetIpAddressForm(TProgSettings& settings, const std::string& proposedIp, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), settings_(settings) {
  setObjectName(QStringLiteral("GWA5GetIpAddressForm"));
  setModal(true);
  setWindowTitle(Q(settings_.GetText(3423)));

  ipLabel_ = new QLabel(Q(settings_.GetText(3425)), this);
  ipEdit_ = new QLineEdit(Q(proposedIp), this);
  ipEdit_->setObjectName(QStringLiteral("ipAddrAdvEdit"));
  // 15 characters fit the longest dotted address: four three-digit parts and three dots.
  ipEdit_->setMaxLength(kMaxAddressLength);
  ipLabel_->setBuddy(ipEdit_);
  okButton_ = new QPushButton(Q(settings_.GetText(11000)), this);
  okButton_->setObjectName(QStringLiteral("OkAdvGlowButton"));
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(Q(settings_.GetText(11001)), this);
  cancelButton_->setObjectName(QStringLiteral("CancelAdvGlowButton"));
  connect(okButton_, &QPushButton::clicked, this, [this] { OkClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClicked(); });

  auto* layout = new QGridLayout(this);
  layout->addWidget(ipLabel_, 0, 0);
  layout->addWidget(ipEdit_, 0, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  layout->addLayout(buttons, 1, 0, 1, 2);

  ApplyStyle(*this, settings_.StyleIndex());
  adjustSize();
  CentreOnScreen(*this);
  ipEdit_->selectAll();
  ipEdit_->setFocus();
}

TGWA5GetIpAddressForm::~TGWA5GetIpAddressForm() = default;

int TGWA5GetIpAddressForm::Execute() {
  // Reset first, so closing by the title bar or Escape, which reach done without setting a code,
  // gives 200.
  resultCode_ = kResultCancelled;
  exec();
  return resultCode_;
}

std::string TGWA5GetIpAddressForm::IpAddress() const { return ipEdit_->text().trimmed().toStdString(); }

void TGWA5GetIpAddressForm::SetIpAddress(const QString& text) { ipEdit_->setText(text); }

void TGWA5GetIpAddressForm::OkClicked() {
  // Blanks around the address are already removed by IpAddress before the check.
  if (!IsValidGatewayAddress(IpAddress())) {
    settings_.MsgBox(kTextAddressUnchangedOrInvalid, mkWarning, mbOK);
    return;
  }
  resultCode_ = kResultOk;
  done(resultCode_);
}

void TGWA5GetIpAddressForm::CancelClicked() {
  resultCode_ = kResultCancelled;
  done(resultCode_);
}

void TGWA5GetIpAddressForm::done(int result) {
  (void)result;  // the window answers with its own result code
  // So exec returns 100 or 200, never Qt's Accepted or Rejected.
  QDialog::done(resultCode_);
}

}  // namespace quorta::gui
