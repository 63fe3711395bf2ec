#pragma once
// The device dialog window: one settings page of the device at a time (its
// section frame), sized for the page or for the device's front panel. A
// device error while loading or refreshing closes it with the error prefix
// and the code (result 300); Close ends it normally (result 100).

#include <QDialog>

#include <functional>
#include <string>

class QTimer;

namespace quorta::inline devices {
class TAbstractDevice;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TDialogSectionFrame;

inline constexpr int kDialogResultNormal = 100;
inline constexpr int kDialogResultError = 300;

class TDialogForm final : public QDialog {
 public:
  TDialogForm(TProgSettings& settings, TAbstractDevice& device, int language, QWidget* parent = nullptr);
  ~TDialogForm() override;

  // Shown to the user (an error or a refused write); a message box unless set.
  std::function<void(const std::string& text)> OnMessage;
  // The device's connection changed: the devices must be searched again.
  std::function<void()> OnReconnect;

  // Loads the first page (the window calls it when shown).
  void Start();
  TDialogSectionFrame* Frame() const { return frame_; }
  int ModalResult() const { return modalResult_; }
  void FitToPage();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Error(int code);

  TProgSettings& settings_;
  TDialogSectionFrame* frame_ = nullptr;
  QTimer* closeTimer_ = nullptr;
  std::string messagePrefix_;
  int modalResult_ = kDialogResultNormal;
  bool started_ = false;
};

}  // namespace quorta::gui
