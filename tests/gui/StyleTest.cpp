// The ten styles: each applies to the application (Fusion, its palette, its
// style sheet), each palette is its own and readable, indexes outside 0..9
// fall back to the factory style, and the names of the settings.

#include "tests/gui/GuiFixture.h"
#include "shell/Style.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

#include <cmath>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace quorta {
namespace {

// Relative luminance of an sRGB colour: each channel in 0..1 is linearised (small values divided
// by 12.92, the rest through the 2.4 power curve) and weighted, so white gives 1.0 and black 0.0.
double Luminance(const QColor& color) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// Lighter luminance over darker, each plus 0.05, so argument order does not matter; white on black
// gives (1.0 + 0.05) / (0.0 + 0.05) = 21, and equal colours give 1.
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(StyleTest, EveryStyleAppliesItsOwnPaletteAndSheet) {
  // The set drops duplicate tuples, so its final size counts the styles that differ in at least
  // one of these four colours.
  std::set<std::tuple<QRgb, QRgb, QRgb, QRgb>> seen;
  for (int index = 0; index < kStyleCount; ++index) {
    SCOPED_TRACE(index);
    ApplyStyle(index);
    // ApplyStyle must give the application a Fusion style child under this object name, and the
    // count below requires that applying style after style leaves only one such child.
    const QStyle* widgetStyle = qApp->findChild<QStyle*>(QStringLiteral("QuortaFusion"));
    ASSERT_NE(widgetStyle, nullptr);
    EXPECT_EQ(widgetStyle->name().toLower().toStdString(), "fusion");
    EXPECT_EQ(qApp->findChildren<QStyle*>(QStringLiteral("QuortaFusion")).size(), 1);
    const QPalette applied = QApplication::palette();
    const QPalette expected = StylePalette(index);
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Text, QPalette::Highlight}) {
      EXPECT_EQ(applied.color(role), expected.color(role));
    }
    EXPECT_EQ(qApp->styleSheet(), StyleSheet(index));
    EXPECT_TRUE(StyleSheet(index).contains(QStringLiteral("QToolBar")));
    seen.emplace(expected.color(QPalette::Window).rgb(), expected.color(QPalette::Button).rgb(),
                 expected.color(QPalette::Highlight).rgb(), expected.color(QPalette::Base).rgb());
  }
  // Ten distinct tuples are required: two styles may share some of the four colours but not all of
  // them.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kStyleCount));
}

TEST(StyleTest, TextStaysReadableInEveryStyle) {
  for (int index = 0; index < kStyleCount; ++index) {
    SCOPED_TRACE(index);
    const QPalette p = StylePalette(index);
    // Normal text needs a ratio of at least 7 against its background; highlighted text needs only
    // 3.
    EXPECT_GE(Contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 7.0);
    EXPECT_GE(Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 7.0);
    EXPECT_GE(Contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 7.0);
    EXPECT_GE(Contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 3.0);
    // Disabled cells look grey, apart from the enabled text.
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Active, QPalette::Text));
  }
}

TEST(StyleTest, IndexesOutsideTheRangeFallBackAndTheNextStyleWraps) {
  // Indexes below and above the range both land on 9, the factory style, so 42 gets the palette of
  // style 9.
  EXPECT_EQ(ValidStyleIndex(-1), 9);
  EXPECT_EQ(ValidStyleIndex(10), 9);
  EXPECT_EQ(ValidStyleIndex(0), 0);
  EXPECT_EQ(StylePalette(42), StylePalette(9));
  EXPECT_EQ(NextStyleIndex(0), 1);
  EXPECT_EQ(NextStyleIndex(8), 9);
  // The last style wraps to the first, and 77 also gives 0, the same as its fallback index 9
  // would.
  EXPECT_EQ(NextStyleIndex(9), 0);
  EXPECT_EQ(NextStyleIndex(77), 0);
}

TEST(StyleTest, AWindowTakesTheStylePalette) {
  QWidget window;
  // The overload taking a widget sets that window's palette; going from style 6 to 1 on one window
  // checks that the second call replaces the first.
  ApplyStyle(window, 6);
  EXPECT_EQ(window.palette().color(QPalette::Window), StylePalette(6).color(QPalette::Window));
  ApplyStyle(window, 1);
  EXPECT_EQ(window.palette().color(QPalette::Base), StylePalette(1).color(QPalette::Base));
}

TEST(StyleTest, StyleNamesFollowTheIndex) {
  testing::GuiProgram program;
  const char* names[] = {"VOVUVI dovov",           "Office 2003 Blue style",   "Office 2003 Silver style",
                         "Office 2003 Olive style", "Office 2003 Classic style", "Office 2007 Luna style",
                         "Office 2007 Obsidian style", "Office 2007 Silver style", "WindowsXP style",
                         "Whidbey style"};
  for (int index = 0; index < kStyleCount; ++index) {
    // Each index is stored in turn, and StyleName must return the name at the same position in the
    // array.
    program.settings->SetStyleIndex(index);
    EXPECT_EQ(program.settings->StyleName(), names[index]);
  }
}

}  // namespace
}  // namespace quorta
