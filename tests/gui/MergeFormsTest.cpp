// The merge windows end to end: files chosen in the merge window, ordered in
// the order window when they carry no time stamps, merged in the progress
// window; and the refusals of the merge window's Next button.

#include "tests/gui/GuiFixture.h"
#include "datafiles/MeasDataHandler.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/UserInterface.h"
#include "shell/merge/MergeLogsForm.h"
#include "shell/merge/MergeProgressForm.h"
#include "shell/merge/OrderMergeFilesForm.h"

#include <QCoreApplication>
#include <QListWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace quorta {
namespace {

// Copies five recordings and one data file into a "logs" folder under the program's folder, then
// drives the merge window, the order window and the progress window against the shared program
// settings. Choose builds a merge window over that folder. Its NextClicked stores the chosen files
// and the target in the settings, and the progress window that Progress creates afterwards reads
// them from there. MergedValues then reads the target back through the data handler. Messages the
// windows show are collected in program.ui.messages, and Yes or No answers come from
// program.ui.messageAnswers, so tests set those answers before each click.
class MergeForms : public ::testing::Test {
 protected:
  MergeForms() {
    folder = program.folder.File("logs");
    std::filesystem::create_directories(folder);
    // own_tab.dat is not a recording, which is why it is missing from the folder list that the
    // recordings' type choice shows.
    for (const char* name : {"rec_a.qlrx", "rec_b.qlrx", "rec_overlap.qlrx", "rec_nostamp_1.qlr", "rec_nostamp_2.qlr",
                             "own_tab.dat"})
      std::filesystem::copy_file(std::string(QUORTA_TEST_DATA_DIR) + "/" + name, folder + "/" + name);
  }
  std::string In(const std::string& name) const { return folder + "/" + name; }

  // The merge window over the folder with the chosen names added in order.
  std::unique_ptr<TMergeLogsForm> Choose(const std::vector<std::string>& names, int typeChoice = 3) {
    // The callback reports a path as open in a page only if it equals openInPage. It captures
    // this, so a new openInPage set between clicks affects the next Next.
    auto form = std::make_unique<TMergeLogsForm>(*program.settings, [this](const std::string& path) {
      return path == openInPage;
    });
    form->Open();
    form->SetFolderMode(false);
    form->SetFolder(folder);
    form->SetTypeChoice(typeChoice);
    for (const auto& name : names) {
      // Each name is selected and added on its own. A name added twice stays in the chosen list
      // once, at its first position.
      form->SelectFolderFiles({name});
      form->AddClicked();
    }
    form->SetTarget(target);
    // Called after the target is set, so the enabled states reflect the full selection.
    form->UpdateButtons();
    return form;
  }

