// The measurement data handler: loading every kind of file, recordings,
// comments, export lines, quantities and the device view settings.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "datafiles/MeasDataHandler.h"
#include "devices/DmbDevice.h"
#include "linkcommon/LinkText.h"
#include "platform/DateTime.h"
#include "tests/datafiles/DataFileTestSupport.h"

namespace quorta {
namespace {

using testing::FixturePath;
using testing::ProgramFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Every date passed here is a valid calendar date, so the optional from TryEncodeDateTime is
// dereferenced directly; the result is compared with StoredTime and the record's StartTime and
// EndTime.
TDateTime At(int y, int mo, int d, int h, int mi, int s) { return *TryEncodeDateTime({y, mo, d, h, mi, s, 0, 0}); }

// Stands in for the device tree and records what the handler hands it: ShowDevices keeps the
// device count and the devices.txt lines, ApplyDeviceSetting and ShowDeviceState append each call,
// and ShowDeviceValues counts calls. DeviceSetting answers differently per index, so each saved
// devices.txt line shows which device it came from.
class FakeTree : public TDeviceTreeView {
 public:
  void ShowDevices(const TDeviceList& devices, const std::vector<std::string>& settingLines, bool) override {
    shownCount = devices.Count();
    shownLines = settingLines;
  }
  TDeviceViewSetting DeviceSetting(int deviceIndex) const override {
    TDeviceViewSetting setting;
    // Device 0 gives 5 shown channels, second colour 0000FF00 and expanded 1. Device 1 gives 6,
    // 0000FF01 and 0. These are the middle fields expected in devices.txt.
    setting.ShownChannels = 5u + static_cast<unsigned>(deviceIndex);
    setting.Colors = {0x0000FFu, 0x00FF00u + static_cast<unsigned>(deviceIndex)};
    setting.Expanded = deviceIndex == 0;
    return setting;
  }
  void ApplyDeviceSetting(int deviceIndex, const TDeviceViewSetting& setting) override {
    applied.emplace_back(deviceIndex, setting);
  }
  // One entry per device per UpdateDeviceStates call. With two devices, the second call fills
  // indexes 2 and 3.
  void ShowDeviceState(int deviceIndex, const std::string& text, TDeviceStateMark mark) override {
    states.push_back({deviceIndex, text, mark});
  }
  // Counts ShowRowInDevices pushing a row into the devices' values.
  void ShowDeviceValues() override { ++valueShows; }

  struct State {
    int device;
    std::string text;
    TDeviceStateMark mark;
  };
  int shownCount = 0;
  std::vector<std::string> shownLines;
  int valueShows = 0;
  std::vector<std::pair<int, TDeviceViewSetting>> applied;
  std::vector<State> states;
};

// Stands in for the grid and graph. It keeps the value axes, counts refreshes and row selections,
// and records updated comment cells. NewestFirst and GridChannels are switchable fields, so a test
// can change the row order and the exported columns.
class FakeDataView : public TDataView {
 public:
  void ClearValueAxes() override { axes.clear(); }
  void AddValueAxis(const std::string& caption, double minimum, double maximum) override {
    axes.push_back({caption, minimum, maximum});
  }
  void RebuildGrid() override {}
  void RefreshGrid() override { ++refreshes; }
  void SelectNextRow() override { ++selections; }
  void RedrawGraph() override {}
  int FillProgress() const override { return 100; }
  bool NewestFirst() const override { return newestFirst; }
  // Receives the grid row, not the data row. With newest first these differ, as the comment test
  // shows.
  void UpdateCommentCell(int gridRow) override { updatedCells.push_back(gridRow); }
  std::vector<int> GridChannels() const override { return gridChannels; }

  struct Axis {
    std::string caption;
    double minimum;
    double maximum;
  };
  std::vector<Axis> axes;
  int refreshes = 0;
  int selections = 0;
  bool newestFirst = false;
  std::vector<int> updatedCells;
  // Channels 0 and 2 are the grid columns, so an export of grid columns only writes those. For
  // own_tab's row 1 (46, 23.2, 1.25, ...) that gives 46.00 and 1.25.
  std::vector<int> gridChannels = {0, 2};
};

// Only the three things ReadFile and LoadData fill. Unlike the support header's LoadedFile it has
// no handler, because the fixture's handler with the fake views does the loading.
struct LoadedFile {
  TFileDataRec rec;
  TDeviceList devices;
  TFileLines lines;
};

// program is declared before handler, so its settings exist when the constructor body builds the
// handler on *program.settings.
class DataHandlerTest : public ::testing::Test {
 protected:
  DataHandlerTest() {
    // The raw pointers are taken before the unique_ptrs are moved into the views, since a
    // moved-from unique_ptr is null. They let tests inspect the fakes the handler now holds.
    TMeasDataViews views;
    auto tree = std::make_unique<FakeTree>();
    auto data = std::make_unique<FakeDataView>();
    treeView = tree.get();
    dataView = data.get();
    views.Tree = std::move(tree);
    views.Data = std::move(data);
    handler = std::make_unique<TMeasDataHandler>(*program.settings, std::move(views));
  }

  // Reads and loads a file; the record is released again afterwards.
  void Load(const std::string& path, LoadedFile& file) {
    // The ASSERTs return from this void helper on failure, and the caller's checks then fail on an
    // empty handler. A nonzero result from ReadFile or LoadData means the file was not read.
    file.rec.FileName = path;
    ASSERT_EQ(handler->ReadFile(file.rec, file.devices, file.lines), 0);
    ASSERT_EQ(handler->LoadData(file.rec, file.devices, file.lines), 0);
    handler->BindDevices(&file.devices, file.rec, false);
    // Released after binding so the lock on the fixture copy does not outlast the load.
    TQuorta_Datafile::ReleaseFile(file.rec);
  }

