/*
 * A modal dialog that chooses which serial ports and network addresses a scan searches, and starts
 * or stops that scan. Open loads the scan settings from file, fills the serial and network grids
 * and restores the window placement; done saves the placement, the show-on-start flag and the scan
 * settings. Each radio cell, drop-down and network text cell writes its change straight into the
 * TScanSettings entry of its row, found by COM name or IP text. The filling_ flag marks writes
 * made by the code itself so that itemChanged does not treat them as user edits. LayOut places
 * every widget by hand on each resize and page change.
 */
#include "shell/StartScanForm.h"

#include "platform/IniFile.h"
#include "linkcommon/LinkText.h"
#include "settings/ProgSettings.h"
#include "shell/ScanGridCell.h"
#include "acquisition/ScanManager.h"
#include "shell/Style.h"
#include "acquisition/ScanSettings.h"
#include "devicetasks/GatewayNetSettings.h"
#include "shell/GWA5GetIpAddressForm.h"
#include "shell/GWA5IpSettingsForm.h"
#include "shell/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <optional>

namespace quorta::inline gui {
namespace {

// The window's size when it has no placement of its own yet.
constexpr int kDesignWidth = 640;
constexpr int kDesignHeight = 420;
// Spacing used throughout LayOut and DefaultWidth; the two must agree so that the default width
// fits what LayOut gives the columns.
constexpr int kMargin = 8;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// A decimal number of the whole text; nothing for anything else.
std::optional<long long> WholeNumber(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed; a partial parse such as "12a" stops at 'a' and is rejected.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The first item is always the "all" text, which the address handlers read as all addresses. QLX
// gets "+" and the letters a to z, 28 items in all; every other protocol gets 1 to 31, 32 items.
QStringList AddressItems(int protocol, const std::string& allText) {
  QStringList items{Q(allText)};
  if (protocol == dpQLX) {
    items << QStringLiteral("+");
    for (char c = 'a'; c <= 'z'; ++c) items << QString(QLatin1Char(c));
  } else {
    for (int n = 1; n <= 31; ++n) items << QString::number(n);
  }
  return items;
}

// Only QLX offers a choice of rates; for other protocols the single item matches the baudrate
// cell, which ApplySerialEnabling keeps disabled for them.
QStringList BaudrateItems(int protocol) {
  if (protocol == dpQLX) {
    return {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
            QStringLiteral("115200"), QStringLiteral("460800")};
  }
  return {QStringLiteral("9600")};
}

// Fills a drop-down cell; a stored value that is not one of the items is
// added so that the cell shows what the entry holds.
void SetItems(QComboBox& box, const QStringList& items, const QString& current) {
  // The box's signals stay blocked while it is refilled, so no handler sees the cleared or
  // half-filled list.
  const QSignalBlocker blocker(&box);
  box.clear();
  box.addItems(items);
  int index = box.findText(current);
  // An empty stored value is not added; findText then leaves index -1 and the box shows no
  // selection.
  if (index < 0 && !current.isEmpty()) {
    box.addItem(current);
    index = box.count() - 1;
  }
  box.setCurrentIndex(index);
}

// A drop-down list centred vertically in its (tall) grid cell.
QWidget* CentredCell(QComboBox* box) {
  // Stretches above and below keep the box at its own height in the middle of a tall row; the
  // 2-pixel side margins keep it off the grid lines.
  auto* cell = new QWidget;
  auto* layout = new QVBoxLayout(cell);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->addStretch();
  layout->addWidget(box);
  layout->addStretch();
  return cell;
}

// The drop-down list of a cell made by CentredCell; nullptr for other cells.
QComboBox* DropDownIn(QWidget* cell) { return cell ? cell->findChild<QComboBox*>() : nullptr; }

}  // namespace

// Editors of the network grid: on every row but the last the port accepts
// positive numbers only; IP cells (and the last row) get plain text editors.
class TStartScanForm::TNetworkCellDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The last row is excluded from the port check, matching EditNetworkCell. The validator is
  // parented to the editor, so it is deleted with it.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Only plain text editors get the validator; qobject_cast yields nullptr for any other editor,
    // which is returned unchanged.
    if (line && index.column() == ncPort && index.row() < index.model()->rowCount() - 1) {
      line->setValidator(new QIntValidator(1, 999999, line));
    }
    return editor;
  }
};

// A tool window with a title bar and close button only. Texts, grid contents and placement are set
// on each Open, not here.
TStartScanForm::TStartScanForm(TProgSettings& settings, TScanSettings& scanSettings, TScanManager& manager,
                               QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      scanSettings_(scanSettings),
      manager_(manager) {
  setObjectName(QString::fromLatin1(kFormName));
  setModal(true);
  setSizeGripEnabled(true);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kDesignWidth, kDesignHeight);
  BuildWidgets();
}

TStartScanForm::~TStartScanForm() = default;

