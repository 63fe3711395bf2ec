// The device selection window over the scan manager's device list: the first
// DeviceLimit rows ticked, the columns of each device, and the OK and Cancel
// rules with what closing removes from the list.

#include "tests/gui/GuiFixture.h"
#include "shell/LightDevSelectForm.h"
#include "platform/MainThreadDispatcher.h"
#include "acquisition/ScanManager.h"
#include "tests/acquisition/ScriptedLinks.h"
#include "acquisition/ScanSettings.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using Form = TLightDevSelectForm;

class LightDevSelectFormTest : public ::testing::Test {
 protected:
  // program, dispatcher, links and scan are declared before manager and are therefore built first;
  // the manager gets the scripted links and the loop dispatcher, and the scan settings get an
  // empty port list.
  LightDevSelectFormTest()
      : scan(*program.settings, [] { return std::vector<int>{}; }),
        manager(*program.settings, scan, TScanEnvironment{&links, &dispatcher, 0, 0ms}) {}

  // `count` devices PX0, PX1 ... at addresses a, b ... of COM3, and the window over them.
  Form& Open(int count) {
    // Device i gets sensor id "PX" followed by i, serial 1000 + i and address 'a' + i, so Open(3)
    // gives PX0 at a, PX1 at b and PX2 at c.
    for (int i = 0; i < count; ++i) {
      manager.Devices().Add(testing::MakeDevice("PX" + std::to_string(i), 1000u + static_cast<unsigned>(i), 2,
                                                static_cast<char>('a' + i)));
    }
    // The form is built only after the devices have been added, so Open sees the whole list.
    form = std::make_unique<Form>(*program.settings, manager);
    form->Open();
    return *form;
  }

  // Reads the manager's list as it stands after OK or Cancel, in order, showing which devices
  // closing kept.
  std::vector<std::string> DeviceIds() {
    std::vector<std::string> ids;
    for (int i = 0; i < manager.Devices().Count(); ++i) ids.push_back(manager.Devices().Get(i)->GetSensorID());
    return ids;
  }
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& m : program.ui.messages) ids.push_back(m.textId);
    return ids;
  }
  // Asks the grid's selection model rather than the tick state, so the tests can check that ticks
  // and selection stay in step.
  bool RowSelected(int row) const { return form->Grid()->selectionModel()->isRowSelected(row, QModelIndex()); }

  testing::GuiProgram program;
  TLoopDispatcher dispatcher;
  testing::TScriptedLinks links;
  TScanSettings scan;
  TScanManager manager;
  // Stays empty until Open has run; RowSelected dereferences it, so Open must come first.
  std::unique_ptr<Form> form;
};

// With five devices and a limit of three, rows 0 to 2 start ticked and selected; OK shows no
// message, ResultCode and QDialog::result agree, and PX3 and PX4 are removed.
TEST_F(LightDevSelectFormTest, FirstThreeOfFiveAreTickedAndOKRemovesTheRest) {
  Form& f = Open(5);
  ASSERT_EQ(f.RowCount(), 5);
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(f.IsTicked(row), row < 3) << row;
    EXPECT_EQ(RowSelected(row), row < 3) << row;
  }
  f.OKClicked();
  EXPECT_TRUE(program.ui.messages.empty());
  EXPECT_EQ(f.ResultCode(), Form::kResultOK);
  EXPECT_EQ(f.result(), Form::kResultOK);
  EXPECT_EQ(DeviceIds(), (std::vector<std::string>{"PX0", "PX1", "PX2"}));
}

// After these changes rows 0, 3 and 4 are ticked, exactly the limit; OK removes rows 1 and 2, and
// the survivors PX0, PX3 and PX4 show that the removal did not shift which rows go.
TEST_F(LightDevSelectFormTest, UntickedRowsAnywhereAreRemovedByIndex) {
  Form& f = Open(5);
  f.SetTicked(1, false);
  f.SetTicked(3, true);
  f.SetTicked(2, false);
  f.SetTicked(4, true);
  EXPECT_FALSE(RowSelected(1));
  EXPECT_TRUE(RowSelected(4));
  f.OKClicked();
  EXPECT_EQ(DeviceIds(), (std::vector<std::string>{"PX0", "PX3", "PX4"}));
}

