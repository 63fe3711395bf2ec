// Computed channels: the shown values, channel definitions, display names and
// marks that the display options derive from a page's stored values.

#include "tests/datafiles/DataFileTestSupport.h"
#include "datafiles/ComputedChannels.h"
#include "datafiles/FileThreads.h"
#include "devices/ContaminationClass.h"
#include "devices/DmbDevice.h"
#include "devices/OldDevice.h"
#include "platform/MainThreadDispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::ChannelSpec;

// A particle measuring unit: four size channels (counts) and a flow channel.
std::unique_ptr<TDMBDevice> MakeParticleUnit(const std::string& sensorId, const std::string& serial = "77A1") {
  // The serial defaults to a value and may be empty; the display-name test uses this to show a
  // device without serial text.
  TDMBGeneralSensorInfoRec rec;
  rec.Header.SerialNumber = serial;
  // Four size channels with their count ranges, then flow. Every channel gets the same value in
  // its Edit field as in its own field.
  const std::vector<ChannelSpec> channels = {
      {"2-5µm", "", 0, 20480000, 0}, {"5-15µm", "", 0, 4096000, 0}, {"15-25µm", "", 0, 729000, 0},
      {"25-50µm", "", 0, 129600, 0}, {"Flow", "ml/min", 0, 150, 0}};
  // The count comes from the spec list, so adding a spec adds a channel.
  rec.Header.ChannelCount = static_cast<std::int32_t>(channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    TChannelInfoRec& c = rec.Channels[i];
    c.chName = c.EditName = channels[i].name;
    c.chUnit = c.EditUnit = channels[i].unit;
    c.LowerRange = c.EditLowerRange = channels[i].lower;
    c.UpperRange = c.EditUpperRange = channels[i].upper;
    c.DataSize = 4;
  }
  // The sensor ID picks the model whose class tables and channel names the tests below expect.
  return std::make_unique<TDMBDevice>(2, rec, sensorId, 9600, 5);
}

class ComputedChannelsTest : public ::testing::Test {
 protected:
  // program is declared before handler, so the settings exist when the handler is built from them.
  ComputedChannelsTest() : handler(*program.settings) {}

  // Rows of values per channel row, then runs the computed channels.
  void Fill(const std::vector<std::vector<double>>& rows) {
    // Room is made for every channel of the device list, not only the ones given. Rows shorter
    // than the channel count leave the remaining channels as allocated.
    handler.AllocateRows(static_cast<int>(rows.size()), devices.TotalChannelCount());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        handler.SetShownValue(static_cast<int>(c), static_cast<int>(r), rows[r][c]);
      }
    }
    // The rows become the stored ones, as a load leaves them.
    handler.CommitShown();
  }
  // Computes over every filled row with whatever options the test has set.
  void Run() { RunComputedChannels(devices, handler, handler.RowCount(), options); }
  // Collects one row's shown values for count channels starting at first, so a device's channels
  // compare in a single check.
  std::vector<double> ShownRow(int row, int first, int count) const {
    std::vector<double> values;
    for (int c = first; c < first + count; ++c) values.push_back(handler.ShownValue(c, row));
    return values;
  }

  testing::ProgramFolder program;
  TMeasDataHandler handler;
  TDeviceList devices;
  TComputedChannelOptions options;
};

