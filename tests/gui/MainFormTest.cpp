// The main window without devices: menus and tool bars, the actions' state in
// the window, the status panels, the next-style key, the action queue, the
// Last-opened menu, closing pages and the automatic start without anything
// to search.

#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"
#include "tests/gui/MainFormFixture.h"
#include "shell/StatusPanels.h"
#include "shell/Style.h"
#include "tests/support/SmallDisk.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTableView>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

namespace quorta::testing {
namespace {

using A = TMainAction;

// Each test builds a fresh harness with default options: the program ini only turns the scan
// dialog off, and no scan.ini is written.
class MainForm : public ::testing::Test {
 protected:
  std::unique_ptr<MainFormHarness> h = std::make_unique<MainFormHarness>();
  TMainForm& Form() { return *h->form; }

  // Opens the file as a page and edits the comment of its first data row, as
  // the grid's comment command does; null (with a failure) when that fails.
  TProjectFrame* OpenWithEditedComment(const std::string& file) {
    // Opening starts the page's file work, and the page can be used only once no page is busy.
    Form().OpenFiles({file});
    if (!h->WaitFor([&] { return !h->projects->AnyPageBusy(); })) {
      ADD_FAILURE() << "the file did not load";
      return nullptr;
    }
    TProjectFrame* page = h->projects->ActivePage();
    if (!page) {
      ADD_FAILURE() << "no page";
      return nullptr;
    }
    QTableView* grid = page->DataView()->Grid();
    // Rows whose RecordOfRow is negative hold no record, so the first row with a record number of
    // 0 or more is chosen. If there is none, the helper fails.
    int row = 0;
    while (row < grid->model()->rowCount() && page->DataView()->GridModel().RecordOfRow(row) < 0) ++row;
    if (row >= grid->model()->rowCount()) {
      ADD_FAILURE() << "no data row";
      return nullptr;
    }
    // The current index decides which record SetComment edits, so it is set first. The edit leaves
    // the page modified, as the callers check.
    grid->setCurrentIndex(grid->model()->index(row, 0));
    page->SetComment("filter changed");
    return page;
  }
};

TEST_F(MainForm, MenusToolBarsAndTextsOfTheActions) {
  // Menu titles and action texts come from the loaded language texts, so loading must have worked.
  // Each tool tip repeats its action's text, and each short-cut matches the table.
  ASSERT_TRUE(Form().TextsLoaded());
  EXPECT_EQ(Form().windowTitle().toStdString(), h->Settings().ProductTitle());
  std::vector<std::string> menus;
  for (QAction* item : Form().menuBar()->actions()) menus.push_back(item->text().toStdString());
  EXPECT_EQ(menus, (std::vector<std::string>{h->Text(3), h->Text(20), h->Text(118), h->Text(125), h->Text(30),
                                             h->Text(40), h->Text(50)}));
  for (const TMainActionInfo& info : MainActionTable()) {
    QAction* action = Form().Action(info.Action);
    EXPECT_EQ(action->text().toStdString(), h->Text(info.TextId)) << info.Name;
    EXPECT_EQ(action->toolTip(), action->text()) << info.Name;
    EXPECT_EQ(action->shortcut().toString().toStdString(), info.Shortcut) << info.Name;
  }
  std::vector<std::string> bars;
  for (QToolBar* bar : Form().ToolBars()) bars.push_back(bar->objectName().toStdString());
  // The tool bars are expected in this order, identified by their object names.
  EXPECT_EQ(bars, (std::vector<std::string>{"FileAdvToolBar", "ViewAdvToolBar", "DMB_AdvToolBar", "GraphicAdvToolBar",
                                            "MeasuringAdvToolBar", "HelpAdvToolBar"}));
  Form().show();
  ASSERT_TRUE(h->WaitFor([&] { return Form().isVisible(); }));
  // Once the window is shown, the help tool bar stays hidden while the measuring tool bar is
  // visible.
  EXPECT_FALSE(Form().ToolBar("HelpAdvToolBar")->isVisible());
  EXPECT_TRUE(Form().ToolBar("MeasuringAdvToolBar")->isVisible());
}

TEST_F(MainForm, WithoutPageOnlyTheFreeActionsAreEnabledAndLaterWindowsStayDisabledButVisible) {
  // With no page open, only the actions in the first list are enabled. Disabled actions still stay
  // visible.
  Form().UpdateActions();
  for (A enabled : {A::OpenLogFile, A::Exit, A::Scan, A::About, A::MergeLogs, A::PrgSettings})
    EXPECT_TRUE(Form().Action(enabled)->isEnabled()) << MainActionInfo(enabled).Name;
  for (A disabled : {A::SaveLogFile, A::SaveAsLogFile, A::ClosePage, A::StartMeasuring, A::StopMeasuring,
                     A::ZoomIn, A::Help}) {
    EXPECT_FALSE(Form().Action(disabled)->isEnabled()) << MainActionInfo(disabled).Name;
    EXPECT_TRUE(Form().Action(disabled)->isVisible()) << MainActionInfo(disabled).Name;
  }
  // This program folder has no help pages: help is off, and nobody is told about it.
  EXPECT_FALSE(Form().HelpAvailable());
  EXPECT_TRUE(h->Ui().messages.empty());
  EXPECT_FALSE(Form().Action(A::WebUpdate)->isVisible());
}

TEST_F(MainForm, StatusPanelsKeepTheSameTextAndClearOnEmptyText) {
  TStatusPanels& panels = Form().StatusPanels();
  // A timed message starts its panel's timer with the given interval.
  h->Settings().ShowStatus(3000, 0, "first");
  EXPECT_EQ(panels.PanelText(0), "first");
  EXPECT_TRUE(panels.TimerActive(0));
  EXPECT_EQ(panels.TimerInterval(0), 3000);
  // The same text again stops the timer: it stays until the next message.
  h->Settings().ShowStatus(3000, 0, "first");
  EXPECT_EQ(panels.PanelText(0), "first");
  EXPECT_FALSE(panels.TimerActive(0));
  // Panel 1 is independent.
  h->Settings().ShowStatus(9000, 1, "second");
  EXPECT_EQ(panels.PanelText(1), "second");
  EXPECT_EQ(panels.TimerInterval(1), 9000);
  EXPECT_EQ(panels.PanelText(0), "first");
  // An empty text clears at once and stops the timer.
  h->Settings().ShowStatus(3000, 1, "");
  EXPECT_EQ(panels.PanelText(1), "");
  EXPECT_FALSE(panels.TimerActive(1));
  // A timed text clears itself.
  h->Settings().ShowStatus(30, 0, "short");
  EXPECT_EQ(panels.PanelText(0), "short");
  EXPECT_TRUE(h->WaitFor([&] { return panels.PanelText(0).empty(); }, 10s));
  EXPECT_FALSE(panels.TimerActive(0));
  // Other panel numbers are ignored.
  h->Settings().ShowStatus(3000, 2, "nowhere");
  EXPECT_EQ(panels.PanelText(0), "");
  EXPECT_EQ(panels.PanelText(1), "");
}

TEST_F(MainForm, StatusPanelWidthsFollowTheBar) {
  Form().resize(1000, 700);
  Form().show();
  ASSERT_TRUE(h->WaitFor([&] { return Form().statusBar()->width() > 0 && Form().isVisible(); }));
  for (int width : {1000, 777}) {
    Form().resize(width, 700);
    ASSERT_TRUE(h->WaitFor([&] { return Form().statusBar()->width() == width; }, 5s));
    QCoreApplication::processEvents();
    // The expected widths come from the status bar's contents rectangle, which is its width inside
    // the margins, not the window width.
    const TStatusPanelWidths expected = StatusPanelWidths(Form().statusBar()->contentsRect().width());
    TStatusPanels& panels = Form().StatusPanels();
    EXPECT_EQ(panels.Panel(0)->width(), expected.Message) << width;
    EXPECT_EQ(panels.Panel(1)->width(), expected.Message) << width;
    // The progress panel ends at the edge of the bar's margins at the latest.
    EXPECT_LE(panels.ProgressBar()->width(), expected.Progress) << width;
    // The progress panel may fall short of its computed width by at most 12 pixels.
    EXPECT_GE(panels.ProgressBar()->width(), expected.Progress - 12) << width;
  }
  Form().StatusPanels().SetProgress(40);
  // The second value, 140, is not taken, so the bar keeps 40.
  Form().StatusPanels().SetProgress(140);
  EXPECT_EQ(Form().StatusPanels().ProgressBar()->value(), 40);
}

TEST_F(MainForm, CtrlDNineTimesAfterStyleNineEndsAtStyleEight) {
  // The default settings start at style 9.
  ASSERT_EQ(h->Settings().StyleIndex(), 9);
  Form().show();
  // The window must be exposed and active for the key clicks to reach its short-cut.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  Form().activateWindow();
  for (int i = 0; i < 9; ++i) QTest::keyClick(&Form(), Qt::Key_D, Qt::ControlModifier);
  // The chosen style is written to Quorta.ini at once. It is announced in panel 0 as text 5090
  // plus the style name, for 3000, and applied as the application palette.
  EXPECT_EQ(h->Settings().StyleIndex(), 8);
  const std::string ini = ReadWholeFile(h->program.folder.File("INIFiles/Quorta.ini"));
  EXPECT_NE(ini.find("StyleIndex=8"), std::string::npos) << ini;
  EXPECT_EQ(Form().StatusPanels().PanelText(0), h->Text(5090) + " " + h->Settings().StyleName());
  EXPECT_EQ(Form().StatusPanels().TimerInterval(0), 3000);
  EXPECT_EQ(QApplication::palette(), StylePalette(8));
}

TEST_F(MainForm, QueuedActionsRunOneEveryOtherTick) {
  // The timer is stopped, so only the manual ticks below run the queue.
  Form().DelayActionTimer()->stop();
  Form().QueueAction(qaBringImportToFront);
  Form().QueueAction(qaBringImportToFront);
  Form().QueueAction(qaStartMeasuring);  // no measuring page: nothing to start
  // Three actions drain in six ticks. A tick that takes one action is followed by a tick that
  // takes none: 3 to 2, stays 2, then 1, stays 1, then 0, stays 0.
  const std::vector<int> expectedLeft = {2, 2, 1, 1, 0, 0};
  for (int expected : expectedLeft) {
    Form().DelayActionTick();
    EXPECT_EQ(Form().QueuedActionCount(), expected);
  }
  // Neither queued action opened a page.
  EXPECT_EQ(h->projects->PageCount(), 0);
}

TEST_F(MainForm, LastOpenedMenuOffersTheTenNewestFilesThatAreNotOpen) {
  std::vector<std::string> files;
  // Twelve copies of the fixture are written into history.txt, oldest first, and the history is
  // then reloaded from it.
  std::ofstream history(h->program.folder.File("INIFiles/history.txt"));
  for (int i = 0; i < 12; ++i) {
    files.push_back(h->CopyFixture("own_tab.dat", "f" + std::to_string(i) + ".dat"));
    history << files.back() << "\n";
  }
  history.close();
  h->Settings().LoadHistory();
  ASSERT_EQ(h->Settings().History().size(), 12u);

  // The second name is wrapped in quotes. Two pages still open, and f7 is missing from the menu,
  // so the quotes do not keep the name from matching.
  Form().OpenFiles({files[3], "\"" + files[7] + "\""});
  ASSERT_EQ(h->projects->PageCount(), 2);
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  // The menu is rebuilt after the files have loaded, so that the open files are left out.
  Form().RebuildLastOpenedMenu();

  std::vector<std::string> shown;
  for (QAction* item : Form().LastOpenedActions())
    if (item->isVisible()) shown.push_back(item->text().toStdString());
  std::vector<std::string> expected;
  // Expected: f11 down to f0 without the open f3 and f7, which makes ten names.
  for (int i = 11; i >= 0; --i)
    if (i != 3 && i != 7) expected.push_back(files[static_cast<std::size_t>(i)]);
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(Form().LastOpenedMenu()->menuAction()->isEnabled());

  // An item opens its file.
  QAction* first = Form().LastOpenedActions()[0];
  // The first item is the newest file, f11, and it opens as a third page that becomes active.
  first->trigger();
  EXPECT_EQ(h->projects->PageCount(), 3);
  ASSERT_NE(h->projects->ActivePage(), nullptr);
  EXPECT_EQ(h->projects->ActivePage()->FileName(), files[11]);
}

TEST_F(MainForm, OpeningAFileThatIsOpenOnlyActivatesItsTab) {
  const std::string a = h->CopyFixture("own_tab.dat", "a.dat");
  const std::string b = h->CopyFixture("own_tab.dat", "b.dat");
  Form().OpenFiles({a, b});
  ASSERT_EQ(h->projects->PageCount(), 2);
  // The last file opened becomes the active tab.
  EXPECT_EQ(Form().Pager()->currentIndex(), 1);
  // a is already open, so its tab, index 0, is activated and no page is added.
  Form().OpenFiles({a});
  EXPECT_EQ(h->projects->PageCount(), 2);
  EXPECT_EQ(Form().Pager()->currentIndex(), 0);
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  Form().UpdateActions();
  EXPECT_TRUE(Form().Action(A::CloseAllPages)->isEnabled());
  EXPECT_TRUE(Form().Action(A::SaveAsLogFile)->isEnabled());
  EXPECT_FALSE(Form().Action(A::SaveLogFile)->isEnabled()) << "nothing changed";
  // A missing file is reported with its name and opens no page.
  Form().OpenFiles({h->program.folder.File("missing.dat")});
  EXPECT_EQ(h->projects->PageCount(), 2);
  ASSERT_FALSE(h->Ui().messages.empty());
  EXPECT_NE(h->Ui().messages.back().text.find("missing.dat"), std::string::npos);
}

TEST_F(MainForm, PagerHintsPageListButtonAndMenuPictures) {
  std::set<std::string> arrowHints;
  // The tab bar's scroll arrows are its tool-button children. Their tool tips must be texts 78 and
  // 79, in either order.
  for (QToolButton* arrow : Form().Pager()->tabBar()->findChildren<QToolButton*>())
    arrowHints.insert(arrow->toolTip().toStdString());
  EXPECT_EQ(arrowHints, (std::set<std::string>{h->Text(78), h->Text(79)}));
  EXPECT_EQ(Form().PageListButton()->toolTip().toStdString(), h->Text(77));
  Form().UpdateActions();
  // With no page, the view actions show their pictures in the menu. With a page they do not, and
  // the current view mode, 0, is checked.
  EXPECT_TRUE(Form().Action(A::GraphOnlyView)->isIconVisibleInMenu()) << "no page: pictures";

  Form().show();
  Form().OpenFiles({h->CopyFixture("own_tab.dat", "a.dat")});
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  Form().UpdateActions();
  EXPECT_FALSE(Form().Action(A::GraphOnlyView)->isIconVisibleInMenu()) << "a page: choices";
  EXPECT_TRUE(Form().Action(A::GraphGridView)->isChecked()) << "view mode 0";
  // The close button on the first tab has text 76 as its tool tip and is shown.
  QWidget* close = Form().Pager()->tabBar()->tabButton(0, QTabBar::RightSide);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->toolTip().toStdString(), h->Text(76));
  EXPECT_FALSE(close->isHidden()) << "the page may be closed";
  // The page-list button shows from the second tab on.
  ASSERT_TRUE(h->WaitFor([&] { return Form().PageListButton()->isHidden(); }, 5s));
  Form().OpenFiles({h->CopyFixture("own_tab.dat", "b.dat")});
  EXPECT_TRUE(h->WaitFor([&] { return !Form().PageListButton()->isHidden(); }, 5s));

