/*
 * Builds and drives the modal window in which the user chooses the log files to merge and the
 * merged file's name. Each button runs a public method, so a test calling those methods takes the
 * user's path. Open loads texts, folders, the proposed target and the mode from the settings, and
 * starts a 200 ms timer that keeps the buttons' enabled state current. The choice lives in
 * chosen_, and the chosen list is rebuilt from it. NextClicked passes chosen_ and the target to
 * CheckMergeChoice, whose answer keeps the window open, closes it or runs the order window; done
 * writes folders and mode back to the settings once.
 */
#include "shell/merge/MergeLogsForm.h"

#include "datafiles/MergeSelection.h"
#include "settings/ProgSettings.h"
#include "shell/merge/OrderMergeFilesForm.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace quorta::inline gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Uses the error_code overload, so a missing or unreadable path gives false instead of throwing;
// an empty path is refused before any file system call.
bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

}  // namespace

TMergeLogsForm::TMergeLogsForm(TProgSettings& settings, std::function<bool(const std::string&)> isFileOpen,
                               QWidget* parent)
    : QDialog(parent), settings_(settings), isFileOpen_(std::move(isFileOpen)) {
  setObjectName(QStringLiteral("MergeLogsForm"));
  setModal(true);
  filesMode_ = new QRadioButton(this);
  folderMode_ = new QRadioButton(this);
  folder_ = new QLineEdit(this);
  browseFolder_ = new QPushButton(QStringLiteral("..."), this);
  types_ = new QComboBox(this);
  // Only the index of the chosen entry is used, through MergeFileMask, so this order must match
  // the masks MergeFileMask gives for indexes 0 to 4.
  types_->addItems({QStringLiteral("*.dat;*.csv;*.qlr;*.qlrx"), QStringLiteral("*.dat"), QStringLiteral("*.csv"),
                    QStringLiteral("*.qlr;*.qlrx"), QStringLiteral("*.*")});
  folderFiles_ = new QListWidget(this);
  folderFiles_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  chosenLabel_ = new QLabel(this);
  chosenList_ = new QListWidget(this);
  chosenList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  add_ = new QPushButton(this);
  remove_ = new QPushButton(this);
  targetLabel_ = new QLabel(this);
  target_ = new QLineEdit(this);
  browseTarget_ = new QPushButton(QStringLiteral("..."), this);
  next_ = new QPushButton(this);
  cancel_ = new QPushButton(this);
  timer_ = new QTimer(this);
  // UpdateButtons counts only chosen files that still exist on disk, so polling catches files
  // removed while the window is open.
  timer_->setInterval(200);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(browseFolder_);
  folderRow->addWidget(types_);
  auto* modeRow = new QHBoxLayout;
  modeRow->addWidget(filesMode_);
  modeRow->addWidget(folderMode_);
  modeRow->addStretch(1);
  auto* addRemove = new QVBoxLayout;
  addRemove->addStretch(1);
  addRemove->addWidget(add_);
  addRemove->addWidget(remove_);
  addRemove->addStretch(1);
  auto* lists = new QGridLayout;
  lists->addWidget(folderFiles_, 1, 0);
  lists->addLayout(addRemove, 1, 1);
  lists->addWidget(chosenLabel_, 0, 2);
  lists->addWidget(chosenList_, 1, 2);
  auto* targetRow = new QHBoxLayout;
  targetRow->addWidget(targetLabel_);
  targetRow->addWidget(target_, 1);
  targetRow->addWidget(browseTarget_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(next_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(modeRow);
  layout->addLayout(folderRow);
  layout->addLayout(lists, 1);
  layout->addLayout(targetRow);
  layout->addLayout(buttons);

  // A switch makes both radios emit toggled, one with false and one with true; acting only on true
  // runs SetFolderMode once per switch.
  connect(filesMode_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) SetFolderMode(false);
  });
  connect(folderMode_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) SetFolderMode(true);
  });
  connect(folder_, &QLineEdit::editingFinished, this, [this] { SetFolder(folder_->text().toStdString()); });
  connect(browseFolder_, &QPushButton::clicked, this, [this] {
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), folder_->text());
    if (!folder.isEmpty()) SetFolder(folder.toStdString());
  });
  // In folder mode the refresh also replaces the chosen files with the new type's matches.
  connect(types_, &QComboBox::currentIndexChanged, this, [this](int) { RefreshFolderFiles(); });
  connect(add_, &QPushButton::clicked, this, [this] { AddClicked(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveClicked(); });
  connect(browseTarget_, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, Q(settings_.GetText(2316)), target_->text(),
                                                      QStringLiteral("Quorta data files (*.dat);;All files (*)"));
    if (!name.isEmpty()) target_->setText(name);
  });
  connect(next_, &QPushButton::clicked, this, [this] { NextClicked(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClicked(); });
  connect(timer_, &QTimer::timeout, this, [this] { UpdateButtons(); });

  // Default order step: a modal order window on the stack, whose Execute result NextClicked passes
  // on as this window's result.
  RunOrderWindow = [this] {
    TOrderMergeFilesForm order(settings_, this);
    return order.Execute();
  };
}

