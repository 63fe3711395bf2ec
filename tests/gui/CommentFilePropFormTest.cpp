// The comment window (Enter and OK keep the text, the system button and
// Escape do not) and the file properties window (rows, the size with the
// locale's separators, the folder link), alone and from the main window.

#include "shell/CommentForm.h"
#include "shell/FilePropForm.h"

#include "datafiles/FileHandling.h"
#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"
#include "tests/gui/GuiFixture.h"
#include "tests/gui/MainFormFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace quorta {
namespace {

// Runs the action with a callback on its modal window once that is shown;
// false when no such window came up.
template <typename Window>
bool WithModalWindow(TMainForm& main, TMainAction action, const std::function<void(Window&)>& act) {
  // Set only inside the timer callback, so false means that the callback found no Window.
  bool ran = false;
  // The zero-delay timer is queued before Trigger, so it fires on the next event loop pass. When
  // the action runs a modal window, that pass is inside the window's own loop.
  QTimer::singleShot(0, &main, [&] {
    // The active modal widget is tried first; findChild on the main window is the fallback when
    // that widget is not a Window.
    auto* window = dynamic_cast<Window*>(QApplication::activeModalWidget());
    if (!window) window = main.findChild<Window*>();
    if (!window) return;
    ran = true;
    act(*window);
    // Closing a window that act left open ends its modal loop, so Trigger can return.
    if (window->isVisible()) window->close();
  });
  main.Trigger(action);
  return ran;
}

// ---------------------------------------------------------------------------
// Comment window

class CommentFormTest : public ::testing::Test {
 protected:
  testing::GuiProgram program;
};

TEST_F(CommentFormTest, OpensWithTheCommentInTheFocusedEdit) {
  // The second argument is the text the edit starts with.
  TCommentForm form(*program.settings, "filter changed");
  form.Open();
  form.show();
  EXPECT_EQ(form.windowTitle().toStdString(), program.settings->GetText(1079));
  EXPECT_EQ(form.Label()->text().toStdString(), program.settings->GetText(1077) + ":");
  EXPECT_EQ(form.OKButton()->text().toStdString(), program.settings->GetText(11000));
  EXPECT_EQ(form.Edit()->text().toStdString(), "filter changed");
  EXPECT_TRUE(form.windowFlags() & Qt::Tool);
  EXPECT_EQ(form.ResultCode(), TCommentForm::kResultClosed);
  // Focus is checked only once the window is active, since an inactive window has no focus widget.
  EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
  EXPECT_EQ(QApplication::focusWidget(), form.Edit());
}

TEST_F(CommentFormTest, EnterAndOKKeepTheTextTheSystemButtonAndEscapeDoNot) {
  struct Case {
    const char* name;
    std::function<void(TCommentForm&)> close;
    int result;
  };
  // Enter and the OK button end with 100, while the system close and Escape end with 200;
  // QDialog::result() must agree with ResultCode.
  const Case cases[] = {
      {"Enter in the edit", [](TCommentForm& f) { QTest::keyClick(f.Edit(), Qt::Key_Return); }, 100},
      {"OK button", [](TCommentForm& f) { QTest::mouseClick(f.OKButton(), Qt::LeftButton); }, 100},
      {"system button", [](TCommentForm& f) { f.close(); }, 200},
      {"Escape", [](TCommentForm& f) { QTest::keyClick(&f, Qt::Key_Escape); }, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window for each case, starting with "old"; selectAll and typing replace that text in
    // full.
    TCommentForm form(*program.settings, "old");
    form.Open();
    form.show();
    form.Edit()->selectAll();
    QTest::keyClicks(form.Edit(), QStringLiteral("new comment"));
    c.close(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ResultCode(), c.result);
    EXPECT_EQ(form.result(), c.result);
    // The text always comes back; the caller stores it only after OK.
    EXPECT_EQ(form.Comment(), "new comment");
  }
}

// ---------------------------------------------------------------------------
// File properties window

TEST(FilePropSizeText, ThousandsSeparatorsOfTheLocaleWithoutDecimals) {
  // Swiss German groups with U+2019, the right single quotation mark; 999 and 0 have no group to
  // split.
  const struct {
    QLocale locale;
    std::uintmax_t bytes;
    const char* text;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), 1234567, "1,234,567 bytes"},
      {QLocale(QLocale::German, QLocale::Germany), 1234567, "1.234.567 bytes"},
      {QLocale(QLocale::German, QLocale::Switzerland), 1000001, "1\u2019000\u2019001 bytes"},
      {QLocale(QLocale::English, QLocale::UnitedStates), 999, "999 bytes"},
      {QLocale(QLocale::English, QLocale::UnitedStates), 0, "0 bytes"},
      // The C locale groups nothing unless told; the window always groups.
      {QLocale::c(), 5000000, "5,000,000 bytes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TFilePropForm::SizeText(c.bytes, c.locale, "bytes").toStdString(), c.text) << c.locale.name().toStdString();
}

class FilePropFormTest : public ::testing::Test {
 protected:
  FilePropFormTest() {
    // A file of exactly 1234567 bytes, so the size row has known digits, placed in a subfolder
    // whose path the folder row must show.
    rec.FileName = program.folder.Write("Data/big recording.dat", std::string(1234567, 'x'));
    rec.FileKind = "Quorta Zirir V02.05 Data File";
  }
  // QLocale::setDefault is process-wide, so restoring it keeps a German or US default set by one
  // test out of later ones.
  ~FilePropFormTest() override { QLocale::setDefault(QLocale::system()); }

  std::string Cell(const TFilePropForm& form, int row, int column) const {
    const QTableWidgetItem* item = form.Grid()->item(row, column);
    return item ? item->text().toStdString() : std::string("<none>");
  }

  testing::GuiProgram program;
  TFileDataRec rec;
};

TEST_F(FilePropFormTest, ShowsNameFolderSizeInTheUsersLocaleAndCreator) {
  // The size is formatted with the default locale when Open runs, so German grouping is expected
  // below.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TFilePropForm form(*program.settings, rec);
  form.Open();
  const TProgSettings& s = *program.settings;
  EXPECT_EQ(form.windowTitle().toStdString(), s.GetText(4500));
  EXPECT_EQ(form.OKButton()->text().toStdString(), s.GetText(10007));
  EXPECT_GE(form.minimumWidth(), 300);
  EXPECT_GE(form.minimumHeight(), 200);
  ASSERT_EQ(form.Grid()->rowCount(), 4);
  ASSERT_EQ(form.Grid()->columnCount(), 2);
  EXPECT_EQ(form.Grid()->columnWidth(0), 150);
  // Row labels come from the consecutive texts 4501 to 4504 in row order, and no value cell may be
  // editable.
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(Cell(form, row, 0), s.GetText(4501 + row)) << row;
    EXPECT_FALSE(form.Grid()->item(row, 1)->flags() & Qt::ItemIsEditable) << row;
  }
  EXPECT_EQ(Cell(form, TFilePropForm::rowName, 1), "big recording.dat");
  // The folder row holds the path of the file's parent folder, while the name row holds only the
  // last part of the path.
  EXPECT_EQ(Cell(form, TFilePropForm::rowFolder, 1), program.folder.File("Data"));
  EXPECT_EQ(Cell(form, TFilePropForm::rowSize, 1), "1.234.567 " + s.GetText(4505));
  EXPECT_EQ(Cell(form, TFilePropForm::rowCreator, 1), "Quorta Zirir V02.05 Data File");
  const QTableWidgetItem* folder = form.Grid()->item(TFilePropForm::rowFolder, 1);
  // The folder cell is styled as a link: underlined and blue.
  EXPECT_TRUE(folder->font().underline());
  EXPECT_EQ(folder->foreground().color(), QColor(Qt::blue));

  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Open fills the grid again, so changing the default locale between two opens changes the size
  // text.
  form.Open();
  EXPECT_EQ(Cell(form, TFilePropForm::rowSize, 1), "1,234,567 " + s.GetText(4505)) << "filled again on show";
}

TEST_F(FilePropFormTest, TheFolderCellOpensTheFolderOrTellsThatItCannot) {
  std::vector<std::pair<std::string, std::string>> opened;
  bool opens = true;
  // The opener receives the folder and the file name, and its return value tells the form whether
  // opening worked.
  TFilePropForm form(*program.settings, rec, nullptr, [&](const std::string& folder, const std::string& file) {
    opened.emplace_back(folder, file);
    return opens;
  });
  form.Open();
  form.show();
  // cellEntered is emitted directly; it sets the hand cursor on the folder cell and clears it on
  // any other cell.
  emit form.Grid()->cellEntered(TFilePropForm::rowFolder, 1);
  EXPECT_EQ(form.Grid()->viewport()->cursor().shape(), Qt::PointingHandCursor);
  emit form.Grid()->cellEntered(TFilePropForm::rowName, 1);
  EXPECT_NE(form.Grid()->viewport()->cursor().shape(), Qt::PointingHandCursor);

  emit form.Grid()->cellClicked(TFilePropForm::rowName, 1);
  EXPECT_TRUE(opened.empty()) << "only the folder cell is a link";
  emit form.Grid()->cellClicked(TFilePropForm::rowFolder, 1);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].first, program.folder.File("Data"));
  EXPECT_EQ(opened[0].second, "big recording.dat");
  EXPECT_TRUE(program.ui.messages.empty());

  // With the opener failing, FolderClicked shows error text 4506 with an OK button as its only
  // message.
  opens = false;
  form.FolderClicked();
  ASSERT_EQ(program.ui.messages.size(), 1u);
  EXPECT_EQ(program.ui.messages[0].textId, 4506);
  EXPECT_EQ(program.ui.messages[0].kind, mkError);
  EXPECT_EQ(program.ui.messages[0].buttons, mbOK);
}

