// The program settings window over the settings of a program folder of its
// own: what the pages show, every check with its message and red time edits,
// the daily time field, the lock during a recording, what OK and Cancel keep,
// the factory settings, and the main window's settings command.

#include "shell/SettingsForm.h"

#include "platform/IniFile.h"
#include "shell/DataFrame.h"
#include "shell/DataGridModel.h"
#include "shell/SettingsPages.h"
#include "tests/gui/GuiFixture.h"
#include "tests/gui/MainFormFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace quorta {
namespace {

namespace fs = std::filesystem;
using Form = TSettingsForm;
using Meas = TMeasSettingsFrame;

// Tests the settings window over a GuiProgram folder with its own ini file. It checks what the
// window shows on opening, the interval and duration checks made on OK, the daily time field, the
// lock during a recording, what OK and Cancel store, the factory reset, and the path through the
// main window's settings action. SetTime writes an THms into the three spin boxes of one time.
// IsRed, AllRed and AnyRed read the red base colour the window paints on faulty edits. The fixture
// opens a window that asks the `recording` flag for the recording state and collects the text ids
// of the scripted UI's messages.
void SetTime(TMeasSettingsFrame& page, bool interval, THms time) {
  for (int part = 0; part < 3; ++part) {
    QSpinBox* edit = interval ? page.IntervalEdit(part) : page.DurationEdit(part);
    edit->setValue(part == 0 ? time.Hours : part == 1 ? time.Minutes : time.Seconds);
  }
}

// An edit counts as red only when its Base palette colour equals Qt::red exactly.
bool IsRed(const QSpinBox* edit) { return edit->palette().color(QPalette::Base) == QColor(Qt::red); }

// This is true only when hours, minutes and seconds of the chosen time are all red. It lets a case
// tell an interval fault from a duration fault.
bool AllRed(TMeasSettingsFrame& page, bool interval) {
  bool red = true;
  for (int part = 0; part < 3; ++part) red = red && IsRed(interval ? page.IntervalEdit(part) : page.DurationEdit(part));
  return red;
}

// This checks both times at once; it is used after ClearErrorColours and where the times should be
// fine.
bool AnyRed(TMeasSettingsFrame& page) {
  for (int part = 0; part < 3; ++part)
    if (IsRed(page.IntervalEdit(part)) || IsRed(page.DurationEdit(part))) return true;
  return false;
}

class SettingsFormTest : public ::testing::Test {
 protected:
  // By default the interval is 75 s, the duration 7200 s with durationFlag 0 (the user stops), and
  // DeviceIdFormat is 1; the opening test reads these back as the window's starting values.
  explicit SettingsFormTest(const std::string& ini =
                                "[Program]\nshowScanDialog=1\nDeviceIdFormat=1\n"
                                "[Measurement]\ninterval=75\nduration=7200\ndurationFlag=0\n")
      : program(ini) {}

  // Assigning the new window destroys the one before it, so each case of a loop gets a fresh
  // window. The callback reads `recording` on every call, so a later change shows at the next
  // CheckRecordingState.
  Form& Open() {
    form = std::make_unique<Form>(*program.settings, [this] { return recording; });
    form->Open();
    return *form;
  }
  // This asks the window on every call, so after a factory reset it returns the rebuilt page, not
  // the old one.
  Meas& Page() { return *form->MeasurementPage(); }
  std::string Text(int id) const { return program.settings->GetText(id); }
  // These are the text ids of the messages the scripted UI recorded, in the order they were shown.
  std::vector<int> MessageIds() const {
    std::vector<int> ids;
    for (const auto& m : program.ui.messages) ids.push_back(m.textId);
    return ids;
  }

