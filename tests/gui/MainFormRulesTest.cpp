// The main window's rules that need no window: the enabling table of the
// actions, the Last-opened items, the status panel widths and the
// single-instance lock.

#include "shell/LastOpenedMenu.h"
#include "shell/MainActions.h"
#include "shell/SingleInstance.h"
#include "shell/StatusPanels.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace quorta {
namespace {

using A = TMainAction;

// Turns on every feature flag, so that a case which clears Features shows exactly which actions
// depend on them.
TActionFeatures AllFeatures() {
  TActionFeatures f;
  f.Merge = f.FileProperties = f.Export = f.Import = f.Print = f.Comment = f.ProgramSettings =
      f.DeviceConfiguration = f.WebUpdate = true;
  return f;
}

// An idle file page that allows everything, with every later window present.
TMainActionInputs FreeFilePage() {
  // Two pages, so the baseline allows CloseAllPages; the one-page case below shows a single page
  // takes it away. Every page flag that allows something is set, so each case only has to remove
  // what it tests.
  TMainActionInputs in;
  in.HasActivePage = true;
  in.PageCount = 2;
  in.Features = AllFeatures();
  in.HelpAvailable = true;
  TActivePageState& p = in.Page;
  p.Modified = p.FileExists = p.CanExportView = p.CanImport = p.CanPrint = p.CanConfigure = p.CanStart =
      p.CanContinue = p.HasComments = p.HasDmbDevice = true;
  return in;
}

// Collects the actions whose computed state is enabled. The states are indexed by the action's
// number, from 0 to kMainActionCount - 1, so the index is cast back to the action.
std::set<A> EnabledSet(const TMainActionInputs& in) {
  const TMainActionStates states = ComputeMainActionStates(in);
  std::set<A> enabled;
  for (std::size_t i = 0; i < kMainActionCount; ++i)
    if (states[i].Enabled) enabled.insert(static_cast<A>(i));
  return enabled;
}

// Every action except the listed ones. The expected sets of the mostly open cases are written this
// way, so they name only what is taken away.
std::set<A> AllBut(std::initializer_list<A> excluded) {
  std::set<A> all;
  for (std::size_t i = 0; i < kMainActionCount; ++i) all.insert(static_cast<A>(i));
  for (A a : excluded) all.erase(a);
  return all;
}

// One row of the table: a name for failure messages, a change applied to the free file page, and
// the exact set of actions that must be enabled afterwards.
struct EnablingCase {
  const char* name;
  std::function<void(TMainActionInputs&)> change;
  std::set<A> enabled;
};

TEST(MainActionRules, EnablingTableForPageStates) {
  // Each row changes the free file page and lists exactly what stays enabled.
  const std::vector<EnablingCase> cases = {
      {"free file page", [](TMainActionInputs&) {},
       // A file page records nothing; it may continue, as no measuring page exists.
       AllBut({A::StopMeasuring})},
      {"no page",
       [](TMainActionInputs& in) {
         in = TMainActionInputs{};
         // Features stay on, so MergeLogs, PrgSettings and WebUpdate remain enabled with no page.
         // The next case clears the features as well.
         in.Features = AllFeatures();
       },
       {A::OpenLogFile, A::MergeLogs, A::Exit, A::PrgSettings, A::Scan, A::About, A::WebUpdate}},
      {"no page, about open, no help",
       [](TMainActionInputs& in) {
         in = TMainActionInputs{};
         // Resetting the inputs clears the features and HelpAvailable too. With AboutOpen also
         // set, About, Help, MergeLogs, PrgSettings and WebUpdate all go, and only OpenLogFile,
         // Exit and Scan remain.
         in.AboutOpen = true;
       },
       {A::OpenLogFile, A::Exit, A::Scan}},
      {"page recording (occupied)",
       [](TMainActionInputs& in) {
         // Raises recording, occupied, recording-anywhere and a measuring page together.
         // StopMeasuring becomes enabled, while saving, closing, merging, both exports, scanning
         // and continuing are taken away.
         in.Page.Recording = in.Page.Occupied = true;
         in.RecordingAnywhere = in.MeasuringPageExists = true;
       },
       AllBut({A::SaveLogFile, A::SaveAsLogFile, A::ClosePage, A::CloseAllPages, A::MergeLogs,
               A::ExportAllData, A::ExportCurrentView, A::Scan, A::ContinueMeasuring})},
      {"page busy with a file thread",
       [](TMainActionInputs& in) { in.Page.Busy = in.Page.Occupied = true; },
       {A::OpenLogFile, A::Import, A::PrintGraph, A::Exit, A::PrgSettings, A::ConfigDev, A::Scan,
        A::StartMeasuring, A::About, A::Help, A::WebUpdate}},
      {"scan running", [](TMainActionInputs& in) { in.Scanning = true; in.Page.Occupied = true; },
       {A::OpenLogFile, A::LogFileProp, A::Import, A::PrintGraph, A::Exit, A::ConfigDev, A::Help, A::WebUpdate}},
      {"unmodified, one page, no DMB device, grid only",
       [](TMainActionInputs& in) {
         // Taken together, these changes remove SaveLogFile, CloseAllPages, the four Dmb actions
         // and the three zoom and scroll actions from the free file page.
         in.Page.Modified = false;
         in.PageCount = 1;
         in.Page.HasDmbDevice = false;
         in.ViewMode = 2;
       },
       AllBut({A::StopMeasuring, A::SaveLogFile, A::CloseAllPages, A::DmbDiff, A::DmbCum, A::DmbClass, A::DmbIso, A::ZoomIn,
               A::Scroll, A::UndoZoom})},
      {"graph only, no comments, file missing",
       [](TMainActionInputs& in) {
         // With view mode 1 and no file on disk, Comment, LogFileProp and both export actions are
         // disabled, in addition to StopMeasuring.
         in.ViewMode = 1;
         in.Page.FileExists = false;
       },
       AllBut({A::StopMeasuring, A::Comment, A::LogFileProp, A::ExportAllData, A::ExportCurrentView})},
      {"measuring page exists elsewhere, page cannot export its view",
       [](TMainActionInputs& in) {
         // Once a measuring page exists, ContinueMeasuring is disabled. This is the reverse of the
         // first row, where it stays enabled because no measuring page exists.
         in.MeasuringPageExists = true;
         in.Page.CanExportView = false;
       },
       AllBut({A::StopMeasuring, A::ContinueMeasuring, A::ExportCurrentView})},
      {"windows of later work missing",
       [](TMainActionInputs& in) { in.Features = TActionFeatures{}; },
       AllBut({A::StopMeasuring, A::MergeLogs, A::LogFileProp, A::ExportAllData, A::ExportCurrentView, A::Import, A::PrintGraph,
               A::Comment, A::PrgSettings, A::ConfigDev, A::WebUpdate})},
  };
  // Each row starts from a fresh free file page. Every action is compared on its own, so a failure
  // names the case, the action and the state it had.
  for (const EnablingCase& c : cases) {
    TMainActionInputs in = FreeFilePage();
    c.change(in);
    const std::set<A> got = EnabledSet(in);
    for (std::size_t i = 0; i < kMainActionCount; ++i) {
      const A action = static_cast<A>(i);
      EXPECT_EQ(got.count(action), c.enabled.count(action))
          << c.name << ": " << MainActionInfo(action).Name << (got.count(action) ? " enabled" : " disabled");
    }
  }
}

TEST(MainActionRules, ToolBoxCheckedAndWebUpdateHidden) {
  // Checked follows the page's ToolBoxVisible flag.
  TMainActionInputs in = FreeFilePage();
  in.Page.ToolBoxVisible = false;
  EXPECT_FALSE(StateOf(ComputeMainActionStates(in), A::ProjectToolBox).Checked);
  in.Page.ToolBoxVisible = true;
  EXPECT_TRUE(StateOf(ComputeMainActionStates(in), A::ProjectToolBox).Checked);
  // Without a page the tool box counts as shown.
  EXPECT_TRUE(StateOf(ComputeMainActionStates(TMainActionInputs{}), A::ProjectToolBox).Checked);
  // WebUpdate is the only action made invisible; every other action stays visible even when it is
  // disabled.
  for (std::size_t i = 0; i < kMainActionCount; ++i)
    EXPECT_EQ(ComputeMainActionStates(in)[i].Visible, static_cast<A>(i) != A::WebUpdate) << MainActionTable()[i].Name;
}

// The table is in enum order and every entry has a positive text id. A name set as large as the
// table shows that no name repeats.
TEST(MainActionRules, TableHasEveryActionOnceWithTextsAndShortCuts) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kMainActionCount; ++i) {
    EXPECT_EQ(static_cast<std::size_t>(MainActionTable()[i].Action), i);
    EXPECT_GT(MainActionTable()[i].TextId, 0);
    names.insert(MainActionTable()[i].Name);
  }
  EXPECT_EQ(names.size(), kMainActionCount);
  EXPECT_STREQ(MainActionInfo(A::OpenLogFile).Shortcut, "Ctrl+O");
  EXPECT_STREQ(MainActionInfo(A::StopMeasuring).Shortcut, "Ctrl+F2");
  EXPECT_STREQ(MainActionInfo(A::ContinueMeasuring).Shortcut, "Ctrl+F9");
  // The hidden web update action is reached through the window's Ctrl+U short-cut.
  EXPECT_STREQ(MainActionInfo(A::WebUpdate).Shortcut, "");
}