  // Choosing another view applies it to the pages and stores it.
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  Form().UpdateActions();
  // The chosen view is stored in the settings and applied to the active page. Grid only also
  // disables ZoomIn, as the rules table has it for view mode 2.
  Form().Trigger(A::GridOnlyView);
  EXPECT_EQ(h->Settings().ViewMode(), 2);
  EXPECT_EQ(h->projects->ActivePage()->DataView()->ViewMode(), 2);
  EXPECT_FALSE(Form().Action(A::ZoomIn)->isEnabled()) << "no zoom in grid-only view";
}

TEST_F(MainForm, ADataViewWithTheKeyboardKeepsItsOwnSearchAndFitKeys) {
  Form().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  Form().OpenFiles({h->CopyFixture("own_tab.dat", "a.dat")});
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  EXPECT_EQ(Form().Action(A::Scan)->shortcut().toString().toStdString(), "Ctrl+F");
  // While the grid has focus, the window takes the Ctrl+F short-cut off Scan and the Ctrl+A
  // short-cut off About, so the grid receives those keys. Moving focus to the tab bar puts both
  // back.
  h->projects->ActivePage()->DataView()->Grid()->setFocus();
  ASSERT_TRUE(h->WaitFor([&] { return Form().Action(A::Scan)->shortcut().isEmpty(); }, 5s));
  EXPECT_TRUE(Form().Action(A::About)->shortcut().isEmpty());
  Form().Pager()->tabBar()->setFocus();
  ASSERT_TRUE(h->WaitFor([&] { return !Form().Action(A::Scan)->shortcut().isEmpty(); }, 5s));
  EXPECT_EQ(Form().Action(A::About)->shortcut().toString().toStdString(), "Ctrl+A");
}

TEST_F(MainForm, CloseAllRemovesEveryPageAndTheTabButtonClosesOne) {
  for (const char* name : {"a.dat", "b.dat", "c.dat"}) Form().OpenFiles({h->CopyFixture("own_tab.dat", name)});
  ASSERT_EQ(h->projects->PageCount(), 3);
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  // TabCloseRequested closes only tab 1. Unmodified pages close without any question.
  Form().TabCloseRequested(1);
  EXPECT_EQ(h->projects->PageCount(), 2);
  Form().UpdateActions();
  Form().Trigger(A::CloseAllPages);
  EXPECT_EQ(h->projects->PageCount(), 0);
  EXPECT_EQ(Form().Pager()->count(), 0);
  EXPECT_TRUE(h->Ui().messages.empty());
}

TEST_F(MainForm, SaveAsOverAnExistingFileAsksFirst) {
  const std::string a = h->CopyFixture("own_tab.dat", "a.dat");
  const std::string other = h->CopyFixture("own_tab.dat", "other.dat");
  Form().OpenFiles({a});
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  // The proposed name is the page file's name without its folder.
  EXPECT_EQ(Form().ProposedSaveName(), "a.dat");
  h->Ui().messageAnswers.push_back(mrNo);
  Form().SaveActivePageAs(other);
  ASSERT_EQ(h->Ui().messages.size(), 1u);
  // The question is made of text 5045, the quoted target name and text 5046, and it offers Yes and
  // No.
  EXPECT_EQ(h->Ui().messages[0].text, h->Text(5045) + " \"" + other + "\" " + h->Text(5046));
  EXPECT_EQ(h->Ui().messages[0].buttons, mbYesNo);
  EXPECT_EQ(h->projects->ActivePage()->FileName(), a) << "refused: the page keeps its file";
}

// Save As never replaces the file another page holds, and a file opened
// again through a link to it only activates the page that holds it.
TEST_F(MainForm, SaveAsOntoTheFileOfAnotherPageIsRefusedAndALinkActivatesTheOpenPage) {
  const std::string a = h->CopyFixture("own_tab.dat", "a.dat");
  const std::string b = h->CopyFixture("own_tab.dat", "b.dat");
  const std::string before = ReadWholeFile(a);
  Form().OpenFiles({a, b});
  ASSERT_TRUE(h->WaitFor([&] { return !h->projects->AnyPageBusy(); }));
  ASSERT_EQ(h->projects->ActivePage()->FileName(), b);
  // b is the active page. Saving it as a, which the first page holds, is refused with a single
  // error message and no replace question.
  Form().SaveActivePageAs(a);
  ASSERT_EQ(h->Ui().messages.size(), 1u) << "refused without the replace question";
  EXPECT_EQ(h->Ui().messages[0].text, h->Text(5042) + "\n" + a);
  EXPECT_EQ(ReadWholeFile(a), before) << "the other page's file is untouched";
  EXPECT_EQ(h->projects->PageCount(), 2);
  EXPECT_EQ(h->projects->ActivePage()->FileName(), b);

  h->Ui().messages.clear();
  const std::string link = h->program.folder.File("alias.dat");
  // Opening a symbolic link to a is recognised as a's page: it only activates that page and shows
  // no message.
  std::filesystem::create_symlink(a, link);
  Form().OpenFiles({link});
  EXPECT_TRUE(h->Ui().messages.empty()) << h->Ui().messages.front().text;
  EXPECT_EQ(h->projects->PageCount(), 2);
  EXPECT_EQ(h->projects->ActivePage()->FileName(), a);
}

TEST_F(MainForm, ClosingAPageWithEditedCommentsAsksAndCancelKeepsIt) {
  const std::string file = h->CopyFixture("own_tab.dat", "commented.dat");
  TProjectFrame* page = OpenWithEditedComment(file);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsModified());
  Form().UpdateActions();
  EXPECT_TRUE(Form().Action(A::SaveLogFile)->isEnabled());