TEST_F(FilePropFormTest, AFileThatIsGoneShowsNoSize) {
  // Only a path is set and no file is written there, so no size can be read.
  rec.FileName = program.folder.File("Data/gone.dat");
  TFilePropForm form(*program.settings, rec);
  form.Open();
  EXPECT_EQ(Cell(form, TFilePropForm::rowName, 1), "gone.dat");
  // A missing file leaves the size cell empty, while the name still comes from the path.
  EXPECT_EQ(Cell(form, TFilePropForm::rowSize, 1), "");
}

// ---------------------------------------------------------------------------
// From the main window

class PeripheryFromMainWindow : public ::testing::Test {
 protected:
  PeripheryFromMainWindow() {
    testing::MainFormOptions options;
    options.ini = "[Program]\nshowScanDialog=0\nShowComments=1\n";
    h = std::make_unique<testing::MainFormHarness>(options);
  }

  // The fixture file open as a page with its first data row selected.
  TProjectFrame* OpenWithSelectedRow() {
    // The fixture is copied under a new name, which the properties window later shows.
    h->form->OpenFiles({h->CopyFixture("own_tab.dat", "commented.dat")});
    // Loading runs in the background, so the grid is read only when no page is busy. A timeout, a
    // missing page or a grid without data rows gives nullptr.
    if (!h->WaitFor([&] { return !h->projects->AnyPageBusy(); })) return nullptr;
    TProjectFrame* page = h->projects->ActivePage();
    if (!page) return nullptr;
    QTableView* grid = page->DataView()->Grid();
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
      // Rows with a negative record number are skipped; the first row backed by a record becomes
      // current.
      if (page->DataView()->GridModel().RecordOfRow(row) >= 0) {
        grid->setCurrentIndex(grid->model()->index(row, 0));
        // Actions are refreshed after the selection, so Comment and LogFileProp reflect it.
        h->form->UpdateActions();
        return page;
      }
    }
    return nullptr;
  }

  std::unique_ptr<testing::MainFormHarness> h;
};