TEST_F(ComputedChannelsTest, CelsiusShowsAsFahrenheitAndBackWithoutTouchingTheStoredValues) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));  // SatLevel %, Temp °C (-20..120), Flow
  // The second row has no value of the device at all: it stays as it is.
  Fill({{45, 20.0, 1.5}, {-1, -1, -1}});
  options.TempValuesFahrenheit = true;
  Run();
  // 20 °C × 1.8 + 32 = 68 °F. The -1 of the empty row is no reading and is not converted.
  EXPECT_DOUBLE_EQ(handler.ShownValue(1, 0), 68.0);
  EXPECT_DOUBLE_EQ(handler.ShownValue(1, 1), -1);
  // Only the shown copy changes; the stored value keeps the file's Celsius.
  EXPECT_DOUBLE_EQ(handler.StoredValue(1, 0), 20.0);
  EXPECT_DOUBLE_EQ(handler.ShownValue(0, 0), 45);
  const TDeviceChannel& temp = *devices.Get(0)->GetChannel(1);
  EXPECT_EQ(ShownChannelUnit(temp), "°F");
  EXPECT_EQ(ShownChannelName(temp), "Temp");
  // The range converts the same way: -20 gives -4 and 120 gives 248.
  EXPECT_DOUBLE_EQ(ShownLowerRange(temp), -4);
  EXPECT_DOUBLE_EQ(ShownUpperRange(temp), 248);
  EXPECT_TRUE(handler.ShownValuesConverted());
  // The value axis of the quantity follows the shown definition.
  handler.BindDevices(&devices, TFileDataRec(), false);
  const int quantity = handler.ChannelQuantity(1);
  ASSERT_GE(quantity, 0);
  EXPECT_EQ(handler.Quantities()[static_cast<std::size_t>(quantity)]->Unit(), "°F");

  // Turning the option off shows the stored Celsius values and the device's own unit and range
  // again.
  options.TempValuesFahrenheit = false;
  Run();
  EXPECT_DOUBLE_EQ(handler.ShownValue(1, 0), 20.0);
  EXPECT_EQ(ShownChannelUnit(temp), "°C");
  EXPECT_DOUBLE_EQ(ShownUpperRange(temp), 120);
  EXPECT_FALSE(handler.ShownValuesConverted());
}

