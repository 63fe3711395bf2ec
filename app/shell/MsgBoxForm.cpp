#include "shell/MsgBoxForm.h"

#include "settings/ProgSettings.h"
#include "shell/Style.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace quorta::inline gui {
namespace {

// The box of the running Show call. A message raised while a box is open
// (from a timer, say) gets a box of its own on top; when it returns the
// outer box is the current one again.
TMsgBoxForm* currentBox = nullptr;

QStyle::StandardPixmap IconOfKind(int kind, bool& hasIcon) {
  hasIcon = true;
  switch (kind) {
    case mkWarning: return QStyle::SP_MessageBoxWarning;
    case mkError: return QStyle::SP_MessageBoxCritical;
    case mkInformation: return QStyle::SP_MessageBoxInformation;
    case mkConfirmation: return QStyle::SP_MessageBoxQuestion;
    default: hasIcon = false; return QStyle::SP_MessageBoxInformation;
  }
}

// Line feeds (also after a carriage return) become HTML line breaks; the
// rest is shown as the HTML it is.
QString HtmlOf(const std::string& text) {
  QString html = QString::fromStdString(text);
  html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  return html;
}

}  // namespace

// In the order of the bit set: Yes, No, OK, Cancel, Abort, Retry, Ignore, Help.
const std::array<TMsgBoxForm::ButtonSlot, 8>& TMsgBoxForm::Slots() {
  static const std::array<ButtonSlot, 8> table = {{
      {mbYes, mrYes, kButtonTextIds[2]},
      {mbNo, mrNo, kButtonTextIds[3]},
      {mbOK, mrOK, kButtonTextIds[0]},
      {mbCancel, mrCancel, kButtonTextIds[1]},
      {mbAbort, mrAbort, kButtonTextIds[6]},
      {mbRetry, mrRetry, kButtonTextIds[4]},
      {mbIgnore, mrIgnore, kButtonTextIds[5]},
      {mbHelp, mrHelp, kButtonTextIds[7]},
  }};
  return table;
}

TMsgBoxForm::TMsgBoxForm(const TProgSettings& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), settings_(settings) {
  setModal(true);
  icon_ = new QLabel(this);
  icon_->setGeometry(kIconLeft, kIconTop, kIconSize, kIconSize);
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::RichText);
  text_->setWordWrap(false);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  buttonPanel_ = new QWidget(this);
  for (std::size_t i = 0; i < Slots().size(); ++i) {
    const ButtonSlot slot = Slots()[i];
    auto* button = new QPushButton(QString::fromStdString(settings_.GetText(slot.textId)), buttonPanel_);
    button->setAutoDefault(true);
    button->hide();
    connect(button, &QPushButton::clicked, this, [this, slot] { Press(slot.result); });
    buttons_[i] = button;
  }
  fadeTimer_ = new QTimer(this);
  fadeTimer_->setInterval(kFadeIntervalMs);
  connect(fadeTimer_, &QTimer::timeout, this, [this] { FadeStep(); });
  ApplyStyle(*this, settings_.StyleIndex());
}

TMsgBoxForm::~TMsgBoxForm() {
  if (currentBox == this) currentBox = nullptr;
}

void TMsgBoxForm::Prepare(const TMessageBoxRequest& request) {
  closing_ = false;
  resultCode_ = mrCancel;
  setWindowTitle(QString::fromStdString(request.caption));

  bool hasIcon = false;
  const QStyle::StandardPixmap pixmap = IconOfKind(request.kind, hasIcon);
  if (hasIcon) {
    icon_->setPixmap(style()->standardIcon(pixmap, nullptr, this).pixmap(kIconSize, kIconSize));
  } else {
    icon_->clear();
  }
  icon_->setVisible(hasIcon);
  text_->setText(HtmlOf(request.text));

  // A set without any known button would leave only the window's close box;
  // such a box gets OK.
  int shown = 0;
  for (const ButtonSlot& slot : Slots()) shown |= request.buttons & slot.bit;
  if (shown == 0) shown = mbOK;
  QPushButton* first = nullptr;
  for (std::size_t i = 0; i < Slots().size(); ++i) {
    const bool visible = (shown & Slots()[i].bit) != 0;
    buttons_[i]->setVisible(visible);
    buttons_[i]->setEnabled(true);
    buttons_[i]->setDefault(false);
    if (visible && !first) first = buttons_[i];
  }
  if (first) {
    first->setDefault(true);
    first->setFocus();
  }

  fadeLevel_ = 0;
  setWindowOpacity(0.0);
  LayOut();
}

