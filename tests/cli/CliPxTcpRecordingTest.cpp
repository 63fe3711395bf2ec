// quorta-cli scans and records a PXTCP particle sensor of quorta-sim on
// loopback (PXTCP devices are asked on port 49322).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

using quorta::testsupport::ReadFileLines;
using quorta::testsupport::RunToExit;
using quorta::testsupport::SimProcess;
using quorta::testsupport::TempDir;

namespace {

// Each test on an address of its own: tests run at the same time, and PXTCP devices are always on port 49322.
std::string Sensor(const std::string& address) {
  // The gateway listens on the placeholder ADDRESS. It has five constant values, and the fifth
  // declares 2 decimals, so 155.5 is shown as 155.50.
  std::string config = R"json({"gateways":[
  {"protocol":"pxtcp","listen":"ADDRESS:49322",
   "sensor":{"model":"LU 41","series":"ST","version":"V2.10","parameters":{"5":"4100077","6":"","7":""},
     "values":[{"generator":{"kind":"constant","value":8000}},{"generator":{"kind":"constant","value":1200}},
               {"generator":{"kind":"constant","value":150}},{"generator":{"kind":"constant","value":20}},
               {"generator":{"kind":"constant","value":155.5},"decimals":2}],
     "status":[0,1,1]}}]})json";
  // Replaces the only occurrence of the 7-character placeholder.
  config.replace(config.find("ADDRESS"), 7, address);
  return config;
}

class CliPxTcpRecording : public ::testing::Test {
 protected:
  // Must run before any scan or record. It starts the simulator and writes scan.ini with the
  // address as its section and Protocol=3.
  void StartSensor(const std::string& address) {
    sim_ = std::make_unique<SimProcess>(Sensor(address));
    // The temporary ofstream flushes and closes at the end of the statement, so scan.ini is
    // complete before the program reads it.
    std::ofstream(ScanIni()) << "[" << address << "]\nMode=1\nProtocol=3\n";
  }

  std::string ScanIni() const { return dir_.File("scan.ini"); }
  quorta::testsupport::ProcessRun Cli(const std::vector<std::string>& args) {
    return RunToExit(QUORTA_CLI_PATH, args, std::chrono::seconds(120));
  }

  TempDir dir_;
  // Held by pointer so that each test can start the sensor on its own address.
  std::unique_ptr<SimProcess> sim_;
};

}  // namespace

TEST_F(CliPxTcpRecording, ScanAndRecordAPxTcpSensor) {
  StartSensor("127.0.47.1");
  const auto scan = Cli({"scan", "--scan-ini", ScanIni()});
  ASSERT_EQ(scan.exitCode, 0) << scan.stderrText;
  EXPECT_NE(scan.stdoutText.find("LU41 V2.10  serial 4100077  at 127.0.47.1:49322\n"), std::string::npos)
      << scan.stdoutText;
  EXPECT_NE(scan.stdoutText.find("  Flow         ml/min   0 .. 150  (2 decimals)\n"), std::string::npos);

  const std::string data = dir_.File("rec.dat");
  const auto record = Cli({"record", "--interval", "10", "--count", "2", "--scan-ini", ScanIni(), "--out", data});
  ASSERT_EQ(record.exitCode, 0) << record.stderrText;
  std::istringstream printed(record.stdoutText);
  std::string line;
  ASSERT_TRUE(std::getline(printed, line));
  EXPECT_EQ(line,
            "Time\tLU41 V2.10 2-5µm\tLU41 V2.10 5-15µm\tLU41 V2.10 15-25µm\tLU41 V2.10 >25µm\t"
            "LU41 V2.10 Flow [ml/min]");
  int lines = 0;
  while (std::getline(printed, line)) {
    ++lines;
    // Standard output shows the first four values without decimals; the file line checked below
    // gives every value two decimals.
    EXPECT_NE(line.find("\t8000\t1200\t150\t20\t155.50"), std::string::npos) << line;
  }
  EXPECT_EQ(lines, 2);

  const auto file = ReadFileLines(data);
  // Returns the text after the key and tab on the first line that starts with them. If none does,
  // it returns "(missing)", so a failed check shows that plainly.
  const auto value = [&](const std::string& key) {
    const auto it = std::find_if(file.begin(), file.end(), [&](const std::string& l) { return l.starts_with(key + "\t"); });
    return it == file.end() ? std::string("(missing)") : it->substr(key.size() + 1);
  };
  EXPECT_EQ(value("Address"), "127.0.47.1");
  EXPECT_EQ(value("Port"), "49322");
  EXPECT_EQ(value("Protocol"), "3");
  const auto dataMark = std::find(file.begin(), file.end(), "*Data*");
  ASSERT_NE(dataMark, file.end());
  ASSERT_EQ(file.end() - dataMark, 4) << "the mark, the column line and two data lines";
  EXPECT_NE(dataMark[2].find("\t8000.00\t1200.00\t150.00\t20.00\t155.50"), std::string::npos) << dataMark[2];

  const auto info = Cli({"info", data, "--json"});
  ASSERT_EQ(info.exitCode, 0) << info.stderrText;
  EXPECT_NE(info.stdoutText.find(R"("sensorId":"LU41 V2.10")"), std::string::npos) << info.stdoutText;
}

TEST_F(CliPxTcpRecording, ASilentSensorIsNotFound) {
  StartSensor("127.0.47.2");
  // The simulator is told to stop answering on port 49322, so the scan finds nothing, exits with 1
  // and reports "no device found".
  ASSERT_EQ(sim_->Send("netfault 49322 silent"), "OK");
  const auto scan = Cli({"scan", "--scan-ini", ScanIni()});
  EXPECT_EQ(scan.exitCode, 1);
  EXPECT_NE(scan.stderrText.find("no device found"), std::string::npos) << scan.stderrText;
}
