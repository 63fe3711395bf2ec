/*
 * A modal dialog for changing settings on devices found earlier. SetDevices reads each device's
 * bus address, RM6000 or RMNova parameter text and, optionally, its port count on the main thread,
 * and lists the devices in a grid. ShowSelected then shows the group boxes that ConfigGroupsOf
 * allows for the selected row. Each button turns its inputs into an operation, a number and a text
 * for StartJob, which runs one TConfigThread at a time while a timer polls it. JobDone reports the
 * device's state code. rows_ keeps the last parameter text read for each device index.
 */
#include "shell/config/ConfigForm.h"

#include "acquisition/LinkDispatch.h"
#include "devices/AbstractDevice.h"
#include "devices/DeviceList.h"
#include "devices/ModelTable.h"
#include "devices/QlxTcpDevice.h"
#include "devicetasks/ConfigRules.h"
#include "devicetasks/DeviceConfigCalls.h"
#include "devicetasks/DeviceThreads.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/NumberText.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/DeviceListGrid.h"
#include "shell/config/DialogForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorta::inline gui {
namespace {

// Poll interval in milliseconds for ProgressTick while a job runs, so a finished job is noticed
// within about half a second.
constexpr int kPollMs = 500;

// Short helper that converts the settings' std::string texts for Qt widgets.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// The RMNova number fields in the order of the edits.
enum TNovaField : int {
  nfSwitchPulse, nfSaveTime, nfDisplayAct, nfIp, nfNetMask, nfGateway, nfModbus,
  nfPeriodA, nfLimitA, nfPeriodB, nfLimitB, nfPeriodC, nfLimitC, nfAlarmSum, nfPulse, kNovaFields
};

// Returns fallback when the text does not parse or lies outside -2147483647..2147483647, so "abc"
// or "3000000000" both give fallback, and so does "-2147483648".
int NumberOf(const QLineEdit* edit, int fallback) {
  const auto value = ParseIntegerText(edit->text().toStdString());
  return value && *value >= -2147483647LL && *value <= 2147483647LL ? static_cast<int>(*value) : fallback;
}

std::array<int, 4> DottedOf(const QLineEdit* edit, const std::array<int, 4>& fallback) {
  const QStringList parts = edit->text().split(QLatin1Char('.'));
  if (parts.size() != 4) return fallback;
  std::array<int, 4> bytes{};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const int v = parts[i].trimmed().toInt(&ok);
    bytes[static_cast<std::size_t>(i)] = ok && v >= 0 && v <= 255 ? v : fallback[static_cast<std::size_t>(i)];
  }
  return bytes;
}

// Formats four bytes as the dotted text that DottedOf reads back.
QString Dotted(const std::array<int, 4>& bytes) {
  return QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
}

// The item order is the encoding: ShowSelected sets the current index straight from a settings
// field, and the accept handlers store the current index back, so reordering items changes the
// values written.
QComboBox* Combo(QWidget* parent, const char* name, std::initializer_list<const char*> items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
  return combo;
}

}  // namespace

