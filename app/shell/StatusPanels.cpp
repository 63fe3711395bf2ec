/*
 * Places two timed message labels and a progress bar inside one stretching strip added to a status
 * bar, and keeps their geometry in step with the bar. The constructor builds each label with its
 * own single-shot timer that empties it on timeout, adds the progress bar, and then watches resize
 * events of both the bar and the strip so that Relayout can recompute positions from
 * StatusPanelWidths. ShowMessage stops and restarts a panel's timer for each new text. The query
 * methods return empty, false, zero or null for panel numbers outside 0..1.
 */
#include "shell/StatusPanels.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

namespace quorta::inline gui {

// For a 400-pixel bar, twentieth is 20, so each message panel gets 179 and the progress bar 39;
// bars under 20 pixels give -1, which Relayout clamps to 0.
TStatusPanelWidths StatusPanelWidths(int statusBarWidth) {
  const int twentieth = statusBarWidth / 20;
  return {twentieth * 9 - 1, twentieth * 2 - 1};
}

TStatusPanels::TStatusPanels(QStatusBar& bar) : QObject(&bar), bar_(bar) {
  // The panels are placed by hand inside one stretching strip, so that their
  // widths follow the bar and never hold the window at a minimum width.
  strip_ = new QWidget(&bar);
  strip_->setObjectName(QStringLiteral("StatusPanelStrip"));
  // Keeps the strip at one text line plus six pixels; Relayout takes every panel's height from the
  // strip.
  strip_->setMinimumSize(0, bar.fontMetrics().height() + 6);
  bar.addWidget(strip_, 1);
  for (int i = 0; i < kPanelCount; ++i) {
    auto* label = new QLabel(strip_);
    label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    panels_[static_cast<std::size_t>(i)] = label;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(3000);
    // ShowMessage stops this timer before every change, so only the latest message's timeout
    // clears the label.
    connect(timer, &QTimer::timeout, label, [label] { label->clear(); });
    timers_[static_cast<std::size_t>(i)] = timer;
  }
  progress_ = new QProgressBar(strip_);
  progress_->setObjectName(QStringLiteral("StatusProgress"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setStyleSheet(QStringLiteral("QProgressBar { background: white; border: 1px solid grey; }"));
  // A resize of the bar changes the panel widths; a resize of the strip changes its height and the
  // room left for the progress bar.
  bar.installEventFilter(this);
  strip_->installEventFilter(this);
  Relayout();
}

void TStatusPanels::ShowMessage(int durationMs, int panel, const std::string& text) {
  if (panel < 0 || panel >= kPanelCount) return;
  QLabel* label = panels_[static_cast<std::size_t>(panel)];
  QTimer* timer = timers_[static_cast<std::size_t>(panel)];
  timer->stop();
  if (text.empty()) {
    label->clear();
    return;
  }
  const QString shown = QString::fromStdString(text);
  // The same text again keeps standing: its timer stays stopped.
  if (label->text() == shown) return;
  // A zero or negative duration becomes 1 ms, so the text clears almost at once instead of
  // standing.
  timer->setInterval(durationMs > 0 ? durationMs : 1);
  label->setText(shown);
  // Repaints immediately, so the text shows even before control returns to the event loop.
  bar_.repaint();
  timer->start();
}

void TStatusPanels::SetProgress(int position) {
  if (position < 0 || position > 100) return;
  progress_->setValue(position);
}

std::string TStatusPanels::PanelText(int panel) const {
  if (panel < 0 || panel >= kPanelCount) return {};
  return panels_[static_cast<std::size_t>(panel)]->text().toStdString();
}

bool TStatusPanels::TimerActive(int panel) const {
  return panel >= 0 && panel < kPanelCount && timers_[static_cast<std::size_t>(panel)]->isActive();
}

int TStatusPanels::TimerInterval(int panel) const {
  return panel >= 0 && panel < kPanelCount ? timers_[static_cast<std::size_t>(panel)]->interval() : 0;
}

QLabel* TStatusPanels::Panel(int panel) const {
  return panel >= 0 && panel < kPanelCount ? panels_[static_cast<std::size_t>(panel)] : nullptr;
}

void TStatusPanels::Relayout() {
  const TStatusPanelWidths widths = StatusPanelWidths(bar_.contentsRect().width());
  const int height = strip_->height();
  int left = 0;
  // Each panel starts one pixel after the previous one ends: at 400 pixels the panels start at 0
  // and 180, and the progress bar at 360.
  for (QLabel* label : panels_) {
    label->setGeometry(left, 0, std::max(0, widths.Message), height);
    left += std::max(0, widths.Message) + 1;
  }
  // The strip sits inside the bar's margins: the last panel ends at its edge.
  const int progressWidth = std::min(widths.Progress, strip_->width() - left);
  progress_->setGeometry(left, 2, std::max(0, progressWidth), std::max(0, height - 4));
}

bool TStatusPanels::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == &bar_ || watched == strip_) && event->type() == QEvent::Resize) Relayout();
  return QObject::eventFilter(watched, event);
}

}  // namespace quorta::gui