TEST_F(PeripheryFromMainWindow, TheCommentIsStoredAfterEnterAndKeptAfterTheSystemButton) {
  TProjectFrame* page = OpenWithSelectedRow();
  ASSERT_NE(page, nullptr);
  TMainForm& main = *h->form;
  ASSERT_TRUE(main.Action(TMainAction::Comment)->isEnabled());
  const int record = page->SelectedRecord();
  // The comment before any change, kept to show that a closed window leaves it as it was.
  const std::string before = page->RecordComment(record);

  EXPECT_TRUE(WithModalWindow<TCommentForm>(main, TMainAction::Comment, [&](TCommentForm& f) {
    EXPECT_EQ(f.Edit()->text().toStdString(), before);
    f.Edit()->setText(QStringLiteral("discarded"));
    f.close();
  }));
  // The system close drops the typed text: the stored comment and the modified flag both stay as
  // they were.
  EXPECT_EQ(page->RecordComment(record), before);
  EXPECT_FALSE(page->IsModified());

  EXPECT_TRUE(WithModalWindow<TCommentForm>(main, TMainAction::Comment, [&](TCommentForm& f) {
    f.Edit()->setText(QStringLiteral("sample taken"));
    QTest::keyClick(f.Edit(), Qt::Key_Return);
  }));
  EXPECT_EQ(page->RecordComment(record), "sample taken");
  // Enter stores the new comment and marks the page modified.
  EXPECT_TRUE(page->IsModified());

  // Graph only: no grid row to comment on.
  h->projects->SetViewMode(1);
  // After switching to graph only, UpdateActions disables Comment.
  main.UpdateActions();
  EXPECT_FALSE(main.Action(TMainAction::Comment)->isEnabled());
}

TEST_F(PeripheryFromMainWindow, FilePropertiesShowTheActivePagesFile) {
  TProjectFrame* page = OpenWithSelectedRow();
  ASSERT_NE(page, nullptr);
  TMainForm& main = *h->form;
  ASSERT_TRUE(main.Action(TMainAction::LogFileProp)->isEnabled());
  EXPECT_TRUE(WithModalWindow<TFilePropForm>(main, TMainAction::LogFileProp, [&](TFilePropForm& f) {
    EXPECT_EQ(f.Grid()->item(TFilePropForm::rowName, 1)->text().toStdString(), "commented.dat");
    // The creator row shows the FileKind of the page's record.
    EXPECT_EQ(f.Grid()->item(TFilePropForm::rowCreator, 1)->text().toStdString(), page->Record().FileKind);
    // Clicking OK closes the window itself, so WithModalWindow has nothing left to close.
    f.OKButton()->click();
  }));
}

}  // namespace
}  // namespace quorta
