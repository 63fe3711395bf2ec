// The chart print window: the page group of a paged chart, the page
// buttons, the page range (a last page before the first is refused), margins
// in percent of the sheet, and the margins kept at closing; printed into PDF
// files that poppler's pdfinfo and pdftoppm read back.

#include "shell/ChartPrintForm.h"
#include "shell/DataFrame.h"
#include "tests/export/ExportTestSupport.h"
#include "tests/gui/MainFormFixture.h"

#include <qcustomplot.h>

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace quorta::testing {
namespace {

// The own_tab fixture with `extra` more records a minute apart.
std::string LongerFile(const std::string& fixture, int extra) {
  // Appends records from 10:23 onward, one minute per record: extra 5 gives 10:23 to 10:27.
  std::string text = ReadWholeFile(FixturePath(fixture));
  for (int i = 0; i < extra; ++i) {
    text += "01.02.2009\t10:" + std::to_string(23 + i) + ":00\t0.00\t47.00\t23.40\t1.35\t0.00\t19.00\t17.00\t14.00\r\n";
  }
  return text;
}

class ChartPrint : public ::testing::Test {
 protected:
  // Writes the lengthened file and opens it through the main window. It waits until the active
  // page exists and no page is busy, so page and chart are read only once loading has finished.
  void Open(int extraRecords) {
    const std::string file = h.program.folder.Write("paged.dat", LongerFile("own_tab.dat", extraRecords));
    h.form->resize(1200, 800);
    h.form->show();
    h.form->OpenFiles({file});
    ASSERT_TRUE(h.WaitFor([&] { return h.projects->ActivePage() && !h.projects->AnyPageBusy(); }));
    page = h.projects->ActivePage();
    chart = page->DataView();
  }
  std::unique_ptr<TChartPrintForm> Form() {
    // Each call builds a fresh window that reads the current settings; the closing test uses this
    // to check the stored margins.
    return std::make_unique<TChartPrintForm>(h.Settings(), *chart, page->FileName());
  }
  // Prints into a PDF file; the pages pdfinfo counts, or -1 when no file was written.
  int PrintPages(TChartPrintForm& form, const std::string& name) {
    const std::string pdf = h.program.folder.File(name);
    // High resolution, PDF output and A4 fix the sheet, so page counts and margin fractions can be
    // compared; the "(A4)" check on pdfinfo's output confirms that the size reached the file.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A4));
    form.PrintTo(printer);
    // A refused range prints nothing, so a missing file means -1.
    if (!std::filesystem::exists(pdf)) return -1;
    const TCommandResult info = RunProgram({"/usr/bin/pdfinfo", pdf});
    std::smatch match;
    if (!std::regex_search(info.output, match, std::regex("Pages:\\s+(\\d+)"))) return -1;
    EXPECT_NE(info.output.find("(A4)"), std::string::npos) << info.output;
    return std::stoi(match[1]);
  }

  MainFormHarness h;
  TProjectFrame* page = nullptr;
  TDataFrame* chart = nullptr;
};

TEST_F(ChartPrint, AChartWithoutPagingHidesThePageGroupAndPrintsOnePage) {
  Open(0);
  auto form = Form();
  EXPECT_EQ(form->windowTitle().toStdString(), h.Text(10000));
  EXPECT_FALSE(form->PagesGroup()->isVisibleTo(form.get()));
  EXPECT_TRUE(form->PortraitButton()->isChecked());
  EXPECT_TRUE(form->ShowMarginsBox()->isChecked());
  EXPECT_EQ(PrintPages(*form, "one.pdf"), 1);
}

TEST_F(ChartPrint, PageRangesOfAPagedChart) {
  Open(5);
  chart->SetPaging(true, 1);
  // Two extra records give 5 pages and five give 8, so with this paging each added record adds one
  // page.
  ASSERT_EQ(chart->PageCount(), 8);
  // Page 4 is shown before the window opens; the label reports it, and every print must bring it
  // back.
  chart->SetPage(4);
  auto form = Form();
  EXPECT_TRUE(form->PagesGroup()->isVisibleTo(form.get()));
  EXPECT_EQ(form->FromEdit()->text(), "1");
  EXPECT_EQ(form->ToEdit()->text(), "8");
  EXPECT_EQ(form->PageLabel()->text().toStdString(), h.Text(108) + " 4 " + h.Text(109) + " 8");

  const struct {
    QRadioButton* button;
    const char* from;
    const char* to;
    int pages;
  } cases[] = {
      {form->AllPagesButton(), "", "", 8},
      {form->CurrentPageButton(), "", "", 1},
      {form->FromToButton(), "2", "3", 2},
      {form->FromToButton(), "x", "2", 2},   // no number: from the first page
      {form->FromToButton(), "7", "", 2},    // no number: to the last page
      {form->FromToButton(), "5", "3", -1},  // refused, nothing printed
  };
  // Each print goes to its own file, so a refused range finds no file rather than an earlier one.
  // "x"-"2" prints pages 1 to 2, "7"-"" prints pages 7 to 8, and 5 to 3 prints nothing.
  int n = 0;
  for (const auto& c : cases) {
    c.button->setChecked(true);
    form->FromEdit()->setText(c.from);
    form->ToEdit()->setText(c.to);
    EXPECT_EQ(PrintPages(*form, "range" + std::to_string(n++) + ".pdf"), c.pages) << c.from << "-" << c.to;
    EXPECT_EQ(chart->Page(), 4) << "the page shown before comes back";
  }
  // Only the refused 5-3 range raised a message, and only once.
  EXPECT_EQ(h.MessageIds(), std::vector<int>{10009});
}

TEST_F(ChartPrint, PageButtonsMoveThroughTheChartPages) {
  Open(2);
  chart->SetPaging(true, 1);
  ASSERT_EQ(chart->PageCount(), 5);
  auto form = Form();
  const struct {
    int move;
    int page;
  } steps[] = {{3, 5}, {2, 5}, {1, 4}, {0, 1}, {1, 1}, {2, 2}};
  for (const auto& step : steps) {
    form->MovePage(step.move);
    EXPECT_EQ(chart->Page(), step.page) << step.move;
  }
  EXPECT_EQ(form->PageLabel()->text().toStdString(), h.Text(108) + " 2 " + h.Text(109) + " 5");
}

TEST_F(ChartPrint, TenPercentMarginsOnA4LeaveATenthFreeOnEachSide) {
  Open(0);
  // A blue chart background makes the printed area dark against the white sheet, so its bounding
  // box can be measured.
  chart->Chart()->setBackground(QBrush(Qt::blue));
  auto form = Form();
  for (int side = 0; side < 4; ++side) form->MarginEdit(side)->setValue(10);
  ASSERT_EQ(PrintPages(*form, "margins.pdf"), 1);
  const std::string prefix = h.program.folder.File("margins");
  // At 30 dpi an A4 sheet is about 248 by 351 pixels, so the 0.01 tolerance below allows roughly 2
  // to 4 pixels.
  ASSERT_EQ(RunProgram({"/usr/bin/pdftoppm", "-r", "30", "-png", "-singlefile", prefix + ".pdf", prefix}).exitCode, 0);
  QImage sheet(QString::fromStdString(prefix + ".png"));
  ASSERT_FALSE(sheet.isNull());
  int left = sheet.width(), right = -1, top = sheet.height(), bottom = -1;
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x)
      if (qGray(sheet.pixel(x, y)) < 200) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  const double w = sheet.width();
  const double hgt = sheet.height();
  EXPECT_NEAR(left / w, 0.1, 0.01);
  // right and bottom are the last dark pixels, so +1 turns them into edges that compare with the
  // 0.9 line.
  EXPECT_NEAR((right + 1) / w, 0.9, 0.01);
  EXPECT_NEAR(top / hgt, 0.1, 0.01);
  EXPECT_NEAR((bottom + 1) / hgt, 0.9, 0.01);
  // Ten percent of 210 by 297 gives left 21 and top 29.7, which leaves 210 - 2*21 = 168 by 297 -
  // 2*29.7 = 237.6.
  EXPECT_EQ(MarginArea(QRectF(0, 0, 210, 297), {10, 10, 10, 10}), QRectF(21, 29.7, 168, 237.6));
}

TEST_F(ChartPrint, ClosingKeepsTheMarginsInTheSettings) {
  Open(0);
  auto form = Form();
  const int values[4] = {5, 6, 7, 8};
  // Sides 0 to 3 are left, top, right and bottom, as the MrgLeft to MrgBottom checks below show.
  for (int side = 0; side < 4; ++side) form->MarginEdit(side)->setValue(values[side]);
  // accept() is what stores the margins; the settings are read right after it.
  form->accept();
  EXPECT_EQ(h.Settings().MrgLeft(), 5);
  EXPECT_EQ(h.Settings().MrgTop(), 6);
  EXPECT_EQ(h.Settings().MrgRight(), 7);
  EXPECT_EQ(h.Settings().MrgBottom(), 8);
  EXPECT_EQ(Form()->MarginEdit(2)->value(), 7) << "a new window starts with them";
}

TEST_F(ChartPrint, PrintGraphActionIsEnabledForALoadedFile) {
  Open(0);
  // Actions are refreshed before their enabled state is read.
  h.form->UpdateActions();
  EXPECT_TRUE(h.form->Action(TMainAction::PrintGraph)->isEnabled());
}

}  // namespace
}  // namespace quorta::testing