  // Cancel answers the Yes/No/Cancel question and keeps the page. The second round answers Yes,
  // which saves the comment into the file and closes the page.
  h->Ui().messageAnswers.push_back(mrCancel);
  Form().Trigger(A::ClosePage);
  EXPECT_EQ(h->MessageIds(), std::vector<int>{5044});
  EXPECT_EQ(h->Ui().messages[0].buttons, mbYesNoCancel);
  EXPECT_EQ(h->projects->PageCount(), 1) << "Cancel keeps the page";

  h->Ui().messageAnswers.push_back(mrYes);
  Form().Trigger(A::ClosePage);
  EXPECT_EQ(h->MessageIds(), (std::vector<int>{5044, 5044}));
  EXPECT_EQ(h->projects->PageCount(), 0) << "Yes saves and closes";
  EXPECT_NE(ReadWholeFile(file).find("filter changed"), std::string::npos) << "the comment went into the file";
}

// Yes to the save question closes the page only when the save succeeded:
// here the user keeps the protected file unchanged, so the page and its
// edited comment stay.
TEST_F(MainForm, ClosingKeepsThePageWhenItsSaveFails) {
  const std::string file = h->CopyFixture("own_tab.dat", "protected.dat");
  const std::string before = ReadWholeFile(file);
  TProjectFrame* page = OpenWithEditedComment(file);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsModified());
  // Every write bit is removed before closing, so the save that Yes starts meets a file that may
  // only be read.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);

  h->Ui().messageAnswers.push_back(mrYes);  // save before closing
  h->Ui().messageAnswers.push_back(mrNo);   // leave the protected file as it is
  Form().Trigger(A::ClosePage);
  ASSERT_GE(h->Ui().messages.size(), 2u);
  EXPECT_EQ(h->Ui().messages.front().textId, 5044);
  // The last message is text 5042, the file name and the system's reason for the refused write.
  EXPECT_EQ(h->Ui().messages.back().text, h->Text(5042) + "\n" + file + "\n" + std::strerror(EACCES));
  EXPECT_EQ(h->projects->PageCount(), 1) << "the page stays with its edits";
  EXPECT_TRUE(page->IsModified());
  EXPECT_EQ(ReadWholeFile(file), before);
}