TEST_F(ComputedChannelsTest, CumulativeCountsSumFromTheLargestSizeAndStopAtTheFirstMissingCount) {
  devices.Add(MakeParticleUnit("LU41 1.0"));
  const struct {
    std::vector<double> counts;
    std::vector<double> shown;
  } cases[] = {
      {{400, 100, 10, -1}, {400, 100, 10, -1}},
      {{400, 100, 10, 2}, {512, 112, 12, 2}},
      {{400, -1, 10, 2}, {400, -1, 12, 2}},
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  // Each row gets a flow of 100 after its four counts, matching the unit's fifth channel.
  std::vector<std::vector<double>> rows;
  for (const auto& c : cases) {
    rows.push_back(c.counts);
    rows.back().push_back(100);  // flow
  }
  Fill(rows);
  options.DMBMeasDataFormat = pfCumulative;
  Run();
  // Running sums go from the largest size down: 400, 100, 10, 2 gives 2, 10 + 2 = 12, 100 + 12 =
  // 112 and 400 + 112 = 512. A -1 stops the sum there. When the largest count is -1 every count
  // stays as stored, and in 400, -1, 10, 2 the 400 after the gap is not summed.
  for (std::size_t r = 0; r < std::size(cases); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(ShownRow(static_cast<int>(r), 0, 4), cases[r].shown);
  }
  // The size channels take the cumulative names and ranges of the model.
  const TDeviceChannel& first = *devices.Get(0)->GetChannel(0);
  // Shown names and ranges come from the model's cumulative definitions, not from the device's
  // channel names.
  EXPECT_EQ(ShownChannelName(first), ">2µm");
  EXPECT_DOUBLE_EQ(ShownUpperRange(first), 20484000);
  EXPECT_EQ(ShownChannelName(*devices.Get(0)->GetChannel(4)), "Flow");

  // Differential counts: the stored values and the device's own names again.
  options.DMBMeasDataFormat = pfDifferential;
  Run();
  EXPECT_EQ(ShownRow(1, 0, 4), (std::vector<double>{400, 100, 10, 2}));
  EXPECT_EQ(ShownChannelName(first), "2-5µm");
}

TEST_F(ComputedChannelsTest, ClassFormatsShowNasSaeOrIsoClassesWholeOrFractional) {
  devices.Add(MakeParticleUnit("LU41 1.0"));   // NAS classes, ranges from 2 µm
  devices.Add(MakeParticleUnit("LU42 1.0"));   // SAE classes of running sums
  devices.Add(MakeParticleUnit("LU40 1.0"));   // NAS classes, ranges from 5 µm
  const std::vector<double> counts = {40000, 7000, 1500, 230};
  std::vector<double> row;
  // Three identical units of five channels each, so the second starts at channel 5 and the third
  // at channel 10.
  for (int d = 0; d < 3; ++d) {
    row.insert(row.end(), counts.begin(), counts.end());
    row.push_back(100);
  }
  Fill({row});
  // Running sums from the largest size: 230, then 1500 + 230 = 1730, 7000 + 1730 = 8730 and 40000
  // + 8730 = 48730.
  const std::vector<double> sums = {48730, 8730, 1730, 230};
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "whole classes" : "fractional classes");
    options.ContValuesInteger = whole;
    options.DMBMeasDataFormat = pfClass;
    Run();
    for (int k = 0; k < 4; ++k) {
      const auto at = static_cast<std::size_t>(k);
      // The expected values come from the same class functions. The check is therefore which
      // function, which count or sum and which size index each channel gets. The third unit uses
      // index k + 1 because its ranges start one size higher.
      const double nas = whole ? NasClassRounded(counts[at], k) : NasClass(counts[at], k);
      const double sae = whole ? SaeClassRounded(sums[at], k) : SaeClass(sums[at], k);
      const double nasFrom5 = whole ? NasClassRounded(counts[at], k + 1) : NasClass(counts[at], k + 1);
      EXPECT_DOUBLE_EQ(handler.ShownValue(k, 0), nas);
      EXPECT_DOUBLE_EQ(handler.ShownValue(5 + k, 0), sae);
      EXPECT_DOUBLE_EQ(handler.ShownValue(10 + k, 0), nasFrom5);
    }
    // ISO codes are taken from the running sums; only the first unit's four size channels are
    // checked here.
    options.DMBMeasDataFormat = pfIso;
    Run();
    for (int k = 0; k < 4; ++k) {
      const double sum = sums[static_cast<std::size_t>(k)];
      EXPECT_DOUBLE_EQ(handler.ShownValue(k, 0), whole ? IsoCodeRounded(sum) : IsoCode(sum));
    }
  }
  // Channel 4 is the first unit's flow, which no class format changes.
  EXPECT_DOUBLE_EQ(handler.ShownValue(4, 0), 100);  // flow untouched
  EXPECT_EQ(ShownChannelName(*devices.Get(0)->GetChannel(0)), "ISO >2µm");
  // Whole codes show without decimals: the size channels shown as codes.
  TComputedRows rows;
  // ContValuesInteger is still true from the loop's last pass and the format is ISO. The flags
  // hold one character per channel: 1 for each size channel and 0 for each of the three flows.
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 1, options, rows));
  EXPECT_EQ(rows.IntegerFlags, "111101111011110");
  // With class format again, the SAE unit's first channel takes the SAE name and an upper range of
  // 15.
  options.DMBMeasDataFormat = pfClass;
  Run();
  EXPECT_EQ(ShownChannelName(*devices.Get(1)->GetChannel(0)), "SAE A");
  EXPECT_DOUBLE_EQ(ShownUpperRange(*devices.Get(1)->GetChannel(0)), 15);
}