  // Copies a fixture into the data folder and opens the copy for editing
  // (the record stays open); its lines as they were.
  std::vector<std::string> OpenCopy(const std::string& fixture, const std::string& name, LoadedFile& file) {
    // The copy comes from the source tree into this fixture's own program folder, so edits never
    // touch a shared fixture. copy_file would throw if the name already existed there.
    const std::string path = program.DataFile(name);
    std::filesystem::copy_file(testing::SourceFixturePath(fixture), path);
    file.rec.FileName = path;
    // EXPECT rather than ASSERT, because gtest's ASSERT can only return from a void function.
    // Unlike Load, the record is not released, so RewriteFile and CloseFile can still write to it.
    EXPECT_EQ(handler->ReadFile(file.rec, file.devices, file.lines), 0);
    EXPECT_EQ(handler->LoadData(file.rec, file.devices, file.lines), 0);
    handler->BindDevices(&file.devices, file.rec, false);
    // The file's lines as they were before any edit, kept for comparison after a rewrite.
    return testing::FileLines(path);
  }

  // One row across every bound channel, in channel order. This is what ElementsAre compares
  // against.
  std::vector<double> Row(int row) const {
    std::vector<double> values;
    for (int c = 0; c < handler->ChannelCount(); ++c) values.push_back(handler->StoredValue(c, row));
    return values;
  }

