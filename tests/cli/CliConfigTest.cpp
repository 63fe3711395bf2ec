// quorta-cli config end to end: the simulator and the program as processes.
// A sensor that describes a settings dialog (on a bus, as a KTP gateway's
// device and behind a QLXTCP gateway), an RM6000 and an RMNova: the dialog
// shown as a user sees it, one value written through the dialog's checks and
// read back, refusals by the program and by the device, bus addresses moved,
// a gateway's throughput mode, the RM6000 part counter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"

using quorta::testsupport::RunToExit;
using quorta::testsupport::SimProcess;

namespace {

// The serial bus number used by every serial run; it appears as COM6 in the device names the
// program prints.
constexpr int kCom = 6;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets its own simulator process, built from SettingsSystemConfig with two free loopback
// ports: one for the KTP gateway and one for the QLXTCP gateway. Device state changed by one test
// therefore does not reach the next, while runs within one test see the changes made by earlier
// runs.
class CliConfig : public ::testing::Test {
 protected:
  // The port members are declared before sim_, so they are set before the simulator is built from
  // them; moving sim_ above them would hand it unset ports. The environment variable points the
  // program at the simulator's comports.ini, and the destructor removes it.
  CliConfig()
      : ktpPort_(tcptest::FreeLoopbackPort()),
        tcpPort_(tcptest::FreeLoopbackPort()),
        sim_(quorta::testsupport::SettingsSystemConfig(kCom, ktpPort_, tcpPort_)) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
  }
  ~CliConfig() override { ::unsetenv("QUORTA_COMPORTS_INI"); }

  // Appends the device options after the command options and allows two minutes per run.
  quorta::testsupport::ProcessRun Cli(std::vector<std::string> args, const std::vector<std::string>& device) {
    args.insert(args.end(), device.begin(), device.end());
    return RunToExit(QUORTA_CLI_PATH, args, std::chrono::seconds(120));
  }
  std::vector<std::string> Serial(const std::string& address) {
    return {"--port", std::to_string(kCom), "--address", address};
  }
  // The KTP path takes no address, so the gateway's own device is the one addressed.
  std::vector<std::string> Ktp() {
    return {"--host", quorta::testsupport::kSettingsKtpHost, "--port", std::to_string(ktpPort_), "--protocol", "ktp"};
  }
  std::vector<std::string> QlxTcp(const std::string& address) {
    return {"--host",     quorta::testsupport::kSettingsQlxTcpHost, "--port", std::to_string(tcpPort_),
            "--protocol", "qlxtcp",                                 "--address", address};
  }
  // Without a protocol or an address, the run speaks to the QLXTCP gateway itself rather than to a
  // sensor behind it.
  std::vector<std::string> Gateway() {
    return {"--host", quorta::testsupport::kSettingsQlxTcpHost, "--port", std::to_string(tcpPort_)};
  }

  int ktpPort_;
  int tcpPort_;
  SimProcess sim_;
};

}  // namespace

TEST_F(CliConfig, ShowPrintsEveryPageWithTheTextsAUserSees) {
  const auto run = Cli({"config", "show"}, Serial("a"));
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  const std::string& out = run.stdoutText;
  for (const char* expected :
       {"QX4 SET 1.10 (COM6:a)", "page 0\n", "       Sensor settings\n", "    1  [Measuring] (opens page 1)",
        "page 1\n", "    0  Name: Hello\n", "    1  Interval, s: 50.0  range 0.0 … 6553.5\n",
        "    2  Offset: -5  range -128 … 127\n", "    3  Alarm on: on\n",
        "    4  Unit: %  choices: mg/l | %\n",  // the hidden entry "ppm" is not offered
        "    8  [Save] (writes the page, opens page 0)", "page 2\n", "    0  Serial number: QX-4711  (read-only)\n",
        "       Uptime check "})
    EXPECT_TRUE(Contains(out, expected)) << expected << "\n" << out;
  // The text with bit 15 is read from the device each time it is shown.
  const auto again = Cli({"config", "show", "--section", "0"}, Serial("a"));
  ASSERT_EQ(again.exitCode, 0) << again.stderrText;
  // The check fails only when both runs print "Uptime check 1". A text kept from the first read
  // and printed again would be caught, while a changed count passes.
  EXPECT_FALSE(Contains(out, "Uptime check 1\n") && Contains(again.stdoutText, "Uptime check 1\n"));
}