TEST_F(ComputedChannelsTest, WholeClassValuesRoundAwayFromZero) {
  // A unit with an ISO class channel and a temperature channel.
  devices.Add(testing::MakeQlx("PX4 1.00", 1, 'a', {{"ISO 4µm", "", 0, 28}, {"Temp", "°C", -20, 120}}));
  Fill({{0.26, 0.26}, {-0.5, -0.5}, {17.0, 17.0}});
  TComputedRows rows;
  // Whole values round away from zero: 0.26 becomes 1, -0.5 becomes -1 and 17 stays 17. Only the
  // class channel is flagged, so the temperature keeps its fractions.
  options.ContValuesInteger = true;
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 3, options, rows));
  EXPECT_EQ(rows.IntegerFlags, "10");
  // rows is moved into the handler here; the next ComputeShownRows call refills it before it is
  // used again.
  ApplyShownRows(handler, std::move(rows), nullptr);
  EXPECT_EQ(ShownRow(0, 0, 2), (std::vector<double>{1, 0.26}));
  EXPECT_EQ(ShownRow(1, 0, 2), (std::vector<double>{-1, -0.5}));
  EXPECT_EQ(ShownRow(2, 0, 2), (std::vector<double>{17, 17}));

  // Fractional class values show the stored 0.26 unchanged, and no channel is flagged.
  options.ContValuesInteger = false;
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 3, options, rows));
  EXPECT_EQ(rows.IntegerFlags, "00");
  ApplyShownRows(handler, std::move(rows), nullptr);
  EXPECT_DOUBLE_EQ(handler.ShownValue(0, 0), 0.26);
}

TEST_F(ComputedChannelsTest, DisplayNamesAddSerialMeasuringPointOrDeviceText) {
  // Same model twice: one unit with a serial and a measuring point, one with neither.
  auto withSerial = MakeParticleUnit("LU41 1.0", "77A1");
  auto withoutSerial = MakeParticleUnit("LU41 1.0", "");
  withSerial->SetMeasPoint("Tank 1");
  // Pointers are kept before ownership moves into the list, which holds the devices for the rest
  // of the test.
  TAbstractDevice* serial = withSerial.get();
  TAbstractDevice* empty = withoutSerial.get();
  devices.Add(std::move(withSerial));
  devices.Add(std::move(withoutSerial));
  const struct {
    int format;
    const char* withSerial;
    const char* withoutSerial;
  } cases[] = {
      {0, "LU41 1.0", "LU41 1.0"},
      {1, "LU41 1.0 (77A1)", "LU41 1.0"},
      {2, "LU41 1.0 (Tank 1)", "LU41 1.0"},
      {3, "LU41 1.0", "LU41 1.0"},  // no device text
      {7, "LU41 1.0 (Tank 1)", "LU41 1.0"},
  };
  // For formats 1, 2 and 7 the unit with serial and measuring point gains text in parentheses. The
  // unit without either stays plain in every format.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    options.DeviceIdFormat = c.format;
    // Recomputes the display names of every device for the current format.
    ApplyDefinitions(devices, options);
    EXPECT_EQ(serial->GetDisplayName(), c.withSerial);
    EXPECT_EQ(empty->GetDisplayName(), c.withoutSerial);
  }
}

// Levels of 40, 60 and 80 %, and both temperature limits at 30 °.
TEST(SatColour, LevelsAndTemperaturesChooseTheColour) {
  TSatLevelSettings levels;
  levels.SatLevel1 = 40;
  levels.SatLevel2 = 60;
  levels.SatLevel3 = 80;
  levels.Temp1 = 30;
  levels.Temp2 = 30;
  const struct {
    double saturation;
    double temperature;
    TColor colour;
  } cases[] = {
      {50, 25, 13034439}, {50, 35, 11924468}, {39, 90, 13034439},
      {70, 25, 11924468}, {70, 35, 12304622}, {85, 10, 12304622},
  };
  // The table gives the same colour for 50 % above 30 ° as for 70 % below it, and for 70 % above
  // it as for 85 % at 10 °. 39 %, under the lowest level, gets the colour of 50 % below 30 ° even
  // at 90 °.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.saturation) + " % at " + ::testing::PrintToString(c.temperature));
    EXPECT_EQ(SatColour(c.saturation, c.temperature, levels), c.colour);
  }
}

