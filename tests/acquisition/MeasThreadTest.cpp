// The measuring thread on a scripted bus and simulated time: when it measures,
// what reaches the devices, how failures are handled; the answer-line filter,
// the preparation of the links, and measuring quantities.

#include "tests/acquisition/AcquisitionFixture.h"
#include "platform/MainThreadDispatcher.h"
#include "acquisition/MeasThread.h"
#include "datafiles/MeasuringValue.h"
#include "tests/acquisition/ScriptedLinks.h"
#include "devices/DeviceList.h"
#include "devices/DmbDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTpDevice.h"
#include "tests/devices/FullInfoText.h"

#include <gtest/gtest.h>

namespace quorta {
namespace {

using namespace std::chrono_literals;
using testing::TScriptedLinks;

// Each mask character stands for one answer line, and a '1' drops that line. In the first row
// "0100" drops only "l2", leaving l1, l3, l4 and "OK". The other rows pin down the edge cases:
// with no '1' or an empty mask the text comes back unchanged, spaces around lines are trimmed,
// extra mask characters are ignored, and an empty answer with "1" yields a lone "\r".
TEST(FilterAnswerLines, KeepsLinesMarkedZero) {
  const struct {
    const char* text;
    const char* mask;
    const char* expected;
  } cases[] = {
      {"l1\rl2\rl3\rl4\rOK", "0100", "l1\rl3\rl4\rOK"},
      {"l1\rl2\rl3\rl4\rOK", "0000", "l1\rl2\rl3\rl4\rOK"},  // no '1': untouched
      {"l1\rl2\r", "", "l1\rl2\r"},
      {"a\rb\rrest\r", "11", "\rrest"},
      {" a \r b\r", "01", "a\r"},
      {"a\rb", "0101", "a\r"},  // a mask longer than the answer
      {"", "1", "\r"},
  };
  // Several rows share the same answer text, so the mask is streamed to name the row that failed.
  for (const auto& c : cases) EXPECT_EQ(FilterAnswerLines(c.text, c.mask), c.expected) << c.mask;
}

TEST(AnswerLineMask, RepeatsEachChannelsFlagForItsLines) {
  // Three channels: 0 with minimum and maximum, 1 inactive, 2 plain.
  const std::string request = "3\r5\r1\r1\r2\r2\r4\r";
  // Channel 0 spans three answer lines, inactive channel 1 has none and channel 2 has one. The
  // flags "100" therefore expand to "111" for channel 0 plus "0" for channel 2, giving "1110".
  EXPECT_EQ(AnswerLineMask("100", request), "1110");
  // With the same layout and only channel 2 flagged, the result is three zeros for channel 0 and a
  // single one for channel 2.
  EXPECT_EQ(AnswerLineMask("001", request), "0001");
  EXPECT_EQ(AnswerLineMask("10", request), "10") << "a mask of another channel count is used as it is";
  // A request that cannot be read as channel sizes leaves the mask exactly as given.
  EXPECT_EQ(AnswerLineMask("1", "garbage"), "1");
  EXPECT_EQ(AnswerLineMask("10", "2\r3\r0\r0\r3\r2\r"), "0") << "a channel of an unknown size has no line";
}

TEST(QuantityNameTest, GroupsChannelsByQuantity) {
  testing::AcquisitionFixture fixture;
  const TProgSettings& settings = fixture.Settings();
  const auto text = testing::AcquisitionFixture::Text;
  const struct {
    const char* name;
    const char* unit;
    bool withUnit;
    std::string expected;
  } cases[] = {
      {"PX 2 count", "", true, text(1209)},
      {"ISO 4µm", "", true, text(1210)},  // "ISO " wins over "µm"
      {"SAE class", "", true, text(1211)},
      {"NAS 1638", "", false, text(1212)},
      {">4µm(c)", "", true, text(1201)},
      {"4-6µm", "", true, text(1200)},
      {"4µm(c)", "", true, "4µm(c)"},
      {"Temp", "°C", true, "Temp, °C"},
      {"Temp", "°C", false, "Temp"},
      {"Flow", "", true, "Flow"},
  };
  // Each row pairs a name and unit with its expected caption. Count-like names map to fixed
  // fixture texts. Any other name gets ", unit" appended only when withUnit is true and the unit
  // is non-empty, so "Flow" with no unit stays "Flow".
  for (const auto& c : cases) EXPECT_EQ(QuantityName(c.name, c.unit, c.withUnit, settings), c.expected) << c.name;
}

TEST(MeasuringValueTest, RangeWidensAndViewsAreReleased) {
  struct View : TMeasuringValueView {
    explicit View(int& released) : released_(released) {}
    void ReleaseView() override { ++released_; }
    // The view holds a reference to the test's counter, which is declared outside the inner block
    // so it outlives every view released when the value is destroyed.
    int& released_;
  };
  int released = 0;
  {
    TMeasuringValue value("Temp, °C", 0, 100, "°C", "Temp");
    // Widen only ever extends the range: 0..100 widened by -20..50 becomes -20..100, and then
    // 10..120 makes it -20..120; a narrower bound leaves it unchanged.
    value.Widen(-20, 50);
    value.Widen(10, 120);
    EXPECT_EQ(value.Minimum(), -20);
    EXPECT_EQ(value.Maximum(), 120);
    EXPECT_EQ(value.Caption(), "Temp, °C");
    EXPECT_EQ(value.Name(), "Temp");
    EXPECT_EQ(value.Unit(), "°C");
    value.AttachView(0, std::make_unique<View>(released));
    value.AttachView(5, std::make_unique<View>(released));
    value.AttachView(6, std::make_unique<View>(released));  // no such slot
    EXPECT_EQ(released, 1) << "the view given for a missing slot is freed at once";
    value.AttachView(0, std::make_unique<View>(released));  // replaces the first
    EXPECT_EQ(released, 2);
  }
  // Leaving the block destroys the value, which releases the two views still held in slots 0 and 5
  // and brings the count from 2 to 4.
  EXPECT_EQ(released, 4);
}

// --- the thread ---------------------------------------------------------------

TQLXGeneralSensorInfoRec TwoChannelRecord() {
  // Channel 0 "Sat" with minimum and maximum lines, channel 1 "Temp" plain.
  auto lines = testing::QlxLines({testing::QlxChannelLines{.name = "Sat", .unit = "%", .decimals = "0"},
                                  testing::QlxChannelLines{.name = "Temp", .unit = "C", .decimals = "0"}},
                                 1, 1);
  // The identity line is placed first, ahead of the generated channel lines, before the joined
  // text is parsed.
  lines.insert(lines.begin(), "WT2 0200 2.05");
  return ParseQLXFullInfo(testing::JoinLines(lines)).Record;
}

TDateTime At(int hour, int minute, int second, int ms = 0) {
  // The optional is dereferenced unchecked, so only valid time parts may be passed; the date is
  // fixed and only the time of day varies.
  return *TryEncodeDateTime(TDateTimeParts{2026, 12, 12, hour, minute, second, ms});
}

class MeasThreadRun : public ::testing::Test, protected testing::AcquisitionFixture {
 protected:
  // The simulated clock starts 1.7 s before 12:00:00, the first measuring time most tests use.
  MeasThreadRun() : clock(At(11, 59, 58, 300)) {}