// Builds every widget first, then ApplyTexts labels them; the timer is only created here and
// starts in SetBusy(true).
TConfigForm::TConfigForm(TProgSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("ConfigForm"));
  setModal(true);
  sensorLabel_ = new QLabel(this);
  QFont bold = sensorLabel_->font();
  bold.setBold(true);
  sensorLabel_->setFont(bold);
  deviceGrid_ = NewDeviceListGrid(this);
  deviceGrid_->setMinimumWidth(200);
  // A click on any cell selects its whole row and refreshes the groups for that device.
  connect(deviceGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { SelectDevice(row); });

  // Creates a named button in owner and connects its click to handler on this form.
  const auto button = [this](QWidget* owner, const char* name, auto handler) {
    auto* b = new QPushButton(owner);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };

  addressGroup_ = new QGroupBox(this);
  addressGroup_->setObjectName(QStringLiteral("BusAddressGroup"));
  addressLabel_ = new QLabel(addressGroup_);
  addressCombo_ = new QComboBox(addressGroup_);
  addressCombo_->setObjectName(QStringLiteral("NewAddressComboBox"));
  setAddressButton_ = button(addressGroup_, "SetAddressButton", [this] { SetAddressClicked(); });
  auto* addressLayout = new QGridLayout(addressGroup_);
  addressLayout->addWidget(addressLabel_, 0, 0);
  addressLayout->addWidget(addressCombo_, 0, 1);
  addressLayout->addWidget(setAddressButton_, 0, 2);

  throughputGroup_ = new QGroupBox(this);
  throughputGroup_->setObjectName(QStringLiteral("ThroughputGroup"));
  portLabel_ = new QLabel(throughputGroup_);
  portCombo_ = new QComboBox(throughputGroup_);
  portCombo_->setObjectName(QStringLiteral("PortComboBox"));
  // Port letters start at A; ThroughputPortOf maps the combo index to a port and may return none,
  // which the turn on and off handlers reject.
  for (char c = 'A'; c < 'A' + kThroughputPortEntries; ++c) portCombo_->addItem(QString(QChar::fromLatin1(c)));
  destinationLabel_ = new QLabel(throughputGroup_);
  destinationCombo_ = new QComboBox(throughputGroup_);
  destinationCombo_->setObjectName(QStringLiteral("DestinationComboBox"));
  // "+" is index 0 and so the default; TurnOnClicked also sends "+" when this combo is hidden.
  destinationCombo_->addItem(QStringLiteral("+"));
  for (char c = 'a'; c <= 'z'; ++c) destinationCombo_->addItem(QString(QChar::fromLatin1(c)));
  turnOnButton_ = button(throughputGroup_, "TurnOnButton", [this] { TurnOnClicked(); });
  turnOffButton_ = button(throughputGroup_, "TurnOffButton", [this] { TurnOffClicked(); });
  hintLabel_ = new QLabel(throughputGroup_);
  hintLabel_->setWordWrap(true);
  auto* throughputLayout = new QGridLayout(throughputGroup_);
  throughputLayout->addWidget(portLabel_, 0, 0);
  throughputLayout->addWidget(portCombo_, 0, 1);
  throughputLayout->addWidget(turnOnButton_, 0, 2);
  throughputLayout->addWidget(destinationLabel_, 1, 0);
  throughputLayout->addWidget(destinationCombo_, 1, 1);
  throughputLayout->addWidget(turnOffButton_, 1, 2);
  throughputLayout->addWidget(hintLabel_, 2, 0, 1, 3);

  rmGroup_ = new QGroupBox(this);
  rmGroup_->setObjectName(QStringLiteral("RM6000Group"));
  rmSwitchOut_ = Combo(rmGroup_, "RmSwitchOutComboBox", {"FE.NFE", "ALL.RDY"});
  rmSwitchLevel_ = Combo(rmGroup_, "RmSwitchLevelComboBox", {"ACT.HI", "ACT.LOW"});
  rmPulse_ = new QLineEdit(rmGroup_);
  rmPulse_->setObjectName(QStringLiteral("RmPulseEdit"));
  rmSaveTime_ = new QLineEdit(rmGroup_);
  rmSaveTime_->setObjectName(QStringLiteral("RmSaveTimeEdit"));
  rmAccept_ = button(rmGroup_, "RmAcceptButton", [this] { AcceptRm6000Clicked(); });
  auto* rmLayout = new QFormLayout(rmGroup_);
  // Field order here matches text ids 1321 to 1324, which ApplyTexts assigns to rmLabels_ by the
  // same index.
  QWidget* rmFields[] = {rmSwitchOut_, rmSwitchLevel_, rmPulse_, rmSaveTime_};
  for (std::size_t i = 0; i < 4; ++i) {
    rmLabels_[i] = new QLabel(rmGroup_);
    rmLayout->addRow(rmLabels_[i], rmFields[i]);
  }
  rmLayout->addRow(rmAccept_);

  resetGroup_ = new QGroupBox(this);
  resetGroup_->setObjectName(QStringLiteral("ResetGroup"));
  resetButton_ = button(resetGroup_, "ResetButton", [this] { ResetClicked(); });
  (new QHBoxLayout(resetGroup_))->addWidget(resetButton_);

  // Must run before ApplyTexts, which labels novaLabels_ and novaAccept_.
  BuildRmNovaGroup();

  dialogButton_ = button(this, "DeviceDialogButton", [this] { DeviceDialogClicked(); });
  okButton_ = button(this, "OkButton", [this] { close(); });

  auto* left = new QVBoxLayout;
  left->addWidget(sensorLabel_);
  left->addWidget(deviceGrid_, 1);
  auto* middle = new QVBoxLayout;
  middle->addWidget(addressGroup_);
  middle->addWidget(throughputGroup_);
  middle->addWidget(rmGroup_);
  middle->addWidget(resetGroup_);
  middle->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(dialogButton_);
  buttons->addStretch(1);
  buttons->addWidget(okButton_);
  middle->addLayout(buttons);
  auto* main = new QHBoxLayout(this);
  main->addLayout(left, 1);
  main->addLayout(middle, 2);
  main->addWidget(novaGroup_, 2);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("ProgressTimer"));
  timer_->setInterval(kPollMs);
  connect(timer_, &QTimer::timeout, this, [this] { ProgressTick(); });
  // Runs last because it touches labels in every group, including the RMNova group.
  ApplyTexts();
  resize(760, 480);
}