void TStartScanForm::BuildWidgets() {
  // The settings panel holds the pager, the show-on-start check box and the network settings
  // button; the scan and main-window buttons sit on the dialog itself below it.
  settingsPanel_ = new QWidget(this);
  pager_ = new QTabWidget(settingsPanel_);
  serialPage_ = new QWidget;
  networkPage_ = new QWidget;
  // Tab titles stay empty until ApplyTexts.
  pager_->addTab(serialPage_, QString());
  pager_->addTab(networkPage_, QString());
  showOnStart_ = new QCheckBox(settingsPanel_);

  const auto makeGrid = [](QWidget* page, int columns) {
    auto* grid = new QTableWidget(page);
    grid->setColumnCount(columns);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setDefaultSectionSize(70);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The header is one and a half rows tall; fixed section sizes keep the user from resizing
    // columns that LayOut sets.
    grid->horizontalHeader()->setFixedHeight(grid->verticalHeader()->defaultSectionSize() * 3 / 2);
    return grid;
  };
  serialGrid_ = makeGrid(serialPage_, kSerialColumnCount);
  // Serial cells are edited through their cell widgets only, never through item editors.
  serialGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  networkGrid_ = makeGrid(networkPage_, kNetworkColumnCount);
  // The hidden column holds "ip:port" as last filled, which NetworkCellEdited reads to know the
  // row's former address and port.
  networkGrid_->setColumnHidden(ncFilledAddress, true);
  networkGrid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
  networkGrid_->setItemDelegate(new TNetworkCellDelegate(networkGrid_));
  // The handling of an edit may refill the grid; it runs once the editor is gone.
  connect(networkGrid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // The row and column are captured, not the item pointer, because a refill made by an earlier
    // edit may already have deleted that item.
    if (filling_ || !item || (item->column() != ncIp && item->column() != ncPort)) return;
    const int row = item->row();
    const int column = item->column();
    QTimer::singleShot(0, this, [this, row, column] { NetworkCellEdited(row, column); });
  });

  // Start and stop share one rectangle in LayOut; ShowScanButtons keeps exactly one of them
  // visible.
  startButton_ = new QPushButton(this);
  stopButton_ = new QPushButton(this);
  mainWindowButton_ = new QPushButton(this);
  connect(startButton_, &QPushButton::clicked, this, [this] { StartScanClicked(); });
  connect(stopButton_, &QPushButton::clicked, this, [this] { StopScanClicked(); });
  connect(mainWindowButton_, &QPushButton::clicked, this, [this] { MainWindowClicked(); });
  // On the settings panel, so that it shows above the pager's page.
  networkSettingsButton_ = new QPushButton(settingsPanel_);
  networkSettingsButton_->setObjectName(QStringLiteral("IpSettingsAdvGlowButton"));
  connect(networkSettingsButton_, &QPushButton::clicked, this, [this] { NetworkSettingsClicked(); });
  // The page change is laid out again because the network settings button and the check box width
  // depend on which page shows.
  connect(pager_, &QTabWidget::currentChanged, this, [this] { LayOut(); });

  // The timer polls the scan manager so the buttons swap back once a scan ends by itself.
  searchTimer_ = new QTimer(this);
  searchTimer_->setInterval(kSearchIntervalMs);
  connect(searchTimer_, &QTimer::timeout, this, [this] { SearchTimerTick(); });
}

// ---------------------------------------------------------------------------
// Opening and closing

int TStartScanForm::Execute() {
  // Returns kResultCancelled unless a button set kResultDone before the window closed.
  Open();
  exec();
  return resultCode_;
}

void TStartScanForm::Open() {
  // Reset so that done saves once for this opening.
  closed_ = false;
  resultCode_ = kResultCancelled;
  scanSettings_.LoadFromFile(settings_.ScanSettingsFileName());
  // The network page is chosen only when it has more active entries; otherwise the pager keeps its
  // current page.
  if (scanSettings_.ActiveNetworkCount() > scanSettings_.ActiveSerialCount()) pager_->setCurrentWidget(networkPage_);

  FillSerialGrid();
  FillNetworkGrid();

  ApplyTexts();
  ApplyStyle(*this, settings_.StyleIndex());

  showOnStart_->setChecked(settings_.ShowScanDialog());
  // A window without a placement of its own opens at its design size,
  // centred, instead of the screen-sized default of other windows.
  const TIniFile ini(settings_.IniFileName());
  const TFormPlacement placement = settings_.RestoreFormPlacement(kFormName, kMinHeight, kMinWidth);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // A stored placement is used only when the window is in the normal state and the INI file holds
  // both its Width and Height under the form's section.
  if (placement.State == 0 && ini.ValueExists(kFormName, "Width") && ini.ValueExists(kFormName, "Height")) {
    resize(placement.Width, placement.Height);
    move(placement.Left, placement.Top);
  } else if (screen) {
    // Wide enough that every column shows its header and cells whole.
    resize(DefaultWidth(), height());
    const QRect area = screen->availableGeometry();
    // The offsets never go below 0, so a window wider or taller than the screen's free area starts
    // at its left or top edge. For example, a free area 1920 wide and a window 700 wide put the
    // window 610 pixels from the left.
    move(area.left() + std::max(0, (area.width() - width()) / 2), area.top() + std::max(0, (area.height() - height()) / 2));
  }
  // A stored state 2 reopens maximized; a minimized state (1) reopens normal.
  setWindowState(placement.State == 2 ? Qt::WindowMaximized : Qt::WindowNoState);

  LayOut();
  // The buttons follow the manager's actual state, so reopening during a scan offers Stop.
  ShowScanButtons(manager_.IsScanning());
  mainWindowButton_->setFocus();
}