// Save onto a file its user may only read: the user keeps it protected, the
// message names the file and the system's reason, the file is unchanged to
// the byte, and the edits stay on the page to be saved elsewhere.
TEST_F(MainForm, SavingOntoAReadOnlyFileNamesItAndWhyAndTheEditsCanBeSavedElsewhere) {
  const std::string file = h->CopyFixture("own_tab.dat", "readonly.dat");
  const std::string before = ReadWholeFile(file);
  TProjectFrame* page = OpenWithEditedComment(file);
  ASSERT_NE(page, nullptr);
  const auto readOnly =
      std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read;
  // The permissions are made read-only after loading, so only the save meets the protected file.
  std::filesystem::permissions(file, readOnly);

  h->Ui().messageAnswers.push_back(mrNo);  // leave the protected file as it is
  Form().UpdateActions();
  Form().Trigger(A::SaveLogFile);
  // Two messages appear: the Yes/No question about the protected file, answered No, and then the
  // error.
  ASSERT_EQ(h->Ui().messages.size(), 2u);
  EXPECT_EQ(h->Ui().messages[0].buttons, mbYesNo) << "asked first";
  EXPECT_EQ(h->Ui().messages[1].text, h->Text(5042) + "\n" + file + "\n" + std::strerror(EACCES));
  EXPECT_EQ(h->Ui().messages[1].kind, mkError);
  EXPECT_EQ(ReadWholeFile(file), before);
  // The refused save leaves the permissions exactly as they were.
  EXPECT_EQ(std::filesystem::status(file).permissions(), readOnly);
  EXPECT_EQ(h->projects->PageCount(), 1);
  EXPECT_TRUE(page->IsModified()) << "the edits are still there";

  const std::string elsewhere = h->program.folder.File("elsewhere.dat");
  h->Ui().messages.clear();
  // Save As to a new name succeeds without any message. The page moves to the new file and is no
  // longer modified.
  ASSERT_TRUE(Form().SaveActivePageAs(elsewhere));
  EXPECT_TRUE(h->Ui().messages.empty());
  EXPECT_NE(ReadWholeFile(elsewhere).find("filter changed"), std::string::npos);
  EXPECT_EQ(page->FileName(), elsewhere);
  EXPECT_FALSE(page->IsModified());
  EXPECT_EQ(ReadWholeFile(file), before) << "the protected file is left alone";
}