void TMsgBoxForm::LayOut() {
  text_->adjustSize();
  const QSize textSize = text_->sizeHint();
  const int textLeft = kIconLeft + kIconSize + kTextGap;
  // Centred on the icon; a text taller than the icon starts below the top
  // edge instead of above it.
  const int textTop = std::max(kButtonTop, kIconTop + kIconSize / 2 - textSize.height() / 2);
  text_->setGeometry(textLeft, textTop, textSize.width(), textSize.height());

  const int width = std::max(kMinClientWidth, textSize.width() + textLeft + 40);
  const int height = textTop + textSize.height() + kHeightBelowText;
  setFixedSize(width, height);

  buttonPanel_->setGeometry(0, height - kButtonPanelHeight, width, kButtonPanelHeight);
  // Right to left, the last button of the bit set rightmost.
  int left = width - kButtonPitch;
  for (std::size_t i = Slots().size(); i-- > 0;) {
    if (buttons_[i]->isHidden()) continue;
    buttons_[i]->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
    left -= kButtonPitch;
  }
}

void TMsgBoxForm::FadeStep() {
  fadeLevel_ = std::min(255, fadeLevel_ + kOpacityStep);
  setWindowOpacity(fadeLevel_ / 255.0);
  LayOut();
  if (fadeLevel_ >= 255) fadeTimer_->stop();
}

bool TMsgBoxForm::Fading() const { return fadeTimer_->isActive(); }

QPushButton* TMsgBoxForm::Button(int buttonBit) const {
  for (std::size_t i = 0; i < Slots().size(); ++i) {
    if (Slots()[i].bit == buttonBit) return buttons_[i];
  }
  return nullptr;
}

int TMsgBoxForm::Execute() {
  // Centred on the screen the box is on when it is narrower than the screen.
  const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->availableGeometry();
    if (width() < area.width()) {
      move(area.left() + (area.width() - width()) / 2, area.top() + std::max(0, (area.height() - height()) / 2));
    }
  }
  fadeTimer_->start();
  exec();
  fadeTimer_->stop();
  return resultCode_;
}

void TMsgBoxForm::Press(int result) {
  if (closing_) return;
  resultCode_ = result;
  done(result);
}

void TMsgBoxForm::reject() {
  if (closing_) return;
  resultCode_ = mrCancel;
  done(mrCancel);
}

void TMsgBoxForm::done(int result) {
  if (closing_) return;
  closing_ = true;
  for (QPushButton* button : buttons_) button->setEnabled(false);
  fadeTimer_->stop();
  QDialog::done(result);
}

int TMsgBoxForm::Show(const TProgSettings& settings, const TMessageBoxRequest& request, QWidget* parent) {
  if (!parent) parent = QApplication::activeWindow();
  TMsgBoxForm* const outer = currentBox;
  int result = mrCancel;
  {
    TMsgBoxForm box(settings, parent);
    currentBox = &box;
    box.Prepare(request);
    result = box.Execute();
  }
  currentBox = outer;
  return result;
}

TMsgBoxForm* TMsgBoxForm::Current() { return currentBox; }

void TMsgBoxForm::BringToFront() {
  if (!currentBox) return;
  currentBox->raise();
  currentBox->activateWindow();
  currentBox->setFocus();
}

}  // namespace quorta::gui