  // The environment holds raw pointers to fixture members, so any thread built from it must finish
  // before the fixture is destroyed.
  TMeasEnvironment Environment() { return TMeasEnvironment{&Settings(), &links, &dispatcher, &clock}; }

  // Runs until OnMeasured has seen `count` measurements; onMeasured runs on
  // the main thread for each, with the thread waiting.
  void RunMeasurements(TMeasThread& thread, int count, const std::function<void(int)>& onMeasured = {}) {
    // count and onMeasured are captured by value and the thread by reference. Terminating from
    // inside the callback ends the run once the count-th measurement has been handed over.
    thread.OnMeasured = [&, count, onMeasured](int n, TDateTime time) {
      times.push_back(time);
      counts.push_back(n);
      if (onMeasured) onMeasured(n);
      if (n >= count) thread.Terminate();
    };
    thread.Start();
    // The wait is bounded in real time, so a thread that never reaches the count fails the test
    // instead of hanging it.
    ASSERT_TRUE(thread.WaitFor(60s));
    // 100 is the return value the test expects from a thread ended through Terminate.
    EXPECT_EQ(thread.ReturnValue(), 100);
    // Messages the thread posted after the last callback are processed here, so later checks on
    // the fixture's UI records see them.
    dispatcher.ProcessMessages();
  }

