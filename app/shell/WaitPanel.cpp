/*
 * Builds the panel without a layout manager. The constructor creates a label, a two-column table
 * (icon, text), a progress bar and the Abort button. Layout places them by pixel arithmetic on
 * each resize and on each Begin. AddLine fills an empty last row or appends one, and ResetLines
 * starts the table over with a bold header row. The icon kind of a row is also kept in the
 * UserRole data of its first cell.
 */
#include "shell/WaitPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>

namespace quorta::inline gui {
namespace {

constexpr int kIconColumnWidth = 32;
constexpr int kMargin = 8;
constexpr int kIconSize = 16;

}  // namespace

TWaitPanel::TWaitPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("WaitPanel");
  label_ = new QLabel(this);
  lines_ = new QTableWidget(0, 2, this);
  lines_->horizontalHeader()->hide();
  lines_->verticalHeader()->hide();
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->setSelectionMode(QAbstractItemView::NoSelection);
  lines_->setShowGrid(false);
  lines_->setIconSize(QSize(kIconSize, kIconSize));
  lines_->horizontalHeader()->setStretchLastSection(true);
  progressBar_ = new QProgressBar(this);
  progressBar_->setRange(0, 100);
  progressBar_->setTextVisible(false);
  abortButton_ = new QPushButton(this);
  QObject::connect(abortButton_, &QPushButton::clicked, this, [this] {
    if (OnAbort) OnAbort();
  });
}

void TWaitPanel::Begin(const std::string& text) {
  progressBar_->setValue(0);
  label_->setText(QString::fromStdString(text));
  // The new text can change the label's height, which moves everything below it.
  Layout();
}

QIcon TWaitPanel::Icon(int kind) const {
  switch (kind) {
    case wikDone:
      return style()->standardIcon(QStyle::SP_DialogApplyButton);
    case wikInfo:
      return style()->standardIcon(QStyle::SP_MessageBoxInformation);
    case wikWarning:
      return style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case wikError:
      return style()->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
      return {};
  }
}

void TWaitPanel::AddLine(const std::string& text, int iconKind) {
  int row = lines_->rowCount() - 1;
  const QTableWidgetItem* last = row >= 0 ? lines_->item(row, 1) : nullptr;
  // A row is reused when its text cell is missing or empty. For example, after ResetLines("Scan",
  // "") the next AddLine fills row 1 instead of adding row 2.
  if (row < 0 || (last && !last->text().isEmpty())) {
    row = lines_->rowCount();
    lines_->insertRow(row);
  }
  lines_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(text)));
  auto* icon = new QTableWidgetItem;
  // Kinds outside wikDone..wikError get no icon, but the kind is still stored on the cell.
  if (iconKind >= wikDone && iconKind <= wikError) icon->setIcon(Icon(iconKind));
  icon->setData(Qt::UserRole, iconKind);
  lines_->setItem(row, 0, icon);
  lines_->scrollToBottom();
  // repaint paints at once, where update would wait for the event loop.
  lines_->repaint();
}

void TWaitPanel::ResetLines(const std::string& header, const std::string& first) {
  lines_->setRowCount(2);
  for (int row = 0; row < 2; ++row) {
    lines_->setItem(row, 0, new QTableWidgetItem);
    lines_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(row == 0 ? header : first)));
  }
  QFont bold = lines_->font();
  bold.setBold(true);
  lines_->item(0, 1)->setFont(bold);
}

void TWaitPanel::SetProgress(int percent) { progressBar_->setValue(percent); }

void TWaitPanel::SetAbortText(const std::string& text) { abortButton_->setText(QString::fromStdString(text)); }

void TWaitPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

// The text at the top left, the lines below it across the panel, the Abort
// button under them at the right and the progress bar beside it.
void TWaitPanel::Layout() {
  const int width = this->width();
  const int height = this->height();
  label_->adjustSize();
  label_->move(kMargin, kMargin);
  const QSize buttonSize = abortButton_->sizeHint();
  // geometry().bottom() is the last pixel row of the label, so 1 is added to start below it.
  const int linesTop = label_->geometry().bottom() + 1 + kMargin;
  const int linesWidth = std::max(0, width - 2 * kMargin);
  // Each size is clamped at 0, so a panel smaller than its margins gives empty sizes instead of
  // negative ones.
  const int linesHeight = std::max(0, height - linesTop - buttonSize.height() - 2 * kMargin);
  lines_->setGeometry(kMargin, linesTop, linesWidth, linesHeight);
  lines_->setColumnWidth(0, kIconColumnWidth);
  lines_->setColumnWidth(1, std::max(0, linesWidth - kIconColumnWidth - 2));
  const int buttonTop = linesTop + linesHeight + kMargin;
  // The button's right edge lines up with the table's. With a width of 400, linesWidth is 384, and
  // an 80-pixel button starts at x = 8 + 384 - 80 = 312.
  abortButton_->setGeometry(kMargin + linesWidth - buttonSize.width(), buttonTop, buttonSize.width(),
                            buttonSize.height());
  const int barHeight = progressBar_->sizeHint().height();
  // The bar is centred on the button's height and ends one margin before it. In the same example
  // its width is 384 - 80 - 8 = 296, so it ends at 304.
  progressBar_->setGeometry(kMargin, buttonTop + (buttonSize.height() - barHeight) / 2,
                            std::max(0, linesWidth - buttonSize.width() - kMargin), barHeight);
}

}  // namespace quorta::gui