void TStartScanForm::done(int result) {
  // done can be reached more than once for one opening; only the first call saves and closes.
  if (closed_) return;
  closed_ = true;
  TFormPlacement placement;
  // States are written as 2 for maximized, 1 for minimized and 0 for normal, the same codes Open
  // reads back.
  placement.State = isMaximized() ? 2 : (isMinimized() ? 1 : 0);
  placement.Left = x();
  placement.Top = y();
  placement.Width = width();
  placement.Height = height();
  settings_.SaveFormPlacement(kFormName, placement);
  settings_.SetShowScanDialog(showOnStart_->isChecked());
  scanSettings_.SaveToFile(settings_.ScanSettingsFileName());
  (void)result;  // the window answers with its own result code
  // Closing through the title bar or Escape therefore returns kResultCancelled, set in Open,
  // unless a button set kResultDone.
  QDialog::done(resultCode_);
}

void TStartScanForm::ApplyTexts() {
  // The numbers are text ids looked up in the program settings' language texts.
  const auto text = [this](int id) { return Q(settings_.GetText(id)); };
  setWindowTitle(Q(settings_.ProductTitle()));
  pager_->setTabText(pager_->indexOf(serialPage_), text(3014));
  pager_->setTabText(pager_->indexOf(networkPage_), text(3015));
  serialGrid_->setHorizontalHeaderLabels({text(3306), text(3304), text(3302), text(3303), text(3301)});
  // The fifth header is empty because that column, the filled address, is hidden.
  networkGrid_->setHorizontalHeaderLabels({text(3305), text(3306), text(3304), text(3302), QString()});
  showOnStart_->setText(text(3021));
  startButton_->setText(text(3090));
  stopButton_->setText(text(3091));
  mainWindowButton_->setText(text(3024));
  networkSettingsButton_->setText(text(3422));
  QFont smaller = font();
  // pointSize returns -1 for a font given in pixels, so such a font and any font of 1 point stay
  // as they are.
  if (smaller.pointSize() > 1) smaller.setPointSize(smaller.pointSize() - 1);
  networkSettingsButton_->setFont(smaller);
}

void TStartScanForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  LayOut();
}

void TStartScanForm::LayOut() {
  // The last 56 pixels of the window's height are left below the panel for the buttons.
  const int clientWidth = width();
  const int clientHeight = height();
  const int panelWidth = clientWidth - 2 * kMargin;
  const int panelHeight = clientHeight - 56;
  settingsPanel_->setGeometry(kMargin, 0, panelWidth, panelHeight);

  // Buttons are at least 110 by 27 pixels, larger when their texts need it; the scan buttons sit
  // one margin to the left of the main window button.
  const QSize buttonSize = mainWindowButton_->sizeHint().expandedTo(QSize(110, 27));
  mainWindowButton_->setGeometry(clientWidth - kMargin - buttonSize.width(), clientHeight - kMargin - buttonSize.height(),
                                 buttonSize.width(), buttonSize.height());
  const QSize scanSize = startButton_->sizeHint().expandedTo(stopButton_->sizeHint()).expandedTo(QSize(110, 27));
  const QRect scanRect(mainWindowButton_->x() - kMargin - scanSize.width(), mainWindowButton_->y(), scanSize.width(),
                       buttonSize.height());
  startButton_->setGeometry(scanRect);
  stopButton_->setGeometry(scanRect);

  const int checkHeight = showOnStart_->sizeHint().height();
  // The check box ends 16 pixels above the panel's bottom, and the pager ends 16 pixels plus a
  // margin above the check box; every size is clamped at 0 for tiny windows.
  const int checkTop = panelHeight - 16 - checkHeight;
  // The check box leaves room for "Network settings" at its right.
  const int buttonRoom = NetworkPageActive() ? networkSettingsButton_->sizeHint().width() + kMargin : 0;
  showOnStart_->setGeometry(kMargin, checkTop, std::max(0, panelWidth - 16 - buttonRoom), checkHeight);
  pager_->setGeometry(kMargin, kMargin, panelWidth - 16, std::max(0, checkTop - 16 - kMargin));

  // Each grid fills its page less a margin on every side; the page's own size comes from the pager
  // geometry set just before.
  for (QTableWidget* grid : {serialGrid_, networkGrid_}) {
    const QWidget* page = grid->parentWidget();
    grid->setGeometry(kMargin, kMargin, std::max(0, page->width() - 2 * kMargin),
                      std::max(0, page->height() - 2 * kMargin));
  }
  // The narrow columns get what their header and cells need; mode and
  // protocol share the rest, each at least what it needs itself.
  const int serialFixed[] = {ColumnNeed(*serialGrid_, scPort, 70), ColumnNeed(*serialGrid_, scAddress, 70),
                             ColumnNeed(*serialGrid_, scBaudrate, 70)};
  const int serialRest = GridClientWidth(*serialGrid_) - serialFixed[0] - serialFixed[1] - serialFixed[2];
  // Mode gets half of what is left plus 23, protocol the rest less 4, each at least its own need.
  // For example, 600 pixels of client width and three narrow columns of 70 leave 390, so mode gets
  // 218 and protocol 168, unless either needs more.
  const int serialMode = std::max(ColumnNeed(*serialGrid_, scMode, 20), serialRest / 2 + 23);
  serialGrid_->setColumnWidth(scPort, serialFixed[0]);
  serialGrid_->setColumnWidth(scMode, serialMode);
  serialGrid_->setColumnWidth(scProtocol,
                              std::max(ColumnNeed(*serialGrid_, scProtocol, 20), serialRest - serialMode - 4));
  serialGrid_->setColumnWidth(scAddress, serialFixed[1]);
  serialGrid_->setColumnWidth(scBaudrate, serialFixed[2]);
  // Over the pager's bottom right corner, on the network page only.
  networkSettingsButton_->setVisible(NetworkPageActive());
  const QSize networkSize = networkSettingsButton_->sizeHint();
  networkSettingsButton_->setGeometry(panelWidth - kMargin - networkSize.width(),
                                      panelHeight - kMargin - networkSize.height(), networkSize.width(),
                                      networkSize.height());
  // Raised so that it stays drawn above the pager, which is a sibling on the same panel.
  networkSettingsButton_->raise();
  // The floors 140, 70 and 20 match those DefaultWidth adds up, so a window at default width shows
  // every column whole.
  const int networkFixed[] = {ColumnNeed(*networkGrid_, ncIp, 140), ColumnNeed(*networkGrid_, ncPort, 70)};
  const int networkRest = GridClientWidth(*networkGrid_) - networkFixed[0] - networkFixed[1];
  networkGrid_->setColumnWidth(ncIp, networkFixed[0]);
  networkGrid_->setColumnWidth(ncPort, networkFixed[1]);
  // Mode and protocol split the rest evenly, so a narrow window can still make the network grid
  // scroll sideways past its fixed columns.
  networkGrid_->setColumnWidth(ncMode, std::max(ColumnNeed(*networkGrid_, ncMode, 20), networkRest / 2));
  networkGrid_->setColumnWidth(ncProtocol, std::max(ColumnNeed(*networkGrid_, ncProtocol, 20), networkRest / 2));
}