TMergeLogsForm::~TMergeLogsForm() = default;

void TMergeLogsForm::Open() {
  setWindowTitle(Q(settings_.GetText(2310)));
  filesMode_->setText(Q(settings_.GetText(2311)));
  folderMode_->setText(Q(settings_.GetText(2312)));
  chosenLabel_->setText(Q(settings_.GetText(2313)));
  add_->setText(Q(settings_.GetText(2314)));
  remove_->setText(Q(settings_.GetText(2315)));
  targetLabel_->setText(Q(settings_.GetText(2316)));
  next_->setText(Q(settings_.GetText(2317) + " >>"));
  cancel_->setText(Q(settings_.GetText(2318)));

  // Start folder: the saved merge folder, else the data directory, else the default data folder;
  // each of the first two is kept only if it is an existing folder.
  std::string start = settings_.MrgOpenDir();
  if (!IsFolder(start)) start = settings_.DataDirectory();
  if (!IsFolder(start)) start = settings_.Paths().DefaultDataFolder();
  std::string targetFolder = settings_.MrgSaveDir();
  if (!IsFolder(targetFolder)) targetFolder = start;
  target_->setText(Q(ProposeMergeTarget(targetFolder, Now())));
  // The folder is set before the mode, because folder mode fills the chosen files from Folder().
  SetFolder(start);
  const bool folderMode = settings_.MrgDoSelectDir();
  (folderMode ? folderMode_ : filesMode_)->setChecked(true);
  // Checking a radio that is already checked emits no toggled signal, so the mode is applied here
  // directly as well.
  SetFolderMode(folderMode);
  UpdateButtons();
  timer_->start();
}

int TMergeLogsForm::Execute() {
  Open();
  exec();
  return resultCode_;
}

void TMergeLogsForm::SetFolder(const std::string& folder) {
  folder_->setText(Q(folder));
  RefreshFolderFiles();
}

std::string TMergeLogsForm::Folder() const { return folder_->text().toStdString(); }

void TMergeLogsForm::SetFolderMode(bool folderMode) {
  // Called directly, from Open or a test, it first brings the radios in line; that setChecked also
  // reaches SetFolderMode through the toggled connection, so the rest of this method can run
  // twice.
  if (folderMode_->isChecked() != folderMode) (folderMode ? folderMode_ : filesMode_)->setChecked(true);
  folderFiles_->setVisible(!folderMode);
  add_->setVisible(!folderMode);
  remove_->setVisible(!folderMode);
  // Each mode switch discards the earlier choice; folder mode then takes every matching file of
  // the folder.
  chosen_.clear();
  if (folderMode) chosen_ = MatchingFiles(Folder(), MergeFileMask(types_->currentIndex()));
  RefreshChosenList();
}

void TMergeLogsForm::SetTypeChoice(int choice) { types_->setCurrentIndex(choice); }

void TMergeLogsForm::RefreshFolderFiles() {
  folderFiles_->clear();
  const auto files = MatchingFiles(Folder(), MergeFileMask(types_->currentIndex()));
  for (const auto& file : files) folderFiles_->addItem(Q(std::filesystem::path(file).filename().string()));
  // In files mode the chosen files stay as they are, so files added from earlier folders are kept.
  if (folderMode_->isChecked()) {
    chosen_ = files;
    RefreshChosenList();
  }
}

std::vector<std::string> TMergeLogsForm::FolderFiles() const {
  std::vector<std::string> names;
  for (int i = 0; i < folderFiles_->count(); ++i) names.push_back(folderFiles_->item(i)->text().toStdString());
  return names;
}