  ProgramFolder program;
  FakeTree* treeView = nullptr;
  FakeDataView* dataView = nullptr;
  std::unique_ptr<TMeasDataHandler> handler;
};

// own_tab holds three records over six channels from two devices. StoredIndex is the record
// number, so row 2 gives 3. Channels without a value hold -1, as in row 1's last three.
TEST_F(DataHandlerTest, OwnTabFileLoadsTimesValuesAndComments) {
  LoadedFile file;
  Load(FixturePath("own_tab.dat"), file);
  EXPECT_EQ(file.rec.RecordCount, 3);
  ASSERT_EQ(handler->RowCount(), 3);
  ASSERT_EQ(handler->ChannelCount(), 6);
  EXPECT_DOUBLE_EQ(handler->StoredTime(0), At(2009, 2, 1, 10, 20, 0));
  EXPECT_DOUBLE_EQ(handler->StoredTime(2), At(2009, 2, 1, 10, 22, 0));
  EXPECT_EQ(handler->StoredIndex(2), 3);
  EXPECT_THAT(Row(0), ElementsAre(45.5, 23.1, 1.2, 18, 16, 13));
  EXPECT_THAT(Row(1), ElementsAre(46, 23.2, 1.25, -1, -1, -1));
  EXPECT_EQ(handler->StoredComment(1), "sensor restarted");
  // Shown values start as the stored ones.
  EXPECT_EQ(handler->ShownValue(0, 2), 46.5);
  EXPECT_EQ(handler->ShownComment(1), "sensor restarted");
  // ShowDevices ran during Load's BindDevices with both of the file's devices.
  EXPECT_EQ(treeView->shownCount, 2);
}

// A gateway without channels still has its State column, the last of the
// line: it is passed over, and only what follows it is the comment.
TEST_F(DataHandlerTest, HiddenColumnsAfterTheLastValueAreNotTheComment) {
  // Written in binary so the CR LF line ends reach the file unchanged. The gateway is counted with
  // one channel, but its channel list adds a fourth column. Hidden 1 0 0 1 marks the two State
  // columns, and only SatLevel and Temp become channels.
  const std::string path = program.DataFile("gateway.dat");
  std::ofstream(path, std::ios::binary)
      << "Quorta Zirir V00.01 Data File\r\n\r\nStart\t12.12.2026 23:20:32\r\nRecordCount\t2\r\n"
         "Interval\t10.00\r\nDeviceCount\t2\r\n\r\nDevice\t0\t1\r\nName\tWT2 0200 2.05\tGW-A-5 1.40\r\n"
         "SerNumber\tWT4711\tGW1201\r\nMeasPoint\r\nPort\t3\t10002\r\nAddress\tb\t127.0.0.2, +\r\n"
         "Baudrate\t9600\t0\r\nProtocol\t0\t4\r\nChannelCount\t3\t1\r\n\r\nChannel\t0\t1\t2\t0\r\n"
         "LowerRange\t-32768.00\t0.00\t-40.00\t-32768.00\r\nUpperRange\t32767.00\t100.00\t150.00\t32767.00\r\n"
         "Hidden\t1\t0\t0\t1\r\n\r\nComment\r\n\r\n*Data*\r\n"
         "Date\tTime\tState\tSatLevel\tTemp\tState\r\n"
         "12.12.2026\t23:20:32\t0.00\t35.70\t38.40\t0.00\r\n"
         "12.12.2026\t23:20:42\t0.00\t35.80\t38.50\t0.00\tpump off\r\n";
  LoadedFile file;
  Load(path, file);
  ASSERT_EQ(file.devices.Count(), 2);
  ASSERT_EQ(handler->ChannelCount(), 2);
  // The second line's values skip both State columns: 35.80 and 38.50.
  EXPECT_THAT(Row(1), ElementsAre(35.8, 38.5));
  // The first data line ends at its last State column, so its comment is empty.
  EXPECT_EQ(handler->StoredComment(0), "");
  EXPECT_EQ(handler->StoredComment(1), "pump off");
}

// Empty lines are passed over, so two rows remain. Row 0 shows a -1 gap in channel 2.
TEST_F(DataHandlerTest, SemicolonFileReadsCommaNumbersAndSkipsEmptyLines) {
  LoadedFile file;
  Load(FixturePath("own_semicolon.dat"), file);
  ASSERT_EQ(handler->RowCount(), 2);
  EXPECT_THAT(Row(0), ElementsAre(12.5, 12.5, -1, 18, 16, 13));
  EXPECT_THAT(Row(1), ElementsAre(46, 23.2, 1.25, 18, 16, 13));
  EXPECT_EQ(handler->StoredComment(1), "second row");
  EXPECT_DOUBLE_EQ(handler->StoredTime(0), At(2009, 2, 1, 10, 20, 0));
}

// Runs the same checks on each file name from the instantiation below.
class TembicFileTest : public DataHandlerTest, public ::testing::WithParamInterface<const char*> {};

// The model gives five named channels. The sixth column beyond them gets its range from its own
// values: -0.5 times 1.1 is -0.55, and 2.6 times 1.1 is 2.86.
TEST_P(TembicFileTest, LoadsTheDeviceOfTheModelAndSerialTimes) {
  LoadedFile file;
  Load(FixturePath(GetParam()), file);
  EXPECT_TRUE(file.rec.IsTembicFile);
  EXPECT_THAT(file.rec.FileKind, ::testing::StartsWith("TEMBIC"));
  EXPECT_THAT(file.rec.FileKind, ::testing::EndsWith("Version 3.2"));
  ASSERT_EQ(file.devices.Count(), 1);
  const TAbstractDevice& device = *file.devices.Get(0);
  EXPECT_EQ(device.GetSensorID(), "PX52 V2.05");
  EXPECT_EQ(device.GetProtocol(), pnDMB);
  EXPECT_EQ(device.GetSerialText(), "1234");
  ASSERT_EQ(device.GetChannelCount(), 6);
  EXPECT_EQ(device.GetChannel(0)->Name(), "4-6µm");
  EXPECT_EQ(device.GetChannel(4)->Name(), "Flow");
  EXPECT_EQ(device.GetChannel(4)->Unit(), "ml/min");
  EXPECT_DOUBLE_EQ(device.GetChannel(4)->UpperRange(), 200);
  // The column beyond the model: its values span -0.5..2.6, widened by a tenth.
  EXPECT_DOUBLE_EQ(device.GetChannel(5)->LowerRange(), -0.55);
  EXPECT_DOUBLE_EQ(device.GetChannel(5)->UpperRange(), 2.6 * 1.1);
  EXPECT_DOUBLE_EQ(file.rec.StartTime, At(2009, 2, 1, 10, 20, 0));
  EXPECT_DOUBLE_EQ(file.rec.EndTime, At(2009, 2, 1, 10, 23, 0));

  ASSERT_EQ(handler->RowCount(), 4);
  // Times are compared within 1e-7 of a day, not exactly.
  EXPECT_NEAR(handler->StoredTime(0), At(2009, 2, 1, 10, 20, 0), 1e-7);
  EXPECT_NEAR(handler->StoredTime(3), At(2009, 2, 1, 10, 23, 0), 1e-7);
  EXPECT_THAT(Row(0), ElementsAre(18, 16, 13, 11, 150, 2.5));
  // Row 2 holds -1 in every channel.
  EXPECT_THAT(Row(2), ElementsAre(-1, -1, -1, -1, -1, -1));
  EXPECT_THAT(Row(3), ElementsAre(19, 17, 14, 12, 148, -0.5));
}

// The German and English files must give the same device, channels, times and values.
INSTANTIATE_TEST_SUITE_P(TwoLanguages, TembicFileTest, ::testing::Values("tembic_de.dat", "tembic_en.dat"));

// Only the texts follow the file's language. The comment, the measuring point and the sixth
// channel's name are "Analog 6" in German and "Analog" in English.
TEST_F(DataHandlerTest, TembicTextsOfEachLanguage) {
  LoadedFile german;
  Load(FixturePath("tembic_de.dat"), german);
  EXPECT_EQ(german.rec.Comment, "Versuch A");
  EXPECT_EQ(german.devices.Get(0)->GetMeasPoint(), "Pumpe 2");
  EXPECT_EQ(german.devices.Get(0)->GetChannel(5)->Name(), "Analog 6");
  LoadedFile english;
  Load(FixturePath("tembic_en.dat"), english);
  EXPECT_EQ(english.rec.Comment, "Trial A");
  EXPECT_EQ(english.devices.Get(0)->GetMeasPoint(), "Pump 2");
  EXPECT_EQ(english.devices.Get(0)->GetChannel(5)->Name(), "Analog");
}

// The English file's column line is replaced by one with 4, 11 or 5 value columns. ReadFile
// returns 1 and adds no device for 4 and 11, and accepts 5 with one device.
TEST_F(DataHandlerTest, TembicFileWithFourOrElevenColumnsIsRefused) {
  const std::string text = testsupport::ReadTextFile(FixturePath("tembic_en.dat"));
  const std::string columns = "Time\tISO 4\tISO 6\tISO 14\tISO 21\tFlow\tAnalog";
  // Guards the replace below: if the column line were absent, find would give npos and replace
  // would throw.
  ASSERT_NE(text.find(columns), std::string::npos);
  struct Case {
    std::string columns;
    bool accepted;
  };
  for (const Case& c : {Case{"Time\tA\tB\tC\tD", false}, Case{"Time\tA\tB\tC\tD\tE\tF\tG\tH\tI\tJ\tK", false},
                        Case{"Time\tA\tB\tC\tD\tE", true}}) {
    std::string changed = text;
    changed.replace(changed.find(columns), columns.size(), c.columns);
    TFileDataRec rec;
    rec.FileName = program.folder.Write("t.dat", changed);
    TDeviceList devices;
    TFileLines lines;
    EXPECT_EQ(handler->ReadFile(rec, devices, lines), c.accepted ? 0 : 1) << c.columns;
    EXPECT_EQ(devices.Count(), c.accepted ? 1 : 0);
    // Released in each case, also after a refused read, so the next case can write t.dat again.
    TQuorta_Datafile::ReleaseFile(rec);
  }
}

// The logger's CSV is read as a dud file with a one-minute interval. Its start is 10:20, but the
// first stored row is 10:21 because the first lines are dropped.
TEST_F(DataHandlerTest, LoggingUnitCsvDropsTheUnsettledFirstLines) {
  LoadedFile file;
  Load(FixturePath("logger.csv"), file);
  EXPECT_TRUE(file.rec.IsDudFile);
  EXPECT_EQ(file.rec.FileKind, "DORODA VOR");
  EXPECT_EQ(file.rec.Interval, 60000);
  EXPECT_DOUBLE_EQ(file.rec.StartTime, At(2009, 2, 1, 10, 20, 0));
  ASSERT_EQ(file.devices.Count(), 1);
  const TAbstractDevice& device = *file.devices.Get(0);
  EXPECT_EQ(device.GetSensorID(), "DK77 V1.02");
  EXPECT_EQ(device.GetSerialText(), "A1234");
  EXPECT_EQ(device.GetMeasPoint(), "Tank 3");
  // The logger's settings come through as tab-separated fields with a trailing tab.
  EXPECT_EQ(device.GetSettingsText(), "0\t0\t1\t0\t0\t");
  ASSERT_EQ(device.GetChannelCount(), 4);
  EXPECT_EQ(device.GetChannel(3)->Name(), "Temp");
  EXPECT_EQ(device.GetChannel(3)->Unit(), "°C");
  EXPECT_EQ(device.GetChannel(3)->UpperRange(), 100);

  ASSERT_EQ(handler->RowCount(), 3);
  EXPECT_DOUBLE_EQ(handler->StoredTime(0), At(2009, 2, 1, 10, 21, 0));
  EXPECT_THAT(Row(0), ElementsAre(18, 16, 13, 23.2));
  // Blanks inside the numbers of this line are dropped before reading.
  EXPECT_THAT(Row(1), ElementsAre(18.5, 16.5, 13.5, 23.3));
  EXPECT_THAT(Row(2), ElementsAre(40, 17, 14, 23.4));
}

// Two QLX devices record four records. The value n*100 + d*10 + c + 0.5 marks each cell: record 2,
// device 1, channel 2 gives 212.50. The state code is -1 only for record 3. The file is then read
// back by a second handler.
TEST_F(DataHandlerTest, RecordingWrittenAndLoadedGivesTheSameValues) {
  TDeviceList devices;
  testing::AddTwoQlxDevices(devices);
  handler->BindDevices(&devices, TFileDataRec{}, true);
  TFileDataRec rec;
  rec.FileName = program.DataFile("rec.dat");
  rec.StatesLayout = true;
  rec.Interval = 1000;
  // Two seconds before midnight, so record 2 at StartTime + 2/86400 falls on 07.05.2020 00:00:00,
  // which the export line shows.
  rec.StartTime = At(2020, 5, 6, 23, 59, 58);
  ASSERT_EQ(handler->CreateFile(rec), 0);
  for (int n = 1; n <= 4; ++n) {
    for (int d = 0; d < 2; ++d) {
      devices.Get(d)->SetStateCode(n == 3 ? -1 : 0);
      for (int c = 0; c < 3; ++c) devices.Get(d)->SetChannelValue(c, n * 100 + d * 10 + c + 0.5);
    }
    rec.RecordCount = n;
    rec.LastTime = rec.StartTime + n / 86400.0;
    ASSERT_EQ(handler->AppendRecord(rec), 0);
    handler->AddMeasurement(devices, rec);
  }
  // A recording allocates its full kRecordingRows at once, not one row per record.
  EXPECT_EQ(handler->RowCount(), kRecordingRows);
  EXPECT_EQ(handler->CloseFile(rec, true), 0);
  // Only the filled rows of a recording are exported.
  std::vector<std::string> exported;
  handler->ExportLines(exported, rec, true);
  ASSERT_EQ(exported.size(), 4u);
  // Both devices' three channels in order. The trailing tab pair is the empty comment field and
  // the line's closing tab.
  EXPECT_EQ(exported[1], "07.05.2020\t00:00:00\t200.50\t201.50\t202.50\t210.50\t211.50\t212.50\t\t");

  // A handler without views, so the read-back runs without a tree or grid.
  TMeasDataHandler reader(*program.settings);
  LoadedFile file;
  file.rec.FileName = rec.FileName;
  ASSERT_EQ(reader.ReadFile(file.rec, file.devices, file.lines), 0);
  ASSERT_EQ(reader.LoadData(file.rec, file.devices, file.lines), 0);
  TQuorta_Datafile::ReleaseFile(file.rec);
  EXPECT_EQ(file.rec.RecordCount, 4);
  ASSERT_EQ(reader.ChannelCount(), 6);
  for (int row = 0; row < 4; ++row) {
    // Times agree within 1e-8 of a day; values must match exactly.
    EXPECT_NEAR(reader.StoredTime(row), handler->StoredTime(row), 1e-8) << row;
    for (int c = 0; c < 6; ++c) EXPECT_EQ(reader.StoredValue(c, row), handler->StoredValue(c, row)) << row << c;
  }
  // The record count line was brought up to date by the closing rewrite.
  EXPECT_EQ(testing::FileLines(rec.FileName)[3], "RecordCount\t4");
}

// No file is created here, so AddMeasurement only fills memory. One more measurement than there
// are rows shows the last is not stored.
TEST_F(DataHandlerTest, RecordingFillsItsLastRowAndStopsThere) {
  TDeviceList devices;
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  handler->BindDevices(&devices, TFileDataRec{}, true);
  TFileDataRec rec;
  // Makes each stored row refresh the grid and select the next row. With kRecordingRows rows
  // filled and the extra measurement not stored, both counters end at kRecordingRows.
  handler->GridFollowsNewRows = true;
  for (int n = 1; n <= kRecordingRows + 1; ++n) {
    devices.Get(0)->SetChannelValue(0, n);
    rec.RecordCount = n;
    rec.LastTime = n;
    handler->AddMeasurement(devices, rec);
    if (n == 1) {
      // The rows are allocated by the first measurement.
      EXPECT_EQ(handler->RowCount(), kRecordingRows);
    }
  }
  EXPECT_EQ(handler->RowCount(), kRecordingRows);
  EXPECT_EQ(handler->StoredValue(0, kRecordingRows - 1), kRecordingRows);
  EXPECT_EQ(handler->StoredIndex(kRecordingRows - 1), kRecordingRows);
  EXPECT_EQ(handler->StoredTime(kRecordingRows - 1), kRecordingRows);
  EXPECT_EQ(dataView->refreshes, kRecordingRows);
  EXPECT_EQ(dataView->selections, kRecordingRows);
  // Row kRecordingRows is past the last row, and reads back 0.
  EXPECT_EQ(handler->StoredValue(0, kRecordingRows), 0);  // outside the arrays
  // The shown values follow without a copy of their own.
  EXPECT_EQ(handler->ShownValue(0, kRecordingRows - 1), kRecordingRows);
  EXPECT_TRUE(handler->ShownValues()[0].SharesStorageWith(handler->StoredValues()[0]));
}

// A comment set on a recording's row is held until the next AppendRecord writes it onto that row's
// line. Until then the file keeps its lines.
TEST_F(DataHandlerTest, EditedCommentIsWrittenWithTheNextRecord) {
  TDeviceList devices;
  testing::AddTwoQlxDevices(devices);
  handler->BindDevices(&devices, TFileDataRec{}, true);
  TFileDataRec rec;
  rec.FileName = program.DataFile("c.dat");
  rec.StatesLayout = true;
  ASSERT_EQ(handler->CreateFile(rec), 0);
  const auto record = [&](int n) {
    rec.RecordCount = n;
    rec.LastTime = At(2021, 1, 1, 0, 0, n);
    ASSERT_EQ(handler->AppendRecord(rec), 0);
    handler->AddMeasurement(devices, rec);
  };
  record(1);
  record(2);
  const auto before = testing::FileLines(rec.FileName);
  dataView->newestFirst = true;
  // With newest first, grid row kRecordingRows - 1 maps to data row 0. The cell update is reported
  // with the grid row.
  handler->SetComment(kRecordingRows - 1, "first row", true);  // newest first: the last grid row is row 0
  EXPECT_TRUE(handler->CommentsChanged());
  EXPECT_EQ(handler->StoredComment(0), "first row");
  EXPECT_THAT(dataView->updatedCells, ElementsAre(kRecordingRows - 1));
  EXPECT_EQ(testing::FileLines(rec.FileName), before);
  record(3);
  EXPECT_FALSE(handler->CommentsChanged());
  const auto after = testing::FileLines(rec.FileName);
  ASSERT_EQ(after.size(), before.size() + 1);
  // Index 27 is the first data line, record 1's. It gains the comment, while record 2's line at 28
  // stays as it was, and record 3 adds the one new line.
  EXPECT_EQ(after[27], before[27] + "\tfirst row");
  EXPECT_EQ(after[28], before[28]);
  // A shown-only edit does not touch the file.
  handler->SetComment(kRecordingRows - 2, "only shown", false);
  EXPECT_EQ(handler->ShownComment(1), "only shown");
  EXPECT_EQ(handler->StoredComment(1), "");
  EXPECT_FALSE(handler->CommentsChanged());
  EXPECT_EQ(handler->CloseFile(rec, false), 0);
}

// Loading passes over blank and short lines; a comment edited on a row must
// still go onto that row's own line and leave the other rows' comments.
TEST_F(DataHandlerTest, EditedCommentsGoOntoTheirRowsLinesPastBlankAndShortLines) {
  // own_gaps has data lines at 27, 29 and 31, a blank line at 28 and a short line at 30. Rows 0, 1
  // and 2 must still map to 27, 29 and 31.
  LoadedFile file;
  const auto before = OpenCopy("own_gaps.dat", "gaps.dat", file);
  const std::string path = file.rec.FileName;
  ASSERT_EQ(before.size(), 32u);
  ASSERT_EQ(handler->RowCount(), 3);
  EXPECT_EQ(handler->StoredComment(1), "sensor restarted");

  handler->SetComment(0, "start", true);
  handler->SetComment(2, "valve closed", true);
  // RewriteFile writes the edits while the record stays open. The line count stays 32.
  ASSERT_EQ(handler->RewriteFile(file.rec), 0);
  auto after = testing::FileLines(path);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[27], before[27] + "\tstart");
  EXPECT_EQ(after[28], "");
  EXPECT_EQ(after[29], before[29]);
  EXPECT_EQ(after[30], before[30]);
  EXPECT_EQ(after[31], before[31] + "\tvalve closed");