// With language 1 the label becomes "Intervall, s", while the range, the value and the choices
// stay the same over all three paths.
TEST_F(CliConfig, EveryPathShowsTheSamePageInTheAskedLanguage) {
  const std::vector<std::vector<std::string>> paths = {Serial("a"), Ktp(), QlxTcp("a")};
  for (const auto& path : paths) {
    const auto run = Cli({"config", "show", "--section", "1", "--json", "--language", "1"}, path);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_TRUE(Contains(run.stdoutText,
                         R"({"editable":true,"element":1,"kind":"UInt16Edit","label":"Intervall, s",)"
                         R"("range":"0.0 … 6553.5","value":"50.0"})"))
        << run.stdoutText;
    EXPECT_TRUE(Contains(run.stdoutText, R"("choices":["mg/l","%"])")) << run.stdoutText;
  }
}

TEST_F(CliConfig, SetWritesOneValueAndTheDeviceShowsItChanged) {
  struct Case {
    std::vector<std::string> path;
    const char* element;
    const char* value;
    const char* shown;
  };
  const Case cases[] = {
      {Serial("a"), "1", "12.34", "Interval, s: 12.3"},  // stored as 123
      {Serial("a"), "4", "mg/l", "Unit: mg/l"},
      {Ktp(), "3", "off", "Alarm on: off"},
      {QlxTcp("a"), "0", "Quorta", "Name: Quorta"},
  };
  // Each case writes one value, then a separate show run checks that the device kept it, not just
  // that the set run echoed it.
  for (const auto& c : cases) {
    const auto set = Cli({"config", "set", "--section", "1", "--element", c.element, "--value", c.value}, c.path);
    ASSERT_EQ(set.exitCode, 0) << set.stderrText;
    EXPECT_TRUE(Contains(set.stdoutText, "The settings were written to the device\n")) << set.stdoutText;
    // The set output repeats the changed line, indented by two spaces, below its confirmation.
    EXPECT_TRUE(Contains(set.stdoutText, "\n  " + std::string(c.shown) + "\n")) << set.stdoutText;
    const auto show = Cli({"config", "show", "--section", "1"}, c.path);
    EXPECT_TRUE(Contains(show.stdoutText, "    " + std::string(c.element) + "  " + c.shown)) << show.stdoutText;
  }
}

// Every refusal exits with 1 and names the device on stderr. The first six cases are refused by
// the program itself. The last, 150, lies inside the program's range but is refused by the device.
TEST_F(CliConfig, RefusedValuesSayWhyAndChangeNothing) {
  struct Case {
    const char* element;
    const char* value;
    const char* why;
  };
  const Case cases[] = {
      {"1", "7000", "The value lies outside its range: 0.0 … 6553.5 (nothing was written)"},
      {"1", "fast", "The value is not a number."},
      {"4", "ppm", "There is no such entry; the entries are: mg/l, %"},
      {"0", "Hello world!", "The text is too long; at most this many characters fit: 10"},
      {"8", "1", "This value cannot be changed."},
      {"42", "1", "There is no element with this number:"},
      // The program takes 150.0; the device refuses it and says why.
      {"1", "150", "refused the value: Interval above 102.3 s refused (ID: 20)"},
  };
  const auto before = Cli({"config", "show", "--section", "1"}, Serial("a"));
  ASSERT_EQ(before.exitCode, 0) << before.stderrText;
  for (const auto& c : cases) {
    const auto run = Cli({"config", "set", "--section", "1", "--element", c.element, "--value", c.value}, Serial("a"));
    EXPECT_EQ(run.exitCode, 1) << c.value;
    EXPECT_TRUE(Contains(run.stderrText, c.why)) << run.stderrText;
    EXPECT_TRUE(Contains(run.stderrText, "QX4 SET 1.10 (COM6:a)")) << run.stderrText;
  }
  // Comparing the whole page with the one read before the cases shows that none of the refusals
  // wrote anything.
  EXPECT_EQ(Cli({"config", "show", "--section", "1"}, Serial("a")).stdoutText, before.stdoutText);
  // The same value again writes nothing.
  const auto same = Cli({"config", "set", "--section", "1", "--element", "1", "--value", "50.0"}, Serial("a"));
  // 50.0 equals the value already shown, so the set succeeds with exit 0 without writing.
  EXPECT_EQ(same.exitCode, 0) << same.stderrText;
  EXPECT_TRUE(Contains(same.stdoutText, "nothing changed; nothing was written")) << same.stdoutText;
  // A device without a dialog.
  const auto none = Cli({"config", "show"}, Serial("c"));
  // Address c is the RM6 06 device, which describes no dialog, so show exits with 1.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(Contains(none.stderrText, "RM6 06 1.40 (COM6:c) describes no settings dialog")) << none.stderrText;
}

