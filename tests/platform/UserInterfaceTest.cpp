/*
 * Tests how message-box buttons map to result codes, which answer the console interface picks on
 * its own when it cannot ask, and the scripted interface that replays queued answers and records
 * every question.
 */
#include "platform/UserInterface.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

TEST(UserInterfaceUnit, ResultCodesOfButtons) {
  // Each single button maps to its own result; the value 3 has no result of its own and yields
  // mrNone.
  const std::pair<int, int> cases[] = {{mbOK, mrOK},       {mbCancel, mrCancel}, {mbAbort, mrAbort},
                                       {mbRetry, mrRetry}, {mbIgnore, mrIgnore}, {mbYes, mrYes},
                                       {mbNo, mrNo},       {mbHelp, mrHelp},     {3, mrNone}};
  for (const auto& [button, result] : cases) EXPECT_EQ(ResultOfButton(button), result) << button;
  EXPECT_EQ(mrOK, 1);
  EXPECT_EQ(mrHelp, 9);
}

TEST(UserInterfaceUnit, ConsoleAnswersWithTheSafestButton) {
  // With false, the most cautious button offered wins (No, Cancel, Abort) and an empty set gives
  // Cancel. With true, Yes or OK wins where offered, and Cancel otherwise.
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(mbYesNo, false), mrNo);
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(mbYesNoCancel, false), mrCancel);
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(mbOK, false), mrOK);
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(mbRetry | mbIgnore | mbAbort, false), mrAbort);
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(0, false), mrCancel);
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(mbYesNo, true), mrYes);
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(mbOKCancel, true), mrOK);
  EXPECT_EQ(TConsoleUserInterface::AutomaticAnswer(mbRetry | mbCancel, true), mrCancel);
  // This console interface answers MessageBox automatically and declines the folder question.
  TConsoleUserInterface quiet(false, true);
  EXPECT_EQ(quiet.MessageBox({"Title", "Text", mkConfirmation, mbYesNo, 5}), mrNo);
  EXPECT_FALSE(quiet.AskFolder("Folder", "/tmp"));
}

TEST(UserInterfaceUnit, ScriptedAnswersInOrderThenCloses) {
  TScriptedUserInterface ui;
  ui.messageAnswers = {mrYes, mrNo};
  ui.folderAnswers = {std::string("/data")};
  // Answers are used up in order. Once messageAnswers runs out, MessageBox returns mrCancel, and
  // once folderAnswers runs out, AskFolder returns nullopt; every call is still recorded.
  EXPECT_EQ(ui.MessageBox({"T", "one", mkConfirmation, mbYesNo, 1}), mrYes);
  EXPECT_EQ(ui.MessageBox({"T", "two", mkConfirmation, mbYesNo, 2}), mrNo);
  EXPECT_EQ(ui.MessageBox({"T", "three", mkWarning, mbOK, -1}), mrCancel);
  EXPECT_EQ(ui.AskFolder("Where?", "/"), std::optional<std::string>("/data"));
  EXPECT_EQ(ui.AskFolder("Again?", "/"), std::nullopt);
  ui.StatusText(3000, 1, "saved");
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[1].textId, 2);
  EXPECT_EQ(ui.folderQuestions.size(), 2u);
  ASSERT_EQ(ui.statusTexts.size(), 1u);
  EXPECT_EQ(ui.statusTexts[0].panel, 1);
}

}  // namespace
}  // namespace quorta
