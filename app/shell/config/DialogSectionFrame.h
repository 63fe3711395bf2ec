#pragma once
// One page of a device's settings dialog on screen: the controls of the
// page's elements placed where the page model lays them out, the front-panel
// picture beside them when the device describes one, and a progress panel
// with the Close button. The frame fetches the page's lists from the device
// (on the main thread), fetches element texts through its text cache,
// refreshes the page from a timer when the page asks for it, and writes the
// page's data when a button that sends is pressed.

#include "acquisition/LinkDispatch.h"
#include "devicetasks/DialogSection.h"
#include "devicetasks/DialogTextCache.h"
#include "platform/HRTimer.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;

namespace quorta::inline devices {
class TAbstractDevice;
}  // namespace quorta::devices
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TDisplayFrame;

enum TDisplayMode : int { dmDialog = 0, dmDisplay = 1, dmBoth = 2 };

class TDialogSectionFrame final : public QWidget {
 public:
  TDialogSectionFrame(TProgSettings& settings, TAbstractDevice& device, int language, QWidget* parent = nullptr);
  ~TDialogSectionFrame() override;

  // Error codes: 1 loading failed, 2 refreshing failed, 3 the device reported
  // an error while loading, 4 while refreshing; 0 the user closed the dialog.
  std::function<void(int code)> OnError;
  std::function<void()> OnReconnect;
  std::function<void(const std::string& text)> OnMessage;
  std::function<void()> OnLoaded;

  // Loads section 0 and starts the refresh when the page asks for it.
  void Start();
  void OpenSection(int section);
  // One tick of the change timer: refresh a loaded page, else load it.
  void TimerTick();
  void StopTimer();

  int Section() const { return section_; }
  bool Busy() const { return busy_; }
  bool Loaded() const { return loaded_; }
  int DisplayMode() const { return displayMode_; }
  TDlgSection& Page() { return page_; }
  // The control of element k (nullptr for an element without one).
  QWidget* ControlOf(int k) const;
  TDisplayFrame* Display() const { return display_; }
  QTimer* ChangeTimer() const { return changeTimer_; }
  QPushButton* CloseButton() const { return closeButton_; }
  int PageHeight() const;
  const std::string& DiagnosticText() const { return diagnostic_; }
  double AverageRoundTripMs() const { return averageRoundTripMs_; }
  std::size_t CachedTexts() const { return cache_.Size(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Load();
  void Refresh();
  void BuildControls();
  void ShowValues();
  void ReadControls();
  void Send(const std::string& dataText);
  std::string GetText(int textNumber);
  void SetBusy(bool busy);
  void ApplyDisplayMode();
  void StartTimerFor();
  bool AlwaysSend(int section) const;
  void RaiseError(int code);

  TProgSettings& settings_;
  TAbstractDevice& device_;
  TLinkTarget target_;
  std::string sensorId_;
  int language_;
  int section_ = 0;
  int displayMode_ = dmDialog;
  bool loaded_ = false;
  bool busy_ = false;
  std::int32_t lastError_ = 0;
  std::string lastErrorText_;
  std::string diagnostic_;
  THRTimer roundTrip_;
  double averageRoundTripMs_ = 0;
  TDlgSection page_;
  TDlgTextCache cache_;

  QSplitter* splitter_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* dialogPanel_ = nullptr;
  TDisplayFrame* display_ = nullptr;
  QWidget* progressPanel_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  QTimer* changeTimer_ = nullptr;
  std::vector<QWidget*> controls_;  // per element; nullptr without a control
};

// The help file a device's dialog shows (px_help for PX5 and OQD models,
// lu_help for LU4, OQC and LU6 models, none otherwise).
std::string DialogHelpFile(const TProgSettings& settings, const TAbstractDevice& device);

}  // namespace quorta::gui
