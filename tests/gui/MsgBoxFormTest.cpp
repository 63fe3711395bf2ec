// The message box: buttons of the bit set with their captions and results,
// closing without a button, the icon of each kind, the HTML text, the
// layout rules and the fade-in; and one modal run answered by a timer.

#include "tests/gui/GuiFixture.h"
#include "shell/MsgBoxForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace quorta {
namespace {

// Checks the message box built by Prepare from a request: each button's caption and result, which
// buttons are visible and where, closing without a button, the icon for each kind, the HTML text
// and the box's size. It also checks the fade-in and one modal run through the static Show.
// ButtonCase ties each button bit to the result code it yields and the text id of its caption.
// kButtons covers the eight bits and serves both the caption test and the visibility count. In the
// modal run, a repeating QTimer plays the user, and a single-shot timer closes any box still open
// after 10 s.
struct ButtonCase {
  int bit;
  int result;
  int textId;
};

constexpr ButtonCase kButtons[] = {
    {mbYes, mrYes, 11002},       {mbNo, mrNo, 11003},         {mbOK, mrOK, 11000},
    {mbCancel, mrCancel, 11001}, {mbAbort, mrAbort, 11006},   {mbRetry, mrRetry, 11004},
    {mbIgnore, mrIgnore, 11005}, {mbHelp, mrHelp, 11007},
};

class MsgBoxFormTest : public ::testing::Test {
 protected:
  // The caption is always the product title, which the HTML test compares with the window title.
  TMessageBoxRequest Request(const std::string& text, int kind, int buttons) const {
    TMessageBoxRequest request;
    request.caption = program.settings->ProductTitle();
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    return request;
  }

  testing::GuiProgram program;
};

TEST_F(MsgBoxFormTest, EachButtonHasItsCaptionAndResult) {
  for (const ButtonCase& c : kButtons) {
    SCOPED_TRACE(c.bit);
    TMsgBoxForm box(*program.settings);
    // Each box gets a set with a single bit, so only that button is shown.
    box.Prepare(Request("Question", mkConfirmation, c.bit));
    QPushButton* button = box.Button(c.bit);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), program.settings->GetText(c.textId));
    EXPECT_FALSE(button->text().isEmpty());
    EXPECT_FALSE(button->isHidden());
    button->click();
    EXPECT_EQ(box.ResultCode(), c.result);
    // The pressed button's result is both the form's ResultCode and the dialog's own result().
    EXPECT_EQ(box.result(), c.result);
    // While (and after) it closes no button can be pressed again.
    EXPECT_FALSE(button->isEnabled());
  }
}

TEST_F(MsgBoxFormTest, OnlyTheButtonsOfTheSetAreVisibleRightToLeft) {
  const struct {
    int buttons;
    std::vector<int> visibleLeftToRight;
  } cases[] = {
      {mbOK, {mbOK}},
      {mbYes | mbNo, {mbYes, mbNo}},
      {mbYes | mbNo | mbCancel, {mbYes, mbNo, mbCancel}},
      {mbAbort | mbRetry | mbIgnore | mbHelp, {mbAbort, mbRetry, mbIgnore, mbHelp}},
      // A set without any known button still offers a way out.
      {0, {mbOK}},
      {4096, {mbOK}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons);
    TMsgBoxForm box(*program.settings);
    box.Prepare(Request("Text", mkWarning, c.buttons));
    int visible = 0;
    // Button must return a widget for every one of the eight bits, shown or hidden, so that the
    // count can call isHidden on each.
    for (const ButtonCase& b : kButtons) visible += box.Button(b.bit)->isHidden() ? 0 : 1;
    EXPECT_EQ(visible, static_cast<int>(c.visibleLeftToRight.size()));
    // The rightmost starts 143 pixels from the right edge, the others 143 apart.
    const int n = static_cast<int>(c.visibleLeftToRight.size());
    for (int i = 0; i < n; ++i) {
      const QPushButton* button = box.Button(c.visibleLeftToRight[static_cast<std::size_t>(i)]);
      EXPECT_FALSE(button->isHidden());
      // With n = 3 visible buttons, Yes sits at width − 3·pitch, No at width − 2·pitch and Cancel
      // at width − pitch. The set order is also the left-to-right order.
      EXPECT_EQ(button->x(), box.width() - TMsgBoxForm::kButtonPitch * (n - i));
      EXPECT_EQ(button->y(), TMsgBoxForm::kButtonTop);
    }
  }
}

TEST_F(MsgBoxFormTest, ClosingWithoutAButtonGivesCancelAndDisablesTheButtons) {
  TMsgBoxForm box(*program.settings);
  box.Prepare(Request("Close me", mkInformation, mbYes | mbNo));
  box.reject();  // Escape or the window's close box
  EXPECT_EQ(box.ResultCode(), mrCancel);
  EXPECT_EQ(box.result(), mrCancel);
  EXPECT_FALSE(box.Button(mbYes)->isEnabled());
  EXPECT_FALSE(box.Button(mbNo)->isEnabled());
  // A click that arrives while it closes changes nothing.
  box.Button(mbYes)->click();
  EXPECT_EQ(box.ResultCode(), mrCancel);
}