// Polling stops before the job thread object is released.
TConfigForm::~TConfigForm() {
  timer_->stop();
  thread_.reset();
}

// Creates one edit per TNovaField so the enum indexes novaEdits_ directly; the row helper records
// each label with its text id in novaLabels_ so ApplyTexts can label it later.
void TConfigForm::BuildRmNovaGroup() {
  novaGroup_ = new QGroupBox(this);
  novaGroup_->setObjectName(QStringLiteral("RMNovaGroup"));
  auto* layout = new QFormLayout(novaGroup_);
  novaSwitchOut_ = Combo(novaGroup_, "NovaSwitchOutComboBox", {"FE.NFE", "ALL.RDY", "ALARM.RDY"});
  novaSwitchLevel_ = Combo(novaGroup_, "NovaSwitchLevelComboBox", {"ACT.HI", "ACT.LOW"});
  novaDisplayDefault_ = Combo(novaGroup_, "NovaDisplayDefaultComboBox",
                              {"INT A", "INT B", "INT C", "INT D", "INT E", "INT F", "CYCLE  A", "CYCLE  B", "CYCLE  C",
                               "CYCLE  D"});
  novaBaud_ = Combo(novaGroup_, "NovaBaudComboBox", {"9600", "19200"});
  novaParity_ = Combo(novaGroup_, "NovaParityComboBox", {"none", "odd", "even"});
  novaStopBits_ = Combo(novaGroup_, "NovaStopBitsComboBox", {"1", "2"});
  novaProtocol_ = Combo(novaGroup_, "NovaProtocolComboBox", {"QLX", "Modbus"});
  novaEdits_.assign(kNovaFields, nullptr);
  for (int f = 0; f < kNovaFields; ++f) {
    novaEdits_[static_cast<std::size_t>(f)] = new QLineEdit(novaGroup_);
    novaEdits_[static_cast<std::size_t>(f)]->setObjectName(QStringLiteral("NovaField%1").arg(f));
  }
  // Adds a labelled row and remembers the label with its text id.
  const auto row = [&](int textId, QWidget* field) {
    auto* label = new QLabel(novaGroup_);
    novaLabels_.emplace_back(textId, label);
    layout->addRow(label, field);
    return label;
  };
  row(1351, novaSwitchOut_);
  row(1353, novaSwitchLevel_);
  row(1352, novaEdits_[nfSwitchPulse]);
  // Save time and the current display are kept as read but not offered.
  novaEdits_[nfSaveTime]->hide();
  novaEdits_[nfDisplayAct]->hide();
  row(1356, novaDisplayDefault_);
  row(1357, novaEdits_[nfIp]);
  row(1358, novaEdits_[nfNetMask]);
  row(1359, novaEdits_[nfGateway]);
  row(1369, novaEdits_[nfModbus]);
  // Three alarm rows, each holding a period and a limit edit side by side; the period and limit
  // labels reuse texts 1363 and 1364 in every row.
  const std::pair<int, std::pair<int, int>> alarms[] = {
      {1360, {nfPeriodA, nfLimitA}}, {1361, {nfPeriodB, nfLimitB}}, {1362, {nfPeriodC, nfLimitC}}};
  for (const auto& [title, fields] : alarms) {
    auto* pair = new QWidget(novaGroup_);
    auto* pairLayout = new QHBoxLayout(pair);
    pairLayout->setContentsMargins(0, 0, 0, 0);
    auto* period = new QLabel(pair);
    auto* limit = new QLabel(pair);
    novaLabels_.emplace_back(1363, period);
    novaLabels_.emplace_back(1364, limit);
    pairLayout->addWidget(period);
    pairLayout->addWidget(novaEdits_[static_cast<std::size_t>(fields.first)]);
    pairLayout->addWidget(limit);
    pairLayout->addWidget(novaEdits_[static_cast<std::size_t>(fields.second)]);
    row(title, pair);
  }
  row(1365, novaEdits_[nfAlarmSum]);
  row(1367, novaEdits_[nfPulse]);
  row(1366, novaBaud_);
  row(1370, novaParity_);
  row(1371, novaStopBits_);
  row(1368, novaProtocol_);
  novaAccept_ = new QPushButton(novaGroup_);
  novaAccept_->setObjectName(QStringLiteral("NovaAcceptButton"));
  connect(novaAccept_, &QPushButton::clicked, this, [this] { AcceptRmNovaClicked(); });
  layout->addRow(novaAccept_);
}

