/*
 * A modal window for editing a one-line comment. Execute resets the window through Open, filling
 * texts and the edit from the settings and the stored comment, then runs exec. OK, clicked or
 * entered with Enter, records kResultOK; done, reached by OK or by any other close, copies the
 * edit's text into comment_ and ends the dialog with resultCode_. A window closed without OK
 * therefore answers kResultClosed while its text is still kept.
 */
#include "shell/CommentForm.h"

#include "settings/ProgSettings.h"
#include "shell/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quorta::inline gui {
namespace {

constexpr int kMargin = 8;
constexpr int kWidth = 420;

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TCommentForm::TCommentForm(const TProgSettings& settings, std::string comment, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      settings_(settings),
      comment_(std::move(comment)) {
  setObjectName(QStringLiteral("CommentForm"));
  setModal(true);
  label_ = new QLabel(this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("cmAdvEdit"));
  okButton_ = new QPushButton(this);
  okButton_->setObjectName(QStringLiteral("OKAdvGlowButton"));
  // Enter reaches OK through the edit only, so that it never runs twice.
  okButton_->setAutoDefault(false);
  connect(edit_, &QLineEdit::returnPressed, this, [this] { OKClicked(); });
  connect(okButton_, &QPushButton::clicked, this, [this] { OKClicked(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);
  layout->addWidget(label_);
  layout->addWidget(edit_);
  layout->addLayout(buttons);
  // The window keeps its layout's size; the edit's minimum width makes it kWidth wide, since 404
  // plus two margins of 8 gives 420.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  edit_->setMinimumWidth(kWidth - 2 * kMargin);
}

int TCommentForm::Execute() {
  Open();
  exec();
  return resultCode_;
}

void TCommentForm::Open() {
  closed_ = false;
  // Each Execute starts out as closed, so only OK changes the answer.
  resultCode_ = kResultClosed;
  // Style and texts are applied again on every opening.
  ApplyStyle(*this, settings_.StyleIndex());
  setWindowTitle(Q(settings_.GetText(1079)));
  label_->setText(Q(settings_.GetText(1077) + ":"));
  okButton_->setText(Q(settings_.GetText(11000)));
  edit_->setText(Q(comment_));
  edit_->setFocus();
}

void TCommentForm::OKClicked() {
  resultCode_ = kResultOK;
  done(kResultOK);
}

void TCommentForm::done(int result) {
  (void)result;  // the window answers with its own result code
  // A second done in the same session does nothing, so the text is copied and the dialog ended
  // once.
  if (closed_) return;
  closed_ = true;
  comment_ = edit_->text().toStdString();
  // exec returns resultCode_, whatever result the caller passed in.
  QDialog::done(resultCode_);
}

}  // namespace quorta::gui
