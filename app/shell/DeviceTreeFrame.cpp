/*
 * Builds and lays out a scrolling tree of devices on a plain canvas widget. FillTree clears the
 * old branches, creates one Branch of widgets per device, and restores channel checks, colours and
 * expansion from the stored setting lines; Arrange then computes every position from top to
 * bottom. Clicking a check box, picking a colour or toggling a branch goes straight to the
 * matching callback, with each channel carried as one code, device * 256 + channel.
 * Measuring-point edits are debounced: every change restarts a 500 ms wait, which a 100 ms timer
 * polls before OnMeasPointChanged fires. Connection statuses and hints survive a rebuild through
 * vectors indexed by device position, which ClearTree fills.
 */
#include "shell/DeviceTreeFrame.h"

#include "devices/AbstractDevice.h"
#include "linkcommon/LinkText.h"
#include "devices/Channel.h"
#include "shell/ColorSelector.h"
#include "shell/DataGridModel.h"
#include "platform/IniFile.h"
#include "devices/ModelTable.h"
#include "settings/ProgSettings.h"
#include "devices/DeviceList.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace quorta::inline gui {

namespace {

constexpr int kButtonLeft = 4;
constexpr int kStatusLeft = 24;
constexpr int kNameLeft = 44;
constexpr int kDeviceLineLeft = 12;
constexpr int kChannelLineLeft = 32;
constexpr int kCheckLeft = 44;
constexpr int kColourLeft = 64;
constexpr int kChannelLabelLeft = 84;
// The y of the first branch. The canvas height and the spacer position are measured from here too.
constexpr int kTopStart = 20;
// Vertical space a branch takes in PlaceBranch: 60 collapsed, or 80 plus 20 per channel row when
// expanded.
constexpr int kCollapsedHeight = 60;
constexpr int kExpandedHeight = 80;
constexpr int kRowHeight = 20;
// Longest measuring point the edit accepts.
constexpr int kMaxMeasPointLength = 16;
constexpr int kSettleTickMs = 100;
// A measuring-point edit is reported only after more than this long without a further change. The
// wait is checked every kSettleTickMs.
constexpr int kSettleMs = 500;
// Channels per device in the channel code, and the most channels a branch builds. Device 2,
// channel 5 gives code 517, and 517 / 256 = 2, 517 % 256 = 5.
constexpr int kChannelCodeBase = 256;
// Returned by ChannelColor for a device or channel that does not exist.
constexpr TColor kSilver = 0xC0C0C0;

// Reads a whole word as hexadecimal. "FF8000" gives 0xFF8000. An empty word, a word with any
// non-hex character ("FF80G0"), or a value over 32 bits gives nullopt, so the caller falls back to
// the default colour.
std::optional<TColor> HexColour(std::string_view word) {
  if (word.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Parses the stored checked-channel mask in decimal, where bit n is channel n: "5" checks channels
// 0 and 2. Unreadable or overflowing text gives 0, which unchecks every channel.
std::uint64_t DecimalMask(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// A missing or unreadable file leaves a null pixmap. SetExpandPicture and SetDeviceStatus test for
// that.
QPixmap LoadPicture(const std::string& folder, const char* name) {
  QPixmap picture;
  picture.load(QString::fromStdString((std::filesystem::path(folder) / name).string()));
  return picture;
}

// Uses the edited name and unit once an edited name exists, otherwise the channel's own name and
// unit. The unit is appended after a comma only when it is non-empty, giving for example "Temp,
// °C" or just "Temp".
std::string ChannelLabelText(const TDeviceChannel& channel) {
  const TChannelInfoRec& info = channel.Info();
  const std::string name = info.EditName.empty() ? channel.Name() : info.EditName;
  const std::string unit = info.EditName.empty() ? channel.Unit() : info.EditUnit;
  return unit.empty() ? name : name + ", " + unit;
}

}  // namespace

TColor DefaultChannelColour(const TIniFile* ini, int channelNumber) {
  // The fallback both when there is no file and when the stored text cannot be read as a colour.
  const TColor gray = *ColorFromText("clGray");
  if (!ini) return gray;
  const std::string text = ini->ReadString("Graphic", "color" + std::to_string(channelNumber), "clGray");
  return ColorFromText(text).value_or(gray);
}

// Example: an LU3 variant at channel 4 fails the first test (4 is not below 3) but passes the
// second (4 is below 5), so it is checked. Channel 0 is checked for every sensor.
bool DefaultChannelChecked(const std::string& sensorId, int channel) {
  // Each test gets its turn: an LU3 variant is also an LU3, and still shows
  // its first five channels.
  return (IsPX4OrLU3(sensorId) && channel < 3) || (IsLU3Variant(sensorId) && channel < 5) ||
         (IsPX5OrLU4OrLU6(sensorId) && channel < 4) || channel == 0;
}

// The widgets of one channel row. They are all children of the canvas and are deleted by ClearTree
// through Branch::Widgets.
struct TDeviceTreeFrame::ChannelItem {
  QCheckBox* check = nullptr;
  TColorSelector* colour = nullptr;
  QLabel* label = nullptr;
  QFrame* branchLine = nullptr;
};

// All widgets and view state of one device. It is heap-allocated so that the raw pointer captured
// by the expand button's lambda stays valid while items_ grows.
struct TDeviceTreeFrame::Branch {
  int deviceIndex = 0;
  bool expanded = false;
  // Starts as dcsClear, so SetDeviceStatus in FillTree only draws a picture when the remembered
  // status differs from clear.
  TDevConnectionStatus status = dcsClear;
  std::string hint;
  QToolButton* expandButton = nullptr;
  QLabel* statusImage = nullptr;
  QLabel* nameLabel = nullptr;
  QLineEdit* edit = nullptr;
  QLabel* caption = nullptr;
  // The measuring point last reported or set from outside. SettleTick compares against it
  // case-insensitively to decide whether a change is real.
  std::string lastMeasPoint;
  QFrame* deviceLine = nullptr;
  QFrame* channelLine = nullptr;
  std::vector<ChannelItem> channels;
  // Parallel to channels, one entry per row. Entries may be null; ApplyTexts then leaves the label
  // empty.
  std::vector<const TDeviceChannel*> channelDefinitions;
  // Set by PlaceBranch and read by BranchTop.
  int top = 0;

  // Every widget the branch owns, used both to show them and to delete them. A widget added to
  // Branch or ChannelItem must be listed here, or ClearTree leaves it behind on the canvas.
  std::vector<QWidget*> Widgets() const {
    std::vector<QWidget*> widgets = {expandButton, statusImage, nameLabel, edit, caption, deviceLine, channelLine};
    for (const auto& c : channels) widgets.insert(widgets.end(), {c.check, c.colour, c.label, c.branchLine});
    return widgets;
  }
};

TDeviceTreeFrame::TDeviceTreeFrame(TProgSettings& settings, QWidget* parent)
    : QScrollArea(parent), settings_(settings) {
  setFrameShape(QFrame::NoFrame);
  // The canvas keeps the size Arrange gives it, and the frame scrolls it vertically only.
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setBackgroundRole(QPalette::Base);
  QFont frameFont(QStringLiteral("Arial"));
  frameFont.setPointSize(10);
  setFont(frameFont);
  canvas_ = new QWidget;
  canvas_->setAutoFillBackground(true);
  canvas_->setBackgroundRole(QPalette::Base);
  // A 20-pixel spacer that Arrange moves to the bottom of the content; ScrolledHeight reads its
  // bottom edge.
  standPanel_ = new QWidget(canvas_);
  standPanel_->setGeometry(0, 0, 20, 20);
  canvas_->resize(viewport()->width(), 20);
  setWidget(canvas_);
  settleTimer_ = new QTimer(this);
  settleTimer_->setInterval(kSettleTickMs);
  connect(settleTimer_, &QTimer::timeout, this, [this] { SettleTick(); });
  // Started here so that SettleTick has a valid reference time even before the first edit.
  sinceLastChange_.start();
  const std::string folder = settings_.Paths().IniFilesFolder();
  plusPicture_ = LoadPicture(folder, "items_plus.png");
  minusPicture_ = LoadPicture(folder, "items_minus.png");
  statusPictures_[dcsOk] = LoadPicture(folder, "status_ok.png");
  statusPictures_[dcsWarning] = LoadPicture(folder, "status_warning.png");
  // statusPictures_[dcsClear] stays null, so a clear status shows no image.
  statusPictures_[dcsStop] = LoadPicture(folder, "status_stop.png");
}

// Stops polling so that no SettleTick runs while the branches are being torn down.
TDeviceTreeFrame::~TDeviceTreeFrame() { settleTimer_->stop(); }

// The device index equals the position in items_, because FillTree creates the branches in device
// order.
TDeviceTreeFrame::Branch* TDeviceTreeFrame::BranchAt(int deviceIndex) const {
  if (deviceIndex < 0 || deviceIndex >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<std::size_t>(deviceIndex)].get();
}

void TDeviceTreeFrame::ClearTree() {
  // The edits are about to be deleted, so the pending pointer and the timer that would read it are
  // dropped first.
  settleTimer_->stop();
  pendingEdit_ = nullptr;
  // Stores each branch's status and hint at its position before deletion, so the next FillTree can
  // restore them. Only positions already sized by an earlier FillTree are kept.
  for (std::size_t i = 0; i < items_.size() && i < rememberedStatuses_.size(); ++i) {
    rememberedStatuses_[i] = items_[i]->status;
    if (i < rememberedHints_.size()) rememberedHints_[i] = items_[i]->hint;
  }
  for (const auto& branch : items_) {
    for (QWidget* widget : branch->Widgets()) delete widget;
  }
  items_.clear();
  standPanel_->move(0, 0);
}

void TDeviceTreeFrame::FillTree(const TDeviceList* devices, const std::vector<std::string>& settingLines) {
  std::unique_ptr<TIniFile> ini;
  std::error_code error;
  // The error_code overload keeps a missing or inaccessible INI file from throwing. Without a
  // file, default colours fall back to gray.
  if (std::filesystem::is_regular_file(settings_.IniFileName(), error)) {
    ini = std::make_unique<TIniFile>(settings_.IniFileName());
  }
  ClearTree();
  if (!devices || devices->Count() == 0) {
    Arrange();
    return;
  }
  const auto count = static_cast<std::size_t>(devices->Count());
  // The remembered vectors are sized to the device count of the first fill only; later fills reuse
  // them.
  if (rememberedStatuses_.empty()) rememberedStatuses_.assign(count, dcsClear);
  if (rememberedHints_.empty()) rememberedHints_.assign(count, std::string());
  canvas_->setUpdatesEnabled(false);
  int channelNumber = 0;
  // For each device: create its branch, restore the remembered status, find the stored line for
  // the device, then apply checks, colours and expansion to its rows.
  for (int d = 0; d < devices->Count(); ++d) {
    const TAbstractDevice& device = *devices->Get(d);
    CreateBranch(d, device);
    Branch& branch = *items_.back();
    const auto position = static_cast<std::size_t>(d);
    SetDeviceStatus(d, position < rememberedStatuses_.size() ? rememberedStatuses_[position] : dcsClear,
                    position < rememberedHints_.size() ? rememberedHints_[position] : std::string());

    std::vector<std::string> stored;
    for (const std::string& line : settingLines) {
      if (IsDeviceViewSettingLineOf(line, device)) {
        stored = DeviceViewSettingFields(line);
        // Pads the fields to at least five, so that fields 2 (check mask), 3 (colours) and 4
        // (expanded) can be indexed even when the line is short.
        stored.resize(std::max<std::size_t>(stored.size(), 5));
        break;
      }
    }
    const bool found = !stored.empty();
    if (found) branch.expanded = stored[4] == "1";
    std::string colourWords = found ? stored[3] : std::string();

    for (int c = 0; c < static_cast<int>(branch.channels.size()); ++c) {
      ChannelItem& item = branch.channels[static_cast<std::size_t>(c)];
      // With no stored line, or an empty mask field, the checks keep the sensor-based defaults
      // from CreateBranch.
      if (found && !stored[2].empty()) {
        item.check->setChecked(c < 64 && ((DecimalMask(stored[2]) >> c) & 1u) != 0);
      }
      // Counts channel rows over all devices from 1, so that the second device's first row
      // continues the numbering used for the INI colour key.
      ++channelNumber;
      std::optional<TColor> colour;
      if (found && !stored[3].empty()) {
        // Takes one space-separated word per channel row. For "FF0000 00FF00", row 0 gets FF0000
        // and the rest "00FF00 " remains for row 1. An unreadable or missing word falls back to
        // the INI default.
        const auto blank = colourWords.find(' ');
        const std::string word = colourWords.substr(0, blank);
        colourWords = (blank == std::string::npos ? std::string() : colourWords.substr(blank + 1)) + " ";
        colour = HexColour(word);
      }
      item.colour->SetColour(ToQColor(colour.value_or(DefaultChannelColour(ini.get(), channelNumber))));
    }
    SetExpandPicture(branch);
  }
  ApplyTexts();
  Arrange();
  canvas_->setUpdatesEnabled(true);
}

void TDeviceTreeFrame::CreateBranch(int deviceIndex, const TAbstractDevice& device) {
  auto branch = std::make_unique<Branch>();
  Branch* raw = branch.get();
  branch->deviceIndex = deviceIndex;
  const QFont mainFont = QApplication::font();

  // Disabled for a device without channels, since there would be nothing to expand.
  branch->expandButton = new QToolButton(canvas_);
  branch->expandButton->setFixedSize(16, 16);
  branch->expandButton->setAutoRaise(true);
  branch->expandButton->setEnabled(device.GetChannelCount() > 0);
  // raw is the heap Branch. Both the button and the lambda are deleted together with the branch in
  // ClearTree.
  connect(branch->expandButton, &QToolButton::clicked, this, [this, raw] { ToggleExpanded(*raw); });

  branch->statusImage = new QLabel(canvas_);
  branch->statusImage->setFixedSize(16, 16);
  branch->statusImage->setAttribute(Qt::WA_TranslucentBackground);

  branch->nameLabel = new QLabel(QString::fromStdString(device.GetDisplayName()), canvas_);
  QFont bold = mainFont;
  bold.setBold(true);
  branch->nameLabel->setFont(bold);
  branch->nameLabel->adjustSize();

  branch->caption = new QLabel(canvas_);
  QFont small = mainFont;
  small.setPointSize(8);
  branch->caption->setFont(small);
  branch->caption->setContentsMargins(0, 0, 0, 0);
  branch->caption->setAttribute(Qt::WA_TranslucentBackground);

  branch->edit = new QLineEdit(canvas_);
  branch->edit->setFont(mainFont);
  branch->edit->setMaxLength(kMaxMeasPointLength);
  branch->edit->setFrame(true);
  branch->edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #c8c8c8; background: palette(base); }"));
  branch->edit->setText(QString::fromStdString(device.GetMeasPoint()));
  // Starts equal to the shown text, so that the first real edit is compared against the device's
  // own measuring point.
  branch->lastMeasPoint = branch->edit->text().toStdString();
  QLineEdit* edit = branch->edit;
  connect(edit, &QLineEdit::textChanged, this, [this, edit] { MeasPointEdited(edit); });
  // Key and mouse releases in the edit also restart the settle wait, through eventFilter.
  edit->installEventFilter(this);

  branch->deviceLine = new QFrame(canvas_);
  branch->deviceLine->setFrameShape(QFrame::VLine);
  branch->deviceLine->setFrameShadow(QFrame::Sunken);
  branch->channelLine = new QFrame(canvas_);
  branch->channelLine->setFrameShape(QFrame::VLine);
  branch->channelLine->setFrameShadow(QFrame::Sunken);

  // Rows stop at 256 so that a channel index always fits inside its code.
  for (int c = 0; c < device.GetChannelCount() && c < kChannelCodeBase; ++c) {
    ChannelItem item;
    const int code = deviceIndex * kChannelCodeBase + c;
    item.check = new QCheckBox(canvas_);
    item.check->setFixedSize(16, 16);
    item.check->setChecked(DefaultChannelChecked(device.GetSensorID(), c));
    item.check->setProperty("channelCode", code);
    connect(item.check, &QCheckBox::clicked, this, [this, code](bool checked) {
      // Decodes the code captured at creation, so the callback receives the device and channel
      // indices.
      if (OnChannelChecked) OnChannelChecked(code / kChannelCodeBase, code % kChannelCodeBase, checked);
    });
    item.colour = new TColorSelector(canvas_);
    item.colour->setProperty("channelCode", code);
    item.colour->OnColourPicked = [this, code](const QColor& colour) {
      if (OnChannelColor) OnChannelColor(code / kChannelCodeBase, code % kChannelCodeBase, FromQColor(colour));
    };
    item.label = new QLabel(canvas_);
    item.branchLine = new QFrame(canvas_);
    item.branchLine->setFrameShape(QFrame::HLine);
    item.branchLine->setFrameShadow(QFrame::Sunken);
    // ChannelItem holds only pointers, so the copy in the vector refers to the same widgets.
    branch->channels.push_back(item);
    branch->channelDefinitions.push_back(device.GetChannel(c));
  }
  for (QWidget* widget : branch->Widgets()) widget->show();
  items_.push_back(std::move(branch));
}

void TDeviceTreeFrame::SetExpandPicture(Branch& branch) {
  const QPixmap& picture = branch.expanded ? minusPicture_ : plusPicture_;
  if (!picture.isNull()) {
    branch.expandButton->setIcon(QIcon(picture));
    branch.expandButton->setText(QString());
  } else {
    // Without the picture files the button still says what it does.
    branch.expandButton->setIcon(QIcon());
    branch.expandButton->setText(branch.expanded ? QStringLiteral("-") : QStringLiteral("+"));
  }
}

// Positions one branch at cursor and advances cursor by its height. Collapsed rows are hidden and
// not moved; expanded rows sit 20 pixels apart starting 60 below the branch top. Example: an
// expanded branch with 3 channels advances cursor by 80 + 60 = 140.
void TDeviceTreeFrame::PlaceBranch(Branch& branch, int& cursor) {
  branch.top = cursor;
  branch.expandButton->move(kButtonLeft, cursor);
  branch.statusImage->move(kStatusLeft, cursor);
  branch.nameLabel->move(kNameLeft, cursor);
  branch.edit->move(kNameLeft, cursor + 30);
  // Places the caption's bottom edge exactly at the edit's top, 30 below the branch top.
  branch.caption->move(kNameLeft, cursor + 30 - branch.caption->sizeHint().height());
  for (std::size_t j = 0; j < branch.channels.size(); ++j) {
    ChannelItem& item = branch.channels[j];
    const int row = static_cast<int>(j) * kRowHeight;
    for (QWidget* widget : {static_cast<QWidget*>(item.check), static_cast<QWidget*>(item.colour),
                            static_cast<QWidget*>(item.label), static_cast<QWidget*>(item.branchLine)}) {
      widget->setVisible(branch.expanded);
    }
    if (!branch.expanded) continue;
    item.check->move(kCheckLeft, cursor + 57 + row);
    item.colour->move(kColourLeft, cursor + 60 + row);
    item.label->move(kChannelLabelLeft, cursor + 60 + row);
    // The short horizontal tick starts at the channel line's x, on a level with the middle of the
    // check box.
    item.branchLine->setGeometry(33, item.check->y() + 10, 10, 2);
  }
  const int channels = static_cast<int>(branch.channels.size());
  cursor += branch.expanded ? kExpandedHeight + kRowHeight * channels : kCollapsedHeight;
}

void TDeviceTreeFrame::Arrange() {
  canvas_->setUpdatesEnabled(false);
  // Positions are inside the scrolled canvas, so the scroll position is
  // already accounted for.
  int cursor = kTopStart;
  for (auto& branch : items_) PlaceBranch(*branch, cursor);
  cursor = kTopStart;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Branch& branch = *items_[i];
    const int channels = static_cast<int>(branch.channels.size());
    // The vertical line joining a branch to the next one is hidden for the last branch.
    branch.deviceLine->setVisible(i + 1 < items_.size());
    // The connector reaches down to the next branch: 24 pixels when collapsed, or 44 plus 20 per
    // channel row when expanded, matching what PlaceBranch adds to cursor.
    branch.deviceLine->setGeometry(kDeviceLineLeft, cursor + 24, 2,
                                   branch.expanded ? 44 + kRowHeight * channels : 24);
    branch.channelLine->setVisible(branch.expanded);
    branch.channelLine->setGeometry(kChannelLineLeft, cursor + 24, 2, 24 + kRowHeight * channels);
    PlaceBranch(branch, cursor);
  }
  // The spacer's bottom lands at cursor, so ScrolledHeight equals the canvas height.
  standPanel_->move(0, cursor - 20);
  const int width = viewport()->width();
  canvas_->resize(width, cursor);
  for (auto& branch : items_) {
    // Edits fill the width right of the name column with a 24-pixel margin, but never go below 20.
    // Example: a 300-pixel viewport gives 300 - 44 - 24 = 232.
    branch->edit->resize(std::max(width - kNameLeft - 24, 20), branch->edit->sizeHint().height());
  }
  canvas_->setUpdatesEnabled(true);
}

int TDeviceTreeFrame::BranchTop(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch ? branch->top : -1;
}

int TDeviceTreeFrame::ScrolledHeight() const { return standPanel_->y() + standPanel_->height(); }

void TDeviceTreeFrame::ToggleExpanded(Branch& branch) {
  branch.expanded = !branch.expanded;
  SetExpandPicture(branch);
  Arrange();
  if (OnExpandChanged) OnExpandChanged(branch.deviceIndex, branch.expanded);
}

void TDeviceTreeFrame::SetDeviceStatus(int deviceIndex, TDevConnectionStatus status, const std::string& hint) {
  Branch* branch = BranchAt(deviceIndex);
  if (!branch) return;
  // The image is redrawn only on a real change. Any status other than ok, warning or stop is
  // stored as clear and shows no image.
  if (status != branch->status) {
    branch->statusImage->clear();
    const bool known = status == dcsOk || status == dcsWarning || status == dcsStop;
    branch->status = known ? status : dcsClear;
    if (known && !statusPictures_[status].isNull()) branch->statusImage->setPixmap(statusPictures_[status]);
  }
  // An empty hint leaves the previous hint and tooltip in place, so clearing only the status keeps
  // the hint that StatusHint returns.
  if (!hint.empty()) {
    branch->hint = hint;
    branch->statusImage->setToolTip(QString::fromStdString(hint));
  }
}

TDevConnectionStatus TDeviceTreeFrame::DeviceStatus(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch ? branch->status : dcsClear;
}

std::string TDeviceTreeFrame::StatusHint(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch ? branch->hint : std::string();
}

bool TDeviceTreeFrame::IsChannelChecked(int deviceIndex, int channelIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  if (!branch || channelIndex < 0 || channelIndex >= static_cast<int>(branch->channels.size())) return false;
  return branch->channels[static_cast<std::size_t>(channelIndex)].check->isChecked();
}

TColor TDeviceTreeFrame::ChannelColor(int deviceIndex, int channelIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  if (!branch || channelIndex < 0 || channelIndex >= static_cast<int>(branch->channels.size())) return kSilver;
  return FromQColor(branch->channels[static_cast<std::size_t>(channelIndex)].colour->Colour());
}

bool TDeviceTreeFrame::IsExpanded(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch && branch->expanded;
}

std::string TDeviceTreeFrame::MeasPointText(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch ? branch->edit->text().toStdString() : std::string();
}

void TDeviceTreeFrame::SetDeviceName(int deviceIndex, const std::string& displayName, bool notify,
                                     const std::string& measPoint) {
  Branch* branch = BranchAt(deviceIndex);
  if (!branch) return;
  branch->nameLabel->setText(QString::fromStdString(displayName));
  branch->nameLabel->adjustSize();
  // When notify is false, the textChanged raised by the setText below is absorbed by
  // MeasPointEdited, which then turns notify_ back on.
  notify_ = notify;
  // Text differing only in case is not replaced, so no change event is raised for it.
  if (!linkcommon::EqualsIgnoringCase(branch->edit->text().toStdString(), measPoint)) {
    branch->lastMeasPoint = measPoint;
    branch->edit->setText(QString::fromStdString(measPoint));
  }
}

void TDeviceTreeFrame::ApplyTexts() {
  for (auto& branch : items_) {
    // Also clears every status tooltip. The hint stored in the branch is kept for StatusHint.
    branch->caption->setText(QString::fromStdString(settings_.GetText(61) + ":"));
    branch->caption->adjustSize();
    branch->statusImage->setToolTip(QString());
    for (std::size_t c = 0; c < branch->channels.size(); ++c) {
      ChannelItem& item = branch->channels[c];
      item.check->setToolTip(QString::fromStdString(settings_.GetText(92)));
      item.colour->setToolTip(QString::fromStdString(settings_.GetText(93)));
      const TDeviceChannel* channel = branch->channelDefinitions[c];
      item.label->setText(channel ? QString::fromStdString(ChannelLabelText(*channel)) : QString());
      item.label->adjustSize();
    }
  }
}

void TDeviceTreeFrame::ApplyStyle() {
  for (auto& branch : items_) {
    // Resets the palettes to the application's current one, so a style change reaches widgets
    // built under the old one.
    branch->expandButton->setPalette(QApplication::palette());
    for (auto& item : branch->channels) item.colour->setPalette(QApplication::palette());
  }
  canvas_->update();
}

void TDeviceTreeFrame::MeasPointEdited(QLineEdit* edit) {
  // Swallows exactly one change, the one caused by SetDeviceName with notify false, and restores
  // notification.
  if (!notify_) {
    notify_ = true;
    return;
  }
  // Starting only when inactive keeps the polling rhythm; the wait itself restarts through
  // sinceLastChange_.
  if (!settleTimer_->isActive()) settleTimer_->start();
  pendingEdit_ = edit;
  sinceLastChange_.restart();
}

void TDeviceTreeFrame::SettleTick() {
  // Keeps polling until more than 500 ms have passed since the last change, so typing "ABC"
  // quickly is reported once, as "ABC".
  if (sinceLastChange_.elapsed() <= kSettleMs) return;
  settleTimer_->stop();
  QLineEdit* edit = pendingEdit_;
  pendingEdit_ = nullptr;
  for (auto& branch : items_) {
    // The edit may belong to no current branch. The pointer is only compared, and it is
    // dereferenced only after a match.
    if (branch->edit != edit) continue;
    const std::string text = edit->text().toStdString();
    // A change of case only is not reported, and lastMeasPoint keeps its old spelling.
    if (!linkcommon::EqualsIgnoringCase(text, branch->lastMeasPoint)) {
      branch->lastMeasPoint = text;
      if (OnMeasPointChanged) OnMeasPointChanged(branch->deviceIndex, text);
      edit->update();
    }
    break;
  }
}

bool TDeviceTreeFrame::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) MeasPointEdited(edit);
  }
  // Returns the base result, so the events still reach the edit.
  return QScrollArea::eventFilter(watched, event);
}

