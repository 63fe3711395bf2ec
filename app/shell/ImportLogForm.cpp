/*
 * Runs the log import dialog: it builds its widgets by hand, then runs directory reads, log
 * downloads and log erases, each on a worker thread held in a unique_ptr. A 500 ms timer calls
 * ProgressTick, which copies the running thread's status and progress into the labels and bars.
 * When that thread reports kThreadDone, ProgressTick calls DirectoryDone, DownloadDone or
 * EraseDone to join it, reset it and refill the grids. Several selected logs form a chain:
 * targets_ and keys_ hold one entry per log, and chainIndex_ advances after each finished thread.
 * Device grid rows follow the device list order, and dirTexts_ is indexed by the same row.
 */
#include "shell/ImportLogForm.h"

#include "devices/DeviceList.h"
#include "devices/ModelTable.h"
#include "devicetasks/DeviceThreads.h"
#include "devicetasks/LogRecords.h"
#include "linkcommon/LinkText.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"
#include "shell/DeviceListGrid.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace quorta::inline gui {
namespace {

// Interval of the progress timer that polls the worker threads.
constexpr int kPollMs = 500;
constexpr int kMargin = 8;

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::string FileNameOnly(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

TImportLogForm::TImportLogForm(TProgSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("ImportLogForm"));
  setModal(true);
  devicesLabel_ = new QLabel(this);
  devicesLabel_->setObjectName(QStringLiteral("SnsLabel"));
  logsLabel_ = new QLabel(this);
  logsLabel_->setObjectName(QStringLiteral("LogsLabel"));
  QFont bold = devicesLabel_->font();
  bold.setBold(true);
  devicesLabel_->setFont(bold);
  logsLabel_->setFont(bold);

  deviceGrid_ = NewDeviceListGrid(this);
  QFont deviceFont = deviceGrid_->font();
  deviceFont.setBold(true);
  deviceFont.setPointSize(10);
  deviceGrid_->setFont(deviceFont);
  // A click selects the whole device row and shows that device's logs.
  connect(deviceGrid_, &QTableWidget::cellClicked, this, [this](int row, int) { DeviceRowClicked(row); });

  logGrid_ = new QTableWidget(0, kLogColumns, this);
  logGrid_->setObjectName(QStringLiteral("LogDirAdvStringGrid"));
  logGrid_->verticalHeader()->hide();
  logGrid_->horizontalHeader()->setStretchLastSection(true);
  logGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  logGrid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  logGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // A double-click downloads that single log, but only when no worker thread exists.
  connect(logGrid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (!IsBusy()) SaveSingleLog(row);
  });

  // Creates a push button carrying the given object name and connects its clicked signal to the
  // handler.
  const auto button = [this](const char* name, auto handler) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  refreshButton_ = button("GetDirAdvGlowButton", [this] { RefreshClicked(); });
  saveButton_ = button("LoadLogAdvGlowButton", [this] { SaveClicked(); });
  eraseButton_ = button("EraseLogAdvGlowButton", [this] { EraseClicked(); });
  closeButton_ = button("CloseAdvGlowButton", [this] { close(); });
  openCheck_ = new QCheckBox(this);
  openCheck_->setObjectName(QStringLiteral("openLogAdvOfficeCheckBox"));
  fileLabel_ = new QLabel(this);
  fileLabel_->setObjectName(QStringLiteral("fileProgressLabel"));
  fileBar_ = new QProgressBar(this);
  fileBar_->setObjectName(QStringLiteral("fileProgressAdvProgressBar"));
  totalLabel_ = new QLabel(this);
  totalLabel_->setObjectName(QStringLiteral("totalProgressLabel"));
  totalBar_ = new QProgressBar(this);
  totalBar_->setObjectName(QStringLiteral("totalProgressAdvProgressBar"));
  for (auto* bar : {fileBar_, totalBar_}) {
    bar->setRange(0, 100);
    bar->setValue(0);
  }
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("ProgressTimer"));
  timer_->setInterval(kPollMs);
  connect(timer_, &QTimer::timeout, this, [this] { ProgressTick(); });

  // Default single-file prompt: a save dialog opened at the data folder joined with the proposed
  // name. Cancelling returns an empty name, which becomes no value.
  AskSaveFile = [this](const std::string& proposed) -> std::optional<std::string> {
    const QString name = QFileDialog::getSaveFileName(
        this, Q(settings_.GetText(13)), Q((std::filesystem::path(settings_.DataFolder()) / proposed).string()),
        QStringLiteral("Quorta data files (*.dat);;All files (*.*)"));
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
  };
  ApplyTexts();
  resize(720, 420);
  // ApplyTexts must run before this, since SetBusy overwrites the close button texts.
  // SetBusy(false) enables the controls and leaves the timer stopped.
  SetBusy(false);
}