int TStartScanForm::DefaultWidth() const {
  // Everything around a grid's columns: the window's margins, the pager's
  // inset and frame, the grid's margins, frame and scroll bar.
  const int pagerFrame = 2 * pager_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pager_) + 4;
  const auto around = [&](const QTableWidget& grid) {
    return 2 * kMargin + 16 + pagerFrame + 2 * kMargin + 2 * grid.frameWidth() +
           grid.verticalScrollBar()->sizeHint().width();
  };
  int serial = around(*serialGrid_);
  for (int column = 0; column < kSerialColumnCount; ++column)
    serial += ColumnNeed(*serialGrid_, column, column == scMode || column == scProtocol ? 20 : 70);
  int network = around(*networkGrid_);
  // Only columns numbered below the filled-address column are counted, so the hidden column adds
  // nothing.
  for (int column = 0; column < ncFilledAddress; ++column)
    network += ColumnNeed(*networkGrid_, column, column == ncIp ? 140 : column == ncPort ? 70 : 20);
  // The result is never below the design width; the wider of the two grids decides.
  return std::max({kDesignWidth, serial, network});
}

// ---------------------------------------------------------------------------
// Buttons

void TStartScanForm::ShowScanButtons(bool scanning) {
  // The button that is not shown is only hidden, not disabled.
  startButton_->setVisible(!scanning);
  stopButton_->setVisible(scanning);
  // The gateway calls would overlap the scan's calls into the network library.
  networkSettingsButton_->setEnabled(!scanning);
}

void TStartScanForm::StartScanClicked() {
  // No active entry shows message 3410; a non-empty problem text from the scan settings is shown
  // as it stands. Either case leaves the window open and no scan starts.
  if (scanSettings_.ActiveCount() == 0) {
    settings_.MsgBox(3410, mkError, mbOK);
    return;
  }
  if (const std::string problems = scanSettings_.ScanProblemsText(); !problems.empty()) {
    settings_.MsgBoxText(problems, mkError, mbOK);
    return;
  }
  // The scan reads scan.ini: what the grids changed must be in it first.
  scanSettings_.SaveToFile(settings_.ScanSettingsFileName());
  // The timer is started before the dialog closes and keeps polling while the form object lives,
  // so the buttons match the scan state when it is opened again.
  searchTimer_->start();
  manager_.StartScan();
  ShowScanButtons(true);
  resultCode_ = kResultDone;
  done(resultCode_);
}

void TStartScanForm::StopScanClicked() {
  searchTimer_->stop();
  // Aborted is set before StopScan is called; the window stays open and offers Start again.
  manager_.Aborted = true;
  manager_.StopScan();
  ShowScanButtons(false);
}

void TStartScanForm::MainWindowClicked() {
  resultCode_ = kResultDone;
  done(resultCode_);
}

// The tick does nothing while the scan runs and stops itself on the first tick after it ends.
void TStartScanForm::SearchTimerTick() {
  if (manager_.IsScanning()) return;
  searchTimer_->stop();
  ShowScanButtons(false);
}

// isHidden is read rather than isVisible, so the answer holds even while the dialog itself is not
// shown.
bool TStartScanForm::StartVisible() const { return !startButton_->isHidden(); }
bool TStartScanForm::StopVisible() const { return !stopButton_->isHidden(); }
bool TStartScanForm::SearchTimerActive() const { return searchTimer_->isActive(); }
bool TStartScanForm::NetworkSettingsVisible() const { return !networkSettingsButton_->isHidden(); }