// Setting the check state on the item itself, as a mouse click does, must move the selection just
// as SetTicked does; unticking row 0 and ticking row 4 leaves PX1, PX2 and PX4.
TEST_F(LightDevSelectFormTest, AClickOnACheckBoxMarksItsRow) {
  Form& f = Open(5);
  f.Grid()->item(4, Form::dcTick)->setCheckState(Qt::Checked);
  EXPECT_TRUE(f.IsTicked(4));
  EXPECT_TRUE(RowSelected(4));
  f.Grid()->item(0, Form::dcTick)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(RowSelected(0));
  f.OKClicked();
  EXPECT_EQ(DeviceIds(), (std::vector<std::string>{"PX1", "PX2", "PX4"}));
}

TEST_F(LightDevSelectFormTest, RowsShowTheDevicesAndTheLabelsTheLimit) {
  Form& f = Open(2);
  const TAbstractDevice* device = manager.Devices().Get(1);
  EXPECT_EQ(f.CellText(1, Form::dcSensorId).toStdString(), device->GetSensorID());
  EXPECT_EQ(f.CellText(1, Form::dcSerial).toStdString(), device->GetSerialText());
  EXPECT_EQ(f.CellText(1, Form::dcInterface), "COM3");
  EXPECT_EQ(f.CellText(1, Form::dcAddress), "b");
  EXPECT_EQ(f.Grid()->horizontalHeaderItem(Form::dcSensorId)->text().toStdString(), program.settings->GetText(3400));
  EXPECT_EQ(f.windowTitle().toStdString(), program.settings->ProductTitle());
  const std::string label = f.findChildren<QLabel*>()[0]->text().toStdString();
  // The label is built from the product name, text 3009, the limit 3 and text 3010.
  EXPECT_EQ(label, "Quorta Zirir " + program.settings->GetText(3009) + " 3 " + program.settings->GetText(3010));
  EXPECT_EQ(f.size(), QSize(Form::kClientWidth, Form::kClientHeight));
}

// Every column but the tick column gets the same share of width, more than 60 pixels, and the grid
// keeps an 8 pixel margin on each side.
TEST_F(LightDevSelectFormTest, LayoutSharesTheWidthAndPlacesTheButtons) {
  Form& f = Open(5);  // laid out before it is first shown
  const QTableWidget* grid = f.Grid();
  const int share = grid->columnWidth(Form::dcSensorId);
  EXPECT_GT(share, 60);
  for (int column = Form::dcSerial; column < Form::kColumnCount; ++column) EXPECT_EQ(grid->columnWidth(column), share);
  EXPECT_LE(grid->columnWidth(Form::dcTick) + 4 * share, grid->width());
  EXPECT_EQ(grid->x(), 8);
  EXPECT_EQ(grid->x() + grid->width(), Form::kClientWidth - 8);
  const auto buttons = f.findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 2);
  // The buttons are told apart by OK's caption, text 3012, rather than by the order findChildren
  // returns.
  const QPushButton* ok = buttons[0]->text().toStdString() == program.settings->GetText(3012) ? buttons[0] : buttons[1];
  const QPushButton* cancel = ok == buttons[0] ? buttons[1] : buttons[0];
  // QRect::right() is x + width - 1, hence the + 1; Cancel sits 8 pixels from the bottom right
  // corner, OK 8 pixels to its left, and the grid ends 16 pixels above the buttons.
  EXPECT_EQ(cancel->geometry().right() + 1, Form::kClientWidth - 8);
  EXPECT_EQ(cancel->geometry().bottom() + 1, Form::kClientHeight - 8);
  EXPECT_EQ(ok->geometry().right() + 1, cancel->x() - 8);
  EXPECT_EQ(grid->geometry().bottom() + 1, cancel->y() - 16);
  EXPECT_TRUE(ok->isDefault());
}