// Texts come from settings by id. Group titles that include the device's address are set in
// ShowSelected; only the reset group gets its title here.
void TConfigForm::ApplyTexts() {
  const auto t = [this](int id) { return Q(settings_.GetText(id)); };
  setWindowTitle(t(1300));
  sensorLabel_->setText(t(1301));
  addressLabel_->setText(t(1303));
  setAddressButton_->setText(t(1304));
  portLabel_->setText(t(1311));
  destinationLabel_->setText(t(1314));
  turnOnButton_->setText(t(1312));
  turnOffButton_->setText(t(1313));
  hintLabel_->setText(t(1319));
  for (std::size_t i = 0; i < 4; ++i) rmLabels_[i]->setText(t(1321 + static_cast<int>(i)));
  rmAccept_->setText(t(1325));
  resetGroup_->setTitle(t(1317));
  resetButton_->setText(t(1318));
  for (auto& [id, label] : novaLabels_) label->setText(t(id));
  novaAccept_->setText(t(1325));
  dialogButton_->setText(t(1315));
  okButton_->setText(t(10007));
}

// The list is kept by pointer, so it must outlive its use here. For each device the state is reset
// to tsSuccess. A QLX device without a bus address gets one read, and KTP and PXTCP devices keep
// their address in Tag1. Parameter text is read only for sensor ids that have it; a failed read
// leaves the row's text empty, and a failed port count read stores 0. All calls block, hence the
// wait cursor.
void TConfigForm::SetDevices(TDeviceList& devices, bool readPortCounts) {
  devices_ = &devices;
  rows_.assign(static_cast<std::size_t>(devices.Count()), TRow{});
  deviceGrid_->setRowCount(devices.Count());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (int i = 0; i < devices.Count(); ++i) {
    TAbstractDevice& device = *devices.Get(i);
    deviceGrid_->setItem(i, 0, new QTableWidgetItem(Q(device.GetDisplayName())));
    device.SetStateCode(tsSuccess);
    const int protocol = device.GetProtocol() & kProtocolMask;
    TLinkTarget target = configcalls::ConfigTargetOf(device);
    if (protocol == pnQLX && device.GetBusAddress() == static_cast<std::uint32_t>(kNoBusAddress))
      device.SetBusAddress(static_cast<std::uint32_t>(configcalls::ReadBusAddress(target)));
    if (protocol == pnKTP || protocol == pnPXTCP) device.SetTag1(configcalls::ReadBusAddress(target));
    // Rebuilt so the reads below use the address just stored in the device.
    target = configcalls::ConfigTargetOf(device);
    const std::string id = device.GetSensorID();
    auto& row = rows_[static_cast<std::size_t>(i)];
    if (HasRM6Settings(id)) {
      const auto answer = configcalls::ReadRM6000Settings(target);
      if (answer.Error == 0) row.rm6000Text = answer.Text;
    }
    if (IsRMNova(id)) {
      const auto answer = configcalls::ReadRMNovaParameters(target);
      if (answer.Error == 0) row.rmNovaText = answer.Text;
    }
    if (readPortCounts && (protocol == pnQLX || protocol == pnKTP || protocol == pnQLXTCP)) {
      const auto answer = LibraryLinks().GetPortCount(target);
      device.SetPortCount(answer.Error == 0 ? answer.Value : 0);
    }
  }
  QApplication::restoreOverrideCursor();
  // Selecting the first row makes its groups appear at once.
  if (devices.Count() > 0) deviceGrid_->selectRow(0);
  ShowSelected();
}