  std::vector<std::string> TimeTexts() const {
    std::vector<std::string> texts;
    // The milliseconds are appended without padding, so exactly 12:00:10 reads "12:00:10.0".
    for (const TDateTime t : times) texts.push_back(FormatTime(t) + "." + std::to_string(DecodeDateTime(t).millisecond));
    return texts;
  }

  int StatusCount(int panel, const std::string& text) const {
    int n = 0;
    // Only calls matching both the panel and the exact text are counted.
    for (const auto& call : ui.statusTexts) n += (call.panel == panel && call.text == text) ? 1 : 0;
    return n;
  }

  TLoopDispatcher dispatcher;
  TScriptedLinks links;
  TSimulatedClock clock;
  TDeviceList devices;
  std::vector<TDateTime> times;
  std::vector<int> counts;
};

TEST_F(MeasThreadRun, MeasuresOnStartPlusMultiplesOfTheIntervalOnceEach) {
  devices.Add(std::make_unique<TQLXDevice>(3, TwoChannelRecord(), "WT2", 9600, 'b'));
  links.SetMeasuring("QLX COM3 b", TLinkAnswer{"40\r30\r50\r21\rOK", 0, 0, 0, 0});
  int calls = 0;
  // Every request takes 300 ms; the third takes 12 s, longer than the interval.
  links.OnMeasure = [&](const std::string&) { clock.Advance(++calls == 3 ? 12000ms : 300ms); };
  // The clock reads 11:59:58.3, so request 1 runs at 12:00:00 and request 2 at 12:00:10. Request 3
  // starts at 12:00:20 and ends at 12:00:32, after the 12:00:30 slot has passed, so the next one
  // runs at 12:00:40. Recorded times are the scheduled slots, which is why each ends in ".0".
  TMeasThread thread(devices, 10000, At(12, 0, 0), Environment());
  // The interval is given in milliseconds and kept in whole seconds.
  EXPECT_EQ(thread.Interval(), 10);
  RunMeasurements(thread, 4);
  EXPECT_EQ(TimeTexts(), (std::vector<std::string>{"12:00:00.0", "12:00:10.0", "12:00:20.0", "12:00:40.0"}))
      << "the cycle at 12:00:20 ran past 12:00:30, which passes unmeasured";
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(links.CallsStartingWith("measure ").size(), 4u);
  EXPECT_GT(clock.SleepCount(), 8) << "the thread rests between measurements";
}

TEST_F(MeasThreadRun, IntervalsRoundToWholeSecondsAndZeroMeasuresNothing) {
  // 10499 ms rounds down to 10 s and 10500 ms rounds up to 11 s, so halves round up.
  EXPECT_EQ(TMeasThread(devices, 10499, At(12, 0, 0), Environment()).Interval(), 10);
  EXPECT_EQ(TMeasThread(devices, 10500, At(12, 0, 0), Environment()).Interval(), 11);
  // 400 ms rounds to an interval of 0 s, for which the thread must keep sleeping without ever
  // measuring.
  TMeasThread thread(devices, 400, At(12, 0, 0), Environment());
  EXPECT_EQ(thread.Interval(), 0);
  EXPECT_EQ(thread.WaitProgress(), 0);
  thread.Start();
  // The loop waits in real time, at most 30 s, until the thread has slept 20 times on the
  // simulated clock. This shows the thread is alive while it measures nothing.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (clock.SleepCount() < 20 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  thread.Terminate();
  ASSERT_TRUE(thread.WaitFor(30s));
  EXPECT_EQ(thread.Count(), 0);
  EXPECT_GE(clock.SleepCount(), 20);
}

TEST_F(MeasThreadRun, WaitProgressIsTheShareOfTheIntervalPassed) {
  TMeasThread thread(devices, 10000, At(11, 59, 30), Environment());
  // The clock reads 11:59:58.3, which is 28.3 s past the start. The expected 80 shows that only
  // the whole 8 s of the running 10 s interval count toward the percentage.
  EXPECT_EQ(thread.WaitProgress(), 80);  // 28 s after the start: 8 of 10
  clock.Advance(2000ms);
  // Two more seconds put the clock 30.3 s past the start, at the beginning of a new interval, so
  // progress falls back to 0.
  EXPECT_EQ(thread.WaitProgress(), 0);
}

TEST_F(MeasThreadRun, SilentSensorGetsNoValuesIsReconnectedEveryThirdFailureAndRecovers) {
  devices.Add(std::make_unique<TQLXDevice>(3, TwoChannelRecord(), "WT2 0200 2.05", 9600, 'b'));
  // The 3 and 7 in this answer come back as the state byte and the state code of the first
  // measurement.
  links.SetMeasuring("QLX COM3 b", TLinkAnswer{"40\r30\r50\r21\rOK", 3, 7, 0, 0});
  TAbstractDevice& device = *devices.Get(0);
  struct Seen {
    double sat, temp;
    int code, stateByte, errors;
    // closes holds how many "close COM3" calls the link had seen by each measurement.
    std::size_t closes;
  };
  std::vector<Seen> seen;
  TMeasThread thread(devices, 10000, At(12, 0, 0), Environment());
  RunMeasurements(thread, 7, [&](int n) {
    // The callback runs while the thread waits, so the device values read here belong to
    // measurement n.
    seen.push_back({device.GetChannelValue(0), device.GetChannelValue(1), device.GetStateCode(),
                    device.GetStateByte(), device.GetErrorCount(), links.CallsStartingWith("close COM3").size()});
    if (n == 1) links.SetSilent("QLX COM3 b", true);   // measurements 2..5 fail
    if (n == 5) links.SetSilent("QLX COM3 b", false);  // 6 answers again
  });
  ASSERT_EQ(seen.size(), 7u);
  EXPECT_EQ(seen[0].sat, 40);
  EXPECT_EQ(seen[0].temp, 21);
  EXPECT_EQ(seen[0].code, 7);
  EXPECT_EQ(seen[0].stateByte, 3);
  // Measurements 2 to 5 appear as seen[1] to seen[4]. Each failure sets every value and state to
  // -1 and adds one to the error count, giving 1 to 4.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(seen[i].sat, -1) << i;
    EXPECT_EQ(seen[i].temp, -1) << i;
    EXPECT_EQ(seen[i].code, -1) << i;
    EXPECT_EQ(seen[i].stateByte, -1) << i;
    EXPECT_EQ(seen[i].errors, i) << i;
  }
  EXPECT_EQ(seen[2].closes, 0u);
  // The third failure in a row (measurement 4) closes the link once; the fourth failure does not
  // close it again.
  EXPECT_EQ(seen[3].closes, 1u) << "reconnected after the third failure";
  EXPECT_EQ(seen[4].closes, 1u);
  EXPECT_EQ(seen[5].sat, 40) << "recovered";
  // The first answer after the failures closes the link a second time and resets the error count
  // to 0.
  EXPECT_EQ(seen[5].closes, 2u) << "reconnected when it answered again";
  EXPECT_EQ(seen[5].errors, 0);
  EXPECT_EQ(seen[6].closes, 2u) << "no reconnect once the failures are over";
  // There is one status text per failed measurement, four in all, each shown for 9000 ms; the
  // three empty texts on the same panel are counted below.
  EXPECT_EQ(StatusCount(1, "WT2 0200 2.05 " + Text(3029)), 4);
  for (const auto& call : ui.statusTexts) {
    if (call.text == "WT2 0200 2.05 " + Text(3029)) {
      EXPECT_EQ(call.durationMs, 9000);
    }
  }
  EXPECT_EQ(StatusCount(1, ""), 3);
}

TEST_F(MeasThreadRun, HiddenChannelsAnswerLinesAreDropped) {
  // The profile hides the channel named Sat under the key wt2xxx. Filtering the record before the
  // device is built leaves one channel.
  WriteProfile("wt.ini", "[hidden_channels]\nwt2xxx=Sat\n");
  TQLXGeneralSensorInfoRec rec = TwoChannelRecord();
  Settings().FilterHiddenChannels("WT2 0200 2.05", rec);
  devices.Add(std::make_unique<TQLXDevice>(3, rec, "WT2 0200 2.05", 9600, 'b'));
  ASSERT_EQ(devices.Get(0)->GetChannelCount(), 1);
  // The answer still carries all four lines of both channels ahead of the status line.
  links.SetMeasuring("QLX COM3 b", TLinkAnswer{"40\r30\r50\r21\rFilter OK", 0, 0, 0, 0});
  TMeasThread thread(devices, 10000, At(12, 0, 0), Environment());
  RunMeasurements(thread, 1);
  // The first three lines belong to Sat, so the remaining channel 0 takes 21 from the fourth line.
  EXPECT_EQ(devices.Get(0)->GetChannelValue(0), 21) << "the hidden channel's value, minimum and maximum are dropped";
  EXPECT_EQ(devices.Get(0)->GetStateText(), "Filter OK");
  ASSERT_EQ(links.LastRequests().size(), 1u);
  EXPECT_EQ(links.LastRequests()[0], "2\r4294967295\r1\r1\r2\r2\r") << "the request still asks for every channel";
}

// --- preparing the links -------------------------------------------------------

TEST_F(MeasThreadRun, PrepareMeasuringOpensLinksAndNamesThoseThatFail) {
  // An empty device list opens nothing, so preparation fails with a single message.
  EXPECT_FALSE(PrepareMeasuring(devices, Settings(), links));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, Text(5036));