void TMergeLogsForm::SelectFolderFiles(const std::vector<std::string>& names) {
  for (int i = 0; i < folderFiles_->count(); ++i) {
    QListWidgetItem* item = folderFiles_->item(i);
    item->setSelected(std::find(names.begin(), names.end(), item->text().toStdString()) != names.end());
  }
}

void TMergeLogsForm::RefreshChosenList() {
  chosenList_->clear();
  for (const auto& file : chosen_) chosenList_->addItem(Q(file));
}

void TMergeLogsForm::SetTarget(const std::string& target) { target_->setText(Q(target)); }

std::string TMergeLogsForm::Target() const { return target_->text().toStdString(); }

void TMergeLogsForm::AddClicked() {
  std::vector<std::string> selected;
  for (const QListWidgetItem* item : folderFiles_->selectedItems())
    selected.push_back((std::filesystem::path(Folder()) / item->text().toStdString()).string());
  AddChosenFiles(chosen_, selected);
  RefreshChosenList();
}

void TMergeLogsForm::SelectChosenRows(const std::vector<int>& rows) {
  for (int i = 0; i < chosenList_->count(); ++i)
    chosenList_->item(i)->setSelected(std::find(rows.begin(), rows.end(), i) != rows.end());
}

void TMergeLogsForm::RemoveClicked() {
  std::vector<std::string> kept;
  for (int i = 0; i < chosenList_->count(); ++i)
    if (!chosenList_->item(i)->isSelected()) kept.push_back(chosen_[static_cast<std::size_t>(i)]);
  chosen_ = std::move(kept);
  RefreshChosenList();
}

void TMergeLogsForm::UpdateButtons() {
  add_->setEnabled(folderFiles_->count() > 0);
  std::error_code error;
  // Files that no longer exist, or whose check fails, are not counted. For example, three chosen
  // files with one deleted give 2, so Next stays enabled; with two deleted they give 1, and only
  // Remove is enabled.
  const auto existing = std::count_if(chosen_.begin(), chosen_.end(),
                                      [&](const std::string& f) { return std::filesystem::exists(f, error); });
  remove_->setEnabled(existing >= 1);
  next_->setEnabled(existing >= 2);
}

bool TMergeLogsForm::AddEnabled() const { return add_->isEnabled(); }
bool TMergeLogsForm::RemoveEnabled() const { return remove_->isEnabled(); }
bool TMergeLogsForm::NextEnabled() const { return next_->isEnabled(); }

void TMergeLogsForm::NextClicked() {
  // Stay keeps the window open with the choice unchanged. TimeOrdered closes it with kResultNext.
  // NeedsOrder closes it with whatever the order window returns; without an order step, that
  // counts as cancelled.
  switch (CheckMergeChoice(settings_, chosen_, Target(), isFileOpen_)) {
    case TMergeNext::Stay: return;
    case TMergeNext::TimeOrdered: Finish(kResultNext); return;
    case TMergeNext::NeedsOrder: Finish(RunOrderWindow ? RunOrderWindow() : kResultCancelled); return;
  }
}

void TMergeLogsForm::CancelClicked() { Finish(kResultCancelled); }

void TMergeLogsForm::Finish(int result) {
  resultCode_ = result;
  // Only kResultNext counts as accepted; kResultCancelled or any other result of the order window
  // rejects.
  done(result == kResultNext ? QDialog::Accepted : QDialog::Rejected);
}

void TMergeLogsForm::done(int result) {
  // The saving runs once even if done is called again. Escape reaches here through reject with
  // resultCode_ untouched, so kResultCancelled unless Finish set it.
  if (!finished_) {
    finished_ = true;
    timer_->stop();
    // Folders are stored only if they exist, so a mistyped path does not replace the saved one;
    // the target's folder is its parent path.
    if (IsFolder(Folder())) settings_.SetMrgOpenDir(Folder());
    const std::string targetFolder = std::filesystem::path(Target()).parent_path().string();
    if (IsFolder(targetFolder)) settings_.SetMrgSaveDir(targetFolder);
    settings_.SetMrgDoSelectDir(folderMode_->isChecked());
  }
  QDialog::done(result);
}

}  // namespace quorta::gui