// closing_ is set and the timer stopped first, so no tick or message runs while the threads are
// destroyed without their Done handlers.
TImportLogForm::~TImportLogForm() {
  closing_ = true;
  timer_->stop();
  dirThread_.reset();
  loadThread_.reset();
  eraseThread_.reset();
}

void TImportLogForm::ApplyTexts() {
  const auto t = [this](int id) { return Q(settings_.GetText(id)); };
  setWindowTitle(t(2594));
  devicesLabel_->setText(t(60));
  logsLabel_->setText(t(2595));
  refreshButton_->setText(t(2596));
  saveButton_->setText(t(2597));
  eraseButton_->setText(t(2598));
  openCheck_->setText(t(2599));
  closeButton_->setText(t(12001));
  refreshButton_->setToolTip(t(2600));
  saveButton_->setToolTip(t(2601));
  eraseButton_->setToolTip(t(2602));
  closeButton_->setToolTip(t(2603));
  QStringList headers;
  // Five header text ids, one for each of the kLogColumns columns.
  for (int id = 2500; id <= 2504; ++id) headers << t(id);
  logGrid_->setHorizontalHeaderLabels(headers);
}

// Places every widget from its size hint. The logs label sits about a third of the way across, and
// the device grid fills the space up to it. For example, width 720 gives gridsWidth 688, a logs
// label at x 237 and a device grid 213 wide. Both grids are at least 80 high.
void TImportLogForm::LayOut() {
  const int w = width();
  const int gridsTop = 16 + devicesLabel_->sizeHint().height() + 2;
  const int gridsWidth = w - 2 * kMargin - 16;
  devicesLabel_->move(kMargin + 8, 16);
  logsLabel_->move((gridsWidth - 24) / 3 + 16, 16);
  const int buttonsHeight = refreshButton_->sizeHint().height();
  const int barsHeight = 2 * (fileLabel_->sizeHint().height() + 6 + fileBar_->sizeHint().height());
  const int gridsHeight = std::max(80, height() - gridsTop - barsHeight - 2 * buttonsHeight - 5 * kMargin);
  const int deviceWidth = logsLabel_->x() - 16 - kMargin;
  deviceGrid_->setGeometry(kMargin + 8, gridsTop, deviceWidth, gridsHeight);
  logGrid_->setGeometry(deviceGrid_->geometry().right() + kMargin, gridsTop,
                        w - deviceGrid_->geometry().right() - 2 * kMargin - 8, gridsHeight);
  // Below the grids, the file and total label/bar pairs are stacked, followed by two rows of
  // buttons.
  int y = gridsTop + gridsHeight + 4;
  const std::pair<QLabel*, QProgressBar*> progressRows[] = {{fileLabel_, fileBar_}, {totalLabel_, totalBar_}};
  for (const auto& [label, bar] : progressRows) {
    label->setGeometry(kMargin + 8, y, w - 32, label->sizeHint().height());
    y += label->height() + 2;
    bar->setGeometry(kMargin + 8, y, w - 32, bar->sizeHint().height());
    y += bar->height() + 4;
  }
  y += kMargin;
  // Save and erase share the wider of their two hints on the left, and refresh and close do the
  // same on the right edge.
  const int buttonWidth = std::max(saveButton_->sizeHint().width(), eraseButton_->sizeHint().width()) + 16;
  saveButton_->setGeometry(kMargin, y, buttonWidth, buttonsHeight);
  eraseButton_->setGeometry(kMargin, y + buttonsHeight + kMargin, buttonWidth, buttonsHeight);
  openCheck_->setGeometry(kMargin + buttonWidth + kMargin, y + kMargin, openCheck_->sizeHint().width(),
                          openCheck_->sizeHint().height());
  const int rightWidth = std::max(refreshButton_->sizeHint().width(), closeButton_->sizeHint().width()) + 16;
  refreshButton_->setGeometry(w - kMargin - rightWidth, y, rightWidth, buttonsHeight);
  closeButton_->setGeometry(w - kMargin - rightWidth, y + buttonsHeight + kMargin, rightWidth, buttonsHeight);
}

void TImportLogForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
}

// Busy means a worker thread object exists. The pointers are reset only in the Done handlers, so
// this stays true until ProgressTick or closeEvent has handled the finished thread.
bool TImportLogForm::IsBusy() const { return dirThread_ || loadThread_ || eraseThread_; }

// During a chain the controls are left alone here, because SaveClicked and StartErase disable them
// themselves and the SetBusy(false) between links must not enable them again.
void TImportLogForm::SetBusy(bool busy) {
  if (!chain_) {
    for (QWidget* control : std::initializer_list<QWidget*>{refreshButton_, saveButton_, eraseButton_, deviceGrid_,
                                                           logGrid_, openCheck_})
      control->setEnabled(!busy);
  }
  closeButton_->setText(Q(settings_.GetText(busy ? 10008 : 10007)));
  closeButton_->setToolTip(Q(settings_.GetText(busy ? 2604 : 2603)));
  fileLabel_->clear();
  fileLabel_->setVisible(busy);
  fileBar_->setValue(0);
  // The timer runs only while busy, so ticks stop once nothing needs polling.
  if (busy)
    timer_->start();
  else
    timer_->stop();
}

// Keeps a pointer it does not own; the list must outlive this dialog or be replaced before use.
void TImportLogForm::SetDevices(TDeviceList& devices) {
  devices_ = &devices;
  RefreshDirectory();
}

void TImportLogForm::RefreshClicked() { RefreshDirectory(); }

// Refills the device names, marks every device tsSuccess and hides devices without log support.
// When a directory thread is already running, it refreshes the grid and starts nothing.
void TImportLogForm::RefreshDirectory() {
  if (!devices_) return;
  closeButton_->setText(Q(settings_.GetText(11006)));
  deviceGrid_->setRowCount(devices_->Count());
  for (int i = 0; i < devices_->Count(); ++i) {
    TAbstractDevice& device = *devices_->Get(i);
    deviceGrid_->setItem(i, 0, new QTableWidgetItem(Q(device.GetDisplayName())));
    device.SetStateCode(tsSuccess);
    deviceGrid_->setRowHidden(i, !device.LogsSupported());
  }
  if (dirThread_) return;
  dirThread_ = std::make_unique<TLoadLogDirThread>(*devices_, settings_);
  dirThread_->Start();
  SetBusy(true);
}

// Terminate and then a wait of up to an hour join the thread before its results are read.
void TImportLogForm::DirectoryDone() {
  SetBusy(false);
  fileBar_->setValue(100);
  dirThread_->Terminate();
  dirThread_->WaitFor(std::chrono::hours(1));
  dirTexts_ = dirThread_->Results();
  dirThread_.reset();
  // With nothing selected, the first visible device is selected, so its logs are listed.
  if (deviceGrid_->selectedItems().isEmpty()) {
    for (int i = 0; i < deviceGrid_->rowCount(); ++i) {
      if (deviceGrid_->isRowHidden(i)) continue;
      deviceGrid_->selectRow(i);
      break;
    }
  }
  FillLogGrid();
  logGrid_->clearSelection();
  // A first row spanning all columns is a state message rather than a log, so it is not selected.
  if (logGrid_->rowCount() > 0 && logGrid_->columnSpan(0, 0) == 1) logGrid_->selectRow(0);
  closeButton_->setText(Q(settings_.GetText(12001)));
}

