/*
 * A widget that pairs a table view over TDataGridModel with a search bar that starts hidden. The
 * constructor names the bar's controls, and ApplyTexts later finds them by those names to set
 * their language texts. Searching walks the cells in row-major order from the current cell.
 * Highlighting is passed to the model and applies only while the bar is open and highlight-all is
 * checked; every control that affects it calls UpdateHighlight.
 */
#include "shell/DataGridPanel.h"

#include "settings/ProgSettings.h"
#include "shell/DataGridModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quorta::inline gui {
namespace {

// The default column width is also the minimum for the record-number column in AutoSizeColumns.
constexpr int kDefaultColumnWidth = 80;
constexpr int kRowHeight = 21;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TDataGridPanel::TDataGridPanel(TProgSettings& settings, const TMeasDataHandler& handler, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  grid_ = new QTableView(this);
  // The model is parented to the grid, so Qt deletes it with the view.
  model_ = new TDataGridModel(handler, grid_);
  grid_->setModel(model_);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->verticalHeader()->setVisible(false);
  // Fixed-height rows of kRowHeight pixels, which the user cannot resize.
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->horizontalHeader()->setDefaultSectionSize(kDefaultColumnWidth);
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->setWordWrap(false);
  // The view emits customContextMenuRequested instead of showing a default menu.
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(grid_);

  searchBar_ = new QWidget(this);
  auto* bar = new QHBoxLayout(searchBar_);
  bar->setContentsMargins(4, 2, 4, 2);
  auto* label = new QLabel(searchBar_);
  // ApplyTexts looks up these controls by their object names.
  label->setObjectName(QStringLiteral("findLabel"));
  searchEdit_ = new QLineEdit(searchBar_);
  auto* next = new QToolButton(searchBar_);
  next->setObjectName(QStringLiteral("findNext"));
  auto* previous = new QToolButton(searchBar_);
  previous->setObjectName(QStringLiteral("findPrevious"));
  auto* close = new QToolButton(searchBar_);
  close->setObjectName(QStringLiteral("findClose"));
  close->setText(QStringLiteral("x"));
  matchCase_ = new QCheckBox(searchBar_);
  matchCase_->setObjectName(QStringLiteral("findMatchCase"));
  highlightAll_ = new QToolButton(searchBar_);
  highlightAll_->setObjectName(QStringLiteral("findHighlightAll"));
  highlightAll_->setCheckable(true);
  bar->addWidget(close);
  bar->addWidget(label);
  bar->addWidget(searchEdit_, 1);
  bar->addWidget(next);
  bar->addWidget(previous);
  bar->addWidget(highlightAll_);
  bar->addWidget(matchCase_);
  layout->addWidget(searchBar_);
  searchBar_->hide();
  connect(next, &QToolButton::clicked, this, [this] { FindNextFromBar(true); });
  connect(previous, &QToolButton::clicked, this, [this] { FindNextFromBar(false); });
  connect(searchEdit_, &QLineEdit::returnPressed, this, [this] { FindNextFromBar(true); });
  connect(searchEdit_, &QLineEdit::textChanged, this, [this] { UpdateHighlight(); });
  connect(matchCase_, &QCheckBox::toggled, this, [this] { UpdateHighlight(); });
  connect(highlightAll_, &QToolButton::toggled, this, [this] { UpdateHighlight(); });
  // Closing the bar also clears the highlight, because UpdateHighlight then sees the bar hidden.
  connect(close, &QToolButton::clicked, this, [this] {
    searchBar_->hide();
    UpdateHighlight();
  });
  auto* find = new QShortcut(QKeySequence::Find, this);
  // The shortcut fires only while focus is inside this panel, so each page's grid has its own.
  find->setContext(Qt::WidgetWithChildrenShortcut);
  connect(find, &QShortcut::activated, this, [this] { ToggleSearchBar(); });
}

void TDataGridPanel::ApplyTexts() {
  // The numbers are indexes into the program's language texts.
  searchBar_->findChild<QLabel*>(QStringLiteral("findLabel"))->setText(Q(settings_.GetText(220)));
  auto* next = searchBar_->findChild<QToolButton*>(QStringLiteral("findNext"));
  next->setText(Q(settings_.GetText(221)));
  next->setToolTip(Q(settings_.GetText(225)));
  auto* previous = searchBar_->findChild<QToolButton*>(QStringLiteral("findPrevious"));
  previous->setText(Q(settings_.GetText(222)));
  previous->setToolTip(Q(settings_.GetText(226)));
  searchBar_->findChild<QToolButton*>(QStringLiteral("findClose"))->setToolTip(Q(settings_.GetText(224)));
  matchCase_->setText(Q(settings_.GetText(223)));
  highlightAll_->setText(Q(settings_.GetText(227)));
}

// Width is the widest line of the remembered text in the grid font, compared with both header
// lines in the header font, plus 16 pixels. For example, 60 pixels becomes 76, and column 0 is
// raised to 80. The remembered text grows only with cells that have been painted.
void TDataGridPanel::AutoSizeColumns() {
  const QFontMetrics metrics(grid_->font());
  for (int column = 0; column < model_->columnCount(); ++column) {
    int width = 0;
    const QString text = Q(model_->RememberedText(column));
    for (const QString& line : text.split(QLatin1Char('\n'))) width = std::max(width, metrics.horizontalAdvance(line));
    const QFontMetrics headerMetrics(grid_->horizontalHeader()->font());
    for (const QString& line : {Q(model_->CellText(column, 0)), Q(model_->CellText(column, 1))}) {
      width = std::max(width, headerMetrics.horizontalAdvance(line));
    }
    grid_->setColumnWidth(column, std::max(width + 16, column == 0 ? kDefaultColumnWidth : 0));
  }
}

void TDataGridPanel::ToggleSearchBar() {
  // The highlight is updated after the toggle so marked cells appear and vanish with the bar.
  searchBar_->setVisible(!searchBar_->isVisible());
  if (searchBar_->isVisible()) searchEdit_->setFocus();
  UpdateHighlight();
}

bool TDataGridPanel::FindNextFromBar(bool forward) {
  return FindText(searchEdit_->text().toStdString(), forward, matchCase_->isChecked());
}

void TDataGridPanel::UpdateHighlight() {
  // Only an open bar marks cells: closed, the grid shows its own colours.
  const bool on = highlightAll_->isChecked() && !searchBar_->isHidden();
  model_->SetHighlightedText(on ? searchEdit_->text().toStdString() : std::string(), matchCase_->isChecked());
}

bool TDataGridPanel::SearchBarShown() const { return !searchBar_->isHidden(); }

// Each cell gets the number row * columns + column. Without a current cell the start is -1, so a
// forward search begins at cell 0. For example, with 3×4 cells and current (1,3), the start is 7:
// step 1 tests cell 8, at row 2, column 0, and step 5 wraps to cell 0. With a current cell, that
// cell is tested last, at step `cells`.
bool TDataGridPanel::FindText(const std::string& text, bool forward, bool matchCase) {
  const int rows = model_->rowCount();
  const int columns = model_->columnCount();
  if (text.empty() || rows == 0 || columns == 0) return false;
  const QString needle = Q(text);
  const Qt::CaseSensitivity sensitivity = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const QModelIndex current = grid_->currentIndex();
  const long long cells = static_cast<long long>(rows) * columns;
  long long start = current.isValid() ? static_cast<long long>(current.row()) * columns + current.column() : -1;
  for (long long step = 1; step <= cells; ++step) {
    long long cell = forward ? start + step : start - step;
    // The double modulo keeps backward steps that go below zero within 0..cells-1.
    cell = ((cell % cells) + cells) % cells;
    const int row = static_cast<int>(cell / columns);
    const int column = static_cast<int>(cell % columns);
    if (grid_->isColumnHidden(column)) continue;
    // CellText counts the two header lines as rows, so model row r is grid row r + 2.
    if (Q(model_->CellText(column, row + 2)).contains(needle, sensitivity)) {
      grid_->setCurrentIndex(model_->index(row, column));
      grid_->scrollTo(model_->index(row, column));
      return true;
    }
  }
  return false;
}

// A hidden or out-of-range record leaves the selection unchanged.
void TDataGridPanel::SelectRecord(int record) {
  const int row = model_->RowOfRecord(record);
  if (row < 0) return;
  grid_->selectRow(row);
  grid_->scrollTo(model_->index(row, 0));
}

// Channels map to columns through ChannelColumn, so the result follows the model's current layout.
std::vector<int> TDataGridPanel::ShownChannels(int channelCount) const {
  std::vector<int> channels;
  for (int c = 0; c < channelCount; ++c) {
    if (!grid_->isColumnHidden(model_->ChannelColumn(c))) channels.push_back(c);
  }
  return channels;
}

}  // namespace quorta::gui