  // The middle row's line, between the two gaps, is found the same way.
  handler->SetComment(1, "sensor ok", true);
  ASSERT_EQ(handler->CloseFile(file.rec, true), 0);
  after = testing::FileLines(path);
  // Row 1 already had "sensor restarted". Its line now ends with the new comment after its last
  // value, -1.00.
  EXPECT_THAT(after[29], ::testing::EndsWith("\t-1.00\tsensor ok"));
  EXPECT_EQ(after[30], before[30]);
  EXPECT_EQ(after[31], before[31] + "\tvalve closed");

  // A fresh handler reads the closed file to show that the comments are stored on the lines the
  // loader reads.
  TMeasDataHandler reader(*program.settings);
  LoadedFile again;
  again.rec.FileName = path;
  ASSERT_EQ(reader.ReadFile(again.rec, again.devices, again.lines), 0);
  ASSERT_EQ(reader.LoadData(again.rec, again.devices, again.lines), 0);
  TQuorta_Datafile::ReleaseFile(again.rec);
  ASSERT_EQ(reader.RowCount(), 3);
  EXPECT_EQ(reader.StoredComment(0), "start");
  EXPECT_EQ(reader.StoredComment(1), "sensor ok");
  EXPECT_EQ(reader.StoredComment(2), "valve closed");
  for (int row = 0; row < 3; ++row) EXPECT_EQ(reader.StoredValue(0, row), handler->StoredValue(0, row)) << row;
}

// A file without any comment: the comment of an edited row is written onto
// its line, the other lines stay as they were, and both shown and stored
// comments of the other rows read empty before and after.
TEST_F(DataHandlerTest, ACommentEditedInAFileWithoutCommentsIsWrittenOntoItsLine) {
  LoadedFile file;
  const auto before = OpenCopy("own_particles.dat", "particles.dat", file);
  const std::string path = file.rec.FileName;
  ASSERT_EQ(handler->RowCount(), 2);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(handler->StoredComment(row), "");
    EXPECT_EQ(handler->ShownComment(row), "");
  }