void TDeviceTreeFrame::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Re-lays out so the canvas width follows the viewport and the edits are resized.
  Arrange();
}

QToolButton* TDeviceTreeFrame::ExpandButton(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch ? branch->expandButton : nullptr;
}

QLineEdit* TDeviceTreeFrame::MeasPointEdit(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch ? branch->edit : nullptr;
}

QLabel* TDeviceTreeFrame::NameLabel(int deviceIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  return branch ? branch->nameLabel : nullptr;
}

QCheckBox* TDeviceTreeFrame::ChannelCheckBox(int deviceIndex, int channelIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  if (!branch || channelIndex < 0 || channelIndex >= static_cast<int>(branch->channels.size())) return nullptr;
  return branch->channels[static_cast<std::size_t>(channelIndex)].check;
}

TColorSelector* TDeviceTreeFrame::ChannelColourSelector(int deviceIndex, int channelIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  if (!branch || channelIndex < 0 || channelIndex >= static_cast<int>(branch->channels.size())) return nullptr;
  return branch->channels[static_cast<std::size_t>(channelIndex)].colour;
}

QLabel* TDeviceTreeFrame::ChannelLabel(int deviceIndex, int channelIndex) const {
  const Branch* branch = BranchAt(deviceIndex);
  if (!branch || channelIndex < 0 || channelIndex >= static_cast<int>(branch->channels.size())) return nullptr;
  return branch->channels[static_cast<std::size_t>(channelIndex)].label;
}

