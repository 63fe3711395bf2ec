/*
 * Lets the user put the files to merge in order. Open lists the settings' MergeFiles, and the rows
 * can be moved with the up and down buttons or by dragging. Next writes the rows back into
 * MergeFiles in their shown order and closes accepted with kResultNext. Cancel closes rejected
 * with kResultCancelled and leaves MergeFiles unchanged. Execute returns resultCode_ as
 * NextClicked or CancelClicked set it.
 */
#include "shell/merge/OrderMergeFilesForm.h"

#include "settings/ProgSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorta::inline gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TOrderMergeFilesForm::TOrderMergeFilesForm(TProgSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("OrderMergeFilesForm"));
  setModal(true);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  list_ = new QListWidget(this);
  // A row can be dragged to another place.
  list_->setDragDropMode(QAbstractItemView::InternalMove);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  up_ = new QPushButton(QStringLiteral("\u25B2"), this);
  down_ = new QPushButton(QStringLiteral("\u25BC"), this);
  next_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  auto* moves = new QVBoxLayout;
  moves->addStretch(1);
  moves->addWidget(up_);
  moves->addWidget(down_);
  moves->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(list_, 1);
  middle->addLayout(moves);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
  connect(up_, &QPushButton::clicked, this, [this] { UpClicked(); });
  connect(down_, &QPushButton::clicked, this, [this] { DownClicked(); });
  connect(next_, &QPushButton::clicked, this, [this] { NextClicked(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClicked(); });
}

void TOrderMergeFilesForm::Open() {
  setWindowTitle(Q(settings_.GetText(2340)));
  label_->setText(Q(settings_.GetText(2341)));
  up_->setToolTip(Q(settings_.GetText(2342)));
  down_->setToolTip(Q(settings_.GetText(2343)));
  next_->setText(Q(settings_.GetText(2344) + " >>"));
  cancel_->setText(Q(settings_.GetText(2345)));
  list_->clear();
  for (const auto& file : settings_.MergeFiles()) list_->addItem(Q(file));
  // Starts with the first row current so the move buttons work at once; on an empty list the call
  // does nothing.
  SetCurrentRow(0);
}

int TOrderMergeFilesForm::Execute() {
  Open();
  exec();
  return resultCode_;
}

std::vector<std::string> TOrderMergeFilesForm::Files() const {
  std::vector<std::string> files;
  for (int i = 0; i < list_->count(); ++i) files.push_back(list_->item(i)->text().toStdString());
  return files;
}

int TOrderMergeFilesForm::CurrentRow() const { return list_->currentRow(); }

void TOrderMergeFilesForm::SetCurrentRow(int row) {
  if (row >= 0 && row < list_->count()) list_->setCurrentRow(row);
}

// Moves the current row one place and keeps it current. With 3 rows, row 1 up gives to = 0: the
// item is taken out and reinserted at 0. Row 2 down gives to = 3, which is out of range, so
// nothing moves; the same holds when there is no current row.
void TOrderMergeFilesForm::MoveCurrent(int by) {
  const int row = list_->currentRow();
  const int to = row + by;
  if (row < 0 || to < 0 || to >= list_->count()) return;
  QListWidgetItem* item = list_->takeItem(row);
  list_->insertItem(to, item);
  // takeItem drops the current row, so it is set again to follow the moved item.
  list_->setCurrentRow(to);
}

void TOrderMergeFilesForm::UpClicked() { MoveCurrent(-1); }
void TOrderMergeFilesForm::DownClicked() { MoveCurrent(1); }

void TOrderMergeFilesForm::NextClicked() {
  // Only the order of the entries Open listed changes here; MergeFiles is also the list the
  // progress window builds its thread from.
  settings_.MergeFiles() = Files();
  resultCode_ = kResultNext;
  accept();
}

void TOrderMergeFilesForm::CancelClicked() {
  resultCode_ = kResultCancelled;
  reject();
}

}  // namespace quorta::gui