// Saving into a disk that is full: Save onto the page's own file and Save as
// over an earlier file both end with the file, the system's reason and
// every earlier file as it was; once there is room, Save works.
TEST_F(MainForm, SavingIntoAFullDiskNamesWhyAndKeepsEveryEarlierFile) {
  // The small disk is a folder of its own. Where it cannot be mounted, the test is skipped rather
  // than failed.
  testsupport::SmallDisk disk(h->program.folder.File("Small"), 256);
  if (!disk.Mounted()) GTEST_SKIP() << "no small disk for this test: " << disk.Reason();
  const std::string file = disk.File("full.dat");
  std::filesystem::copy_file(FixturePath("own_tab.dat"), file);
  const std::string before = ReadWholeFile(file);
  const std::string earlier = disk.File("earlier.dat");
  std::ofstream(earlier) << "an earlier file\r\n";
  TProjectFrame* page = OpenWithEditedComment(file);
  ASSERT_NE(page, nullptr);
  // The disk is filled only after the page has loaded, so only the saves meet the full disk.
  disk.Fill();
  const std::string full = std::strerror(ENOSPC);

  Form().UpdateActions();
  Form().Trigger(A::SaveLogFile);
  // Saving onto the page's own file gives one error message and no question, and the file stays as
  // it was.
  ASSERT_EQ(h->Ui().messages.size(), 1u);
  EXPECT_EQ(h->Ui().messages[0].text, h->Text(5042) + "\n" + file + "\n" + full);
  EXPECT_EQ(ReadWholeFile(file), before);
  EXPECT_TRUE(page->IsModified());

  h->Ui().messages.clear();
  h->Ui().messageAnswers.push_back(mrYes);  // replace the earlier file
  // Save As returns false. Its two messages are the replace question, answered Yes, and the error
  // naming the earlier file.
  EXPECT_FALSE(Form().SaveActivePageAs(earlier));
  ASSERT_EQ(h->Ui().messages.size(), 2u);
  EXPECT_EQ(h->Ui().messages[1].text, h->Text(5042) + "\n" + earlier + "\n" + full);
  EXPECT_EQ(ReadWholeFile(earlier), "an earlier file\r\n");
  EXPECT_EQ(page->FileName(), file) << "the page keeps its own file";
  EXPECT_TRUE(page->IsModified());
  // No file whose name contains ".~" may remain in the disk's folder after the failed saves.
  for (const auto& entry : std::filesystem::directory_iterator(disk.Folder())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".~"), std::string::npos) << name << " is left behind";
  }

  // Once the disk has room again, Save works without any message and clears the modified state.
  disk.Release();
  h->Ui().messages.clear();
  Form().UpdateActions();
  Form().Trigger(A::SaveLogFile);
  EXPECT_TRUE(h->Ui().messages.empty());
  EXPECT_NE(ReadWholeFile(file).find("filter changed"), std::string::npos);
  EXPECT_FALSE(page->IsModified());
}