// Returns the first selected row, or -1 when none is selected.
int TImportLogForm::SelectedDevice() const {
  const auto rows = deviceGrid_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

void TImportLogForm::DeviceRowClicked(int row) {
  deviceGrid_->selectRow(row);
  FillLogGrid();
}

void TImportLogForm::FillLogGrid() {
  logGrid_->clearSpans();
  logGrid_->setRowCount(0);
  for (int c = 0; c < kLogColumns; ++c) logGrid_->setColumnHidden(c, false);
  saveButton_->setEnabled(false);
  eraseButton_->setEnabled(false);
  const int index = SelectedDevice();
  // Before the first directory read finishes, dirTexts_ is empty, so the grid stays empty and both
  // buttons stay disabled.
  if (!devices_ || index < 0 || index >= static_cast<int>(dirTexts_.size())) return;
  const TAbstractDevice& device = *devices_->Get(index);
  const int state = device.GetStateCode();
  // Inside a chain the buttons may be enabled here even though a thread runs; the chain code
  // disables them again afterwards.
  const bool idle = !IsBusy() || chain_;
  saveButton_->setEnabled(idle && state == tsSuccess);
  eraseButton_->setEnabled(idle && state == tsSuccess && SupportsNewLogs(device));
  if (state != tsSuccess) {
    logGrid_->setRowCount(1);
    logGrid_->setSpan(0, 0, 1, kLogColumns);
    // A device that did not answer gets one spanned row with a message: 5071 for nothing found,
    // 5072 for open failed, 5073 otherwise.
    const int text = state == tsNothingFound ? 5071 : state == tsOpenFailed ? 5072 : 5073;
    logGrid_->setItem(0, 0, new QTableWidgetItem(Q(settings_.GetText(text))));
    return;
  }
  const std::string& text = dirTexts_[static_cast<std::size_t>(index)];
  // PXTCP devices list no logs.
  if ((device.GetProtocol() & kProtocolMask) == pnPXTCP) return;
  if ((device.GetProtocol() & kProtocolMask) == pnDMB) {
    // DMB text is split into fields taken four at a time as number, name, first and start, and an
    // incomplete last group is dropped. For example, 10 fields give 2 rows, and the second-number
    // cell is left empty.
    const auto lines = linkcommon::SplitFields(text);
    for (std::size_t at = 0; at + 4 <= lines.size(); at += 4) {
      const int row = logGrid_->rowCount();
      logGrid_->insertRow(row);
      const int columns[] = {lcNumber, lcName, lcFirst, lcStart};
      for (int k = 0; k < 4; ++k) logGrid_->setItem(row, columns[k], new QTableWidgetItem(Q(lines[at + static_cast<std::size_t>(k)])));
      logGrid_->setItem(row, lcSecond, new QTableWidgetItem());
    }
  } else {
    for (const auto& entry : ReadLogDirectory(text)) {
      const int row = logGrid_->rowCount();
      logGrid_->insertRow(row);
      logGrid_->setItem(row, lcNumber, new QTableWidgetItem(QString::number(entry.Number)));
      logGrid_->setItem(row, lcSecond, new QTableWidgetItem(QString::number(entry.Second)));
      logGrid_->setItem(row, lcName, new QTableWidgetItem(Q(entry.Name)));
      logGrid_->setItem(row, lcFirst, new QTableWidgetItem(QString::number(entry.First)));
      logGrid_->setItem(row, lcStart, new QTableWidgetItem(Q(entry.StartText)));
    }
  }
  // The number and second columns are hidden but still read: StartDownload and StartErase take the
  // log number from lcNumber.
  logGrid_->setColumnHidden(lcNumber, true);
  logGrid_->setColumnHidden(lcSecond, true);
}

std::vector<int> TImportLogForm::SelectedLogRows() const {
  std::vector<int> rows;
  for (const auto& index : logGrid_->selectionModel()->selectedRows()) rows.push_back(index.row());
  return rows;
}

// The current cell moves to the last row with NoUpdate, so the selection is kept while single-row
// actions still find that row.
void TImportLogForm::SelectLogRows(const std::vector<int>& rows) {
  logGrid_->clearSelection();
  for (int row : rows)
    logGrid_->selectionModel()->select(logGrid_->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  if (!rows.empty()) logGrid_->setCurrentCell(rows.back(), lcName, QItemSelectionModel::NoUpdate);
}

// For GWD9 sensors the name loses every ".dat" and each character in the list, is trimmed and gets
// ".dat" back. For example, "run: 1.dat" becomes "run 1.dat", and an empty result becomes
// "log1.dat". Other sensors use LogFileName with the start text.
std::string TImportLogForm::LogFileNameOf(int row) const {
  if (row < 0 || row >= logGrid_->rowCount() || !logGrid_->item(row, lcName)) return {};
  const std::string name = logGrid_->item(row, lcName)->text().toStdString();
  const int index = SelectedDevice();
  if (devices_ && index >= 0 && IsGWD9(devices_->Get(index)->GetSensorID())) {
    std::string base = name;
    for (std::size_t at; (at = base.find(".dat")) != std::string::npos;) base.erase(at, 4);
    std::string cleaned;
    for (char c : base)
      if (std::string_view("<>&\"'?:|\\/*.;").find(c) == std::string_view::npos) cleaned.push_back(c);
    cleaned = linkcommon::TrimCopy(cleaned);
    return (cleaned.empty() ? std::string("log1") : cleaned) + ".dat";
  }
  const auto* start = logGrid_->item(row, lcStart);
  return LogFileName(name, start ? start->text().toStdString() : std::string());
}

// One selected row goes to SaveSingleLog. Several rows ask for a folder instead, and declining any
// single overwrite abandons the whole chain with message 5010.
void TImportLogForm::SaveClicked() {
  const auto rows = SelectedLogRows();
  if (rows.size() == 1) {
    SaveSingleLog(rows.front());
    return;
  }
  if (rows.size() < 2) return;
  const auto folder = settings_.UserInterface().AskFolder(settings_.GetText(2592), settings_.DataFolder());
  if (!folder) return;
  targets_.clear();
  keys_.clear();
  for (int row : rows) {
    const std::string full = (std::filesystem::path(*folder) / LogFileNameOf(row)).string();
    if (std::filesystem::exists(full)) {
      const std::string question =
          settings_.GetText(5045) + " \"" + FileNameOnly(full) + "\" " + settings_.GetText(5046);
      // The download replaces the file only once the log is complete.
      if (settings_.MsgBoxText(question, mkConfirmation, mbYesNo) != mrYes) {
        settings_.MsgBox(5010, mkError, mbOK);
        targets_.clear();
        keys_.clear();
        return;
      }
    }
    targets_.push_back(full);
    // For downloads, the key is the grid row written as text; StartDownload reads it back with
    // stoi.
    keys_.push_back(std::to_string(row));
  }
  // chain_ is set before SetBusy, so SetBusy skips the controls, and they are disabled right
  // after.
  chain_ = true;
  SetBusy(true);
  for (QWidget* control : std::initializer_list<QWidget*>{refreshButton_, saveButton_, eraseButton_, deviceGrid_,
                                                         logGrid_, openCheck_})
    control->setEnabled(false);
  chainIndex_ = 0;
  StartDownload(targets_.front());
}

void TImportLogForm::SaveSingleLog(int row) {
  const int index = SelectedDevice();
  // Only a device whose directory read succeeded can be saved from.
  if (!devices_ || index < 0 || devices_->Get(index)->GetStateCode() != tsSuccess) return;
  const auto file = AskSaveFile ? AskSaveFile(LogFileNameOf(row)) : std::nullopt;
  if (!file) return;
  if (std::filesystem::exists(*file)) {
    const std::string question = settings_.GetText(5045) + " \"" + FileNameOnly(*file) + "\" " + settings_.GetText(5046);
    // The download replaces the file only once the log is complete: until
    // then, and when it fails (a full disk), the earlier file stays.
    if (settings_.MsgBoxText(question, mkConfirmation, mbYesNo) != mrYes) return;
  }
  // The current cell tells StartDownload which row to fetch when no chain runs.
  logGrid_->setCurrentCell(row, lcName);
  StartDownload(*file);
}

void TImportLogForm::StartDownload(const std::string& fileName) {
  closeButton_->setText(Q(settings_.GetText(11006)));
  // Returns without starting when the row is out of range, no device is selected, a download
  // thread exists, or the number column does not parse to a non-negative value.
  const int row = chain_ ? std::stoi(keys_[static_cast<std::size_t>(chainIndex_)]) : logGrid_->currentRow();
  const int index = SelectedDevice();
  if (row < 0 || row >= logGrid_->rowCount() || index < 0 || loadThread_) return;
  const auto number = linkcommon::ParseInt32(logGrid_->item(row, lcNumber)->text().toStdString()).value_or(-1);
  if (number < 0) return;
  loadThread_ = std::make_unique<TLoadLogThread>(*devices_, settings_);
  // The thread receives the device index, the log number, the start text and the target file.
  loadThread_->SetLog(index, number, logGrid_->item(row, lcStart)->text().toStdString(), fileName);
  loadThread_->Start();
  SetBusy(true);
}

void TImportLogForm::ShowStateMessage(int state, const std::string& fileError) {
  // No message boxes appear while the dialog is closing.
  if (closing_) return;
  switch (state) {
    case tsSuccess: break;
    case tsNothingFound: settings_.MsgBox(5071, mkWarning, mbOK); break;
    case tsOpenFailed: settings_.MsgBox(5072, mkError, mbOK); break;
    case tsFileFailed: settings_.MsgBoxText(settings_.GetText(5043) + "\n" + fileError, mkError, mbOK); break;
    default: settings_.MsgBox(5073, mkError, mbOK); break;
  }
}

bool TImportLogForm::DownloadDone() {
  SetBusy(false);
  fileBar_->setValue(100);
  loadThread_->Terminate();
  loadThread_->WaitFor(std::chrono::hours(1));
  // Index, file name and error are copied before reset destroys the thread.
  const int index = loadThread_->DeviceIndex();
  const std::string file = loadThread_->FileName();
  const std::string fileError = loadThread_->FileError();
  loadThread_.reset();
  // Success is read from the device's task state; a negative index or a missing list counts as
  // tsFailed.
  const int state = index >= 0 && devices_ ? devices_->Get(index)->GetStateCode() : tsFailed;
  const bool success = state == tsSuccess;
  // The file is opened only after success, with the option checked, OpenFile set and the file
  // present on disk.
  if (success && openCheck_->isChecked() && OpenFile && std::filesystem::exists(file)) OpenFile(file);
  if (!success) {
    totalLabel_->clear();
    totalBar_->setValue(0);
    eraseChain_ = false;
  }
  ShowStateMessage(state, file + ": " + fileError);
  // Only the file failed (a full disk): the device answered and its
  // directory still holds, so its logs stay listed for the next try.
  if (state == tsFileFailed) devices_->Get(index)->SetStateCode(tsSuccess);
  // Refilled so the buttons and rows match the device's new state.
  FillLogGrid();
  closeButton_->setText(Q(settings_.GetText(12001)));
  return success;
}

// Any earlier chain is cleared first. One row asks for confirmation 2570, and several rows ask
// 2571. For erases, the keys are log numbers and the targets are log names. For old GWD9 sensors
// several rows form no chain, so only the current row's log is erased.
void TImportLogForm::EraseClicked() {
  eraseChain_ = true;
  ClearChain();
  const auto rows = SelectedLogRows();
  const int index = SelectedDevice();
  if (rows.empty() || index < 0) return;
  if (rows.size() == 1) {
    if (settings_.MsgBox(2570, mkConfirmation, mbYesNo) != mrYes) return;
    logGrid_->setCurrentCell(rows.front(), lcName);
  } else {
    if (settings_.MsgBox(2571, mkConfirmation, mbYesNo) != mrYes) return;
    chain_ = !IsOldGWD9(devices_->Get(index)->GetSensorID());
    if (chain_) {
      for (int row : rows) {
        keys_.push_back(logGrid_->item(row, lcNumber)->text().toStdString());
        targets_.push_back(logGrid_->item(row, lcName)->text().toStdString());
      }
    }
  }
  StartErase();
}

void TImportLogForm::StartErase() {
  closeButton_->setText(Q(settings_.GetText(11006)));
  const int index = SelectedDevice();
  std::string key;
  std::string name;
  // In a chain, the log comes from the lists at chainIndex_; otherwise it comes from the current
  // grid row.
  if (chain_) {
    key = keys_[static_cast<std::size_t>(chainIndex_)];
    name = targets_[static_cast<std::size_t>(chainIndex_)];
  } else {
    const int row = logGrid_->currentRow();
    if (row < 0 || row >= logGrid_->rowCount() || !logGrid_->item(row, lcNumber)) return;
    key = logGrid_->item(row, lcNumber)->text().toStdString();
    name = logGrid_->item(row, lcName)->text().toStdString();
  }
  const auto number = linkcommon::ParseInt32(key).value_or(-1);
  if (index < 0 || number < 0 || eraseThread_) return;
  eraseThread_ = std::make_unique<TEraseLogThread>(*devices_, settings_);
  eraseThread_->SetLog(index, number, name);
  eraseThread_->Start();
  SetBusy(true);
  // SetBusy skips the controls during a chain, so they are disabled here.
  if (chain_) {
    for (QWidget* control : std::initializer_list<QWidget*>{refreshButton_, saveButton_, eraseButton_, deviceGrid_,
                                                           logGrid_, openCheck_})
      control->setEnabled(false);
  }
}

bool TImportLogForm::EraseDone() {
  SetBusy(false);
  fileBar_->setValue(100);
  eraseThread_->Terminate();
  eraseThread_->WaitFor(std::chrono::hours(1));
  const int index = eraseThread_->DeviceIndex();
  eraseThread_.reset();
  const bool success = index >= 0 && devices_ && devices_->Get(index)->GetStateCode() == tsSuccess;
  // more is true while further links of the chain remain after this one.
  const bool more = chain_ && chainIndex_ < static_cast<int>(targets_.size()) - 1;
  if (!success) {
    totalLabel_->clear();
    totalBar_->setValue(0);
    if (!closing_) settings_.MsgBox(5073, mkError, mbOK);
  }
  // After the last link, the directory read is started, which makes the dialog busy again until
  // DirectoryDone.
  if (!more && !closing_) {
    // The directories are read again; the device states of the erase are kept for the message.
    RefreshDirectory();
  }
  return success;
}

// Resets every chain field and empties the total progress row.
void TImportLogForm::ClearChain() {
  chain_ = false;
  chainIndex_ = 0;
  targets_.clear();
  keys_.clear();
  totalLabel_->clear();
  totalBar_->setValue(0);
}

void TImportLogForm::ProgressTick() {
  // Pending main-thread messages are processed first. Then only the first existing thread, in the
  // order directory, load, erase, is handled in a tick.
  MainThreadDispatcher().ProcessMessages();
  const int count = static_cast<int>(targets_.size());
  if (dirThread_) {
    fileLabel_->setText(Q(dirThread_->StatusText()));
    fileBar_->setValue(dirThread_->Progress());
    if (dirThread_->ReturnValue() == kThreadDone) DirectoryDone();
    return;
  }
  if (loadThread_) {
    const QString status = Q(loadThread_->StatusText());
    fileLabel_->setText(Q(settings_.GetText(5103)) + ": " +
                        fileLabel_->fontMetrics().elidedText(status, Qt::ElideLeft, std::max(60, fileLabel_->width() - 120)));
    fileBar_->setValue(loadThread_->Progress());
    if (chain_ && count > 0) {
      totalLabel_->setText(Q(settings_.GetText(2333)));
      // Total percent is (current file progress + finished links × 100) / count, rounded. For
      // example, the second of 3 files at 50 % gives (50 + 100) / 3 = 50.
      totalBar_->setValue(static_cast<int>(std::lround((loadThread_->Progress() + chainIndex_ * 100.0) / count)));
    }
    if (loadThread_->ReturnValue() != kThreadDone) return;
    // Only the last link's result decides whether the final information message appears.
    lastSucceeded_ = DownloadDone();
    // DownloadDone cleared busy, and StartDownload sets it again for the next file.
    if (chain_ && chainIndex_ + 1 < count) {
      ++chainIndex_;
      StartDownload(targets_[static_cast<std::size_t>(chainIndex_)]);
      return;
    }
    // chain_ is saved before ClearChain resets it; it chooses message 2591 for a chain or 2590 for
    // a single log.
    const bool wasChain = chain_;
    ClearChain();
    SetBusy(false);
    FillLogGrid();
    logGrid_->clearSelection();
    if (lastSucceeded_ && !closing_) settings_.MsgBox(wasChain ? 2591 : 2590, mkInformation, mbOK);
    if (logGrid_->rowCount() > 0) logGrid_->selectRow(0);
    return;
  }
  if (eraseThread_) {
    fileLabel_->setText(Q(eraseThread_->StatusText()));
    fileBar_->setValue(eraseThread_->Progress());
    if (chain_ && count > 0) totalLabel_->setText(Q(settings_.GetText(2333)));
    if (eraseThread_->ReturnValue() != kThreadDone) return;
    const bool wasChain = chain_;
    lastSucceeded_ = EraseDone();
    if (chain_ && chainIndex_ + 1 < count) {
      ++chainIndex_;
      // Integer share of finished links, so 1 of 4 gives 25.
      totalBar_->setValue(chainIndex_ * 100 / count);
      StartErase();
      return;
    }
    eraseChain_ = false;
    ClearChain();
    // EraseDone may already have started the directory read, and later ticks finish it.
    if (lastSucceeded_ && !closing_) settings_.MsgBox(wasChain ? 2581 : 2580, mkInformation, mbOK);
  }
}

void TImportLogForm::closeEvent(QCloseEvent* event) {
  // Each running thread has its own confirmation text; declining it keeps the dialog open and the
  // thread running.
  const int question = dirThread_ ? 2610 : loadThread_ ? 2611 : eraseThread_ ? 2612 : 0;
  if (question != 0 && settings_.MsgBox(question, mkConfirmation, mbYesNo) != mrYes) {
    event->ignore();
    return;
  }
  closing_ = true;
  timer_->stop();
  fileBar_->hide();
  totalBar_->hide();
  // The Done handlers are called directly to terminate and join whichever threads still run;
  // closing_ suppresses their messages and the directory refresh.
  if (dirThread_) DirectoryDone();
  if (loadThread_) DownloadDone();
  if (eraseThread_) EraseDone();
  event->accept();
  QDialog::closeEvent(event);
}

}  // namespace quorta::gui