// --- Last-opened items ------------------------------------------------------

TEST(LastOpenedItems, TwelveEntriesTwoOpenGiveTheTenNewestOthers) {
  // The history runs from oldest to newest, f0 to f11. The items come newest first and skip the
  // open f11 and f7, which gives history indexes 10, 9, 8, 6, 5, 4, 3, 2, 1, 0.
  std::vector<std::string> history;
  for (int i = 0; i < 12; ++i) history.push_back("/data/f" + std::to_string(i) + ".dat");
  const std::set<std::string> open = {"/data/f11.dat", "/data/f7.dat"};
  const auto items = LastOpenedItems(
      history, [](const std::string&) { return true; }, [&](const std::string& p) { return open.count(p) > 0; });
  ASSERT_EQ(items.size(), 10u);
  const std::vector<int> expected = {10, 9, 8, 6, 5, 4, 3, 2, 1, 0};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].HistoryIndex, expected[i]);
    EXPECT_EQ(items[i].Text, history[static_cast<std::size_t>(expected[i])]);
  }
}

// Walking from the newest entry, new.dat and A&B.dat are taken, then gone.dat fails the exists
// check and ends the walk. So old.dat is never offered, although it exists. The ampersand is
// dropped from the text, while HistoryIndex still points at entry 2. An empty history gives no
// items.
TEST(LastOpenedItems, StopsAtTheFirstMissingFileAndRemovesAmpersands) {
  const std::vector<std::string> history = {"/d/old.dat", "/d/gone.dat", "/d/A&B.dat", "/d/new.dat"};
  const auto items = LastOpenedItems(
      history, [](const std::string& p) { return p != "/d/gone.dat"; }, [](const std::string&) { return false; });
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Text, "/d/new.dat");
  EXPECT_EQ(items[1].Text, "/d/AB.dat");
  EXPECT_EQ(items[1].HistoryIndex, 2);
  EXPECT_TRUE(LastOpenedItems({}, [](const std::string&) { return true; }, [](const std::string&) { return false; })
                  .empty());
}