// The first selected row, or -1 when nothing is selected.
int TConfigForm::SelectedRow() const {
  const auto rows = deviceGrid_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// Null when no list is set, nothing is selected or the row lies beyond the list.
TAbstractDevice* TConfigForm::Selected() const {
  const int row = SelectedRow();
  return devices_ && row >= 0 && row < devices_->Count() ? devices_->Get(row) : nullptr;
}

void TConfigForm::SelectDevice(int row) {
  deviceGrid_->selectRow(row);
  ShowSelected();
}

// Without a device every option group is hidden, while the address group stays visible with its
// button disabled. The address in captions is the bus address as one character for QLX, the
// gateway bus address as one character for QLXTCP, and Tag1 as a number otherwise; a QLX bus
// address of 65 shows as "(A)".
void TConfigForm::ShowSelected() {
  TAbstractDevice* device = Selected();
  const bool idle = !IsBusy();
  setAddressButton_->setEnabled(device && idle);
  if (!device) {
    for (QGroupBox* group : {throughputGroup_, rmGroup_, resetGroup_, novaGroup_}) group->hide();
    dialogButton_->setEnabled(false);
    return;
  }
  const auto groups = ConfigGroupsOf(*device);
  const int protocol = device->GetProtocol() & kProtocolMask;
  const std::string address = protocol == pnQLX ? std::string(1, static_cast<char>(device->GetBusAddress()))
                              : protocol == pnQLXTCP ? std::string(1, static_cast<char>(configcalls::ConfigTargetOf(*device).GatewayBusAddress))
                                                     : std::to_string(device->GetTag1());
  const auto caption = [&](int id) { return Q(settings_.GetText(id) + " (" + address + ")"); };
  addressGroup_->setTitle(caption(1302));
  const auto choices = AddressChoicesOf(protocol, configcalls::CurrentBusAddress(configcalls::ConfigTargetOf(*device)));
  addressCombo_->clear();
  for (const auto& text : choices.Texts) addressCombo_->addItem(Q(text));
  addressCombo_->setCurrentIndex(choices.Selected);

  throughputGroup_->setVisible(groups.Throughput);
  throughputGroup_->setTitle(caption(1310));
  turnOnButton_->setEnabled(idle && groups.ThroughputSwitchable);
  portCombo_->setEnabled(idle && groups.ThroughputSwitchable);
  destinationCombo_->setEnabled(idle && groups.ThroughputSwitchable);
  destinationCombo_->setVisible(groups.Destination);
  destinationLabel_->setVisible(groups.Destination);
  turnOffButton_->setEnabled(idle);

  // A selected device implies a valid row, and rows_ was sized to the list in SetDevices.
  const auto& row = rows_[static_cast<std::size_t>(SelectedRow())];
  rmGroup_->setVisible(groups.RM6000);
  rmGroup_->setTitle(caption(1320));
  if (groups.RM6000) {
    const auto rm = ReadRM6000Text(row.rm6000Text);
    rmSwitchOut_->setCurrentIndex(rm.SwitchOut);
    rmSwitchLevel_->setCurrentIndex(rm.SwitchLevel);
    rmPulse_->setText(QString::number(rm.SwitchPulse));
    rmSaveTime_->setText(QString::number(rm.SaveTime));
  }
  rmAccept_->setEnabled(idle);
  resetGroup_->setVisible(groups.PartCounter);
  resetButton_->setEnabled(idle);
  novaGroup_->setVisible(groups.RMNova);
  novaGroup_->setTitle(caption(1350));
  if (groups.RMNova) {
    const auto nova = ReadRMNovaText(row.rmNovaText);
    novaSwitchOut_->setCurrentIndex(nova.SwitchOut);
    novaSwitchLevel_->setCurrentIndex(nova.SwitchLevel);
    novaDisplayDefault_->setCurrentIndex(nova.DisplayDefault);
    // 19200 baud maps to index 1 and any other rate to 0; likewise only two stop bits map to index
    // 1, matching the reverse mapping in AcceptRmNovaClicked.
    novaBaud_->setCurrentIndex(nova.BaudRate == 19200 ? 1 : 0);
    novaParity_->setCurrentIndex(nova.Parity);
    novaStopBits_->setCurrentIndex(nova.StopBits == 2 ? 1 : 0);
    novaProtocol_->setCurrentIndex(nova.Protocol);
    const auto set = [&](int field, int value) { novaEdits_[static_cast<std::size_t>(field)]->setText(QString::number(value)); };
    set(nfSwitchPulse, nova.SwitchPulse);
    set(nfSaveTime, nova.SaveTime);
    set(nfDisplayAct, nova.DisplayAct);
    novaEdits_[nfIp]->setText(Dotted(nova.Ip));
    novaEdits_[nfNetMask]->setText(Dotted(nova.NetMask));
    novaEdits_[nfGateway]->setText(Dotted(nova.Gateway));
    set(nfModbus, nova.ModbusAddress);
    set(nfPeriodA, nova.PeriodA);
    set(nfLimitA, nova.LimitA);
    set(nfPeriodB, nova.PeriodB);
    set(nfLimitB, nova.LimitB);
    set(nfPeriodC, nova.PeriodC);
    set(nfLimitC, nova.LimitC);
    set(nfAlarmSum, nova.AlarmSum);
    set(nfPulse, nova.Pulse);
  }
  novaAccept_->setEnabled(idle);
  dialogButton_->setEnabled(idle && groups.DeviceDialog);
}

// The grid is disabled too, so the selection cannot change while a job runs. The override cursor
// set when busy is removed when not busy, so calls must alternate. Leaving busy runs ShowSelected,
// which enables the controls again per device.
void TConfigForm::SetBusy(bool busy) {
  for (QWidget* control : std::initializer_list<QWidget*>{setAddressButton_, turnOnButton_, turnOffButton_, rmAccept_,
                                                         resetButton_, novaAccept_, dialogButton_, deviceGrid_})
    control->setEnabled(!busy);
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    timer_->start();
  } else {
    QApplication::restoreOverrideCursor();
    timer_->stop();
    ShowSelected();
  }
}

