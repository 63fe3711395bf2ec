/*
 * Builds the device dialog window around one section frame and passes the frame's errors, messages
 * and reconnect requests on to the window's own callbacks, falling back to a message box for
 * messages. The window also resizes itself to suit the page the frame has just loaded. The frame's
 * first load runs once, from a zero-delay timer after the window is shown. An error stops the
 * frame's refresh timer and ends the modal loop after 500 ms: with result 300 for a nonzero code,
 * and otherwise with the current result.
 */
#include "shell/config/DialogForm.h"

#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/config/DialogSectionFrame.h"
#include "shell/config/DisplayFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

namespace quorta::inline gui {
namespace {

constexpr int kCloseDelayMs = 500;
constexpr int kDialogWidth = 450;
constexpr int kProgressHeight = 40;

}  // namespace

TDialogForm::TDialogForm(TProgSettings& settings, TAbstractDevice& device, int language, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("DialogForm"));
  setWindowTitle(QString::fromStdString(settings_.GetText(1316)));
  messagePrefix_ = settings_.GetText(1330);
  frame_ = new TDialogSectionFrame(settings_, device, language, this);
  frame_->OnError = [this](int code) { Error(code); };
  frame_->OnMessage = [this](const std::string& text) {
    if (OnMessage)
      OnMessage(text);
    else
      settings_.MsgBoxText(text, mkError, mbOK);
  };
  frame_->OnReconnect = [this] {
    if (OnReconnect) OnReconnect();
  };
  frame_->OnLoaded = [this] { FitToPage(); };
  closeTimer_ = new QTimer(this);
  closeTimer_->setSingleShot(true);
  closeTimer_->setInterval(kCloseDelayMs);
  // modalResult_ is read when the timer fires, not when Error runs, and the frame's callback
  // returns before the modal loop ends.
  connect(closeTimer_, &QTimer::timeout, this, [this] { done(modalResult_); });
  resize(kDialogWidth, 300);
}

// Stops the frame's refresh timer so no tick reaches the device while the window is being torn
// down.
TDialogForm::~TDialogForm() { frame_->StopTimer(); }

void TDialogForm::Start() {
  // Guards against a later showEvent reloading section 0 and restarting the refresh.
  if (started_) return;
  started_ = true;
  frame_->Start();
}

void TDialogForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The zero delay lets the window appear before the frame's blocking load runs.
  QTimer::singleShot(0, this, [this] { Start(); });
}

void TDialogForm::FitToPage() {
  // The second display counts only when the display frame is visible inside the section frame and
  // the page reports a second display.
  const bool second = frame_->Display() && frame_->Display()->isVisibleTo(frame_) &&
                      frame_->Page().Display().HasSecondDisplay();
  QSize size;
  switch (frame_->DisplayMode()) {
    case dmDisplay: size = second ? QSize(680, 450) : QSize(410, 420); break;
    case dmBoth: size = second ? QSize(680, 500) : QSize(640, 500); break;
    default: {
      const QScreen* screen = QGuiApplication::primaryScreen();
      // Without a primary screen the height cap falls back to 800 px.
      const int maxHeight = screen ? screen->availableGeometry().height() - 80 : 800;
      // The scroll area's frame takes a few pixels above and below the page.
      size = QSize(kDialogWidth, std::min(maxHeight, frame_->PageHeight() + kProgressHeight + 16));
    }
  }
  resize(size);
}

void TDialogForm::Error(int code) {
  frame_->StopTimer();
  // Code 0 comes from the Close button or the display's Cancel, and closes without a message and
  // without changing the result.
  if (code != 0) {
    // For example, code 3 gives the prefix followed by " (003)".
    const std::string text = messagePrefix_ + " (00" + std::to_string(code) + ")";
    if (OnMessage)
      OnMessage(text);
    else
      settings_.MsgBoxText(text, mkError, mbOK);
    modalResult_ = kDialogResultError;
  }
  closeTimer_->start();
}

void TDialogForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  frame_->setGeometry(rect());
}

void TDialogForm::closeEvent(QCloseEvent* event) {
  setEnabled(false);
  frame_->StopTimer();
  QDialog::closeEvent(event);
}

}  // namespace quorta::gui