// The runs depend on their order: the sensor at c is moved to m, then c must no longer answer,
// then a move to m finds m already in use by that sensor.
TEST_F(CliConfig, AddressChangeMovesTheSensor) {
  const auto move = Cli({"config", "address", "--new", "m"}, Serial("c"));
  ASSERT_EQ(move.exitCode, 0) << move.stderrText;
  EXPECT_EQ(move.stdoutText, "The bus address has been changed: RM6 06 1.40 (COM6:c) -> COM6:m\n");
  // Found at its new address, gone from the old one.
  const auto found = Cli({"config", "rm6000"}, Serial("m"));
  // Only the message is checked. It names COM6:m, which shows the sensor answered at its new
  // address.
  EXPECT_TRUE(Contains(found.stderrText, "RM6 06 1.40 (COM6:m) gives no RM6000 settings")) << found.stderrText;
  const auto old = Cli({"config", "address", "--new", "n"}, Serial("c"));
  // Exit 4 is the code for a device that is not found, the same code the logs tests expect for
  // "unknown device".
  EXPECT_EQ(old.exitCode, 4);
  EXPECT_TRUE(Contains(old.stderrText, "no sensor answers at COM6:c")) << old.stderrText;
  // The address it already has: nothing is sent.
  const auto same = Cli({"config", "address", "--new", "m"}, Serial("m"));
  EXPECT_EQ(same.exitCode, 0) << same.stderrText;
  EXPECT_EQ(same.stdoutText, "RM6 06 1.40 (COM6:m) already answers at m; nothing changed\n");
  // Behind a QLXTCP gateway.
  const auto behind = Cli({"config", "address", "--new", "k"}, QlxTcp("b"));
  // Behind the gateway the sensor at b moves to k. Afterwards a still answers through the gateway,
  // and b gives exit 4.
  ASSERT_EQ(behind.exitCode, 0) << behind.stderrText;
  EXPECT_TRUE(Contains(Cli({"config", "show", "--section", "0"}, QlxTcp("a")).stdoutText, "Sensor settings"));
  EXPECT_EQ(Cli({"config", "rm6000"}, QlxTcp("b")).exitCode, 4);
  // "+" is refused as a new address with a usage error, exit 2.
  EXPECT_EQ(Cli({"config", "address", "--new", "+"}, Serial("m")).exitCode, 2);
}

TEST_F(CliConfig, ThroughputModeOfTheQlxTcpGateway) {
  const auto on = Cli({"config", "throughput", "on", "--ports", "3"}, Gateway());
  ASSERT_EQ(on.exitCode, 0) << on.stderrText;
  EXPECT_TRUE(Contains(on.stdoutText, "Throughput mode switched on: GW-A-5 1.40")) << on.stdoutText;
  EXPECT_TRUE(Contains(on.stdoutText, ", port 3")) << on.stdoutText;
  const auto off = Cli({"config", "throughput", "off"}, Gateway());
  ASSERT_EQ(off.exitCode, 0) << off.stderrText;
  EXPECT_TRUE(Contains(off.stdoutText, "Throughput mode switched off: GW-A-5 1.40")) << off.stdoutText;
  // Port Q (17) is no throughput port: refused before anything is sent.
  for (const char* port : {"17", "0"}) {
    const auto refused = Cli({"config", "throughput", "on", "--ports", port}, Gateway());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(Contains(refused.stderrText, "Please choose a port from 1 to 16.")) << refused.stderrText;
  }
  // A sensor that is no gateway rejects the mode.
  const auto sensor = Cli({"config", "throughput", "on", "--ports", "1"}, QlxTcp("a"));
  // Sensor a behind the gateway refuses the mode, so the run exits with 1.
  EXPECT_EQ(sensor.exitCode, 1);
}

// Address b is the RM6 000 device; its four settings print one per line under its name.
TEST_F(CliConfig, Rm6000SettingsAndPartCounterReset) {
  const auto settings = Cli({"config", "rm6000"}, Serial("b"));
  ASSERT_EQ(settings.exitCode, 0) << settings.stderrText;
  EXPECT_EQ(settings.stdoutText,
            "RM6 000 1.31 (COM6:b)\n  switch output mode: 0\n  switch level: 1\n  switch pulses: 20\n  save time: 10\n");
  const auto reset = Cli({"config", "rm6000", "--reset-counter"}, Serial("b"));
  ASSERT_EQ(reset.exitCode, 0) << reset.stderrText;
  EXPECT_EQ(reset.stdoutText, "RM6 000 1.31 (COM6:b): The part counter has been reset.\n");
  // A sensor without the counter does not answer the reset.
  const auto none = Cli({"config", "rm6000", "--reset-counter"}, Serial("a"));
  // Sensor a has no part counter; the run exits with 1 and names it on stderr.
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_TRUE(Contains(none.stderrText, "QX4 SET 1.10 (COM6:a)")) << none.stderrText;
}