// Ignored when no list is set, a job runs or nothing is selected. A new thread is made per job,
// carrying the row, number, operation and text that JobDone reads back afterwards.
void TConfigForm::StartJob(int operation, std::int32_t value, std::string text) {
  if (!devices_ || IsBusy() || SelectedRow() < 0) return;
  thread_ = std::make_unique<TConfigThread>(*devices_, settings_);
  thread_->SetTask(SelectedRow(), value, operation, std::move(text));
  thread_->Start();
  SetBusy(true);
}

// The choices are rebuilt so the combo index maps to the same Values list; an index outside it is
// ignored, and choosing the current address starts no job.
void TConfigForm::SetAddressClicked() {
  TAbstractDevice* device = Selected();
  if (!device || IsBusy()) return;
  const auto target = configcalls::ConfigTargetOf(*device);
  const auto choices = AddressChoicesOf(target.Protocol, configcalls::CurrentBusAddress(target));
  const int index = addressCombo_->currentIndex();
  if (index < 0 || index >= static_cast<int>(choices.Values.size())) return;
  const std::int32_t chosen = choices.Values[static_cast<std::size_t>(index)];
  if (chosen == configcalls::CurrentBusAddress(target)) return;  // the address it has: nothing to do
  StartJob(coSetBusAddress, chosen, {});
}

// A port index without a port shows warning 1331 and starts nothing.
void TConfigForm::TurnOnClicked() {
  if (!Selected() || IsBusy()) return;
  const auto port = ThroughputPortOf(portCombo_->currentIndex());
  if (!port) {
    settings_.MsgBox(1331, mkWarning, mbOK);
    return;
  }
  const QString destination = destinationCombo_->isVisible() ? destinationCombo_->currentText() : QStringLiteral("+");
  StartJob(coThroughputOn, *port, destination.toStdString());
}