TEST_F(ComputedChannelsTest, SaturationChannelsFollowedByATemperatureGetRowColoursOnAnLU3Variant) {
  devices.Add(testing::MakeQlx("LU3100C 1.00", 1, 'a'));  // SatLevel %, Temp °C, Flow
  Fill({{50, 25, 1}, {50, 35, 1}});
  // The same levels and limits as the SatColour test, with colouring switched on.
  options.SatLevels = {true, 40, 60, 80, 30, 30};
  TComputedRows rows;
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 2, options, rows));
  ASSERT_TRUE(rows.SaturationColouring);
  // Colours cover both rows and all three channels of the device.
  EXPECT_EQ(rows.ColourRows, 2);
  EXPECT_EQ(rows.ColourChannels, 3);
  ASSERT_EQ(rows.SaturationColours.size(), 1u);
  // One saturation channel at index 0, with the colours SatColour gives for 50 % at 25 ° and at 35
  // °.
  EXPECT_EQ(rows.SaturationColours[0].first, 0);
  EXPECT_EQ(rows.SaturationColours[0].second, (std::vector<TColor>{13034439, 11924468}));

  // Off by the option, and on a device list without an LU3 variant.
  options.SatLevels.SetSatLevelGridColColor = false;
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 2, options, rows));
  EXPECT_FALSE(rows.SaturationColouring);
  // A list whose only device is LU3100, without the C, gets no colouring even with the option on.
  TDeviceList plain;
  plain.Add(testing::MakeQlx("LU3100 1.00", 1, 'a'));
  options.SatLevels.SetSatLevelGridColColor = true;
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(plain), handler.StoredValues(), 2, options, rows));
  EXPECT_FALSE(rows.SaturationColouring);
}

TEST_F(ComputedChannelsTest, FlowErrorRowsAreMarkedOnlyWhenTheOptionHidesThem) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  // Rows 1 and 3 have negative flows, -1 and -3; these are the rows to be marked.
  Fill({{45, 20, 1.5}, {45, 20, -1}, {45, 20, 1.2}, {45, 20, -3}});
  TComputedRows rows;
  options.HideFlowErrors = true;
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 4, options, rows));
  EXPECT_TRUE(rows.MarkFlowErrors);
  EXPECT_EQ(rows.FlowErrorRows, (std::vector<int>{1, 3}));
  // Only the recorded rows count.
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 2, options, rows));
  EXPECT_EQ(rows.FlowErrorRows, (std::vector<int>{1}));
  // Without HideFlowErrors nothing is marked and the list is empty.
  options.HideFlowErrors = false;
  ASSERT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 4, options, rows));
  EXPECT_FALSE(rows.MarkFlowErrors);
  EXPECT_TRUE(rows.FlowErrorRows.empty());
}

// The view hears of every mark a run sets, in the order the page needs them.
class RecordingView final : public TComputedChannelView {
 public:
  // Each override records one text, so a test can compare the whole call order against a single
  // list.
  void SetIntegerChannels(const std::string& flags) override { calls.push_back("integer " + flags); }
  void MarkFilteredRows(const std::vector<int>& rows) override {
    calls.push_back("mark " + std::to_string(rows.size()));
  }
  void ClearFilteredRows() override { calls.push_back("clear"); }
  void ShowSaturationColours(const TComputedRows& rows) override {
    calls.push_back("colours " + std::to_string(rows.SaturationColours.size()));
  }
  void HideSaturationColours() override { calls.push_back("no colours"); }
  void RefillFromShown() override { calls.push_back("refill"); }
  std::vector<std::string> calls;
};

TEST_F(ComputedChannelsTest, TheViewIsRefilledWhenValuesChangeAndBeforeItsMarksAreSet) {
  devices.Add(testing::MakeQlx("LU3100C 1.00", 1, 'a'));
  // The flow of -1 is a flow error, giving the one marked row. 50 % at 25 ° gives one colour
  // channel.
  Fill({{50, 25, -1}});
  RecordingView view;
  const auto run = [&] {
    view.calls.clear();
    RunComputedChannels(devices, handler, 1, options, &view);
    return view.calls;
  };
  using TCalls = std::vector<std::string>;
  options.HideFlowErrors = true;
  options.SatLevels = {true, 40, 60, 80, 30, 30};
  // With only marks and colours on, the shown values equal the stored ones and no refill happens.
  EXPECT_EQ(run(), (TCalls{"integer 000", "mark 1", "colours 1"})) << "marks alone: nothing to refill";
  options.TempValuesFahrenheit = true;
  // Fahrenheit changes the shown values, so the refill comes before the marks and colours are set
  // again.
  EXPECT_EQ(run(), (TCalls{"integer 000", "refill", "mark 1", "colours 1"}));
  options = TComputedChannelOptions();
  // Default options turn everything off. The values return to stored ones, which causes a refill,
  // and then marks and colours are cleared.
  EXPECT_EQ(run(), (TCalls{"integer 000", "refill", "clear", "no colours"})) << "back to the stored values";
  // Nothing has changed since the last run, so there is no refill.
  EXPECT_EQ(run(), (TCalls{"integer 000", "clear", "no colours"}));
}