TEST_F(MsgBoxFormTest, TextIsHtmlWithLineBreaksBesideTheIcon) {
  TMsgBoxForm box(*program.settings);
  // Both "\n" and "\r\n" become <br>, while markup in the text is passed through unchanged.
  box.Prepare(Request("First line\nSecond <b>bold</b> line\r\nThird", mkError, mbOK));
  EXPECT_EQ(box.TextLabel()->text().toStdString(), "First line<br>Second <b>bold</b> line<br>Third");
  EXPECT_EQ(box.TextLabel()->textFormat(), Qt::RichText);
  EXPECT_EQ(box.windowTitle().toStdString(), program.settings->ProductTitle());
  EXPECT_EQ(box.IconLabel()->pos(), QPoint(24, 24));
  // The text starts 8 pixels to the right of the icon, which sits at 24, 24.
  EXPECT_EQ(box.TextLabel()->x(), 24 + TMsgBoxForm::kIconSize + 8);
  // Client height: text bottom plus 128.
  EXPECT_EQ(box.height(), box.TextLabel()->geometry().bottom() + 1 + 128);
}

TEST_F(MsgBoxFormTest, ShortTextKeepsTheMinimumWidthLongTextWidensTheBox) {
  TMsgBoxForm box(*program.settings);
  box.Prepare(Request("Hi", mkInformation, mbOK));
  // 437 is the minimum width, kept for a text as short as "Hi".
  EXPECT_EQ(box.width(), 437);
  // A short text is centred on the icon.
  EXPECT_EQ(box.TextLabel()->y(), 24 + TMsgBoxForm::kIconSize / 2 - box.TextLabel()->height() / 2);

  box.Prepare(Request(std::string(150, 'W'), mkInformation, mbOK));
  const int textWidth = box.TextLabel()->width();
  EXPECT_GT(textWidth, 437);
  // A wide text sets the width to its left edge plus its own width plus a 40-pixel right margin.
  EXPECT_EQ(box.width(), textWidth + box.TextLabel()->x() + 40);
}

TEST_F(MsgBoxFormTest, EachKindShowsItsIconOtherKindsNone) {
  for (const int kind : {mkWarning, mkError, mkInformation, mkConfirmation}) {
    TMsgBoxForm box(*program.settings);
    box.Prepare(Request("Text", kind, mbOK));
    EXPECT_FALSE(box.IconLabel()->isHidden()) << kind;
    EXPECT_FALSE(box.IconLabel()->pixmap().isNull()) << kind;
  }
  // Any kind outside the four known ones hides the icon.
  for (const int kind : {-1, 4, 99}) {
    TMsgBoxForm box(*program.settings);
    box.Prepare(Request("Text", kind, mbOK));
    EXPECT_TRUE(box.IconLabel()->isHidden()) << kind;
  }
}

TEST_F(MsgBoxFormTest, FadesInByFifteenPerTick) {
  TMsgBoxForm box(*program.settings);
  box.Prepare(Request("Fading", mkInformation, mbOK));
  EXPECT_EQ(box.FadeLevel(), 0);
  // 17 ticks reach exactly 255 (17 × 15). The min in the check caps the expected level at 255.
  for (int tick = 1; tick <= 17; ++tick) {
    box.FadeStep();
    EXPECT_EQ(box.FadeLevel(), std::min(255, tick * 15));
    // Every tick keeps the layout rules.
    EXPECT_EQ(box.width(), 437);
  }
  EXPECT_EQ(box.FadeLevel(), 255);
  EXPECT_FALSE(box.Fading());
  // A further step after the fade ends keeps the level at 255.
  box.FadeStep();
  EXPECT_EQ(box.FadeLevel(), 255);
}

TEST_F(MsgBoxFormTest, ModalRunReturnsThePressedButtonAndLeavesNoBox) {
  EXPECT_EQ(TMsgBoxForm::Current(), nullptr);
  bool sawBox = false;
  bool fadingWhenSeen = false;
  QTimer answer;
  answer.setInterval(10);
  // Show runs a modal loop, and this 10 ms timer fires inside it, pressing No as soon as a box is
  // visible.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (TMsgBoxForm* box = TMsgBoxForm::Current(); box && box->isVisible()) {
      sawBox = true;
      // True if the fade had started by then or had already finished.
      fadingWhenSeen = box->Fading() || box->FadeLevel() == 255;
      box->Button(mbNo)->click();
    }
  });
  answer.start();
  // Never hangs: a box still open after 10 s is closed.
  QTimer::singleShot(10000, [] {
    if (TMsgBoxForm* box = TMsgBoxForm::Current()) box->reject();
  });
  const int result = TMsgBoxForm::Show(*program.settings, Request("Proceed?", mkConfirmation, mbYes | mbNo));
  answer.stop();
  EXPECT_TRUE(sawBox);
  EXPECT_TRUE(fadingWhenSeen);
  EXPECT_EQ(result, mrNo);
  // Once Show returns, no current box remains.
  EXPECT_EQ(TMsgBoxForm::Current(), nullptr);
}

}  // namespace
}  // namespace quorta
