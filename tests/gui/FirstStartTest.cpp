// A new user's first start: the default data and export folders are made, so
// that the open and save dialogs start inside the data folder instead of in
// the program folder with "Data" typed in as a file name.

#include "tests/gui/MainFormFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quorta {
namespace {

namespace fs = std::filesystem;

struct DialogStart {
  bool shown = false;
  std::string folder;
  std::string typedName;
};

// Triggers the action and reads where its file dialog starts, then cancels it.
DialogStart DialogStartOf(TMainForm& main, TMainAction action, const char* dialogName) {
  DialogStart start;
  QTimer::singleShot(0, &main, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->objectName() != QLatin1String(dialogName)) return;
    start.shown = true;
    start.folder = dialog->directory().absolutePath().toStdString();
    if (const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      start.typedName = name->text().toStdString();
    dialog->reject();
  });
  main.Trigger(action);
  return start;
}

TEST(FirstStart, TheDefaultFoldersAreMadeAndTheFileDialogsStartInTheDataFolder) {
  testing::MainFormOptions options;
  options.ini = "[Program]\nshowScanDialog=0\nOpenDlgFltIndx=1\n";
  testing::MainFormHarness h(options);
  const TProgramPaths& paths = h.Settings().Paths();
  EXPECT_TRUE(fs::is_directory(paths.DefaultDataFolder()));
  EXPECT_TRUE(fs::is_directory(paths.DefaultExportFolder()));
  EXPECT_EQ(h.Settings().DataFolder(), paths.DefaultDataFolder());
  EXPECT_EQ(h.Settings().ExportFolder(), paths.DefaultExportFolder());

  const DialogStart open = DialogStartOf(*h.form, TMainAction::OpenLogFile, "prgOpenDialog");
  ASSERT_TRUE(open.shown);
  EXPECT_EQ(open.folder, fs::canonical(paths.DefaultDataFolder()).string());
  EXPECT_EQ(open.typedName, "");

  h.form->OpenFiles({h.CopyFixture("own_tab.dat", "first.dat")});
  ASSERT_TRUE(h.WaitFor([&] { return !h.projects->AnyPageBusy(); }));
  h.form->UpdateActions();
  const DialogStart save = DialogStartOf(*h.form, TMainAction::SaveAsLogFile, "prgSaveDialog");
  ASSERT_TRUE(save.shown);
  EXPECT_EQ(save.folder, fs::canonical(paths.DefaultDataFolder()).string());
  EXPECT_EQ(save.typedName, "first.dat") << "only the proposed name is typed in";
}

}  // namespace
}  // namespace quorta
