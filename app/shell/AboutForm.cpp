/*
 * Builds the about dialog from the settings: the product title, the version and release, and the
 * file date, with labels taken from numbered texts. In splash mode it sets splash window flags,
 * shows the wait text and hides OK. A single-shot timer started on show then closes the dialog
 * through accept.
 */
#include "shell/AboutForm.h"

#include "settings/ProgSettings.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace quorta::inline gui {

namespace {
// GetText returns an empty string for an unknown id, so a missing text gives an empty label part.
QString Text(const TProgSettings& settings, int id) { return QString::fromStdString(settings.GetText(id)); }
}  // namespace

TAboutForm::TAboutForm(const TProgSettings& settings, bool splash, QWidget* parent)
    : QDialog(parent), splash_(splash) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QString::fromStdString(settings.ProductTitle()));
  // setWindowFlags replaces all flags, so the splash gets no title bar and stays above other
  // windows.
  if (splash) setWindowFlags(Qt::SplashScreen | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->setSpacing(10);

  titleLabel_ = new QLabel(QString::fromStdString(settings.ProductTitle()), this);
  QFont titleFont = titleLabel_->font();
  titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
  titleFont.setBold(true);
  titleLabel_->setFont(titleFont);
  layout->addWidget(titleLabel_);

  const TProgramVersion& version = settings.ProgramVersion();
  QString versionText = Text(settings, 2211) + QLatin1Char(' ') + QString::fromStdString(version.VersionText);
  // " R" and the release are appended only when there is release text, matching the product title.
  if (!version.ReleaseText.empty()) versionText += QStringLiteral(" R") + QString::fromStdString(version.ReleaseText);
  layout->addWidget(new QLabel(versionText, this));
  layout->addWidget(new QLabel(Text(settings, 5093) + QLatin1Char(' ') + QString::fromStdString(version.FileDateText), this));

  waitLabel_ = new QLabel(Text(settings, 5092), this);
  waitLabel_->setVisible(splash);
  layout->addWidget(waitLabel_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  okButton_ = new QPushButton(Text(settings, 11000), this);
  okButton_->setVisible(!splash);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(okButton_);
  layout->addLayout(buttons);
  setMinimumWidth(420);

  splashTimer_ = new QTimer(this);
  splashTimer_->setSingleShot(true);
  splashTimer_->setInterval(kSplashMs);
  // A timeout accepts the dialog just as OK would, so callers see the same result either way.
  connect(splashTimer_, &QTimer::timeout, this, &QDialog::accept);
}

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The timer starts here, not in the constructor, so the 2000 ms count from the moment the splash
  // appears; each show restarts it.
  if (splash_) splashTimer_->start();
}

}  // namespace quorta::gui