void TStartScanForm::NetworkSettingsClicked(int port) {
  // Returns at once during a scan, as the disabled button would.
  if (manager_.IsScanning()) return;
  std::string ip;
  {
    TGWA5GetIpAddressForm addressForm(settings_, kProposedGatewayIp, this);
    if (addressForm.Execute() != TGWA5GetIpAddressForm::kResultOk) return;
    ip = addressForm.IpAddress();
  }
  TGWA5IpSettingsForm settingsForm(settings_, ip, port, this);
  const int result = settingsForm.Execute();
  if (result == TGWA5IpSettingsForm::kResultWrite) {
    bool written = false;
    {
      // The wait cursor is scoped to the write alone, so it is gone before either message box
      // opens.
      const TWaitCursor wait;
      written = WriteGatewaySettings(ip, settingsForm.SettingsText(), port);
    }
    if (!written) {
      settings_.MsgBox(kTextGatewaySettingsFailed, mkError, mbOK);
      return;
    }
    // The success text is followed by the search-again text in bold red on a new line.
    settings_.MsgBoxText(settings_.GetText(kTextGatewaySettingsWritten) + "<br><b><font color=\"red\">" +
                             settings_.GetText(kTextSearchAgain) + "</font></b>",
                         mkConfirmation, mbOK);
  } else if (result == TGWA5IpSettingsForm::kResultCancelled) {
    // Cancelling the settings form calls RestoreGatewayThroughput for the same IP and port; any
    // other result of that form does nothing more.
    const TWaitCursor wait;
    RestoreGatewayThroughput(ip, port);
  }
}

bool TStartScanForm::NetworkPageActive() const { return pager_->currentWidget() == networkPage_; }
bool TStartScanForm::ShowOnStartChecked() const { return showOnStart_->isChecked(); }
void TStartScanForm::SetShowOnStartChecked(bool checked) { showOnStart_->setChecked(checked); }

// The serial grid's default row height is passed to both grid fills as the height each row should
// get.
int TStartScanForm::DefaultRowHeight() const { return serialGrid_->verticalHeader()->defaultSectionSize(); }

// ---------------------------------------------------------------------------
// Serial grid

void TStartScanForm::FillSerialGrid() {
  // Set while cells are created so that no edit handler reacts to the code's own writes.
  filling_ = true;
  const TScanGrid grid = scanSettings_.FillSerialGrid(DefaultRowHeight());
  serialGrid_->clearContents();
  int rows = 0;
  // Row 0 of the scan grid is not shown; rows are taken from 1 up to the first whose port text is
  // empty, and scan grid row r becomes grid row r-1.
  for (int r = 1; r < grid.RowCount() && !grid.Rows[static_cast<std::size_t>(r)][0].Text.empty(); ++r) ++rows;
  serialGrid_->setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    const auto& cells = grid.Rows[static_cast<std::size_t>(row + 1)];
    serialGrid_->setRowHeight(row, grid.RowHeight);
    auto* port = new QTableWidgetItem(Q(cells[scPort].Text));
    port->setTextAlignment(Qt::AlignCenter);
    // Enabled only: the port cell can be neither selected nor edited, and its text is the key for
    // SerialComName.
    port->setFlags(Qt::ItemIsEnabled);
    serialGrid_->setItem(row, scPort, port);

    for (const int column : {int(scMode), int(scProtocol)}) {
      auto* radio = new TRadioCell;
      radio->Set(cells[static_cast<std::size_t>(column)].Choices, cells[static_cast<std::size_t>(column)].Selected);
      radio->OnChosen = [this, row, column](int choice) {
        // The entry is read afresh by COM name on every choice because the other cells of the row
        // change it too.
        const TScanPortRec before = scanSettings_.GetSerialEntry(SerialComName(row));
        TScanPortRec rec = before;
        if (column == scMode) {
          rec.Mode = static_cast<std::uint8_t>(choice);
        } else {
          rec.Protocol = static_cast<std::uint8_t>(choice);
          // A new protocol resets the address to 1 for DMB or to kAnyQlxAddress otherwise, and the
          // baud rate to its default; the two drop-downs are then refilled for that protocol.
          if (rec.Protocol != before.Protocol) {
            rec.Address = rec.Protocol == dpDMB ? 1u : static_cast<std::uint32_t>(kAnyQlxAddress);
            rec.Baudrate = kDefaultBaudrate;
          }
        }
        scanSettings_.UpdateSerialEntry(rec);
        if (rec.Protocol != before.Protocol) {
          const std::string all = settings_.GetText(3404);
          SetItems(*DropDownIn(serialGrid_->cellWidget(row, scAddress)), AddressItems(rec.Protocol, all),
                   Q(scanSettings_.AddressText(rec.Protocol, rec.Address)));
          SetItems(*DropDownIn(serialGrid_->cellWidget(row, scBaudrate)), BaudrateItems(rec.Protocol),
                   QString::number(rec.Baudrate));
        }
        ApplySerialEnabling();
      };
      serialGrid_->setCellWidget(row, column, radio);
    }

    // The stored entry's protocol decides which address and baud rate lists this row gets.
    const TScanPortRec rec = scanSettings_.GetSerialEntry(cells[scPort].Text);
    auto* address = new QComboBox;
    SetItems(*address, AddressItems(rec.Protocol, settings_.GetText(3404)), Q(cells[scAddress].Text));
    // activated fires on user choices only, not on setCurrentIndex; ChooseSerialAddress emits it
    // by hand.
    connect(address, &QComboBox::activated, this, [this, row](int item) {
      TScanPortRec entry = scanSettings_.GetSerialEntry(SerialComName(row));
      const auto* box = DropDownIn(serialGrid_->cellWidget(row, scAddress));
      const std::string text = box->itemText(item).toStdString();
      // Item 0 is the "all" text and stores kAllAddresses; for DMB a text that is not a whole
      // number does too.
      if (entry.Protocol == dpDMB) {
        entry.Address = item == 0 ? static_cast<std::uint32_t>(kAllAddresses)
                                  : static_cast<std::uint32_t>(WholeNumber(text).value_or(kAllAddresses));
      } else {
        // For other protocols the address is the character code of the item's first letter, so "a"
        // stores 97 and "+" stores 43.
        entry.Address = item == 0 || text.empty() ? static_cast<std::uint32_t>(kAllAddresses)
                                                   : static_cast<unsigned char>(text[0]);
      }
      scanSettings_.UpdateSerialEntry(entry);
    });
    serialGrid_->setCellWidget(row, scAddress, CentredCell(address));

    auto* baudrate = new QComboBox;
    SetItems(*baudrate, BaudrateItems(rec.Protocol), Q(cells[scBaudrate].Text));
    connect(baudrate, &QComboBox::activated, this, [this, row](int item) {
      TScanPortRec entry = scanSettings_.GetSerialEntry(SerialComName(row));
      const auto* box = DropDownIn(serialGrid_->cellWidget(row, scBaudrate));
      // An item that is not a whole number stores the default baud rate.
      const auto value = WholeNumber(box->itemText(item).toStdString()).value_or(kDefaultBaudrate);
      entry.Baudrate = static_cast<std::int32_t>(value);
      scanSettings_.UpdateSerialEntry(entry);
    });
    serialGrid_->setCellWidget(row, scBaudrate, CentredCell(baudrate));
  }
  filling_ = false;
  // Enabling is derived from the stored entries, not from the cells just built.
  ApplySerialEnabling();
}

