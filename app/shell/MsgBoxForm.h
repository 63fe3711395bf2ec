#pragma once
// The program's modal message box: HTML text beside the icon of its kind,
// the buttons of its bit set with captions from the texts, a fade-in, and the
// result code of the button pressed (closing it any other way gives mrCancel).
// There is at most one message window per process; Show creates it for the
// call and destroys it when the call returns.

#include "platform/UserInterface.h"

#include <QDialog>

#include <array>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


class TMsgBoxForm final : public QDialog {
 public:
  // Layout of the box, in pixels of the client area.
  static constexpr int kIconLeft = 24;
  static constexpr int kIconTop = 24;
  static constexpr int kIconSize = 32;
  static constexpr int kTextGap = 8;         // between icon and text
  static constexpr int kMinClientWidth = 437;
  static constexpr int kHeightBelowText = 128;
  static constexpr int kButtonPitch = 143;   // buttons right to left, this far apart
  static constexpr int kButtonTop = 8;       // in the button panel
  static constexpr int kButtonWidth = 135;
  static constexpr int kButtonHeight = 27;
  static constexpr int kButtonPanelHeight = 43;
  static constexpr int kOpacityStep = 15;    // of 255, per fade tick
  static constexpr int kFadeIntervalMs = 15;

  // Captions of the buttons from the settings' texts, the style from its
  // StyleIndex. The settings must outlive the window.
  explicit TMsgBoxForm(const TProgSettings& settings, QWidget* parent = nullptr);
  ~TMsgBoxForm() override;

  // Caption, icon, HTML text (line feeds become "<br>"), the visible buttons
  // and the first layout; the window starts fully transparent.
  void Prepare(const TMessageBoxRequest& request);
  // Shows the prepared box modally with its fade-in; the result code.
  int Execute();

  // One tick of the fade-in: raises the opacity by kOpacityStep and lays the
  // box out; stops the fade timer at full opacity.
  void FadeStep();
  // Opacity of the fade-in, 0..255.
  int FadeLevel() const { return fadeLevel_; }
  bool Fading() const;

  // The button of one button bit (mbOK ...); nullptr for any other value.
  QPushButton* Button(int buttonBit) const;
  QLabel* TextLabel() const { return text_; }
  QLabel* IconLabel() const { return icon_; }
  // The result code so far: the button pressed, mrCancel when closed otherwise.
  int ResultCode() const { return resultCode_; }

  // Creates the process-wide box, runs the request and destroys the box.
  static int Show(const TProgSettings& settings, const TMessageBoxRequest& request, QWidget* parent = nullptr);
  // The box of the running Show call, nullptr when none is open.
  static TMsgBoxForm* Current();
  // Brings the open box, if any, to the front and focuses it.
  static void BringToFront();

  void done(int result) override;
  void reject() override;

 private:
  struct ButtonSlot {
    int bit;
    int result;
    int textId;
  };
  static const std::array<ButtonSlot, 8>& Slots();

  void LayOut();
  void Press(int result);

  const TProgSettings& settings_;
  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
  QWidget* buttonPanel_ = nullptr;
  std::array<QPushButton*, 8> buttons_{};
  QTimer* fadeTimer_ = nullptr;
  int fadeLevel_ = 0;
  int resultCode_ = mrCancel;
  bool closing_ = false;
};

}  // namespace quorta::gui