TEST_F(ComputedChannelsTest, ColumnsNoOptionChangesKeepSharingTheStoredStorage) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  devices.Add(MakeParticleUnit("LU41 1.0"));
  // Channels 0 to 2 are the first device's saturation, temperature and flow; channels 3 to 6 are
  // the unit's four counts and channel 7 its flow.
  Fill({{45, 20, 1.5, 400, 100, 10, 2, 100}});
  options.TempValuesFahrenheit = true;
  options.DMBMeasDataFormat = pfCumulative;
  Run();
  const TChartValuesArray& stored = handler.StoredValues();
  const TChartValuesArray& shown = handler.ShownValues();
  // Temperature (1) is converted and counts 3 to 5 are summed, so they get their own storage. The
  // largest size (6) sums to its own count and, like the rest, keeps sharing.
  const bool shares[] = {true, false, true, false, false, false, true, true};
  for (std::size_t c = 0; c < std::size(shares); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(shown[c].SharesStorageWith(stored[c]), shares[c]);
  }
}

TEST_F(ComputedChannelsTest, AStoppedComputationReportsIt) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  Fill({{45, 20, 1.5}});
  TComputedRows rows;
  std::vector<int> seen;
  // The callback is asked at 0, 20 and 40 %. Returning false at 40 stops the computation, and
  // ComputeShownRows reports false.
  EXPECT_FALSE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 1, options, rows,
                                [&](int percent) {
                                  seen.push_back(percent);
                                  return percent < 40;
                                }));
  EXPECT_EQ(seen, (std::vector<int>{0, 20, 40}));
  // A callback that always agrees lets the computation finish.
  EXPECT_TRUE(ComputeShownRows(TComputedChannelLayout::Of(devices), handler.StoredValues(), 1, options, rows,
                               [](int) { return true; }));
}

TEST_F(ComputedChannelsTest, EachMeasurementOfARecordingShowsItsConvertedValues) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  options.TempValuesFahrenheit = true;
  TFileDataRec rec;
  // The handler calls this hook as each measurement is added. RecordCount is set first so the run
  // covers the new row.
  handler.OnRunComputedChannels = [&] { RunComputedChannels(devices, handler, rec.RecordCount, options); };
  for (int n = 1; n <= 3; ++n) {
    // 10, 20 and 30 °C give 50, 68 and 86 °F in rows 0 to 2, while the stored value of row 2 stays
    // 30.
    devices.Get(0)->SetChannelValue(1, 10.0 * n);
    rec.RecordCount = n;
    handler.AddMeasurement(devices, rec);
  }
  EXPECT_DOUBLE_EQ(handler.ShownValue(1, 0), 50);
  EXPECT_DOUBLE_EQ(handler.ShownValue(1, 2), 86);
  EXPECT_DOUBLE_EQ(handler.StoredValue(1, 2), 30);
}

