/*
 * Draws a device's front panel: a 12-cell main LED readout, two 8-cell readouts shown only when
 * the values report a second display, two switch-point lamps, seven keys, and a waiting panel that
 * replaces the panel while shown. ShowData copies a TDlgDisplayValues into these widgets and
 * remembers the section each key opens, which OnKey reports when the key is pressed. One 300 ms
 * timer toggles blinking on all three readouts while any blink mask is set. LayOut places
 * everything from the frame's size and runs after each data change, wait change and resize.
 */
#include "shell/config/DisplayFrame.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace quorta::inline gui {
namespace {

constexpr int kCellWidth = 42;
constexpr int kDotWidth = 16;
constexpr int kBlinkMs = 300;
const QColor kSegmentColor(255, 40, 40);
const QColor kDisplayBackground(80, 0, 0);

QString Q(const std::string& text) { return QString::fromStdString(text); }

QFont DisplayFont(int pointSize) {
  QFont font;
  font.setFamilies({QStringLiteral("DSEG7 Classic"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
  font.setPointSize(pointSize);
  font.setBold(true);
  return font;
}

}  // namespace

TLedDisplay::TLedDisplay(int cells, QWidget* parent) : QWidget(parent), cells_(cells) {
  // paintEvent fills the whole rectangle first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLedDisplay::SetText(const std::string& text, std::uint16_t blinkMask) {
  text_ = text;
  blinkMask_ = blinkMask;
  // Clearing the mask also resets the off phase, so text cannot stay hidden after blinking stops.
  if (!blinkMask_) blinkOff_ = false;
  update();
}

void TLedDisplay::ToggleBlink() {
  if (!blinkMask_) return;
  blinkOff_ = !blinkOff_;
  update();
}

// The width scales with the current height against a 70 px reference: 12 cells at 50 px give
// 12*42*50/70+8 = 368.
QSize TLedDisplay::sizeHint() const { return {cells_ * kCellWidth * height() / 70 + 8, 70}; }

void TLedDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kDisplayBackground);
  const double scale = height() / 70.0;
  // The font is 36 points at 70 px high, scaled with the height but never below 8 points.
  painter.setFont(DisplayFont(std::max(8, static_cast<int>(36 * scale))));
  painter.setPen(kSegmentColor);
  std::string shown = text_;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  double x = 4;
  int cell = 0;
  // Drawing stops once cells_ + 4 non-dot characters have been placed.
  for (std::size_t i = 0; i < shown.size() && cell < cells_ + 4; ++i) {
    const char c = shown[i];
    // A dot gets a narrow right-aligned slot and does not advance the cell. It therefore shares
    // the index of the next character: in "12.5", bit 2 blinks both the dot and the 5.
    const double w = (c == '.' ? kDotWidth : kCellWidth) * scale;
    // Only the first 16 cells can blink, one mask bit each.
    const bool hidden = blinkOff_ && cell < 16 && (blinkMask_ >> cell) & 1;
    if (!hidden)
      painter.drawText(QRectF(x, 0, w, height()), c == '.' ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignCenter,
                       QString(QChar::fromLatin1(c)));
    x += w;
    if (c != '.') ++cell;
  }
}

TDisplayFrame::TDisplayFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("DisplayFrame"));
  panel_ = new QWidget(this);
  panel_->setObjectName(QStringLiteral("DispAdvPanel"));
  const char* names[] = {"DisplayVrDisplay", "Display2TopVrDisplay", "Display2BotVrDisplay"};
  for (std::size_t i = 0; i < 3; ++i) {
    // The main readout has 12 cells and the two lower ones 8.
    displays_[i] = new TLedDisplay(i == 0 ? 12 : 8, panel_);
    displays_[i]->setObjectName(QString::fromLatin1(names[i]));
    titles_[i] = new QLabel(panel_);
  }
  for (std::size_t i = 0; i < 2; ++i) {
    lamps_[i] = new QLabel(panel_);
    lamps_[i]->setObjectName(QStringLiteral("dspLed%1VrUserLed").arg(i + 1));
    lamps_[i]->hide();
  }
  const char* keyNames[] = {"LeftAdvGlassButton", "RightAdvGlassButton", "PlusAdvGlassButton", "MinusAdvGlassButton",
                            "OkVrBitmapButton",   "EscVrBitmapButton",   "PowerUpVrBitmapButton"};
  const char* keyTexts[] = {"\u25C0", "\u25B6", "+", "\u2212", "OK", "ESC", "\u23FB"};
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    keys_[i] = new QPushButton(QString::fromUtf8(keyTexts[i]), panel_);
    keys_[i]->setObjectName(QString::fromLatin1(keyNames[i]));
    keys_[i]->hide();
    QObject::connect(keys_[i], &QPushButton::clicked, this, [this, i] {
      // The power-up key is marked before its section is reported; SetWaiting(false) clears the
      // mark.
      if (i == 6) powerUp_ = true;
      // Each key reports the section stored by the last ShowData.
      if (OnKey) OnKey(keySections_[i]);
    });
  }
  waitPanel_ = new QWidget(this);
  waitPanel_->setObjectName(QStringLiteral("WaitAdvPanel"));
  waitBar_ = new QProgressBar(waitPanel_);
  waitBar_->setObjectName(QStringLiteral("WaitForConnectAdvCircularProgress"));
  waitBar_->setRange(0, 0);
  waitLabel_ = new QLabel(waitPanel_);
  waitLabel_->setObjectName(QStringLiteral("WaitingAdvSmoothLabel"));
  waitLabel_->setAlignment(Qt::AlignCenter);
  cancelButton_ = new QPushButton(waitPanel_);
  cancelButton_->setObjectName(QStringLiteral("CancelAdvGlowButton"));
  QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] {
    // The button stays disabled, and the cursor stays busy, until SetWaiting shows or hides the
    // waiting panel again.
    cancelButton_->setEnabled(false);
    setCursor(Qt::WaitCursor);
    if (OnCancel) OnCancel(0);
  });
  blinkTimer_ = new QTimer(this);
  blinkTimer_->setInterval(kBlinkMs);
  QObject::connect(blinkTimer_, &QTimer::timeout, this, [this] {
    for (auto* display : displays_) display->ToggleBlink();
  });
  SetWaiting(false);
}

