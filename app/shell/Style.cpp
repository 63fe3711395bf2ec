#include "shell/Style.h"

#include <QApplication>
#include <QColor>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <array>

namespace quorta::inline gui {
namespace {

// The colours a style is made of; the palette and the style sheet are
// derived from them.
struct TStyleColors {
  const char* window;       // window and dialog background
  const char* base;         // editors, grids, lists
  const char* alternate;    // every other grid row
  const char* button;       // buttons, headers, tabs
  const char* text;         // text on window, base and buttons
  const char* highlight;    // selection
  const char* highlightedText;
  const char* barTop;       // tool bar, menu bar and status bar gradient
  const char* barBottom;
  const char* link;
};

// 0 the program's own scheme (light grey with a teal accent); 1..4 the 2003
// schemes Blue, Silver, Olive, Classic; 5..7 the 2007 schemes Luna,
// Obsidian (dark), Silver; 8 the XP scheme; 9 Whidbey.
constexpr std::array<TStyleColors, kStyleCount> kStyles = {{
    {"#eef1f2", "#ffffff", "#f2f6f7", "#e1e7e9", "#1d2426", "#1f7a80", "#ffffff", "#f7fafa", "#d7e1e3", "#16676c"},
    {"#d9e6f5", "#ffffff", "#eef4fb", "#c4d9f3", "#10243e", "#316ac5", "#ffffff", "#e3effd", "#9ebfeb", "#1f4e9c"},
    {"#e8e8ef", "#ffffff", "#f3f3f7", "#d7d7e2", "#1e1e2a", "#62628a", "#ffffff", "#f4f4f8", "#b9b9cc", "#45457a"},
    {"#e7ebd2", "#ffffff", "#f3f5e8", "#d6dfb5", "#232a10", "#6a7d33", "#ffffff", "#f2f6e2", "#b8c78e", "#4d5e1f"},
    {"#d4d0c8", "#ffffff", "#efede8", "#d4d0c8", "#000000", "#0a246a", "#ffffff", "#e4e1da", "#c2bdb2", "#0a246a"},
    {"#dfe9f5", "#ffffff", "#f0f5fb", "#cadcf0", "#15283f", "#3d6db5", "#ffffff", "#e9f1fb", "#aecbeb", "#2a5595"},
    {"#3b3d40", "#2a2b2d", "#323336", "#4a4c50", "#eeeeee", "#e0a030", "#1a1a1a", "#55575b", "#2e2f32", "#f0b850"},
    {"#eff1f4", "#ffffff", "#f6f7f9", "#dfe3e8", "#1f262e", "#5a6b80", "#ffffff", "#f8f9fb", "#cdd3db", "#3f5166"},
    {"#ece9d8", "#ffffff", "#f6f4ea", "#e3dfc9", "#000000", "#316ac5", "#ffffff", "#f3f1e4", "#d6d0b4", "#0b3d91"},
    {"#f4f3ee", "#ffffff", "#f8f7f3", "#e6e4d8", "#1b1b1b", "#4a6ea9", "#ffffff", "#fbfaf6", "#dbd8c8", "#33548a"},
}};

// Object name of the widget style every style runs on.
constexpr const char* kWidgetStyleName = "QuortaFusion";

const TStyleColors& ColorsOf(int index) { return kStyles[static_cast<std::size_t>(ValidStyleIndex(index))]; }

}  // namespace

int ValidStyleIndex(int index) { return index >= 0 && index < kStyleCount ? index : kFallbackStyle; }

int NextStyleIndex(int index) { return (ValidStyleIndex(index) + 1) % kStyleCount; }

QPalette StylePalette(int index) {
  const TStyleColors& c = ColorsOf(index);
  const QColor window(c.window);
  const QColor button(c.button);
  const QColor text(c.text);
  QPalette palette(button, window);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, QColor(c.base));
  palette.setColor(QPalette::AlternateBase, QColor(c.alternate));
  palette.setColor(QPalette::ToolTipBase, QColor(c.base));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::PlaceholderText, QColor(c.text).lighter(window.lightness() > 128 ? 250 : 60));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, button);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::BrightText, Qt::red);
  palette.setColor(QPalette::Highlight, QColor(c.highlight));
  palette.setColor(QPalette::HighlightedText, QColor(c.highlightedText));
  palette.setColor(QPalette::Link, QColor(c.link));
  palette.setColor(QPalette::LinkVisited, QColor(c.link).darker(130));
  // Disabled cells and captions turn grey against whatever background.
  const QColor disabled = window.lightness() > 128 ? QColor("#8a8a8a") : QColor("#7c7c7c");
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, disabled);
  }
  palette.setColor(QPalette::Disabled, QPalette::Base, window);
  return palette;
}

QString StyleSheet(int index) {
  const TStyleColors& c = ColorsOf(index);
  const QString gradient =
      QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)").arg(c.barTop, c.barBottom);
  return QStringLiteral(
             "QToolBar { background: %1; border: none; spacing: 2px; }\n"
             "QMenuBar { background: %1; }\n"
             "QStatusBar { background: %1; color: %2; }\n"
             "QStatusBar::item { border: none; }\n"
             "QTabWidget::pane { border: 1px solid %3; }\n"
             "QTabBar::tab { background: %4; color: %2; border: 1px solid %3; border-bottom: none;"
             " padding: 4px 12px; margin-right: 2px; }\n"
             "QTabBar::tab:selected { background: %5; }\n"
             "QTabBar::tab:!selected:hover { background: %6; }\n")
      .arg(gradient, QString(c.text), QColor(c.barBottom).darker(115).name(), QString(c.button), QString(c.base),
           QString(c.barTop));
}

void ApplyStyle(int index) {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) return;  // no window system, nothing to style
  // With a style sheet in place the application's style is a wrapper around
  // the real one, so the Fusion style is found by its name among the
  // application's children (QApplication takes ownership of it).
  if (!application->findChild<QStyle*>(QLatin1String(kWidgetStyleName), Qt::FindDirectChildrenOnly)) {
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    fusion->setObjectName(QLatin1String(kWidgetStyleName));
    QApplication::setStyle(fusion);
  }
  QApplication::setPalette(StylePalette(index));
  application->setStyleSheet(StyleSheet(index));
}

void ApplyStyle(QWidget& window, int index) { window.setPalette(StylePalette(index)); }

}  // namespace quorta::gui
