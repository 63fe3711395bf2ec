/*
 * Runs the modal window in which the user chooses which of the scan manager's devices to keep.
 * Fill puts one row per device into a five-column table: a tick item followed by four read-only
 * texts. The first DeviceLimit rows start ticked and selected. SetTicked keeps a row's tick and
 * its selection in step, and both the check-box signal and the cell-click handler go through it.
 * OK and Cancel store resultCode_ and call done, which edits the manager's list once before the
 * base dialog closes; Execute opens, centres and runs the window, and SelectDevices wraps that for
 * a form on the stack.
 */
#include "shell/LightDevSelectForm.h"

#include "devices/AbstractDevice.h"
#include "settings/ProgSettings.h"
#include "shell/ScanGridCell.h"
#include "acquisition/ScanManager.h"
#include "shell/Style.h"
#include "devices/DeviceList.h"
#include "acquisition/ScanSettings.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTableWidget>

#include <algorithm>

namespace quorta::inline gui {
namespace {

constexpr int kMargin = 8;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The product's name as the title shows it, without the version.
std::string ProductName(const std::string& title) {
  // rfind takes the last " V", so "Foo Bar V2.1" gives "Foo Bar", and "A V B V3" gives "A V B"; a
  // title without " V" comes back whole.
  const std::size_t version = title.rfind(" V");
  return version == std::string::npos ? title : title.substr(0, version);
}

}  // namespace

TLightDevSelectForm::TLightDevSelectForm(TProgSettings& settings, TScanManager& manager, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      settings_(settings),
      manager_(manager) {
  setModal(true);
  selectLabel1_ = new QLabel(this);
  selectLabel3_ = new QLabel(this);
  grid_ = new QTableWidget(this);
  grid_->setColumnCount(kColumnCount);
  grid_->verticalHeader()->hide();
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Under MultiSelection a click toggles its row's selection and leaves the other rows alone; the
  // cellClicked handler then puts that row back to its tick state.
  grid_->setSelectionMode(QAbstractItemView::MultiSelection);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  okButton_ = new QPushButton(this);
  cancelButton_ = new QPushButton(this);
  connect(okButton_, &QPushButton::clicked, this, [this] { OKClicked(); });
  connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelClicked(); });
  // A click on a check box marks or unmarks its row as well.
  connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only the tick column matters here. Fill and SetTicked block the grid's signals around their
    // own check changes, so this runs for the user's clicks only and cannot recurse.
    if (item && item->column() == dcTick) SetTicked(item->row(), item->checkState() == Qt::Checked);
  });
  // Clicks elsewhere in a row do not change the selection: it mirrors the ticks.
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { SetTicked(row, IsTicked(row)); });
}

TLightDevSelectForm::~TLightDevSelectForm() = default;

int TLightDevSelectForm::SelectDevices(TProgSettings& settings, TScanManager& manager, QWidget* parent) {
  // The form lives only for this call; Execute hands back resultCode_ after the modal loop has
  // ended.
  TLightDevSelectForm form(settings, manager, parent);
  return form.Execute();
}

int TLightDevSelectForm::Execute() {
  Open();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    // The window is centred in the screen's available area, and std::max(0, …) keeps its left and
    // top edges inside that area when the window is larger. For example, a 400-pixel-wide area and
    // a 480-pixel window give an offset of 0 rather than -40. Without a primary screen the window
    // stays where Qt places it.
    move(area.left() + std::max(0, (area.width() - width()) / 2), area.top() + std::max(0, (area.height() - height()) / 2));
  }
  // The value exec returns is not used: the answer is the resultCode_ that done stored, 100 or
  // 200.
  exec();
  return resultCode_;
}

void TLightDevSelectForm::Open() {
  // Resetting both fields lets Open run again on the same form, and any close that is not through
  // OK counts as cancelled.
  closed_ = false;
  resultCode_ = kResultCancelled;
  ApplyStyle(*this, settings_.StyleIndex());
  // The size is fixed at 480 by 265; resizeEvent still calls LayOut whenever Qt resizes the
  // window.
  setFixedSize(kClientWidth, kClientHeight);
  ApplyTexts();
  Fill();
  LayOut();
  okButton_->setDefault(true);
  okButton_->setFocus();
}