// The session ends (or SIGTERM came): no question, the edited page is
// saved in place and the window closes.
TEST_F(MainForm, TheEndOfTheSessionSavesEditedPagesInPlaceWithoutAsking) {
  const std::string file = h->CopyFixture("own_tab.dat", "session.dat");
  TProjectFrame* page = OpenWithEditedComment(file);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->IsModified());
  Form().show();
  // EndSession asks nothing: the edited page is saved onto its own file, the window hides and
  // every page is closed.
  Form().EndSession();
  EXPECT_TRUE(h->Ui().messages.empty());
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(h->projects->PageCount(), 0);
  EXPECT_NE(ReadWholeFile(file).find("filter changed"), std::string::npos) << "saved in place";
}

TEST(MainFormStart, AutoStartWithNothingToSearchShowsTheMessageAndStartsNoScan) {
  // The options are given in member order: program ini, scan ini, present ports, clock. The empty
  // scan ini writes no scan.ini, so the automatic start finds nothing to search.
  MainFormHarness h({"[Program]\nautoStart=1\nshowScanDialog=0\n", "", {}, nullptr});
  h.form->show();
  ASSERT_TRUE(h.WaitFor([&] { return !h.Ui().messages.empty(); }, 10s));
  // There is exactly one error message, 2701, and nothing is started: no scan, no pending
  // automatic start, no running scan timer, no page.
  EXPECT_EQ(h.MessageIds(), std::vector<int>{2701});
  EXPECT_EQ(h.Ui().messages[0].kind, mkError);
  EXPECT_FALSE(h.manager->IsScanning());
  EXPECT_FALSE(h.form->AutoStartPending());
  EXPECT_FALSE(h.form->ScanTimer()->isActive());
  EXPECT_EQ(h.projects->PageCount(), 0);
}