  // Runs the progress window until its thread is done and it has closed.
  int Progress() {
    TMergeProgressForm progress(*program.settings);
    progress.Open();
    // Runs at most 4000 rounds of 5 ms, about 20 s, and stops as soon as the result code leaves 0.
    // Each round pumps the dispatcher's and Qt's queues before Tick, so anything the merge thread
    // posts is delivered.
    for (int i = 0; i < 4000 && progress.ResultCode() == 0; ++i) {
      MainThreadDispatcher().ProcessMessages();
      QCoreApplication::processEvents();
      progress.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The name and the status lines are copied here because the window is destroyed on return.
    mergedName = progress.MergedFileName();
    statuses.clear();
    for (int i = 0; i < progress.Messages()->count(); ++i)
      statuses.push_back(progress.Messages()->item(i)->text().toStdString());
    return progress.ResultCode();
  }

  std::vector<double> MergedValues() {
    TMeasDataHandler handler(*program.settings);
    TFileDataRec rec;
    rec.FileName = target;
    TDeviceList devices;
    TFileLines lines;
    EXPECT_EQ(handler.ReadFile(rec, devices, lines), 0);
    EXPECT_EQ(handler.LoadData(rec, devices, lines), 0);
    TQuorta_Datafile::ReleaseFile(rec);
    std::vector<double> values;
    // Takes the stored value of column 0 for every row, in file order.
    for (int row = 0; row < handler.RowCount(); ++row) values.push_back(handler.StoredValue(0, row));
    return values;
  }

  testing::GuiProgram program;
  std::string folder;
  std::string target = program.folder.File("merged.dat");
  std::string openInPage;
  std::string mergedName;
  std::vector<std::string> statuses;
};

TEST_F(MergeForms, TimeStampedFilesGoFromTheMergeWindowToTheMergedFile) {
  // Adding rec_b, then rec_a, then rec_b again leaves two chosen files, [rec_b, rec_a].
  auto form = Choose({"rec_b.qlrx", "rec_a.qlrx", "rec_b.qlrx"});
  // Only the recordings are listed for the recordings' type choice.
  EXPECT_EQ(form->FolderFiles(), (std::vector<std::string>{"rec_a.qlrx", "rec_b.qlrx", "rec_nostamp_1.qlr",
                                                           "rec_nostamp_2.qlr", "rec_overlap.qlrx"}));
  EXPECT_EQ(form->ChosenFiles(), (std::vector<std::string>{In("rec_b.qlrx"), In("rec_a.qlrx")}));
  EXPECT_TRUE(form->AddEnabled());
  EXPECT_TRUE(form->RemoveEnabled());
  EXPECT_TRUE(form->NextEnabled());
  form->NextClicked();
  EXPECT_EQ(form->ResultCode(), TMergeLogsForm::kResultNext);
  // NextClicked hands the list and the target to the progress window through the settings.
  EXPECT_EQ(program.settings->MergeFiles(), form->ChosenFiles());
  EXPECT_EQ(program.settings->MergeTargetFile(), target);
  EXPECT_EQ(program.settings->MrgOpenDir(), folder);
  EXPECT_FALSE(program.settings->MrgDoSelectDir());

  ASSERT_EQ(Progress(), TMergeProgressForm::kResultMerged);
  EXPECT_EQ(mergedName, target);
  EXPECT_EQ(statuses, (std::vector<std::string>{"Reading the data...", "Sorting the files by time...",
                                                "Collecting the devices...", "Merging the data...",
                                                "Writing the merged file...", "Done."}));
  // rec_a's values come first although rec_b was added first, because the merge sorts files that
  // carry time stamps by time.
  EXPECT_EQ(MergedValues(), (std::vector<double>{10, 10.5, 11, 20, 20.5}));
}

TEST_F(MergeForms, FilesWithoutTimeStampsAreOrderedInTheOrderWindow) {
  auto form = Choose({"rec_nostamp_1.qlr", "rec_nostamp_2.qlr"});
  std::vector<std::string> shownOrder;
  // Stands in for the user: it moves row 1 up to row 0 and presses Next, and its result code
  // decides whether the merge window continues.
  form->RunOrderWindow = [&] {
    TOrderMergeFilesForm order(*program.settings);
    order.Open();
    shownOrder = order.Files();
    order.SetCurrentRow(1);
    order.UpClicked();
    EXPECT_EQ(order.CurrentRow(), 0);
    order.NextClicked();
    return order.ResultCode();
  };
  form->NextClicked();
  EXPECT_EQ(shownOrder, (std::vector<std::string>{In("rec_nostamp_1.qlr"), In("rec_nostamp_2.qlr")}));
  ASSERT_EQ(form->ResultCode(), TMergeLogsForm::kResultNext);
  // The settings keep the order chosen in the order window, not the order the files were added in.
  EXPECT_EQ(program.settings->MergeFiles(),
            (std::vector<std::string>{In("rec_nostamp_2.qlr"), In("rec_nostamp_1.qlr")}));
  ASSERT_EQ(Progress(), TMergeProgressForm::kResultMerged);
  // Without time stamps nothing is re-sorted, so the values of rec_nostamp_2 come before those of
  // rec_nostamp_1.
  EXPECT_EQ(MergedValues(), (std::vector<double>{2.1, 2.2, 2.3, 1.1, 1.2}));
}

TEST_F(MergeForms, AFailedMergeShowsItsMessageAndReturnsToTheMergeWindow) {
  auto form = Choose({"rec_a.qlrx", "rec_overlap.qlrx"});
  form->NextClicked();
  ASSERT_EQ(form->ResultCode(), TMergeLogsForm::kResultNext);
  EXPECT_EQ(Progress(), TMergeProgressForm::kResultFailed);
  // Exactly one error is shown, and its text names the overlapping file.
  ASSERT_EQ(program.ui.messages.size(), 1u);
  EXPECT_EQ(program.ui.messages[0].kind, mkError);
  EXPECT_NE(program.ui.messages[0].text.find(In("rec_overlap.qlrx")), std::string::npos)
      << program.ui.messages[0].text;
  // A failed merge leaves no target file behind.
  EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(MergeForms, NextRefusesWhatCannotBeMerged) {
  // An existing target: No keeps the window and the file; Yes deletes it.
  std::filesystem::copy_file(In("rec_a.qlrx"), target);
  auto form = Choose({"rec_a.qlrx", "rec_b.qlrx"});
  program.ui.messageAnswers = {mrNo};
  form->NextClicked();
  // A result of 0 means the merge window stays open.
  EXPECT_EQ(form->result(), 0);
  EXPECT_TRUE(std::filesystem::exists(target));
  ASSERT_EQ(program.ui.messages.size(), 1u);
  EXPECT_EQ(program.ui.messages[0].kind, mkConfirmation);
  EXPECT_NE(program.ui.messages[0].text.find("\"" + target + "\""), std::string::npos);

  // A file open in a page, then an unreadable first file.
  openInPage = In("rec_b.qlrx");
  // Yes deletes the existing target. The check that follows then finds rec_b open in a page and
  // refuses.
  program.ui.messageAnswers = {mrYes};
  form->NextClicked();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(form->result(), 0);
  // The three messages are the first confirmation (answered No), the second confirmation (answered
  // Yes) and text 2319 for the open file.
  ASSERT_EQ(program.ui.messages.size(), 3u);
  EXPECT_EQ(program.ui.messages[2].text.find(program.settings->GetText(2319)), 0u);
  openInPage.clear();
  const std::string broken = folder + "/broken.qlr";
  std::filesystem::copy_file(In("rec_nostamp_1.qlr"), broken);
  // Cut to 40 bytes so the first chosen file cannot be read. That refusal is text 5008 with the
  // path on the next line.
  std::filesystem::resize_file(broken, 40);
  auto second = Choose({"broken.qlr", "rec_nostamp_1.qlr"});
  second->NextClicked();
  EXPECT_EQ(second->result(), 0);
  ASSERT_EQ(program.ui.messages.size(), 4u);
  EXPECT_EQ(program.ui.messages[3].text, program.settings->GetText(5008) + "\n" + broken);

  // Removing all rows leaves Next disabled.
  second->SelectChosenRows({0, 1});
  second->RemoveClicked();
  second->UpdateButtons();
  EXPECT_TRUE(second->ChosenFiles().empty());
  EXPECT_FALSE(second->NextEnabled());
  second->CancelClicked();
  EXPECT_EQ(second->ResultCode(), TMergeLogsForm::kResultCancelled);
}

}  // namespace
}  // namespace quorta
