#pragma once
// The about window: the program's title, version and file date. At start-up
// it doubles as the splash screen: without its OK button, with a wait text,
// closing itself after a while.

#include <QDialog>

class QLabel;
class QPushButton;
class QTimer;

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {


class TAboutForm final : public QDialog {
 public:
  static constexpr int kSplashMs = 2000;

  // The settings (texts, identity) are not owned and must outlive the window.
  TAboutForm(const TProgSettings& settings, bool splash, QWidget* parent = nullptr);

  bool IsSplash() const { return splash_; }
  QPushButton* OKButton() const { return okButton_; }
  QLabel* WaitLabel() const { return waitLabel_; }
  QLabel* TitleLabel() const { return titleLabel_; }
  QTimer* SplashTimer() const { return splashTimer_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool splash_;
  QLabel* titleLabel_ = nullptr;
  QLabel* waitLabel_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QTimer* splashTimer_ = nullptr;
};

}  // namespace quorta::gui