void TLightDevSelectForm::ApplyTexts() {
  const auto text = [this](int id) { return Q(settings_.GetText(id)); };
  setWindowTitle(Q(settings_.ProductTitle()));
  // Label 1 joins the product name, text 3009, the device limit and text 3010, each separated by a
  // space.
  selectLabel1_->setText(Q(ProductName(settings_.ProductTitle()) + " " + settings_.GetText(3009) + " " +
                           std::to_string(settings_.ProgramVersion().DeviceLimit) + " " + settings_.GetText(3010)));
  selectLabel3_->setText(text(3011));
  // The labels follow the order of TColumn; the tick column gets an empty header.
  grid_->setHorizontalHeaderLabels({QString(), text(3400), text(3401), text(3402), text(3403)});
  okButton_->setText(text(3012));
  cancelButton_->setText(text(3013));
}

void TLightDevSelectForm::Fill() {
  const TDeviceList& devices = manager_.Devices();
  const int limit = settings_.ProgramVersion().DeviceLimit;
  // The blocker keeps the check states and items set below from reaching the itemChanged handler.
  // The selection model is not blocked, so the select calls below still take effect.
  const QSignalBlocker blocker(grid_);
  grid_->clearContents();
  grid_->clearSelection();
  grid_->setRowCount(devices.Count());
  for (int row = 0; row < devices.Count(); ++row) {
    const TAbstractDevice* device = devices.Get(row);
    auto* tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Rows before the limit start ticked. With a limit of 3 and 5 devices, rows 0 to 2 are ticked;
    // a limit of 0 or less ticks none.
    tick->setCheckState(row < limit ? Qt::Checked : Qt::Unchecked);
    grid_->setItem(row, dcTick, tick);
    // Network devices show the bare port number; all others show "COM" followed by the number, so
    // port 3 becomes "COM3".
    const std::string interfaceText = IsNetworkProtocol(device->GetProtocol())
                                          ? std::to_string(device->GetPort())
                                          : "COM" + std::to_string(device->GetPort());
    const std::string texts[] = {device->GetSensorID(), device->GetSerialText(), interfaceText,
                                 device->GetAddressText()};
    for (int column = dcSensorId; column < kColumnCount; ++column) {
      // column - dcSensorId maps the grid columns 1 to 4 onto texts[0] to texts[3].
      auto* item = new QTableWidgetItem(Q(texts[column - dcSensorId]));
      // Text cells can be selected but not edited; the tick cell is checkable but not selectable.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      grid_->setItem(row, column, item);
    }
    // Because signals are blocked, nothing else syncs the selection here, so each row's selection
    // is set explicitly to match its tick.
    grid_->selectionModel()->select(grid_->model()->index(row, 0), row < limit
                                                                       ? QItemSelectionModel::Select | QItemSelectionModel::Rows
                                                                       : QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
}

void TLightDevSelectForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
}

void TLightDevSelectForm::LayOut() {
  const int clientWidth = width();
  const int clientHeight = height();
  // Both labels take label 1's hint height.
  const int labelHeight = selectLabel1_->sizeHint().height();
  selectLabel1_->setGeometry(kMargin, kMargin, clientWidth - 2 * kMargin, labelHeight);
  selectLabel3_->setGeometry(kMargin, kMargin + labelHeight + 4, clientWidth - 2 * kMargin, labelHeight);

  // Both buttons share one size: the larger of their two hints, but never less than 90 by 27.
  const QSize buttonSize = okButton_->sizeHint().expandedTo(cancelButton_->sizeHint()).expandedTo(QSize(90, 27));
  const int buttonTop = clientHeight - kMargin - buttonSize.height();
  cancelButton_->setGeometry(clientWidth - kMargin - buttonSize.width(), buttonTop, buttonSize.width(),
                             buttonSize.height());
  // Cancel sits against the right margin, and OK sits kMargin to its left, on the same bottom
  // line.
  okButton_->setGeometry(cancelButton_->x() - kMargin - buttonSize.width(), buttonTop, buttonSize.width(),
                         buttonSize.height());

  const int gridTop = selectLabel3_->geometry().bottom() + kMargin;
  // The grid fills the space from below label 3 to 16 pixels above the buttons; std::max keeps the
  // height at 0 when the window is too short.
  grid_->setGeometry(kMargin, gridTop, clientWidth - 2 * kMargin, std::max(0, buttonTop - 16 - gridTop));
  const int tickWidth = 24;
  grid_->setColumnWidth(dcTick, tickWidth);
  // The four text columns share what is left after the 24-pixel tick column, minus 2 pixels each.
  // A client width of 440 gives (440 - 24) / 4 - 2 = 102 per column, with a floor of 20.
  const int share = (GridClientWidth(*grid_) - tickWidth) / 4 - 2;
  for (int column = dcSensorId; column < kColumnCount; ++column) grid_->setColumnWidth(column, std::max(20, share));
}

int TLightDevSelectForm::RowCount() const { return grid_->rowCount(); }

bool TLightDevSelectForm::IsTicked(int row) const {
  const QTableWidgetItem* item = grid_->item(row, dcTick);
  // A row that has no tick item, such as one out of range, counts as unticked.
  return item && item->checkState() == Qt::Checked;
}

void TLightDevSelectForm::SetTicked(int row, bool ticked) {
  QTableWidgetItem* item = grid_->item(row, dcTick);
  // A row without a tick item is left alone.
  if (!item) return;
  {
    // The blocker is scoped to the check change, so that the itemChanged handler does not call
    // back into SetTicked; the selection change below still goes through.
    const QSignalBlocker blocker(grid_);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
  }
  grid_->selectionModel()->select(grid_->model()->index(row, 0),
                                  (ticked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                      QItemSelectionModel::Rows);
}

QString TLightDevSelectForm::CellText(int row, int column) const {
  const QTableWidgetItem* item = grid_->item(row, column);
  // A missing cell reads as an empty string.
  return item ? item->text() : QString();
}

int TLightDevSelectForm::TickedCount() const {
  int count = 0;
  for (int row = 0; row < RowCount(); ++row) count += IsTicked(row) ? 1 : 0;
  return count;
}

void TLightDevSelectForm::OKClicked() {
  const int ticked = TickedCount();
  // Ticking more devices than the limit brings up error box 3008 and keeps the window open.
  if (ticked > settings_.ProgramVersion().DeviceLimit) {
    settings_.MsgBox(3008, mkError, mbOK);
    return;
  }
  // Box 5040 appears only when nothing is ticked. If the answer is not Yes, the window stays open.
  if (ticked > 0 || settings_.MsgBox(5040, mkConfirmation, mbYes | mbNo) == mrYes) {
    resultCode_ = kResultOK;
    done(resultCode_);
  }
}

void TLightDevSelectForm::CancelClicked() {
  // Cancel also needs a Yes to box 5040; any other answer keeps the window open.
  if (settings_.MsgBox(5040, mkConfirmation, mbYes | mbNo) == mrYes) {
    resultCode_ = kResultCancelled;
    done(resultCode_);
  }
}

// Escape, and every other reject, goes through the same question as the Cancel button.
void TLightDevSelectForm::reject() { CancelClicked(); }

void TLightDevSelectForm::done(int result) {
  // closed_ makes the device list edit happen only once; later calls return without editing the
  // list or closing again.
  if (closed_) return;
  closed_ = true;
  (void)result;  // the window answers with its own result code
  if (resultCode_ == kResultCancelled) {
    // A cancelled window clears every device from the manager.
    manager_.ClearDevices();
  } else {
    // From the last row, so that the indexes of the rows still to come stay valid.
    for (int row = std::min(RowCount(), manager_.Devices().Count()) - 1; row >= 0; --row) {
      if (!IsTicked(row)) manager_.DeleteDevice(row);
    }
  }
  // The base done ends exec with resultCode_, whatever value the caller passed in.
  QDialog::done(resultCode_);
}

}  // namespace quorta::gui