// --- the data handler's view interface ---------------------------------------

void TDeviceTreeFrame::ShowDevices(const TDeviceList& devices, const std::vector<std::string>& settingLines,
                                   bool showStates) {
  FillTree(&devices, settingLines);
  if (!showStates) {
    // The empty hint leaves each branch's stored hint in place; only the status image is cleared.
    for (int d = 0; d < BranchCount(); ++d) SetDeviceStatus(d, dcsClear, std::string());
  }
}

TDeviceViewSetting TDeviceTreeFrame::DeviceSetting(int deviceIndex) const {
  TDeviceViewSetting setting;
  const Branch* branch = BranchAt(deviceIndex);
  if (!branch) return setting;
  for (std::size_t c = 0; c < branch->channels.size(); ++c) {
    // Only the first 64 channels fit the mask; later channels are never stored as shown. Colors
    // gets one entry per channel.
    if (c < 64 && branch->channels[c].check->isChecked()) setting.ShownChannels |= std::uint64_t{1} << c;
    setting.Colors.push_back(FromQColor(branch->channels[c].colour->Colour()));
  }
  setting.Expanded = branch->expanded;
  return setting;
}

void TDeviceTreeFrame::ApplyDeviceSetting(int deviceIndex, const TDeviceViewSetting& setting) {
  Branch* branch = BranchAt(deviceIndex);
  if (!branch) return;
  for (std::size_t c = 0; c < branch->channels.size(); ++c) {
    // Rows past the 64-bit mask are unchecked. Rows without a colour in the setting keep their
    // current colour.
    branch->channels[c].check->setChecked(c < 64 && ((setting.ShownChannels >> c) & 1u) != 0);
    if (c < setting.Colors.size()) branch->channels[c].colour->SetColour(ToQColor(setting.Colors[c]));
  }
  // A branch without channels can never be expanded, matching its disabled button.
  branch->expanded = setting.Expanded && !branch->channels.empty();
  SetExpandPicture(*branch);
  Arrange();
}

void TDeviceTreeFrame::ShowDeviceState(int deviceIndex, const std::string& text, TDeviceStateMark mark) {
  // Only Good and Error show an image. Every other mark clears it, and no mark maps to warning.
  const TDevConnectionStatus status =
      mark == TDeviceStateMark::Good ? dcsOk : (mark == TDeviceStateMark::Error ? dcsStop : dcsClear);
  SetDeviceStatus(deviceIndex, status, text);
}

void TDeviceTreeFrame::ShowDeviceValues() {
  // The tree shows no values; nothing to redraw.
}

}  // namespace quorta::gui