TEST_F(LightDevSelectFormTest, MoreTickedThanTheLimitIsRefused) {
  Form& f = Open(5);
  f.show();
  // Four ticked rows against a limit of three: OK shows error 3008 and leaves the window open and
  // all five devices in the list.
  f.SetTicked(3, true);
  f.OKClicked();
  EXPECT_EQ(MessageIds(), std::vector<int>{3008});
  EXPECT_EQ(program.ui.messages[0].kind, mkError);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(manager.Devices().Count(), 5);
  // One untick later OK goes through.
  f.SetTicked(0, false);
  // Rows 1 to 3 are now ticked, exactly three, so OK closes the window and keeps PX1 to PX3.
  f.OKClicked();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(DeviceIds(), (std::vector<std::string>{"PX1", "PX2", "PX3"}));
}

// With no row ticked, OK asks question 5040 with Yes and No; No keeps the window and all four
// devices, Yes closes it with kResultOK and empties the list.
TEST_F(LightDevSelectFormTest, NoneTickedAsksAndNoKeepsTheWindowOpen) {
  Form& f = Open(4);
  f.show();
  for (int row = 0; row < 4; ++row) f.SetTicked(row, false);
  program.ui.messageAnswers = {mrNo};
  f.OKClicked();
  EXPECT_EQ(MessageIds(), std::vector<int>{5040});
  EXPECT_EQ(program.ui.messages[0].kind, mkConfirmation);
  EXPECT_EQ(program.ui.messages[0].buttons, mbYes | mbNo);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(manager.Devices().Count(), 4);

  program.ui.messageAnswers = {mrYes};
  f.OKClicked();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.ResultCode(), Form::kResultOK);
  EXPECT_EQ(manager.Devices().Count(), 0);
}

// Cancel and reject, the Escape path, both ask question 5040; only Yes closes the window, with
// kResultCancelled and an empty list.
TEST_F(LightDevSelectFormTest, CancelEmptiesTheListOnlyAfterYes) {
  Form& f = Open(4);
  f.show();
  program.ui.messageAnswers = {mrNo};
  f.CancelClicked();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(manager.Devices().Count(), 4);
  // Escape asks the same question.
  program.ui.messageAnswers = {mrNo};
  f.reject();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(MessageIds(), (std::vector<int>{5040, 5040}));

  program.ui.messageAnswers = {mrYes};
  f.CancelClicked();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.ResultCode(), Form::kResultCancelled);
  EXPECT_EQ(manager.Devices().Count(), 0);
}

// SelectDevices runs the form modally; the 20 ms timer finds the visible form among the top-level
// windows and presses OK, and with the limit of three D0 to D2 stay.
TEST_F(LightDevSelectFormTest, SelectDevicesRunsModally) {
  for (int i = 0; i < 4; ++i) manager.Devices().Add(testing::MakeDevice("D" + std::to_string(i), 7u, 1));
  QTimer::singleShot(20, [] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (auto* dialog = dynamic_cast<Form*>(window); dialog && dialog->isVisible()) dialog->OKClicked();
    }
  });
  QTimer::singleShot(10000, [] {  // never hangs
    for (QWidget* window : QApplication::topLevelWidgets()) {
      // If OK never got through, the 10 s timer ends the modal loop by calling QDialog's own done,
      // so the test fails instead of hanging.
      if (auto* dialog = dynamic_cast<Form*>(window); dialog && dialog->isVisible()) dialog->QDialog::done(0);
    }
  });
  EXPECT_EQ(Form::SelectDevices(*program.settings, manager), Form::kResultOK);
  EXPECT_EQ(DeviceIds(), (std::vector<std::string>{"D0", "D1", "D2"}));
}

}  // namespace
}  // namespace quorta