  // A shown-only edit leaves the stored comment and the change flag as they were.
  handler->SetComment(1, "shown only", false);
  EXPECT_EQ(handler->ShownComment(1), "shown only");
  EXPECT_EQ(handler->StoredComment(1), "");
  EXPECT_FALSE(handler->CommentsChanged());
  handler->SetComment(1, "filter changed", true);
  EXPECT_EQ(handler->StoredComment(1), "filter changed");
  EXPECT_EQ(handler->StoredComment(0), "");
  ASSERT_EQ(handler->CloseFile(file.rec, true), 0);

  const auto after = testing::FileLines(path);
  ASSERT_EQ(after.size(), before.size());
  // The rewrite writes every line without surrounding blanks.
  for (std::size_t i = 0; i + 1 < after.size(); ++i) EXPECT_EQ(after[i], linkcommon::Trim(before[i])) << i;
  EXPECT_EQ(after.back(), before.back() + "\tfilter changed");
  TMeasDataHandler reader(*program.settings);
  LoadedFile again;
  again.rec.FileName = path;
  ASSERT_EQ(reader.ReadFile(again.rec, again.devices, again.lines), 0);
  ASSERT_EQ(reader.LoadData(again.rec, again.devices, again.lines), 0);
  TQuorta_Datafile::ReleaseFile(again.rec);
  EXPECT_EQ(reader.StoredComment(0), "");
  EXPECT_EQ(reader.StoredComment(1), "filter changed");
}