void TConfigForm::TurnOffClicked() {
  if (!Selected() || IsBusy()) return;
  if (!ThroughputPortOf(portCombo_->currentIndex())) {
    settings_.MsgBox(1331, mkWarning, mbOK);
    return;
  }
  StartJob(coThroughputOff, *ThroughputPortOf(portCombo_->currentIndex()), {});
}

// A field that does not parse becomes -1 before CheckRM6000; any returned text id is shown as a
// warning and nothing is written.
void TConfigForm::AcceptRm6000Clicked() {
  if (!Selected() || IsBusy()) return;
  TRM6000Settings rm;
  rm.SwitchOut = rmSwitchOut_->currentIndex();
  rm.SwitchLevel = rmSwitchLevel_->currentIndex();
  rm.SwitchPulse = NumberOf(rmPulse_, -1);
  rm.SaveTime = NumberOf(rmSaveTime_, -1);
  if (const auto message = CheckRM6000(rm)) {
    settings_.MsgBox(*message, mkWarning, mbOK);
    return;
  }
  StartJob(coWriteRM6000, 0, RM6000Text(rm));
}

// Each unparsable number falls back to its own value, so "abc" in the switch pulse field writes 7.
// Dotted fields fall back to the values in a fresh TRMNovaSettings, and the written text carries
// the device's current bus address.
void TConfigForm::AcceptRmNovaClicked() {
  TAbstractDevice* device = Selected();
  if (!device || IsBusy()) return;
  TRMNovaSettings nova;
  const auto number = [&](int field, int fallback) { return NumberOf(novaEdits_[static_cast<std::size_t>(field)], fallback); };
  nova.DisplayAct = number(nfDisplayAct, 0);
  nova.DisplayDefault = novaDisplayDefault_->currentIndex();
  nova.SwitchOut = novaSwitchOut_->currentIndex();
  nova.SwitchLevel = novaSwitchLevel_->currentIndex();
  nova.SwitchPulse = number(nfSwitchPulse, 7);
  nova.SaveTime = number(nfSaveTime, 60);
  nova.Ip = DottedOf(novaEdits_[nfIp], nova.Ip);
  nova.NetMask = DottedOf(novaEdits_[nfNetMask], nova.NetMask);
  nova.Gateway = DottedOf(novaEdits_[nfGateway], nova.Gateway);
  nova.ModbusAddress = number(nfModbus, 1);
  nova.PeriodA = number(nfPeriodA, 10);
  nova.LimitA = number(nfLimitA, 5);
  nova.PeriodB = number(nfPeriodB, 3);
  nova.LimitB = number(nfLimitB, 20);
  nova.PeriodC = number(nfPeriodC, 3);
  nova.LimitC = number(nfLimitC, 100);
  nova.AlarmSum = number(nfAlarmSum, 0);
  nova.Pulse = number(nfPulse, 0);
  nova.BaudRate = novaBaud_->currentIndex() == 1 ? 19200 : 9600;
  nova.Parity = novaParity_->currentIndex();
  nova.StopBits = novaStopBits_->currentIndex() == 1 ? 2 : 1;
  nova.Protocol = novaProtocol_->currentIndex();
  StartJob(coWriteRMNova, 0, RMNovaText(nova, configcalls::CurrentBusAddress(configcalls::ConfigTargetOf(*device))));
}

void TConfigForm::ResetClicked() {
  if (!Selected() || IsBusy()) return;
  StartJob(coResetPartCounter, 0, {});
}

// Reaching JobDone requires the thread to report kThreadDone; until then the timer keeps ticking.
void TConfigForm::ProgressTick() {
  // The thread's last step runs on the main thread.
  MainThreadDispatcher().ProcessMessages();
  if (thread_ && thread_->ReturnValue() == kThreadDone) JobDone();
}

// Shows the text for textId followed by the device name.
void TConfigForm::Message(int textId, int kind, const std::string& deviceName) {
  settings_.MsgBoxText(settings_.GetText(textId) + " " + deviceName, kind, mbOK);
}

// Calls the clear hook if set, then ends the dialog with kConfigResultSearchAgain so the caller
// searches again.
void TConfigForm::CloseForSearch() {
  if (OnClearDevices) OnClearDevices();
  result_ = kConfigResultSearchAgain;
  done(kConfigResultSearchAgain);
}