void TStartScanForm::ApplySerialEnabling() {
  for (int row = 0; row < serialGrid_->rowCount(); ++row) {
    const TScanPortRec rec = scanSettings_.GetSerialEntry(SerialComName(row));
    // Protocol needs a mode that searches; address only applies to one-device mode; baud rate
    // needs a search over QLX.
    const bool searched = rec.Mode != smNoScan;
    const bool oneDevice = rec.Mode == smOneDevice;
    serialGrid_->cellWidget(row, scProtocol)->setEnabled(searched);
    serialGrid_->cellWidget(row, scAddress)->setEnabled(oneDevice);
    serialGrid_->cellWidget(row, scBaudrate)->setEnabled(searched && rec.Protocol == dpQLX);
  }
}

std::string TStartScanForm::SerialComName(int row) const {
  const QTableWidgetItem* item = serialGrid_->item(row, scPort);
  // Returns an empty string for a row without a port item, which then matches no stored entry by
  // name.
  return item ? item->text().toStdString() : std::string();
}

TRadioCell* TStartScanForm::SerialRadio(int row, int column) const {
  // Only the mode and protocol columns hold radio cells; dynamic_cast also gives nullptr for a
  // missing widget.
  if (column != scMode && column != scProtocol) return nullptr;
  return dynamic_cast<TRadioCell*>(serialGrid_->cellWidget(row, column));
}

int TStartScanForm::SerialRowCount() const { return serialGrid_->rowCount(); }

// Radio cells give their chosen text, drop-downs their current text, plain cells their item text,
// and a missing cell gives an empty string.
QString TStartScanForm::SerialText(int row, int column) const {
  if (const TRadioCell* radio = SerialRadio(row, column)) return radio->SelectedText();
  if (const auto* box = DropDownIn(serialGrid_->cellWidget(row, column))) return box->currentText();
  const QTableWidgetItem* item = serialGrid_->item(row, column);
  return item ? item->text() : QString();
}

int TStartScanForm::SerialChoice(int row, int column) const {
  const TRadioCell* radio = SerialRadio(row, column);
  return radio ? radio->Selected() : -1;
}

bool TStartScanForm::SerialCellEnabled(int row, int column) const {
  if (const QWidget* widget = serialGrid_->cellWidget(row, column)) return widget->isEnabled();
  const QTableWidgetItem* item = serialGrid_->item(row, column);
  return item && (item->flags() & Qt::ItemIsEnabled);
}

QStringList TStartScanForm::SerialItems(int row, int column) const {
  QStringList items;
  if (const auto* box = DropDownIn(serialGrid_->cellWidget(row, column))) {
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  }
  return items;
}

void TStartScanForm::ChooseSerialMode(int row, int choice) {
  if (TRadioCell* radio = SerialRadio(row, scMode)) radio->Choose(choice);
}

void TStartScanForm::ChooseSerialProtocol(int row, int choice) {
  if (TRadioCell* radio = SerialRadio(row, scProtocol)) radio->Choose(choice);
}

void TStartScanForm::ChooseSerialAddress(int row, int item) {
  auto* box = DropDownIn(serialGrid_->cellWidget(row, scAddress));
  // A disabled box or an item out of range is ignored, as the user could not choose it either.
  if (!box || !box->isEnabled() || item < 0 || item >= box->count()) return;
  box->setCurrentIndex(item);
  // Emitted by hand so the same handler as for a user choice stores the value.
  emit box->activated(item);
}