void TDisplayFrame::SetCancelText(const std::string& text) { cancelButton_->setText(Q(text)); }

void TDisplayFrame::SetWaiting(bool waiting, const std::string& message) {
  waiting_ = waiting;
  waitPanel_->setVisible(waiting);
  panel_->setVisible(!waiting);
  if (waiting) {
    waitLabel_->setText(Q(message));
    // The message font shrinks (down to 7 points) or grows (up to 20) to fit.
    QFont font = waitLabel_->font();
    // Sizes are tried from 20 points down, keeping the first that fits the frame width less 16 px;
    // if none fits, 7 points stays.
    for (int size = 20; size >= 7; --size) {
      font.setPointSize(size);
      if (QFontMetrics(font).horizontalAdvance(waitLabel_->text()) <= std::max(0, width() - 16)) break;
    }
    waitLabel_->setFont(font);
    cancelButton_->setEnabled(true);
  } else {
    powerUp_ = false;
    unsetCursor();
  }
  LayOut();
}

void TDisplayFrame::ShowData(const TDlgDisplayValues& values) {
  // Texts 1, 3 and 5 fill the readouts; texts 0, 2 and 4 are their titles.
  displays_[0]->SetText(values.Texts[1], static_cast<std::uint16_t>(values.BlinkMasks[0]));
  displays_[1]->SetText(values.Texts[3], static_cast<std::uint16_t>(values.BlinkMasks[1]));
  displays_[2]->SetText(values.Texts[5], static_cast<std::uint16_t>(values.BlinkMasks[2]));
  titles_[0]->setText(Q(values.Texts[0]));
  titles_[1]->setText(Q(values.Texts[2]));
  titles_[2]->setText(Q(values.Texts[4]));
  secondDisplay_ = values.HasSecondDisplay();
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& sp = values.SwitchPoints[i];
    lamps_[i]->setVisible(sp.Present);
    lamps_[i]->setText(QStringLiteral("\u25CF ") + Q(sp.Caption));
    // A lamp is green when its switch point is on and red when it is off.
    lamps_[i]->setStyleSheet(sp.On ? QStringLiteral("color: rgb(0, 170, 0);") : QStringLiteral("color: rgb(200, 0, 0);"));
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    keys_[i]->setVisible(values.Keys[i].Available);
    keySections_[i] = values.Keys[i].Section;
  }
  const bool blinking = values.BlinkMasks[0] || values.BlinkMasks[1] || values.BlinkMasks[2];
  // The timer is started only when idle, so frequent refreshes do not restart the blink phase.
  if (blinking && !blinkTimer_->isActive()) blinkTimer_->start();
  if (!blinking) blinkTimer_->stop();
  LayOut();
}

void TDisplayFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

void TDisplayFrame::LayOut() {
  panel_->setGeometry(rect());
  waitPanel_->setGeometry(rect());
  const int w = width();
  // The main readout is capped at its 12-cell width at 50 px high (368 px); a 300 px frame gives
  // 284 px.
  const int mainWidth = std::min(w - 16, 12 * kCellWidth * 50 / 70 + 8);
  const int mainLeft = (w - mainWidth) / 2;
  titles_[0]->setGeometry(mainLeft, 8, mainWidth, 18);
  displays_[0]->setGeometry(mainLeft, 28, mainWidth, 50);
  int y = 86;
  for (std::size_t i = 1; i < 3; ++i) {
    titles_[i]->setVisible(secondDisplay_);
    displays_[i]->setVisible(secondDisplay_);
    if (!secondDisplay_) continue;
    titles_[i]->setGeometry(mainLeft, y, mainWidth, 18);
    // The lower readouts are two-thirds the main width, and each title and readout pair takes 60
    // px.
    displays_[i]->setGeometry(mainLeft, y + 18, mainWidth * 2 / 3, 36);
    y += 60;
  }
  lamps_[0]->setGeometry(mainLeft, y, mainWidth / 2, 20);
  lamps_[1]->setGeometry(mainLeft + mainWidth / 2, y, mainWidth / 2, 20);
  y += 28;
  // Minus and left 8 pixels left of the display's centre, plus and right 8
  // pixels right of it, OK and power up at its right edge, ESC at its left.
  const int centre = mainLeft + mainWidth / 2;
  const int size = 40;
  keys_[3]->setGeometry(centre - 8 - size, y, size, size);           // minus
  keys_[2]->setGeometry(centre + 8, y, size, size);                  // plus
  keys_[0]->setGeometry(centre - 8 - size, y + size + 8, size, size);  // left
  keys_[1]->setGeometry(centre + 8, y + size + 8, size, size);         // right
  keys_[4]->setGeometry(mainLeft + mainWidth - size - 8, y, size + 8, size);            // OK
  keys_[6]->setGeometry(mainLeft + mainWidth - size - 8, y + size + 8, size + 8, size);  // power up
  keys_[5]->setGeometry(mainLeft, y, size + 8, size);                                  // ESC
  // The waiting bar, message and Cancel button are centred vertically around the frame's middle.
  waitBar_->setGeometry(16, height() / 2 - 40, w - 32, 16);
  waitLabel_->setGeometry(8, height() / 2 - 16, w - 16, 32);
  cancelButton_->setGeometry(w / 2 - 50, height() / 2 + 24, 100, 28);
}

}  // namespace quorta::gui