// Waits up to an hour for the thread and copies the task fields before releasing it.
// SetBusy(false) refreshes the groups before any message box. An index no longer in the list ends
// here silently. The state code set during the job picks the success or error text; unknown
// failures use text 1330.
void TConfigForm::JobDone() {
  thread_->WaitFor(std::chrono::hours(1));
  const int index = thread_->DeviceIndex();
  const int operation = thread_->Operation();
  const std::int32_t value = thread_->Value();
  const std::string text = thread_->TaskText();
  thread_.reset();
  SetBusy(false);
  if (!devices_ || index < 0 || index >= devices_->Count()) return;
  TAbstractDevice& device = *devices_->Get(index);
  const std::string name = device.GetDisplayName();
  const int state = device.GetStateCode();
  if (state == tsSuccess) {
    switch (operation) {
      case coSetBusAddress: {
        const int protocol = device.GetProtocol() & kProtocolMask;
        // The new address goes where it was read from: Tag1 for KTP and PXTCP, the gateway address
        // for a QLXTCP device, otherwise the bus address; the grid name is refreshed from the
        // device's display name.
        if (protocol == pnKTP || protocol == pnPXTCP) device.SetTag1(value);
        else if (auto* behindGateway = dynamic_cast<TQLXTCPDevice*>(&device)) behindGateway->SetGatewayBusAddress(static_cast<std::uint32_t>(value));
        else device.SetBusAddress(static_cast<std::uint32_t>(value));
        if (OnDeviceChanged) OnDeviceChanged();
        deviceGrid_->item(index, 0)->setText(Q(device.GetDisplayName()));
        ShowSelected();
        Message(5050, mkInformation, name);
        break;
      }
      case coThroughputOn:
      case coThroughputOff:
        Message(operation == coThroughputOn ? 5053 : 5055, mkInformation, name);
        // What answers behind the gateway now is found by a new search.
        if (text.empty()) CloseForSearch();
        break;
      case coWriteRM6000:
      case coWriteRMNova: {
        const auto target = configcalls::ConfigTargetOf(device);
        auto& row = rows_[static_cast<std::size_t>(index)];
        // Reads the parameters back so the row shows what the device now holds; on a failed read
        // the old text is kept.
        const auto answer = operation == coWriteRM6000 ? configcalls::ReadRM6000Settings(target)
                                                        : configcalls::ReadRMNovaParameters(target);
        if (answer.Error == 0) (operation == coWriteRM6000 ? row.rm6000Text : row.rmNovaText) = answer.Text;
        if (OnDeviceChanged) OnDeviceChanged();
        ShowSelected();
        Message(1332, mkInformation, name);
        break;
      }
      case coResetPartCounter: settings_.MsgBox(1341, mkInformation, mbOK); break;
      default: break;
    }
    return;
  }
  switch (state) {
    case tsAddressFailed: Message(5051, mkError, name); break;
    case tsThroughputOnFailed: Message(5054, mkError, name); break;
    case tsThroughputOffFailed: Message(5056, mkError, name); break;
    case tsBlockFailed: Message(5061, mkError, name); break;
    case tsCounterNotReset: Message(5063, mkError, name); break;
    default: Message(1330, mkError, name);
  }
}

// RunDialog, when set, shows the dialog in place of exec. A reconnect request during the dialog
// marks the form closed by reconnect, shows message 5064 and closes it for a new search.
void TConfigForm::DeviceDialogClicked() {
  TAbstractDevice* device = Selected();
  if (!device || IsBusy() || !device->HasDeviceDialog()) return;
  TDialogForm dialog(settings_, *device, settings_.LanNumber(), this);
  bool reconnect = false;
  dialog.OnReconnect = [&] { reconnect = true; };
  if (RunDialog)
    RunDialog(dialog);
  else
    dialog.exec();
  if (OnDeviceChanged) OnDeviceChanged();
  if (reconnect) {
    closedByReconnect_ = true;
    settings_.MsgBox(5064, mkInformation, mbOK);
    CloseForSearch();
  }
}

// A running job is waited for and reported through JobDone, which releases thread_, before the
// window closes.
void TConfigForm::closeEvent(QCloseEvent* event) {
  // A running job is finished before the window goes.
  if (thread_) {
    thread_->WaitFor(std::chrono::hours(1));
    JobDone();
  }
  QDialog::closeEvent(event);
}

}  // namespace quorta::gui
