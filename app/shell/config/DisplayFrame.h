#pragma once
// The picture of a device's front panel that a dialog section describes: a
// main display of 12 character cells, two smaller ones of 8 cells, the two
// set-point lamps with their captions and the device's keys. A waiting panel
// (busy bar, message, Cancel) takes its place while the device is reached.

#include "devicetasks/DialogSection.h"

#include <QWidget>

#include <array>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quorta::inline gui {

// One LED display: each character in its own cell, '.' in a narrow cell,
// trailing blanks take no room; cells of the blink mask toggle.
class TLedDisplay final : public QWidget {
 public:
  TLedDisplay(int cells, QWidget* parent);
  void SetText(const std::string& text, std::uint16_t blinkMask);
  const std::string& Text() const { return text_; }
  void ToggleBlink();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int cells_;
  std::string text_;
  std::uint16_t blinkMask_ = 0;
  bool blinkOff_ = false;
};

class TDisplayFrame final : public QWidget {
 public:
  explicit TDisplayFrame(QWidget* parent = nullptr);

  void SetWaiting(bool waiting, const std::string& message = {});
  bool Waiting() const { return waiting_; }
  void ShowData(const TDlgDisplayValues& values);
  void SetCancelText(const std::string& text);

  // A key was pressed: the section its button opens.
  std::function<void(int section)> OnKey;
  std::function<void(int)> OnCancel;
  bool PowerUpPressed() const { return powerUp_; }

  TLedDisplay* MainDisplay() const { return displays_[0]; }
  QPushButton* Key(int index) const { return keys_[static_cast<std::size_t>(index)]; }
  QLabel* Lamp(int index) const { return lamps_[static_cast<std::size_t>(index)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();

  QWidget* panel_ = nullptr;
  std::array<TLedDisplay*, 3> displays_{};
  std::array<QLabel*, 3> titles_{};
  std::array<QLabel*, 2> lamps_{};
  std::array<QPushButton*, 7> keys_{};
  std::array<int, 7> keySections_{};
  QWidget* waitPanel_ = nullptr;
  QProgressBar* waitBar_ = nullptr;
  QLabel* waitLabel_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* blinkTimer_ = nullptr;
  bool waiting_ = false;
  bool powerUp_ = false;
  bool secondDisplay_ = false;
};

}  // namespace quorta::gui