  testing::GuiProgram program;
  bool recording = false;
  std::unique_ptr<Form> form;
};

TEST_F(SettingsFormTest, OpensOnTheGeneralPageFilledFromTheSettings) {
  Form& f = Open();
  EXPECT_EQ(f.windowTitle().toStdString(), Text(1110));
  EXPECT_GE(f.minimumWidth(), 580);
  EXPECT_GE(f.minimumHeight(), 504);
  ASSERT_EQ(f.MenuList()->count(), 3);
  EXPECT_EQ(f.MenuList()->item(0)->text().toStdString(), Text(1100));
  EXPECT_EQ(f.MenuList()->item(1)->text().toStdString(), Text(1109));
  EXPECT_EQ(f.MenuList()->item(2)->text().toStdString(), Text(1108));
  EXPECT_TRUE(f.MenuList()->item(0)->font().bold());
  EXPECT_EQ(f.CurrentPage(), Form::pgGeneral);
  EXPECT_EQ(f.HeaderLabel()->text().toStdString(), Text(1100));
  EXPECT_EQ(f.OKButton()->text().toStdString(), Text(1117));
  EXPECT_EQ(f.CancelButton()->text().toStdString(), Text(1118));
  // The result stays Cancel until OK is accepted.
  EXPECT_EQ(f.ResultCode(), Form::kResultCancel);

  QComboBox* language = f.GeneralPage()->LanguageBox();
  ASSERT_EQ(language->count(), program.settings->LanguageCount());
  EXPECT_EQ(language->itemText(0).toStdString(), "English");
  EXPECT_EQ(language->itemText(1).toStdString(), "Deutsch");
  EXPECT_EQ(language->currentIndex(), 0);
  EXPECT_TRUE(f.GeneralPage()->ScanDialogBox()->isChecked());

  // 75 s: 0 h 1 min 15 s; 7200 s: 2 h; the user stops the recording.
  EXPECT_EQ(Page().IntervalEdit(Meas::tpHours)->value(), 0);
  EXPECT_EQ(Page().IntervalEdit(Meas::tpMinutes)->value(), 1);
  EXPECT_EQ(Page().IntervalEdit(Meas::tpSeconds)->value(), 15);
  EXPECT_EQ(Page().DurationEdit(Meas::tpHours)->value(), 2);
  EXPECT_EQ(Page().DurationEdit(Meas::tpHours)->maximum(), 1000);
  EXPECT_EQ(Page().DurationEdit(Meas::tpSeconds)->maximum(), 59);
  EXPECT_TRUE(Page().UserStopsButton()->isChecked());
  EXPECT_FALSE(Page().StopAfterButton()->isChecked());
  EXPECT_FALSE(Page().NewFileBox()->isChecked());
  EXPECT_FALSE(Page().NewFileTimeEdit()->isEnabled()) << "the time field follows its box";
  EXPECT_EQ(Page().NewFileTimeEdit()->text(), QStringLiteral("00:00"));

  // DeviceIdFormat=1 from the ini selects entry 1 of the four device name choices.
  EXPECT_EQ(f.DataPage()->DeviceNameBox()->count(), 4);
  EXPECT_EQ(f.DataPage()->DeviceNameBox()->itemText(3).toStdString(), Text(1094));
  EXPECT_EQ(f.DataPage()->DeviceNameBox()->currentIndex(), 1);

  f.ChoosePage(Form::pgData);
  EXPECT_EQ(f.CurrentPage(), Form::pgData);
  EXPECT_EQ(f.HeaderLabel()->text().toStdString(), Text(1108));
  f.ChoosePage(Form::pgMeasurement);
  EXPECT_EQ(f.HeaderLabel()->text().toStdString(), Text(1109));
}

TEST_F(SettingsFormTest, EveryCheckRefusesWithTheMessageAndPaintsTheFaultyTimesRed) {
  using E = TRecordingEnd;
  struct Case {
    const char* name;
    THms interval;
    E end;
    THms duration;
    bool accepted;
    bool intervalRed;
    bool durationRed;
  };
  // These cases set the bounds: an interval of 9 s is refused and 10 s accepted. With an interval
  // of 10 s, a duration of 10 s is refused and 11 s accepted, so the duration must exceed the
  // interval. When the user stops the recording, the duration is ignored. An interval of 256 hours
  // is refused.
  const Case cases[] = {
      {"interval 9 s", {0, 0, 9}, E::UserStops, {0, 1, 0}, false, true, false},
      {"interval 10 s", {0, 0, 10}, E::UserStops, {0, 1, 0}, true, false, false},
      {"interval 1 min", {0, 1, 0}, E::UserStops, {0, 1, 0}, true, false, false},
      {"duration 10 s", {0, 0, 10}, E::AfterDuration, {0, 0, 10}, false, false, true},
      {"duration 11 s after 10 s", {0, 0, 10}, E::AfterDuration, {0, 0, 11}, true, false, false},
      {"duration equal to the interval", {0, 2, 0}, E::AfterDuration, {0, 2, 0}, false, false, true},
      {"both wrong", {0, 0, 5}, E::AfterDuration, {0, 0, 3}, false, true, true},
      {"user stops: the duration is not checked", {0, 2, 0}, E::UserStops, {0, 0, 1}, true, false, false},
      {"hours beyond 255", {256, 0, 0}, E::UserStops, {0, 1, 0}, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Messages are cleared per case so that MessageIds sees only this case's warning.
    program.ui.messages.clear();
    Form& f = Open();
    SetTime(Page(), true, c.interval);
    SetTime(Page(), false, c.duration);
    (c.end == E::AfterDuration ? Page().StopAfterButton() : Page().UserStopsButton())->setChecked(true);
    const int intervalBefore = program.settings->Interval();
    const int durationBefore = program.settings->Duration();
    // A refusal shows warning 5070 with only an OK button. The window stays on the measurement
    // page with the faulty times red, starts a 200 ms single-shot error timer and stores nothing.
    f.OKClicked();
    if (c.accepted) {
      EXPECT_TRUE(program.ui.messages.empty());
      EXPECT_EQ(f.ResultCode(), Form::kResultOK);
      EXPECT_EQ(program.settings->Interval(), c.interval.TotalSeconds());
      EXPECT_EQ(program.settings->DurationFlag(), c.end == E::AfterDuration);
      continue;
    }
    EXPECT_EQ(MessageIds(), std::vector<int>{5070});
    EXPECT_EQ(program.ui.messages[0].kind, mkWarning);
    EXPECT_EQ(program.ui.messages[0].buttons, mbOK);
    EXPECT_EQ(f.ResultCode(), Form::kResultCancel) << "the window stays open";
    EXPECT_EQ(f.CurrentPage(), Form::pgMeasurement);
    EXPECT_EQ(AllRed(Page(), true), c.intervalRed);
    EXPECT_EQ(AllRed(Page(), false), c.durationRed);
    EXPECT_TRUE(f.ErrorTimer()->isActive());
    EXPECT_EQ(f.ErrorTimer()->interval(), 200);
    EXPECT_TRUE(f.ErrorTimer()->isSingleShot());
    // This is called directly instead of waiting for the error timer to fire.
    f.ClearErrorColours();
    EXPECT_FALSE(AnyRed(Page()));
    EXPECT_EQ(program.settings->Interval(), intervalBefore) << "nothing stored";
    EXPECT_EQ(program.settings->Duration(), durationBefore);
  }
}

TEST_F(SettingsFormTest, WithoutALanguageTheGeneralPageComesBackWithTheMessage) {
  Form& f = Open();
  f.ChoosePage(Form::pgData);
  // An index of -1 leaves no language chosen. OK then brings back the general page with the same
  // message 5070 and no red times.
  f.GeneralPage()->LanguageBox()->setCurrentIndex(-1);
  f.OKClicked();
  EXPECT_EQ(MessageIds(), std::vector<int>{5070});
  EXPECT_EQ(f.CurrentPage(), Form::pgGeneral);
  EXPECT_FALSE(AnyRed(Page())) << "the times are fine";
  EXPECT_EQ(f.ResultCode(), Form::kResultCancel);
}

TEST_F(SettingsFormTest, TheDailyTimeFieldRewritesImpossibleTimesAndFollowsItsBox) {
  Form& f = Open();
  f.ChoosePage(Form::pgMeasurement);
  // The window is shown and the field focused so that the simulated key presses reach it.
  f.show();
  QLineEdit* time = Page().NewFileTimeEdit();
  Page().NewFileBox()->setChecked(true);
  ASSERT_TRUE(time->isEnabled());
  // Typed "2570" becomes "00:00", "0730" stays "07:30" with its colon, and "2360" keeps the hour
  // but becomes "23:00".
  const std::pair<const char*, const char*> cases[] = {{"2570", "00:00"}, {"0730", "07:30"}, {"2360", "23:00"}};
  for (const auto& [typed, shown] : cases) {
    time->setFocus();
    time->selectAll();
    QTest::keyClick(time, Qt::Key_Delete);
    time->setCursorPosition(0);
    QTest::keyClicks(time, QString::fromLatin1(typed));
    EXPECT_EQ(time->text().toStdString(), shown) << typed;
  }
  Page().NewFileBox()->setChecked(false);
  EXPECT_FALSE(time->isEnabled());
}

TEST_F(SettingsFormTest, DuringARecordingOnlyTheAlwaysEditableControlsStayEnabled) {
  recording = true;
  Form& f = Open();
  // While a recording runs, a 200 ms lock timer polls the state.
  EXPECT_TRUE(f.LockTimer()->isActive());
  EXPECT_EQ(f.LockTimer()->interval(), 200);
  for (int part = 0; part < 3; ++part) {
    EXPECT_FALSE(Page().IntervalEdit(part)->isEnabled());
    EXPECT_FALSE(Page().DurationEdit(part)->isEnabled());
  }
  for (QWidget* locked : std::initializer_list<QWidget*>{
           f.DataPage()->DeviceNameBox(), Page().UserStopsButton(), Page().StopAfterButton(), Page().NewFileBox(),
           Page().NewFileTimeEdit(), Page().DataFolderEdit(), Page().BrowseButton()})
    EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
  for (QWidget* free : std::initializer_list<QWidget*>{
           f.GeneralPage()->LanguageBox(), f.GeneralPage()->ScanDialogBox(), Page().AutoStartBox(),
           f.DataPage()->ContValuesBox(), f.DataPage()->TempValuesBox(), f.DataPage()->FlowBox(),
           f.DataPage()->CommentsBox(), f.OKButton(), f.CancelButton()})
    EXPECT_TRUE(free->isEnabled()) << free->objectName().toStdString();

  // The recording ends: the next tick unlocks; the time field follows its box.
  recording = false;
  // This runs the lock timer's tick directly. The new file time field stays disabled because its
  // box is unchecked.
  f.CheckRecordingState();
  EXPECT_TRUE(Page().IntervalEdit(0)->isEnabled());
  EXPECT_TRUE(f.DataPage()->DeviceNameBox()->isEnabled());
  EXPECT_TRUE(Page().NewFileBox()->isEnabled());
  EXPECT_FALSE(Page().NewFileTimeEdit()->isEnabled());

  // Check boxes changed during a recording are stored by OK.
  recording = true;
  f.CheckRecordingState();
  // The Fahrenheit box stays enabled during a recording, so OK stores it, while the locked
  // interval keeps its 75.
  f.DataPage()->TempValuesBox()->setChecked(true);
  f.OKClicked();
  EXPECT_EQ(f.ResultCode(), Form::kResultOK);
  EXPECT_TRUE(program.settings->TempValuesFahrenheit());
  EXPECT_EQ(program.settings->Interval(), 75);
}

TEST_F(SettingsFormTest, OKStoresEveryPageAndCancelNothing) {
  const std::string data = program.folder.File("recordings");
  fs::create_directories(data);
  const auto edit = [&](Form& f) {
    f.GeneralPage()->LanguageBox()->setCurrentIndex(1);
    f.GeneralPage()->ScanDialogBox()->setChecked(false);
    SetTime(Page(), true, {0, 0, 20});
    SetTime(Page(), false, {1, 30, 0});
    Page().StopAfterButton()->setChecked(true);
    Page().NewFileBox()->setChecked(true);
    Page().NewFileTimeEdit()->setText(QStringLiteral("06:45"));
    // The answer is queued before Browse is clicked, so the scripted UI answers the folder
    // question with `data`; exactly one question is counted below.
    program.ui.folderAnswers.push_back(data);
    Page().BrowseButton()->click();
    Page().AutoStartBox()->setChecked(true);
    f.DataPage()->DeviceNameBox()->setCurrentIndex(3);
    f.DataPage()->ContValuesBox()->setChecked(true);
    f.DataPage()->TempValuesBox()->setChecked(true);
    f.DataPage()->FlowBox()->setChecked(true);
    f.DataPage()->CommentsBox()->setChecked(true);
  };
  // The file before the first window opened shows that Cancel still rewrites it.
  const std::string iniBefore = testing::ReadWholeFile(program.folder.File("INIFiles/Quorta.ini"));

  Form& cancelled = Open();
  edit(cancelled);
  EXPECT_EQ(program.ui.folderQuestions.size(), 1u);
  EXPECT_EQ(Page().DataFolderEdit()->text().toStdString(), data);
  cancelled.CancelClicked();
  EXPECT_EQ(cancelled.ResultCode(), Form::kResultCancel);
  EXPECT_EQ(program.settings->LanNumber(), 0);
  EXPECT_EQ(program.settings->Interval(), 75);
  EXPECT_FALSE(program.settings->AutoStart());
  EXPECT_EQ(program.settings->DeviceIdFormat(), 1);
  const TIniFile after(program.folder.File("INIFiles/Quorta.ini"));
  // Cancel writes only the window placement (Width under kFormName). The file changes, but the
  // interval stays 75.
  EXPECT_EQ(after.ReadInteger("Measurement", "interval", 0), 75) << "nothing but the placement was written";
  EXPECT_TRUE(after.ValueExists(Form::kFormName, "Width"));
  EXPECT_NE(iniBefore, testing::ReadWholeFile(program.folder.File("INIFiles/Quorta.ini")));

  Form& accepted = Open();
  edit(accepted);
  accepted.OKClicked();
  EXPECT_EQ(accepted.ResultCode(), Form::kResultOK);
  TProgSettings& s = *program.settings;
  // Language index 1 gives lanNumber 1, 1 h 30 min gives 3600 + 1800 = 5400 s, and device name
  // index 3 gives DeviceIdFormat 3.
  EXPECT_EQ(s.LanNumber(), 1);
  EXPECT_FALSE(s.ShowScanDialog());
  EXPECT_EQ(s.Interval(), 20);
  EXPECT_EQ(s.Duration(), 5400);
  EXPECT_TRUE(s.DurationFlag());
  EXPECT_TRUE(s.NewFileActive());
  EXPECT_EQ(s.NewFileTime(), "06:45");
  EXPECT_EQ(s.DataDirectory(), data);
  EXPECT_TRUE(s.AutoStart());
  EXPECT_EQ(s.DeviceIdFormat(), 3);
  EXPECT_TRUE(s.ContValuesInteger());
  EXPECT_TRUE(s.TempValuesFahrenheit());
  EXPECT_TRUE(s.HideFlowErrors());
  EXPECT_TRUE(s.ShowComments());
  const TIniFile ini(program.folder.File("INIFiles/Quorta.ini"));
  EXPECT_EQ(ini.ReadInteger("Measurement", "duration", 0), 5400);
  EXPECT_EQ(ini.ReadInteger("Languages", "lanNumber", 0), 1);
  EXPECT_TRUE(program.ui.messages.empty());
}

TEST_F(SettingsFormTest, AFolderThatIsGoneIsStoredEmpty) {
  Form& f = Open();
  Page().DataFolderEdit()->setText(QString::fromStdString(program.folder.File("no/such/folder")));
  f.OKClicked();
  EXPECT_EQ(f.ResultCode(), Form::kResultOK);
  // A folder that does not exist is stored as an empty string, and DataFolder then falls back to
  // the default data folder.
  EXPECT_EQ(program.settings->DataDirectory(), "");
  EXPECT_EQ(program.settings->DataFolder(), program.settings->Paths().DefaultDataFolder());
}

TEST_F(SettingsFormTest, FactorySettingsAreRestoredAtOnceAndTheWindowStaysOpen) {
  // An entry in scan.ini and the German language set here show that the reset deletes the file and
  // switches back to English.
  program.folder.Write("INIFiles/scan.ini", "[COM3]\nMode=1\n");
  program.settings->SetLanNumber(1);
  program.settings->SetTempValuesFahrenheit(true);
  Form& f = Open();
  EXPECT_EQ(f.windowTitle().toStdString(), "Programmeinstellungen");
  const QObject* pageBefore = f.MeasurementPage();
  f.GeneralPage()->RestoreButton()->click();

  EXPECT_EQ(MessageIds(), std::vector<int>{1216});
  EXPECT_EQ(program.ui.messages[0].kind, mkInformation);
  // The reset takes effect at once and shows information 1216, yet the result stays Cancel and the
  // window stays open.
  EXPECT_TRUE(f.FactoryReset());
  EXPECT_EQ(f.ResultCode(), Form::kResultCancel);
  TProgSettings& s = *program.settings;
  EXPECT_EQ(s.LanNumber(), 0);
  EXPECT_EQ(s.Interval(), 10);
  EXPECT_EQ(s.Duration(), 600);
  EXPECT_FALSE(s.TempValuesFahrenheit());
  EXPECT_TRUE(s.ContValuesInteger());
  EXPECT_FALSE(fs::exists(program.folder.File("INIFiles/scan.ini")));
  // The pages were built again from the factory values, in English.
  EXPECT_NE(f.MeasurementPage(), pageBefore);
  EXPECT_EQ(f.windowTitle().toStdString(), "Program settings");
  EXPECT_EQ(f.CurrentPage(), Form::pgGeneral);
  EXPECT_EQ(f.GeneralPage()->LanguageBox()->currentIndex(), 0);
  EXPECT_EQ(Page().IntervalEdit(Meas::tpSeconds)->value(), 10);
  EXPECT_FALSE(f.DataPage()->TempValuesBox()->isChecked());
  EXPECT_TRUE(f.DataPage()->ContValuesBox()->isChecked());

  f.CancelClicked();
  EXPECT_EQ(s.Interval(), 10) << "Cancel keeps the factory values";
}

// ---------------------------------------------------------------------------
// Through the main window

// Runs the action with a callback on the settings window once it is shown.
void WithSettingsWindow(TMainForm& main, const std::function<void(Form&)>& act) {
  // The single shot is queued before Trigger and runs inside the window's modal loop. If the
  // active modal widget is not the form, it looks for a child window of the main form.
  bool ran = false;
  QTimer::singleShot(0, &main, [&] {
    auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
    if (!form) form = main.findChild<Form*>();
    // A failed ASSERT here only leaves the lambda; `ran` stays false and fails the check after
    // Trigger.
    ASSERT_NE(form, nullptr);
    ran = true;
    act(*form);
    // If the action left the window open, Cancel closes it so that Trigger can return.
    if (form->isVisible()) form->CancelClicked();
  });
  main.Trigger(TMainAction::PrgSettings);
  EXPECT_TRUE(ran);
}

TEST(SettingsFormMainWindow, OKWithAnotherLanguageRetranslatesTheWindowAndWarnsOfTheMissingHelp) {
  testing::MainFormHarness h;
  TMainForm& main = *h.form;
  main.UpdateActions();
  ASSERT_TRUE(main.Action(TMainAction::PrgSettings)->isEnabled()) << "settings need no page";
  const QString englishOpen = main.Action(TMainAction::OpenLogFile)->text();

  WithSettingsWindow(main, [](Form& f) { f.CancelClicked(); });
  EXPECT_EQ(h.Settings().LanNumber(), 0);
  EXPECT_EQ(main.Action(TMainAction::OpenLogFile)->text(), englishOpen);
  EXPECT_TRUE(h.MessageIds().empty());

  // A network entry written before OK shows that scan.ini is read again after a language change.
  h.program.folder.Write("INIFiles/scan.ini", "[10.1.2.3]\nMode=1\nPort=8000\nProtocol=4\n");
  WithSettingsWindow(main, [](Form& f) {
    f.GeneralPage()->LanguageBox()->setCurrentIndex(1);
    f.OKClicked();
  });
  EXPECT_EQ(h.Settings().LanNumber(), 1);
  EXPECT_EQ(main.Action(TMainAction::OpenLogFile)->text().toStdString(), h.Settings().GetText(4));
  EXPECT_NE(main.Action(TMainAction::OpenLogFile)->text(), englishOpen);
  // After a language change, warning 5030 reports that this program folder has no help pages.
  EXPECT_EQ(h.MessageIds(), std::vector<int>{5030}) << "no help pages in this program folder";
  EXPECT_EQ(h.Ui().messages[0].kind, mkWarning);
  EXPECT_TRUE(h.scanSettings->HasNetworkEntry("10.1.2.3")) << "scan.ini was read again";
}

TEST(SettingsFormMainWindow, RestoredFactorySettingsApplyEvenWhenTheWindowIsThenCancelled) {
  testing::MainFormOptions options;
  options.ini = "[Program]\nshowScanDialog=0\n[Languages]\nlanNumber=1\n";
  testing::MainFormHarness h(options);
  TMainForm& main = *h.form;
  ASSERT_EQ(h.Settings().LanNumber(), 1);
  ASSERT_EQ(main.Action(TMainAction::OpenLogFile)->text().toStdString(), h.Settings().GetText(4));
  const std::string germanOpen = h.Settings().GetText(4);
  main.UpdateActions();

  // Restoring the factory settings and then pressing Cancel still applies them: lanNumber 0,
  // interval 10, English texts. The messages are 1216 and then 5030 about the missing help.
  WithSettingsWindow(main, [](Form& f) {
    f.GeneralPage()->RestoreButton()->click();
    f.CancelClicked();
  });
  EXPECT_EQ(h.Settings().LanNumber(), 0);
  EXPECT_EQ(h.Settings().Interval(), 10);
  EXPECT_NE(main.Action(TMainAction::OpenLogFile)->text().toStdString(), germanOpen);
  EXPECT_EQ(main.Action(TMainAction::OpenLogFile)->text().toStdString(), h.Settings().GetText(4));
  EXPECT_EQ(h.MessageIds(), (std::vector<int>{1216, 5030}));
}

// own_tab.dat: channel 1 of the first device is a temperature, 23.10 °C in
// the first record.
TEST(SettingsFormMainWindow, OKRecomputesTheOpenPagesWithTheNewDisplayOptions) {
  testing::MainFormHarness h;
  TMainForm& main = *h.form;
  main.OpenFiles({h.CopyFixture("own_tab.dat", "temperatures.dat")});
  ASSERT_TRUE(h.WaitFor([&] { return !h.projects->AnyPageBusy(); }));
  TProjectFrame* page = h.projects->ActivePage();
  ASSERT_NE(page, nullptr);
  const TDataGridModel& grid = page->DataView()->GridModel();
  const auto temperature = [&](int row) { return grid.CellText(grid.ChannelColumn(1), row); };
  // Row 1 of the channel column holds the header with the unit, and row 2 the first record.
  ASSERT_EQ(temperature(1), "Temp, °C");
  ASSERT_EQ(temperature(2), "23.10");
  main.UpdateActions();

  WithSettingsWindow(main, [](Form& f) {
    f.DataPage()->TempValuesBox()->setChecked(true);
    f.CancelClicked();
  });
  EXPECT_EQ(temperature(2), "23.10") << "Cancel changes nothing";

  WithSettingsWindow(main, [](Form& f) {
    f.DataPage()->TempValuesBox()->setChecked(true);
    f.OKClicked();
  });
  // OK recomputes the open pages on the page threads, so the test waits until no page is busy.
  ASSERT_TRUE(h.WaitFor([&] { return !h.projects->AnyPageBusy(); }));
  EXPECT_TRUE(h.Settings().TempValuesFahrenheit());
  EXPECT_EQ(temperature(1), "Temp, °F");
  // 23.10 °C converts to 23.10 × 9 / 5 + 32 = 73.58 °F.
  EXPECT_EQ(temperature(2), "73.58");
  EXPECT_TRUE(h.MessageIds().empty()) << "the language stayed: no help question";
}

}  // namespace
}  // namespace quorta