TEST(MainFormStart, AutoStartWithValuesNoScanCanUseNamesThemAndStartsNoScan) {
  // One COM3 entry, with port 3 present, yet no scan starts. The error joins text 2470, the port
  // and the address exactly as the entry writes them, and text 2472.
  MainFormHarness h(
      {"[Program]\nautoStart=1\nshowScanDialog=0\n", "[COM3]\nMode=1\nAddress=4294967295\n", {3}, nullptr});
  h.form->show();
  ASSERT_TRUE(h.WaitFor([&] { return !h.Ui().messages.empty(); }, 10s));
  ASSERT_EQ(h.Ui().messages.size(), 1u);
  EXPECT_EQ(h.Ui().messages[0].text, h.Text(2470) + "\nCOM3, Address=4294967295: " + h.Text(2472));
  EXPECT_EQ(h.Ui().messages[0].kind, mkError);
  EXPECT_FALSE(h.manager->IsScanning());
  EXPECT_FALSE(h.form->AutoStartPending());
  EXPECT_EQ(h.projects->PageCount(), 0);
}

TEST(MainFormStart, WithoutTheLanguagesFileTheWindowClosesAfterTheErrorBox) {
  MainFormOptions options;
  // The fixture removes the languages file before it makes the window, so the window's texts fail
  // to load.
  options.withoutLanguages = true;
  MainFormHarness h(options);
  EXPECT_FALSE(h.form->TextsLoaded());
  ASSERT_EQ(h.Ui().errorBoxes.size(), 1u);
  // Only one error box appears, with this caption and text, while the languages file is missing.
  EXPECT_EQ(h.Ui().errorBoxes[0].caption, "Quorta");
  EXPECT_EQ(h.Ui().errorBoxes[0].text, "Languages file not found!");
  h.form->show();
  // The first show closes the window. No scan timer starts, and no message box follows.
  ASSERT_TRUE(h.WaitFor([&] { return !h.form->isVisible(); }, 10s)) << "the first show ends the program";
  EXPECT_FALSE(h.form->ScanTimer()->isActive());
  EXPECT_TRUE(h.Ui().messages.empty());
}

TEST(MainFormStart, WithoutAutoStartTheScanTimerRunsOnce) {
  // Default options: autoStart is not set and showScanDialog is 0.
  MainFormHarness h;
  h.form->show();
  // The scan timer starts when the window is shown and then stops by itself, without opening the
  // scan window.
  ASSERT_TRUE(h.WaitFor([&] { return h.form->ScanTimer()->isActive(); }, 10s));
  // showScanDialog is off: the timer ends without opening the scan window.
  ASSERT_TRUE(h.WaitFor([&] { return !h.form->ScanTimer()->isActive(); }, 10s));
  EXPECT_EQ(h.form->ScanForm(), nullptr);
  EXPECT_TRUE(h.Ui().messages.empty());
}

}  // namespace
}  // namespace quorta::testing