void TStartScanForm::ChooseSerialBaudrate(int row, int item) {
  auto* box = DropDownIn(serialGrid_->cellWidget(row, scBaudrate));
  if (!box || !box->isEnabled() || item < 0 || item >= box->count()) return;
  box->setCurrentIndex(item);
  emit box->activated(item);
}

// ---------------------------------------------------------------------------
// Network grid

void TStartScanForm::FillNetworkGrid() {
  filling_ = true;
  // The device limit of the program version is passed to the scan settings' grid fill; the network
  // grid shows every row after the first, and none if the result has no rows beyond it.
  const TScanGrid grid = scanSettings_.FillNetworkGrid(settings_.ProgramVersion().DeviceLimit, DefaultRowHeight());
  networkGrid_->clearContents();
  const int rows = grid.RowCount() - 1;
  networkGrid_->setRowCount(std::max(0, rows));
  for (int row = 0; row < rows; ++row) {
    const auto& cells = grid.Rows[static_cast<std::size_t>(row + 1)];
    networkGrid_->setRowHeight(row, grid.RowHeight);
    // These three cells keep default item flags, so IP and port are editable; the filled-address
    // copy stays hidden.
    for (const int column : {int(ncIp), int(ncPort), int(ncFilledAddress)}) {
      auto* item = new QTableWidgetItem(Q(cells[static_cast<std::size_t>(column)].Text));
      item->setTextAlignment(Qt::AlignCenter);
      networkGrid_->setItem(row, column, item);
    }
    for (const int column : {int(ncMode), int(ncProtocol)}) {
      auto* radio = new TRadioCell;
      radio->Set(cells[static_cast<std::size_t>(column)].Choices, cells[static_cast<std::size_t>(column)].Selected);
      radio->OnChosen = [this, row, column](int choice) {
        const std::string ip = NetworkText(row, ncIp).toStdString();
        // A row without an entry, such as the placeholder row, ignores choices.
        if (!scanSettings_.HasNetworkEntry(ip)) return;
        TScanPortRec rec = scanSettings_.FindNetworkEntry(ip);
        if (column == ncMode) {
          // Mode choice 2 is kept only for QLXTCP; for another protocol it stores smNoScan.
          rec.Mode = static_cast<std::uint8_t>(choice == 2 && rec.Protocol != dpQLXTCP ? smNoScan : choice);
        } else {
          // The protocol is dpKTP plus the choice, so the radio's choices follow the protocol
          // constants upward from dpKTP.
          rec.Protocol = static_cast<std::uint8_t>(dpKTP + choice);
          rec.Port = rec.Protocol == dpKTP ? kKtpTcpPort : kDefaultTcpPort;
          // Several bus addresses only behind a QLXTCP gateway: the entry
          // follows the row's mode cell, which falls back to one device.
          if (rec.Protocol != dpQLXTCP && rec.Mode == smMultipleDevices) rec.Mode = smOneDevice;
          // The port and hidden filled-address cells are rewritten under filling_ so itemChanged
          // skips them, and the next edit of the row compares against the new port.
          filling_ = true;
          networkGrid_->item(row, ncPort)->setText(QString::number(rec.Port));
          networkGrid_->item(row, ncFilledAddress)->setText(Q(ip + ":" + std::to_string(rec.Port)));
          filling_ = false;
        }
        scanSettings_.UpdateNetworkEntry(rec);
        ApplyNetworkEnabling();
      };
      networkGrid_->setCellWidget(row, column, radio);
    }
  }
  filling_ = false;
  ApplyNetworkEnabling();
}

void TStartScanForm::ApplyNetworkEnabling() {
  // The three mode texts are read once for all rows.
  const std::string modes[] = {scanSettings_.ModeText(0), scanSettings_.ModeText(1), scanSettings_.ModeText(2)};
  for (int row = 0; row < networkGrid_->rowCount(); ++row) {
    TRadioCell* mode = NetworkRadio(row, ncMode);
    TRadioCell* protocol = NetworkRadio(row, ncProtocol);
    if (!mode || !protocol) continue;
    const bool placeholder = NetworkText(row, ncIp).toStdString() == kPlaceholderIp;
    const bool qlxTcp = protocol->Selected() == dpQLXTCP - dpKTP;
    // The mode cell has three choices only while QLXTCP is chosen; leaving QLXTCP turns choice 2
    // into 1.
    if (qlxTcp && mode->Count() != 3) {
      mode->Set({modes[0], modes[1], modes[2]}, mode->Selected());
    } else if (!qlxTcp && mode->Count() == 3) {
      const int selected = mode->Selected();
      mode->Set({modes[0], modes[1]}, selected == 2 ? 1 : selected);
    }
    mode->setEnabled(!placeholder);
    // The placeholder row is fully locked, and protocol is chosen only once the mode is above
    // choice 0.
    protocol->setEnabled(!placeholder && mode->Selected() > 0);
  }
}

TRadioCell* TStartScanForm::NetworkRadio(int row, int column) const {
  if (column != ncMode && column != ncProtocol) return nullptr;
  return dynamic_cast<TRadioCell*>(networkGrid_->cellWidget(row, column));
}

int TStartScanForm::NetworkRowCount() const { return networkGrid_->rowCount(); }

QString TStartScanForm::NetworkText(int row, int column) const {
  if (const TRadioCell* radio = NetworkRadio(row, column)) return radio->SelectedText();
  const QTableWidgetItem* item = networkGrid_->item(row, column);
  return item ? item->text() : QString();
}