  devices.Add(std::make_unique<TQLXDevice>(7, TwoChannelRecord(), "WT2", 9600, 'b'));
  auto dmbLines = testing::DmbLines({testing::DmbChannelLines{}});
  devices.Add(std::make_unique<TDMBDevice>(4, ReadDMBFullInfo(testing::JoinLines(dmbLines)), "LU4", 9600, 5));
  devices.Add(std::make_unique<TQLXTPDevice>(5000, TwoChannelRecord(), "10.0.0.5", "KTP sensor"));
  links.RefuseOpen("COM7");
  links.RefuseOpen("10.0.0.5:5000");
  // Preparation succeeds as long as at least one link opens; here only COM4 does, and each refused
  // link gets its own message.
  ASSERT_TRUE(PrepareMeasuring(devices, Settings(), links));
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_EQ(ui.messages[1].text, Text(5036) + " (COM 7)");
  EXPECT_EQ(ui.messages[1].kind, mkInformation);
  EXPECT_EQ(ui.messages[2].text, "10.0.0.5:5000 " + Text(5041));
  // A device whose link failed is left unselected, so only the DMB at index 1 stays selected and
  // is the only one sent a measuring-state call.
  EXPECT_FALSE(devices.Get(0)->GetSelected());
  EXPECT_TRUE(devices.Get(1)->GetSelected());
  EXPECT_FALSE(devices.Get(2)->GetSelected());
  EXPECT_EQ(links.CallsStartingWith("measuring state "), (std::vector<std::string>{"measuring state DMB COM4 5"}));

  // With COM4 refused as well and the open links closed, no device can be reached, so preparation
  // fails again.
  links.RefuseOpen("COM4");
  links.CloseAll();
  EXPECT_FALSE(PrepareMeasuring(devices, Settings(), links));
  EXPECT_EQ(ui.messages.back().text, Text(5017));
}

}  // namespace
}  // namespace quorta
