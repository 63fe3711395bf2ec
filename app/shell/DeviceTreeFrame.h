#pragma once
// The device tree of a page: one branch per device with an expand button, a
// status image, the device's name and an editable measuring point; expanded,
// one row per channel with a check box (shown in graph and grid) and a colour
// selector (colour of its series). Plain controls at computed positions in a
// scrolling frame.

#include "settings/ColorText.h"
#include "datafiles/MeasDataHandler.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace quorta::inline devices {
class TAbstractDevice;
class TDeviceList;
}  // namespace quorta::devices
namespace quorta::inline platform {
class TIniFile;
}  // namespace quorta::platform
namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline gui {

class TColorSelector;

enum TDevConnectionStatus : int { dcsClear = 0, dcsOk = 1, dcsWarning = 2, dcsStop = 3 };

// The colour of channel row n (counted over all devices) when no stored line
// gives one: Graphic/color<n> of the program's INI file, a colour name or
// "$" hexadecimal value, gray when missing or unreadable (or without a file).
TColor DefaultChannelColour(const TIniFile* ini, int channelNumber);

// Channel i of a device is checked by default: PX4/LU3 the first 3, LU3
// variants the first 5, PX5/LU4/LU6 the first 4, all others the first one.
bool DefaultChannelChecked(const std::string& sensorId, int channel);

class TDeviceTreeFrame : public QScrollArea, public TDeviceTreeView {
 public:
  explicit TDeviceTreeFrame(TProgSettings& settings, QWidget* parent = nullptr);
  ~TDeviceTreeFrame() override;

  // Rebuilds every branch from the devices and the lines of devices.txt.
  void FillTree(const TDeviceList* devices, const std::vector<std::string>& settingLines);
  void ClearTree();
  void Arrange();
  void SetDeviceStatus(int deviceIndex, TDevConnectionStatus status, const std::string& hint);
  bool IsChannelChecked(int deviceIndex, int channelIndex) const;
  TColor ChannelColor(int deviceIndex, int channelIndex) const;
  bool IsExpanded(int deviceIndex) const;
  std::string MeasPointText(int deviceIndex) const;
  void SetDeviceName(int deviceIndex, const std::string& displayName, bool notify, const std::string& measPoint);
  void ApplyTexts();
  void ApplyStyle();

  // What the layout and the tests look at.
  int BranchCount() const { return static_cast<int>(items_.size()); }
  int BranchTop(int deviceIndex) const;
  int ScrolledHeight() const;  // the spacer's bottom
  TDevConnectionStatus DeviceStatus(int deviceIndex) const;
  std::string StatusHint(int deviceIndex) const;
  QToolButton* ExpandButton(int deviceIndex) const;
  QLineEdit* MeasPointEdit(int deviceIndex) const;
  QLabel* NameLabel(int deviceIndex) const;
  QCheckBox* ChannelCheckBox(int deviceIndex, int channelIndex) const;
  TColorSelector* ChannelColourSelector(int deviceIndex, int channelIndex) const;
  QLabel* ChannelLabel(int deviceIndex, int channelIndex) const;

  // Events; each is called only when set.
  std::function<void(int device, int channel, bool checked)> OnChannelChecked;
  std::function<void(int device, int channel, TColor colour)> OnChannelColor;
  std::function<void(int device, const std::string& text)> OnMeasPointChanged;
  std::function<void(int device, bool expanded)> OnExpandChanged;

  // TDeviceTreeView
  void ShowDevices(const TDeviceList& devices, const std::vector<std::string>& settingLines,
                   bool showStates) override;
  TDeviceViewSetting DeviceSetting(int deviceIndex) const override;
  void ApplyDeviceSetting(int deviceIndex, const TDeviceViewSetting& setting) override;
  void ShowDeviceState(int deviceIndex, const std::string& text, TDeviceStateMark mark) override;
  void ShowDeviceValues() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct ChannelItem;
  struct Branch;

  void CreateBranch(int deviceIndex, const TAbstractDevice& device);
  void PlaceBranch(Branch& branch, int& cursor);
  void ToggleExpanded(Branch& branch);
  void MeasPointEdited(QLineEdit* edit);
  void SettleTick();
  void SetExpandPicture(Branch& branch);
  Branch* BranchAt(int deviceIndex) const;

  TProgSettings& settings_;
  QWidget* canvas_ = nullptr;
  QWidget* standPanel_ = nullptr;
  QTimer* settleTimer_ = nullptr;
  std::vector<std::unique_ptr<Branch>> items_;
  std::vector<TDevConnectionStatus> rememberedStatuses_;
  std::vector<std::string> rememberedHints_;
  bool notify_ = true;
  QLineEdit* pendingEdit_ = nullptr;
  QElapsedTimer sinceLastChange_;
  QPixmap plusPicture_;
  QPixmap minusPicture_;
  QPixmap statusPictures_[4];
};

}  // namespace quorta::gui
