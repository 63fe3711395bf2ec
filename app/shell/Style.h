#pragma once
// The ten visual styles of the program on Qt: every style runs on the Fusion
// widget style with a palette of its own and a small style sheet for the
// tool bars, tab bars and status bar. Style 0 is the program's own scheme;
// 1..9 evoke the named schemes of TProgSettings::StyleName.

#include <QPalette>
#include <QString>

class QWidget;

namespace quorta::inline gui {

inline constexpr int kStyleCount = 10;
// The style used for an index outside 0..9 (the factory style).
inline constexpr int kFallbackStyle = 9;

// The index itself when it is 0..9, else kFallbackStyle.
int ValidStyleIndex(int index);
// The style after the given one: 0..9, after 9 comes 0.
int NextStyleIndex(int index);

// The palette and the style sheet of a style (index as for ValidStyleIndex).
QPalette StylePalette(int index);
QString StyleSheet(int index);

// Applies the style to the whole application: Fusion, the style's palette as
// the application palette and its style sheet. Needs a QApplication.
void ApplyStyle(int index);
// Applies the style to one window and its children (its palette), for windows
// that are shown before or apart from the application-wide style.
void ApplyStyle(QWidget& window, int index);

}  // namespace quorta::gui
