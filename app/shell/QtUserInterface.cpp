/*
 * Serves the program's user-interface requests with Qt windows, centred on the window given to
 * SetParentWindow. The message box takes its texts and style from the settings, and status texts
 * are passed to the main window's callback.
 */
#include "shell/QtUserInterface.h"

#include "shell/MsgBoxForm.h"
#include "settings/ProgSettings.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace quorta::inline gui {

TQtUserInterface::TQtUserInterface(const TProgSettings& settings) : settings_(settings) {}

int TQtUserInterface::MessageBox(const TMessageBoxRequest& request) {
  // Over a modal window (the scan start window, say) the box belongs to that
  // window, so that it is stacked and centred on top of it.
  QWidget* modal = QApplication::activeModalWidget();
  return TMsgBoxForm::Show(settings_, request, modal ? modal : parent_);
}

void TQtUserInterface::SystemErrorBox(const std::string& caption, const std::string& text) {
  // This is a plain Qt critical box whose parent is always parent_, even when a modal window is
  // open, unlike MessageBox.
  QMessageBox::critical(parent_, QString::fromStdString(caption), QString::fromStdString(text));
}

void TQtUserInterface::StatusText(int durationMs, int panel, const std::string& text) {
  if (OnStatusText) OnStatusText(durationMs, panel, text);
}

std::optional<std::string> TQtUserInterface::AskFolder(const std::string& caption, const std::string& startFolder) {
  const QString folder = QFileDialog::getExistingDirectory(parent_, QString::fromStdString(caption),
                                                           QString::fromStdString(startFolder));
  // The dialog returns an empty name when the user cancels, and that comes back as no folder.
  if (folder.isEmpty()) return std::nullopt;
  return folder.toStdString();
}

void TQtUserInterface::BringMessageBoxToFront() { TMsgBoxForm::BringToFront(); }

TScreenSize TQtUserInterface::ScreenSize() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return TUserInterface::ScreenSize();
  // This is the screen's full size in device-independent pixels, including areas that task bars
  // cover.
  const QSize size = screen->size();
  return {size.width(), size.height()};
}

}  // namespace quorta::gui