// A file the user made read-only (in a folder that lets the rewrite's
// replacement through) is changed only after a Yes, also for root, whom the
// mode bits do not stop.
TEST_F(DataHandlerTest, WriteProtectedFileIsRewrittenOnlyWhenTheUserAgrees) {
  // Read permission only, for everyone. The rewrite must ask first, even when run as root, where
  // the mode bits would not stop a write.
  const std::string path = program.DataFile("protected.dat");
  std::filesystem::copy_file(testing::SourceFixturePath("own_tab.dat"), path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  LoadedFile file;
  file.rec.FileName = path;
  ASSERT_EQ(handler->ReadFile(file.rec, file.devices, file.lines), 0);
  ASSERT_EQ(handler->LoadData(file.rec, file.devices, file.lines), 0);
  handler->BindDevices(&file.devices, file.rec, false);
  handler->SetComment(0, "edited", true);
  // Kept to check that a refused rewrite leaves the file's bytes unchanged.
  const std::string original = testsupport::ReadTextFile(path);
  auto& ui = program.ui;

  struct Case {
    // With no answer queued, the fake user interface's box closes without Yes or No.
    std::optional<int> answer;  // none: the box is closed
    int result;
  };
  // No and a closed box each return 1 and leave CommentsChanged true. Yes returns 0 and clears it.
  // Each case asks once.
  for (const Case& c : {Case{mrNo, 1}, Case{std::nullopt, 1}, Case{mrYes, 0}}) {
    // The closed-box case shows as -1 in failure output.
    SCOPED_TRACE(c.answer.value_or(-1));
    ui.messages.clear();
    if (c.answer) ui.messageAnswers.push_back(*c.answer);
    EXPECT_EQ(handler->RewriteFile(file.rec), c.result);
    ASSERT_EQ(ui.messages.size(), 1u);
    // Built from texts 5045 and 5047 around the quoted file name, without its folder.
    EXPECT_EQ(ui.messages[0].text, "The file \"protected.dat\" is write-protected. Change it anyway?");
    EXPECT_EQ(ui.messages[0].kind, mkConfirmation);
    EXPECT_EQ(ui.messages[0].buttons, mbYesNo);
    EXPECT_EQ(handler->CommentsChanged(), c.result != 0);
    if (c.result != 0) {
      EXPECT_EQ(testsupport::ReadTextFile(path), original);
    }
  }
  // Row 0's line ends with its last value, 13.00, and then the edited comment.
  EXPECT_THAT(testing::FileLines(path)[27], ::testing::EndsWith("\t13.00\tedited"));
  // The file stays protected; what the user agreed to holds while it is open.
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                std::filesystem::perms::others_read);
  ui.messages.clear();
  handler->SetComment(0, "edited again", true);
  // The earlier Yes holds for this open record, so no second question is asked.
  EXPECT_EQ(handler->RewriteFile(file.rec), 0);
  EXPECT_TRUE(ui.messages.empty());

  // Saved under a new name, the copy is the user's own: no question.
  ASSERT_EQ(handler->SaveFileAs(file.rec, program.DataFile("copy.dat")), 0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(handler->CloseFile(file.rec, false), 0);
}

// Channels: device 0 gives 0 to 3, the gateway gives none, and device 2 gives 4 and 5, six in all.
// They form four quantities: ISO code, Flow, Temp and SatLevel.
TEST_F(DataHandlerTest, ChannelsOfThreeDevicesAndSharedQuantities) {
  TDeviceList devices;
  devices.Add(testing::MakeQlx("LU42 1.00", 1, 'a',
                               {{"ISO 4µm", "", 0, 25}, {"ISO 6µm", "", 0, 30}, {"Flow", "ml/min", 0, 200},
                                {"Temp", "°C", -20, 120}}));
  devices.Add(testing::MakeQlx("GW-A-5 1.00", 2, 'b', {}));
  devices.Add(testing::MakeQlx("WT2 1.10", 3, 'c', {{"Temp", "°C", -40, 80}, {"SatLevel", "%", 0, 100}}));
  handler->BindDevices(&devices, TFileDataRec{}, false);
  handler->AllocateRows(10, devices.TotalChannelCount());
  EXPECT_EQ(handler->ChannelCount(), 6);
  EXPECT_EQ(handler->RowCount(), 10);

  ASSERT_EQ(handler->Quantities().size(), 4u);
  const TMeasuringValue& iso = *handler->Quantities()[0];
  EXPECT_EQ(iso.Caption(), "ISO code");
  EXPECT_EQ(iso.Minimum(), 0);
  // Both ISO channels share one quantity whose top is the larger upper range: 30 rather than 25.
  EXPECT_EQ(iso.Maximum(), 30);
  EXPECT_EQ(handler->ChannelQuantity(1), 0);
  // Temp of both devices: one quantity spanning -40..120.
  EXPECT_EQ(handler->ChannelQuantity(3), handler->ChannelQuantity(4));
  const TMeasuringValue& temp = *handler->Quantities()[static_cast<std::size_t>(handler->ChannelQuantity(4))];
  EXPECT_EQ(temp.Minimum(), -40);
  EXPECT_EQ(temp.Maximum(), 120);
  // The data view gets one axis per quantity.
  ASSERT_EQ(dataView->axes.size(), 4u);
  EXPECT_EQ(dataView->axes[0].caption, "ISO code");
  // Channel 6 is past the last of the six channels, so it has no quantity.
  EXPECT_EQ(handler->ChannelQuantity(6), -1);

  // A file of these devices reads back with the channel-less device in place.
  TFileDataRec rec;
  rec.FileName = program.DataFile("three.dat");
  rec.StatesLayout = true;
  rec.HasStates = false;
  ASSERT_EQ(handler->CreateFile(rec), 0);
  // The header's ChannelCount line counts the gateway as 1 although it has no channels.
  EXPECT_EQ(testing::FileLines(rec.FileName)[15], "ChannelCount\t4\t1\t2");
  ASSERT_EQ(handler->CloseFile(rec, false), 0);
  TFileDataRec read;
  read.FileName = rec.FileName;
  TDeviceList loaded;
  TFileLines lines;
  ASSERT_EQ(handler->ReadFile(read, loaded, lines), 0);
  ASSERT_EQ(loaded.Count(), 3);
  // The gateway reads back with no channels, keeping the total at 4 + 0 + 2.
  EXPECT_EQ(loaded.Get(1)->GetChannelCount(), 0);
  EXPECT_EQ(loaded.TotalChannelCount(), 6);
  TQuorta_Datafile::ReleaseFile(read);
}

// Three rows of two channels. After CopyStoredToShown each shown channel shares the stored one's
// storage until it is set.
TEST_F(DataHandlerTest, ShownCopiesFollowStoredUntilChanged) {
  handler->AllocateRows(3, 2);
  handler->CopyStoredToShown();
  EXPECT_TRUE(handler->ShownValues()[0].SharesStorageWith(handler->StoredValues()[0]));
  handler->SetShownValue(0, 1, 68.0);
  EXPECT_EQ(handler->ShownValue(0, 1), 68.0);
  // Setting a shown value separates channel 0 from its stored copy. Channel 1 still shares.
  EXPECT_EQ(handler->StoredValue(0, 1), 0);
  EXPECT_TRUE(handler->ShownValues()[1].SharesStorageWith(handler->StoredValues()[1]));
  // Writes the shown values back into the stored ones.
  handler->CommitShown();
  EXPECT_EQ(handler->StoredValue(0, 1), 68.0);
  // Outside the arrays.
  EXPECT_EQ(handler->ShownValue(2, 0), 0);
  EXPECT_EQ(handler->ShownValue(0, -1), 0);
  EXPECT_EQ(handler->StoredTime(3), 0);
  handler->SetShownValue(0, 5, 1.0);
  EXPECT_EQ(handler->ShownComment(7), "");
}

TEST_F(DataHandlerTest, ExportLinesOfGridColumnsOrAllChannels) {
  LoadedFile file;
  Load(FixturePath("own_tab.dat"), file);
  std::vector<std::string> lines;
  handler->ExportLines(lines, file.rec, false);
  ASSERT_EQ(lines.size(), 3u);
  // Grid columns only: channels 0 and 2, then the comment and the closing tab.
  EXPECT_EQ(lines[1], "01.02.2009\t10:21:00\t46.00\t1.25\tsensor restarted\t");
  lines.clear();
  handler->ExportLines(lines, file.rec, true);
  EXPECT_EQ(lines[0], "01.02.2009\t10:20:00\t45.50\t23.10\t1.20\t18.00\t16.00\t13.00\t\t");
  EXPECT_EQ(handler->OwnProgress(), 100);
  // Without time stamps the line starts with the record index instead of date and time: row 2
  // gives 3.
  file.rec.HasTimeStamps = false;
  lines.clear();
  handler->ExportLines(lines, file.rec, false);
  EXPECT_EQ(lines[2], "3\t46.50\t1.30\t\t");
}

// A device whose state code and state byte are both 0 answers and is marked Good. A state byte of
// -1 means no answer and an Error mark. Texts 7007 and 7008 supply the wording.
TEST_F(DataHandlerTest, DeviceStatesAfterAMeasurement) {
  TDeviceList devices;
  testing::AddTwoQlxDevices(devices);
  handler->BindDevices(&devices, TFileDataRec{}, true);
  devices.Get(0)->SetStateCode(0);
  devices.Get(0)->SetStateByte(0);
  devices.Get(1)->SetStateCode(0);
  devices.Get(1)->SetStateByte(-1);
  handler->UpdateDeviceStates(true);
  ASSERT_EQ(treeView->states.size(), 2u);
  EXPECT_EQ(treeView->states[0].text, "The device answers.");
  EXPECT_EQ(treeView->states[0].mark, TDeviceStateMark::Good);
  EXPECT_EQ(treeView->states[1].text, "The device does not answer.");
  EXPECT_EQ(treeView->states[1].mark, TDeviceStateMark::Error);
  handler->UpdateDeviceStates(false);
  // Called with false, the marks are None. Index 3 is device 1's entry from this second call.
  EXPECT_EQ(treeView->states[3].mark, TDeviceStateMark::None);

  handler->AllocateRows(2, 6);
  // After AllocateRows every value is 0, so device 1's channel 2 receives 0, and the tree's values
  // are shown once.
  handler->ShowRowInDevices(0);
  EXPECT_EQ(devices.Get(1)->GetChannelValue(2), 0);
  EXPECT_EQ(treeView->valueShows, 1);
}

// Each line is sensor id|serial|shown channels|colours in hex, each followed by a blank|expanded|,
// with the middle values taken from FakeTree.DeviceSetting.
TEST_F(DataHandlerTest, DeviceViewSettingsReplaceTheDevicesLinesInDevicesTxt) {
  TDeviceList devices;
  testing::AddTwoQlxDevices(devices);
  const std::string path = program.settings->DevicesFileName();
  // A missing devices.txt is created with the devices' lines.
  ASSERT_TRUE(handler->SaveDeviceViewSettings(devices));
  EXPECT_THAT(testing::FileLines(path), ElementsAre("WT2 1.10|1234|5|000000FF 0000FF00 |1|",
                                                    "WT2 1.10|5678|6|000000FF 0000FF01 |0|"));
  {
    std::ofstream out(path, std::ios::binary);
    out << "OTHER 1.0|99|1|000000FF |0|\r\n"
        // The device's line, found although its case and blanks differ and
        // its other fields are damaged.
        << "wt2 1.10 | 1234|x|ZZ |2|\r\n";
  }
  // The other device's line is kept. The damaged line of serial 1234 is replaced in its place, and
  // serial 5678 is appended.
  ASSERT_TRUE(handler->SaveDeviceViewSettings(devices));
  const auto lines = testing::FileLines(path);
  EXPECT_THAT(lines, ElementsAre("OTHER 1.0|99|1|000000FF |0|", "WT2 1.10|1234|5|000000FF 0000FF00 |1|",
                                 "WT2 1.10|5678|6|000000FF 0000FF01 |0|"));

  // Binding hands the tree the file's lines.
  handler->BindDevices(&devices, TFileDataRec{}, false);
  EXPECT_EQ(treeView->shownCount, 2);
  EXPECT_THAT(treeView->shownLines, ElementsAreArray(lines));

  // Two devices that cannot be told apart are not saved.
  TDeviceList twins;
  twins.Add(testing::MakeQlx("WT2 1.10", 7, 'a'));
  twins.Add(testing::MakeQlx("WT2 1.10", 7, 'b'));
  // Same sensor id and same serial: no line could tell the two apart, so the save returns false.
  EXPECT_FALSE(handler->SaveDeviceViewSettings(twins));

  // A folder where the file should be is not replaced.
  std::filesystem::remove(path);
  // A folder now stands at the devices.txt path. The save must fail and leave the folder in place.
  std::filesystem::create_directory(path);
  EXPECT_FALSE(handler->SaveDeviceViewSettings(devices));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

// When devices.txt does not exist, binding still shows both devices, with an empty line list.
TEST_F(DataHandlerTest, WithoutDevicesTxtBindingHandsTheTreeNoLines) {
  TDeviceList devices;
  testing::AddTwoQlxDevices(devices);
  handler->BindDevices(&devices, TFileDataRec{}, false);
  EXPECT_EQ(treeView->shownCount, 2);
  EXPECT_TRUE(treeView->shownLines.empty());
}

// A line belongs to a device when its first two fields, trimmed and compared without case, are the
// device's sensor id and serial. The other fields do not matter, but a line with only the sensor
// id does not belong.
TEST(DeviceViewSettingLineTest, LinesBelongToTheirDeviceBySensorIdAndSerialIgnoringCaseAndBlanks) {
  const auto device = testing::MakeQlx("WT2 1.10", 5678, 'a');
  const struct {
    const char* line;
    bool belongs;
  } cases[] = {
      {"WT2 1.10|5678|3|00000001 |1|", true},
      {" wt2 1.10 |5678 |3|00000001 |1|", true},
      {"WT2 1.10|5678|not a mask|not a colour|2|", true},  // damaged fields are read one by one later
      {"WT2 1.10|5678", true},
      {"WT2 1.10|1234|3||1|", false},
      {"WT2 1.11|5678|3||1|", false},
      {"WT2 1.10", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceViewSettingLineOf(c.line, *device), c.belongs) << c.line;
  // Each field is trimmed, and the bar at the end yields a last, empty field.
  EXPECT_THAT(DeviceViewSettingFields(" a | b|3|00000001 00000002 |1|"),
              ElementsAre("a", "b", "3", "00000001 00000002", "1", ""));
}

// Start and end come from rows 0 and 2: 10:20 and 10:22. The span of 120000 divided by the three
// rows gives an interval of 40000, replacing the 0.2 set before.
TEST_F(DataHandlerTest, UpdateFileTimesTakesFirstAndLastRow) {
  LoadedFile file;
  Load(FixturePath("own_tab.dat"), file);
  file.rec.StartTime = 0;
  file.rec.Interval = 0.2;
  handler->UpdateFileTimes(file.rec);
  EXPECT_DOUBLE_EQ(file.rec.StartTime, At(2009, 2, 1, 10, 20, 0));
  EXPECT_DOUBLE_EQ(file.rec.EndTime, At(2009, 2, 1, 10, 22, 0));
  EXPECT_EQ(file.rec.Interval, 120000.0 / 3);
}

// A recording cut off by a power loss announces fewer records than its data
// lines: the loaded count is the lines', and the difference is reported.
TEST_F(DataHandlerTest, TheHeadersRecordCountIsReconciledWithTheDataLines) {
  // In each case own_tab's RecordCount line is replaced by another count or removed. The loaded
  // count is always the three data lines.
  const std::string original = testsupport::ReadTextFile(FixturePath("own_tab.dat"));
  // The replace below relies on this line being present.
  ASSERT_NE(original.find("RecordCount\t3\r\n"), std::string::npos);
  const struct {
    const char* what;
    std::string header;
    std::string note;
  } cases[] = {
      {"as announced", "RecordCount\t3\r\n", ""},
      {"cut off while recording", "RecordCount\t0\r\n", " 3 / 0"},
      {"more announced", "RecordCount\t5\r\n", " 3 / 5"},
      {"no count in the header", "", ""},
  };
  for (const auto& c : cases) {
    std::string text = original;
    text.replace(text.find("RecordCount\t3\r\n"), std::string("RecordCount\t3\r\n").size(), c.header);
    const std::string path = program.folder.Write("counted.dat", text);
    LoadedFile file;
    Load(path, file);
    EXPECT_EQ(file.rec.RecordCount, 3) << c.what;
    EXPECT_EQ(handler->RowCount(), 3) << c.what;
    if (c.note.empty()) {
      EXPECT_EQ(handler->LoadNote(), "") << c.what;
    } else {
      // The note ends with the data lines' count, then the header's count: 3 / 0 for a cut-off
      // recording, 3 / 5 when more were announced. There is no note when they agree or when the
      // header has no count.
      EXPECT_TRUE(handler->LoadNote().ends_with(c.note)) << c.what << ": " << handler->LoadNote();
    }
  }
}

}  // namespace
}  // namespace quorta