// --- status panel widths --------------------------------------------------------

TEST(StatusPanelWidths, NineAndTwoTwentiethsLessOne) {
  // Trace: width / 20 in whole numbers, times nine less one for the message panel, and times two
  // less one for the progress panel. 1000 and 1019 give 50, hence 449 and 99; 1020 gives 51, hence
  // 458 and 101; 19 and 0 give 0, hence -1 and -1.
  struct Case {
    int width, message, progress;
  };
  for (const Case& c : {Case{1000, 449, 99}, Case{1019, 449, 99}, Case{1020, 458, 101}, Case{19, -1, -1},
                        Case{0, -1, -1}}) {
    const TStatusPanelWidths w = StatusPanelWidths(c.width);
    EXPECT_EQ(w.Message, c.message) << c.width;
    EXPECT_EQ(w.Progress, c.progress) << c.width;
  }
}

// --- single instance -------------------------------------------------------------

TEST(SingleInstance, SecondCopyIsRefusedWithTheFirstCopysProgram) {
  testsupport::TempDir folder;
  // The lock belongs to the given folder, and acquiring it leaves a lock file there.
  TSingleInstance first(folder.Path() + "/INIFiles");
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(std::filesystem::exists(first.LockFileName()));

  // A second holder in the same folder is refused. It reads the first holder's program path, here
  // this same test executable as /proc/self/exe resolves it, and the refusal text joins that path
  // with "\r\n".
  TSingleInstance second(folder.Path() + "/INIFiles");
  EXPECT_FALSE(second.Acquire());
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(second.OtherProgram(), self);
  EXPECT_EQ(second.AlreadyStartedText(), "Quorta already started:\r\n" + self);

  // Another program folder is another copy's business.
  testsupport::TempDir otherFolder;
  // A different folder has its own lock, so it can be taken although the first lock is still held.
  TSingleInstance elsewhere(otherFolder.Path());
  EXPECT_TRUE(elsewhere.Acquire());
}

TEST(SingleInstance, LockOfAnEndedCopyIsTakenOver) {
  testsupport::TempDir folder;
  // A process that has ended leaves its id in the lock file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  {
    std::ofstream lock(folder.File(TSingleInstance::kLockFileName));
    // The lock file holds the process id, then the program name, then an empty line.
    lock << child << "\nQuorta\n" << "\n";
  }
  TSingleInstance instance(folder.Path());
  EXPECT_TRUE(instance.Acquire());
}

}  // namespace
}  // namespace quorta