int TStartScanForm::NetworkChoice(int row, int column) const {
  const TRadioCell* radio = NetworkRadio(row, column);
  return radio ? radio->Selected() : -1;
}

int TStartScanForm::NetworkChoiceCount(int row, int column) const {
  const TRadioCell* radio = NetworkRadio(row, column);
  return radio ? radio->Count() : 0;
}

bool TStartScanForm::NetworkCellEnabled(int row, int column) const {
  if (const QWidget* widget = networkGrid_->cellWidget(row, column)) return widget->isEnabled();
  const QTableWidgetItem* item = networkGrid_->item(row, column);
  return item && (item->flags() & Qt::ItemIsEnabled);
}

void TStartScanForm::ChooseNetworkMode(int row, int choice) {
  if (TRadioCell* radio = NetworkRadio(row, ncMode)) radio->Choose(choice);
}

void TStartScanForm::ChooseNetworkProtocol(int row, int choice) {
  if (TRadioCell* radio = NetworkRadio(row, ncProtocol)) radio->Choose(choice);
}

// Applies text as if typed into a cell, then runs the edit handling at once instead of on the next
// event-loop turn.
void TStartScanForm::EditNetworkCell(int row, int column, const QString& text) {
  if (column != ncIp && column != ncPort) return;
  QTableWidgetItem* item = networkGrid_->item(row, column);
  if (!item) return;
  // What the port editor would accept: digits only, above 0.
  if (column == ncPort && row < networkGrid_->rowCount() - 1) {
    bool number = false;
    const int value = text.toInt(&number);
    if (!number || value <= 0) return;
  }
  // filling_ keeps itemChanged from queueing a second, deferred handling of this same edit.
  filling_ = true;
  item->setText(text);
  filling_ = false;
  NetworkCellEdited(row, column);
}

void TStartScanForm::NetworkCellEdited(int row, int column) {
  (void)column;
  // A row that a refill has removed, or one without a filled address, is ignored.
  if (row < 0 || row >= networkGrid_->rowCount() || !networkGrid_->item(row, ncFilledAddress)) return;
  const std::string filled = networkGrid_->item(row, ncFilledAddress)->text().toStdString();
  // The former values come from the hidden "ip:port" copy; without a colon the whole text is the
  // IP and the former port is empty.
  const std::size_t colon = filled.find(':');
  const std::string formerIp = filled.substr(0, colon);
  const std::string formerPort = colon == std::string::npos ? std::string() : filled.substr(colon + 1);
  const std::string newIp = NetworkText(row, ncIp).trimmed().toStdString();
  const std::string newPort = NetworkText(row, ncPort).trimmed().toStdString();
  const std::string file = settings_.ScanSettingsFileName();

  // Restores the former IP and port texts under filling_, so the undo is not handled as a new
  // edit.
  const auto putBack = [&] {
    filling_ = true;
    networkGrid_->item(row, ncIp)->setText(Q(formerIp));
    networkGrid_->item(row, ncPort)->setText(Q(formerPort));
    filling_ = false;
  };

  // A valid placeholder IP clears the row: its former entry, if any, is deleted and the grid
  // refilled. An unchanged IP and port, compared ignoring case, do nothing.
  if (IsValidIpAndPort(newIp + ":" + newPort)) {
    if (newIp == kPlaceholderIp) {
      if (scanSettings_.HasNetworkEntry(formerIp)) scanSettings_.DeleteNetworkEntry(file, formerIp);
      FillNetworkGrid();
    } else if (!linkcommon::EqualsIgnoringCase(newIp, formerIp) || !linkcommon::EqualsIgnoringCase(newPort, formerPort)) {
      // The two IP texts are compared by their IpToInt values, so two spellings that give the same
      // number count as the same address.
      const bool sameAddress = IpToInt(newIp) == IpToInt(formerIp);
      if (scanSettings_.HasNetworkEntry(newIp) && !sameAddress) {
        // Another row holds that address already; two entries of one address
        // would share one section of scan.ini, so the edit is undone.
        putBack();
      } else if (scanSettings_.HasNetworkEntry(newIp)) {
        TScanPortRec rec = scanSettings_.FindNetworkEntry(formerIp);
        rec.Port = static_cast<std::int32_t>(WholeNumber(newPort).value_or(kKtpTcpPort));
        rec.Address = IpToInt(newIp);
        scanSettings_.ReplaceNetworkEntry(file, formerIp, rec);
        FillNetworkGrid();
      } else {
        // A new address deletes the former entry, if any, and adds a fresh one, so mode and
        // protocol start from what AddNetworkEntry gives.
        if (scanSettings_.HasNetworkEntry(formerIp)) scanSettings_.DeleteNetworkEntry(file, formerIp);
        scanSettings_.AddNetworkEntry(newIp, newPort);
        FillNetworkGrid();
      }
    }
  } else if (scanSettings_.HasNetworkEntry(formerIp)) {
    settings_.MsgBox(5076, mkError, mbOK);
    scanSettings_.DeleteNetworkEntry(file, formerIp);
    FillNetworkGrid();
  } else {
    putBack();
  }
  // Runs after every case, including the put-back, so the enabling matches the grid as it now
  // stands.
  ApplyNetworkEnabling();
}

}  // namespace quorta::gui
