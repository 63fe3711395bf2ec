// The Qt user interface: message boxes of the settings go through the
// message window, status texts to the main window's handler, the screen size
// from the primary screen.

#include "tests/gui/GuiFixture.h"
#include "shell/MsgBoxForm.h"
#include "shell/QtUserInterface.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace quorta {
namespace {

// Presses the button of `bit` in the next message box; a box still open after
// 10 s is closed so that no test can hang.
class BoxAnswer {
 public:
  explicit BoxAnswer(int bit) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this, bit] {
      if (TMsgBoxForm* box = TMsgBoxForm::Current(); box && box->isVisible()) {
        text = box->TextLabel()->text().toStdString();
        caption = box->windowTitle().toStdString();
        timer_.stop();
        box->Button(bit)->click();
      }
    });
    timer_.start();
    QTimer::singleShot(10000, [] {
      if (TMsgBoxForm* box = TMsgBoxForm::Current()) box->reject();
    });
  }
  std::string text;
  std::string caption;

 private:
  QTimer timer_;
};

TEST(QtUserInterfaceTest, SettingsMessageBoxesRunTheMessageWindow) {
  testing::GuiProgram program;
  TQtUserInterface ui(*program.settings);
  program.settings->SetUserInterface(ui);

  BoxAnswer answer(mbRetry);
  EXPECT_EQ(program.settings->MsgBox(3410, mkError, mbRetry | mbCancel), mrRetry);
  EXPECT_EQ(answer.text, program.settings->GetText(3410));
  EXPECT_EQ(answer.caption, program.settings->ProductTitle());

  BoxAnswer second(mbOK);
  EXPECT_EQ(program.settings->MsgBoxText("Line 1\nLine 2", mkInformation, mbOK), mrOK);
  EXPECT_EQ(second.text, "Line 1<br>Line 2");
  program.settings->SetUserInterface(program.ui);
}

TEST(QtUserInterfaceTest, StatusTextsGoToTheMainWindowHandler) {
  testing::GuiProgram program;
  TQtUserInterface ui(*program.settings);
  ui.StatusText(3000, 0, "dropped without a handler");

  std::vector<std::tuple<int, int, std::string>> calls;
  ui.OnStatusText = [&](int duration, int panel, const std::string& text) { calls.emplace_back(duration, panel, text); };
  program.settings->SetUserInterface(ui);
  program.settings->ShowStatus(9000, 1, "Measuring error");
  ui.StatusText(3000, 0, "");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], std::make_tuple(9000, 1, std::string("Measuring error")));
  EXPECT_EQ(calls[1], std::make_tuple(3000, 0, std::string()));
  program.settings->SetUserInterface(program.ui);
}

TEST(QtUserInterfaceTest, ScreenSizeIsThePrimaryScreensAndNoBoxNeedsNoFront) {
  testing::GuiProgram program;
  TQtUserInterface ui(*program.settings);
  const TScreenSize size = ui.ScreenSize();
  EXPECT_GT(size.Width, 0);
  EXPECT_GT(size.Height, 0);
  ui.BringMessageBoxToFront();  // nothing open: nothing to do
  EXPECT_EQ(TMsgBoxForm::Current(), nullptr);
}

}  // namespace
}  // namespace quorta