TEST_F(ComputedChannelsTest, SavingAndExportingAConvertedPageWriteTheConvertedValues) {
  devices.Add(testing::MakeQlx("WT2 1.10", 1, 'a'));
  Fill({{45, 20, 1.5}, {46, 25, 1.25}});
  options.TempValuesFahrenheit = true;
  Run();
  TFileDataRec rec;
  rec.FileName = program.DataFile("page.dat");
  rec.RecordCount = 2;
  rec.HasTimeStamps = false;
  std::vector<std::string> lines;
  // Exported from the shown values, so 20 °C appears as 68.00.
  handler.ExportLines(lines, rec, true);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "1\t45.00\t68.00\t1.50\t\t");

  rec.ExportFileName = program.DataFile("converted.dat");
  TLoopDispatcher dispatcher;
  // Saving runs on a file thread that posts through the dispatcher; 20 s only limits the wait.
  TSaveFileThread thread(handler, 0, 0, devices, rec, "Quorta", &dispatcher);
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(20s));
  ASSERT_FALSE(thread.AbortRequested());
  const auto saved = testing::FileLines(rec.ExportFileName);
  ASSERT_GE(saved.size(), 2u);
  // The last two saved lines are the data rows with converted temperatures, 25 °C appearing as
  // 77.00.
  EXPECT_EQ(saved[saved.size() - 2], "1\t45.00\t68.00\t1.50");
  EXPECT_EQ(saved.back(), "2\t46.00\t77.00\t1.25");
  // Some saved line must carry the °F unit.
  bool fahrenheitUnit = false;
  for (const auto& line : saved) fahrenheitUnit = fahrenheitUnit || line.find("°F") != std::string::npos;
  EXPECT_TRUE(fahrenheitUnit);
  // The saved page holds Fahrenheit channels now: a second run converts nothing twice.
  Run();
  EXPECT_DOUBLE_EQ(handler.ShownValue(1, 0), 68.0);
}

TEST(ComputedChannelOptions, KeyValueTextsSetTheOptionsOfQuortaIni) {
  TComputedChannelOptions options;
  std::string error;
  // Keys match regardless of case, values may be 1, true or yes, and blanks around '=' are
  // allowed.
  for (const char* good : {"tempValuesFahrenheit=1", "DMBMeasDataFormat=1", "CONTVALUESINTEGER=true",
                           "DeviceIdFormat=3", "HideFlowErrors=yes", "SetSatLevelGridColColor=1", "SatLevel1=35",
                           "Temp2 = 28"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(SetComputedChannelOption(options, good, error)) << error;
  }
  EXPECT_TRUE(options.TempValuesFahrenheit);
  EXPECT_EQ(options.DMBMeasDataFormat, 1);
  EXPECT_TRUE(options.ContValuesInteger);
  EXPECT_EQ(options.DeviceIdFormat, 3);
  EXPECT_TRUE(options.HideFlowErrors);
  EXPECT_TRUE(options.SatLevels.SetSatLevelGridColColor);
  EXPECT_EQ(options.SatLevels.SatLevel1, 35);
  EXPECT_EQ(options.SatLevels.Temp2, 28);

  const struct {
    const char* text;
    const char* says;
  } bad[] = {
      {"TempInFahrenheit=1", "unknown option TempInFahrenheit"},
      {"tempValuesFahrenheit", "KEY=VALUE"},
      {"tempValuesFahrenheit=maybe", "takes 0 or 1"},
      {"DMBMeasDataFormat=4", "from 0 to 3"},
      {"DeviceIdFormat=x", "from 0 to 3"},
  };
  // Each refused text explains itself in error, and DMBMeasDataFormat keeps its earlier value,
  // here 1.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    const TComputedChannelOptions before = options;
    EXPECT_FALSE(SetComputedChannelOption(options, c.text, error));
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(options.DMBMeasDataFormat, before.DMBMeasDataFormat);
  }
}

TEST(ComputedChannelOptions, TheProgramSettingsGiveTheDefaults) {
  testing::ProgramFolder program;
  program.settings->SetTempValuesFahrenheit(true);
  program.settings->SetDMBMeasDataFormat(3);
  // Options read from the settings carry the values set there.
  const TComputedChannelOptions options = ComputedChannelOptions(*program.settings);
  EXPECT_TRUE(options.TempValuesFahrenheit);
  EXPECT_EQ(options.DMBMeasDataFormat, 3);
  EXPECT_EQ(options.DeviceIdFormat, program.settings->DeviceIdFormat());
}

}  // namespace
}  // namespace quorta
