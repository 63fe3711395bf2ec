/*
 * Runs one merge in a modal window. Open starts a TMergeFileThread over the settings' MergeFiles
 * and MergeTargetFile. A 500 ms timer's Tick copies the thread's progress into the bars until the
 * thread reports kMergeDone and has finished. A merged result closes the window accepted, keeping
 * the merged file's name. Any other result, a cancel included, is shown in an error box and closes
 * the window with kResultFailed. While the thread works, Cancel, Escape and the close button only
 * ask it to stop. ReleaseThread, run from done and the destructor, terminates the thread and waits
 * for it before destroying it.
 */
#include "shell/merge/MergeProgressForm.h"

#include "platform/UserInterface.h"
#include "settings/ProgSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace quorta::inline gui {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TMergeProgressForm::TMergeProgressForm(TProgSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("MergeProgressForm"));
  setModal(true);
  info_ = new QLabel(this);
  info_->setWordWrap(true);
  fileLabel_ = new QLabel(this);
  fileBar_ = new QProgressBar(this);
  totalLabel_ = new QLabel(this);
  totalBar_ = new QProgressBar(this);
  messages_ = new QListWidget(this);
  cancel_ = new QPushButton(this);
  timer_ = new QTimer(this);
  timer_->setInterval(500);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(info_);
  layout->addWidget(fileLabel_);
  layout->addWidget(fileBar_);
  layout->addWidget(totalLabel_);
  layout->addWidget(totalBar_);
  layout->addWidget(messages_, 1);
  layout->addLayout(buttons);
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClicked(); });
  connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

TMergeProgressForm::~TMergeProgressForm() { ReleaseThread(); }

void TMergeProgressForm::Open() {
  setWindowTitle(Q(settings_.GetText(2330)));
  info_->setText(Q(settings_.GetText(2331)));
  fileLabel_->setText(Q(settings_.GetText(2332)));
  totalLabel_->setText(Q(settings_.GetText(2333)));
  cancel_->setText(Q(settings_.GetText(2334)));
  messages_->clear();
  // An earlier thread is stopped and awaited before a new one replaces it.
  ReleaseThread();
  thread_ = std::make_unique<TMergeFileThread>(settings_, settings_.MergeFiles(), settings_.MergeTargetFile());
  thread_->OnStatus = [this](const std::string& text) {
    // Each status goes into the last row; a new row when that one holds text.
    if (messages_->count() == 0 || !messages_->item(messages_->count() - 1)->text().isEmpty())
      messages_->addItem(QString());
    messages_->item(messages_->count() - 1)->setText(Q(text));
  };
  thread_->Start();
  timer_->start();
}

int TMergeProgressForm::Execute() {
  Open();
  exec();
  return resultCode_;
}

bool TMergeProgressForm::Working() const { return thread_ && thread_->ReturnValue() != kMergeDone; }

int TMergeProgressForm::FileBar() const { return fileBar_->value(); }
int TMergeProgressForm::TotalBar() const { return totalBar_->value(); }

void TMergeProgressForm::Tick() {
  if (!thread_) return;
  fileBar_->setValue(thread_->FileProgress());
  totalBar_->setValue(thread_->TotalProgress());
  // The bars update on every tick; the window ends only when the thread both reports kMergeDone
  // and has finished running.
  if (thread_->ReturnValue() != kMergeDone || !thread_->Finished()) return;
  timer_->stop();
  QApplication::restoreOverrideCursor();
  // Anything but mrMerged, mrCancelled included, takes the failure path.
  if (thread_->Result() == mrMerged) {
    mergedFileName_ = thread_->MergedFileName();
    resultCode_ = kResultMerged;
    accept();
    return;
  }
  settings_.MsgBoxText(thread_->MessageText(), mkError, mbOK);
  resultCode_ = kResultFailed;
  QDialog::reject();
}

void TMergeProgressForm::CancelClicked() {
  if (!Working()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Setting mrCancelled is the stop request; the window then waits for Tick to see the thread end.
  thread_->SetResult(mrCancelled);
}

void TMergeProgressForm::reject() {
  // Escape and the close button cancel; the window stays until the thread ends.
  if (Working()) {
    CancelClicked();
    return;
  }
  QDialog::reject();
}

void TMergeProgressForm::closeEvent(QCloseEvent* event) {
  if (Working()) {
    CancelClicked();
    // Ignoring the event keeps the window open until Tick closes it.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TMergeProgressForm::done(int result) {
  // The timer stops first, so no Tick runs against a thread being released.
  timer_->stop();
  ReleaseThread();
  QDialog::done(result);
}

void TMergeProgressForm::ReleaseThread() {
  if (!thread_) return;
  thread_->Terminate();
  // Waits at most one hour; the thread object is destroyed afterwards either way.
  thread_->WaitFor(std::chrono::hours(1));
  thread_.reset();
}

}  // namespace quorta::gui
