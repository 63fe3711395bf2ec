// The device worker threads against quorta-sim: one logging sensor on a
// serial bus, as a KTP gateway's device and behind a QLXTCP gateway; the
// DIN-Messbus branch against the fieldbus stand-in.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "datafiles/FileHandling.h"
#include "devices/DmbDevice.h"
#include "devices/QlxDevice.h"
#include "devices/QlxTcpDevice.h"
#include "devices/QlxTpDevice.h"
#include "devices/SensorInfo.h"
#include "devicetasks/DeviceThreads.h"
#include "devicetasks/GatewayNetSettings.h"
#include "fieldbus32/fieldbus32.h"
#include "platform/MainThreadDispatcher.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"
#include "tests/acquisition/AcquisitionFixture.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"

using namespace quorta;
using namespace std::chrono_literals;

namespace {

// Bus number handed to LoggingSystemConfig and used by every serial call in these tests.
constexpr int kCom = 5;
constexpr const char* kKtpHost = testsupport::kLoggingKtpHost;
constexpr const char* kTcpHost = testsupport::kLoggingQlxTcpHost;

// Binary mode keeps the carriage returns, so DataRows and the header searches see the file exactly
// as written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The data lines of a data file: everything after "*Data*" and the column line.
std::vector<std::string> DataRows(const std::string& path) {
  std::istringstream in(ReadAll(path));
  std::vector<std::string> rows;
  bool data = false;
  bool columns = false;
  // The check order matters: the line that reads "*Data*" only sets data, the next line only sets
  // columns, and from the line after that on every line is a row. For "*Data*", a column line and
  // two value lines, the result is the two value lines.
  for (std::string line; std::getline(in, line);) {
    // Strips the carriage return of CR-LF line ends so rows compare with plain strings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (data && columns) rows.push_back(line);
    if (data && !columns) columns = true;
    if (line == "*Data*") data = true;
  }
  return rows;
}

class DeviceThreadsSimTest : public ::testing::Test, public quorta::testing::AcquisitionFixture {
 protected:
  // The two ports are declared before sim_, so both are chosen before the simulator's
  // configuration is built from them.
  DeviceThreadsSimTest()
      : ktpPort_(tcptest::FreeLoopbackPort()),
        qlxTcpPort_(tcptest::FreeLoopbackPort()),
        sim_(testsupport::LoggingSystemConfig(kCom, ktpPort_, qlxTcpPort_)) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
  }
  ~DeviceThreadsSimTest() override {
    CloseAllPorts_QLX();
    CloseAllConnections_KTP();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  // The logging sensor three ways: serial, KTP, QLXTCP (in that order).
  void AddLoggingDevices(TDeviceList& devices) {
    // Each path needs its own identification call: the serial bus at address a, the KTP gateway's
    // own device, and sensor a behind the QLXTCP gateway.
    std::int32_t err = -1;
    auto serial = ParseQLXFullInfo(GetDeviceFullInfo_QLX(kCom, 'a', &err));
    ASSERT_EQ(err, 0);
    devices.Add(std::make_unique<TQLXDevice>(kCom, serial.Record, serial.SensorID, 9600, 'a'));
    auto ktp = ParseQLXFullInfo(GetDeviceFullInfo_KTP(kKtpHost, ktpPort_, &err));
    ASSERT_EQ(err, 0);
    devices.Add(std::make_unique<TQLXTPDevice>(ktpPort_, ktp.Record, kKtpHost, ktp.SensorID));
    auto tcp = ParseQLXFullInfo(GetDeviceFullInfo_QLXTCP(kTcpHost, qlxTcpPort_, 'a', &err));
    ASSERT_EQ(err, 0);
    auto tcpDevice = std::make_unique<TQLXTCPDevice>(qlxTcpPort_, tcp.Record, kTcpHost, tcp.SensorID);
    tcpDevice->SetGatewayBusAddress('a');
    devices.Add(std::move(tcpDevice));
    // Closing all links after identification leaves the threads under test to open their own.
    CloseAllPorts_QLX();
    CloseAllConnections_KTP();
  }

  // Every thread must finish within 180 s, report kThreadDone and reach full progress.
  void Run(TAbstractDeviceThread& thread) {
    thread.Start();
    ASSERT_TRUE(thread.WaitFor(180s));
    EXPECT_EQ(thread.ReturnValue(), kThreadDone);
    EXPECT_EQ(thread.Progress(), 100);
  }

  // dir comes from AcquisitionFixture.
  std::string File(const std::string& name) { return dir.File(name); }

  int ktpPort_;
  int qlxTcpPort_;
  testsupport::SimProcess sim_;
  TLoopDispatcher dispatcher_;
};

}  // namespace

TEST_F(DeviceThreadsSimTest, DirectoriesOfEveryPathAndOfADeviceWithoutLogs) {
  TDeviceList devices;
  AddLoggingDevices(devices);
  TQLXGeneralSensorInfoRec plain;
  plain.Header.ChannelCount = 0;
  // A record with zero channels, used as a device that has no logs.
  devices.Add(std::make_unique<TQLXDevice>(kCom, plain, "WT2 0200 2.05", 9600, 'b'));
  TLoadLogDirThread thread(devices, Settings(), LibraryLinks(), &dispatcher_);
  Run(thread);
  // One directory entry per device, including the one that has no logs.
  ASSERT_EQ(thread.Results().size(), 4u);
  // Two logs: Tank A with 30 entries and Run B with 12, the same counts the downloads below
  // produce.
  const std::string expected = "1\r2\rTank A\r30\r0\r2\r2\rRun B\r12\r0\r";
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(thread.Results()[static_cast<std::size_t>(i)], expected);
    EXPECT_EQ(devices.Get(i)->GetStateCode(), tsSuccess);
  }
  EXPECT_EQ(thread.Results()[3], "") << "a device without logs has an empty entry";
  // CopyTaskStates writes the thread's per-device states into another list with the same layout,
  // overwriting the tsFailed set here.
  TDeviceList copy;
  AddLoggingDevices(copy);
  copy.Add(std::make_unique<TQLXDevice>(kCom, plain, "WT2 0200 2.05", 9600, 'b'));
  copy.Get(0)->SetStateCode(tsFailed);
  thread.CopyTaskStates(copy);
  EXPECT_EQ(copy.Get(0)->GetStateCode(), tsSuccess);
}

TEST_F(DeviceThreadsSimTest, OneLogGivesTheSameRowsOverSerialKtpAndQlxTcp) {
  TDeviceList devices;
  AddLoggingDevices(devices);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string file = File("tank_" + std::to_string(i) + ".dat");
    TLoadLogThread thread(devices, Settings(), LibraryLinks(), &dispatcher_);
    thread.SetLog(i, 1, "01.01.2000 00:00:00", file);
    Run(thread);
    EXPECT_EQ(devices.Get(i)->GetStateCode(), tsSuccess);
    rows.push_back(DataRows(file));
  }
  ASSERT_EQ(rows[0].size(), 30u);
  // Rows carry date and time, one minute apart: row 3 is stamped 00:03:00.
  EXPECT_EQ(rows[0][0], "01.01.2000\t00:00:00\t0.00\t0.00\t0.05\t0.00\t0.10\t0.60\t0.00");
  EXPECT_EQ(rows[0][3], "01.01.2000\t00:03:00\t3.00\t0.30\t0.35\t0.25\t3.10\t3.60\t2.60");
  // All three paths must produce identical rows.
  EXPECT_EQ(rows[1], rows[0]);
  EXPECT_EQ(rows[2], rows[0]);

  // The program reads the file back: one device with the seven columns.
  TQuorta_Datafile reader;
  TFileDataRec rec;
  TDeviceList read;
  TFileLines lines;
  rec.FileName = File("tank_0.dat");
  ASSERT_EQ(reader.ReadHeader(rec, read, lines), 0);
  TQuorta_Datafile::ReleaseFile(rec);
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Get(0)->GetChannelCount(), 7);
  EXPECT_EQ(read.Get(0)->GetChannel(0)->Name(), "State");
  EXPECT_EQ(read.Get(0)->GetChannel(2)->Name(), "Sat (Max)");
  EXPECT_EQ(read.Get(0)->GetChannel(6)->Name(), "Temp (Min)");
}

TEST_F(DeviceThreadsSimTest, LogWithoutTimeStampsIsNumberedAndOpenedPortsAreClosed) {
  TDeviceList devices;
  AddLoggingDevices(devices);
  const std::string file = File("run_b.dat");
  {
    TLoadLogThread thread(devices, Settings(), LibraryLinks(), &dispatcher_);
    // The port is opened when the thread is created, before SetLog or Start.
    EXPECT_EQ(IsPortOpened_QLX(kCom), 1) << "the thread opens the port when it is created";
    thread.SetLog(0, 2, "05.03.2012 14:07:09", file);
    Run(thread);
  }
  // The thread's scope has ended, so its destructor has run; neither the serial port nor the KTP
  // connection stays open.
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0) << "and closes it when it is freed";
  EXPECT_EQ(IsConnectionOpened_KTP(kKtpHost, ktpPort_), 0);
  const auto rows = DataRows(file);
  ASSERT_EQ(rows.size(), 12u);
  // Log 2 has no time stamps, so rows are numbered 1 to 12; the start time given to SetLog appears
  // in the header instead.
  EXPECT_EQ(rows[11], "12\t1.10\t11.10");
  EXPECT_NE(ReadAll(file).find("Start\t05.03.2012 14:07:09"), std::string::npos);
}

TEST_F(DeviceThreadsSimTest, AbortInMidDownloadWritesNoFile) {
  TDeviceList devices;
  AddLoggingDevices(devices);
  const std::string file = File("aborted.dat");
  {
    TLoadLogThread thread(devices, Settings(), LibraryLinks(), &dispatcher_);
    thread.SetLog(0, 1, "", file);
    thread.Start();
    while (thread.StatusText().empty() && thread.ReturnValue() == kThreadWorking) std::this_thread::sleep_for(1ms);
    thread.Terminate();
    ASSERT_TRUE(thread.WaitFor(60s));
    EXPECT_EQ(thread.ReturnValue(), kThreadDone);
  }
  // An aborted download marks the device as failed and leaves neither a file nor an open port.
  EXPECT_EQ(devices.Get(0)->GetStateCode(), tsFailed);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0);
}

TEST_F(DeviceThreadsSimTest, DeviceGoingSilentInMidDownloadFailsWithoutFile) {
  TDeviceList devices;
  AddLoggingDevices(devices);
  // The fault makes sensor a on this bus stop answering partway through a log download.
  ASSERT_EQ(sim_.Send("fault " + std::to_string(kCom) + " a silentmidlog"), "OK");
  const std::string file = File("silent.dat");
  {
    TLoadLogThread thread(devices, Settings(), LibraryLinks(), &dispatcher_);
    thread.SetLog(0, 1, "", file);
    Run(thread);
  }
  EXPECT_EQ(devices.Get(0)->GetStateCode(), tsFailed);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(IsPortOpened_QLX(kCom), 0);
  // The device answers again: the same download succeeds.
  ASSERT_EQ(sim_.Send("fault " + std::to_string(kCom) + " a none"), "OK");
  TLoadLogThread again(devices, Settings(), LibraryLinks(), &dispatcher_);
  again.SetLog(0, 1, "", file);
  Run(again);
  EXPECT_EQ(devices.Get(0)->GetStateCode(), tsSuccess);
  EXPECT_EQ(DataRows(file).size(), 30u);
}

TEST_F(DeviceThreadsSimTest, EraseOnEveryPath) {
  TDeviceList devices;
  AddLoggingDevices(devices);
  struct Case {
    int device;
    std::int32_t log;
    int state;
  };
  // Erasing log 2 twice on the serial device fails the second time; log 9 does not exist and fails
  // too.
  const Case cases[] = {{0, 2, tsSuccess}, {0, 2, tsFailed}, {1, 1, tsSuccess}, {2, 1, tsSuccess}, {2, 9, tsFailed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.device) + " log " + std::to_string(c.log));
    TEraseLogThread thread(devices, Settings(), LibraryLinks(), &dispatcher_);
    thread.SetLog(c.device, c.log, "Log");
    Run(thread);
    EXPECT_EQ(devices.Get(c.device)->GetStateCode(), c.state);
  }
  TLoadLogDirThread directory(devices, Settings(), LibraryLinks(), &dispatcher_);
  Run(directory);
  // After the erases, device 0 lists only log 1 and devices 1 and 2 list only log 2.
  EXPECT_EQ(directory.Results()[0], "1\r2\rTank A\r30\r0\r");
  EXPECT_EQ(directory.Results()[1], "2\r2\rRun B\r12\r0\r");
  EXPECT_EQ(directory.Results()[2], "2\r2\rRun B\r12\r0\r");
}

TEST_F(DeviceThreadsSimTest, FieldbusDevicesAnswerNotFound) {
  TDeviceList devices;
  TDMBGeneralSensorInfoRec rec;
  rec.Header.LogsSupported = 1;
  rec.Header.ChannelCount = 1;
  rec.Channels[0].chName = "Level";
  // A DIN-Messbus device that claims log support: directory, download and erase each end in
  // tsFailed, and no file is written.
  devices.Add(std::make_unique<TDMBDevice>(9, rec, "DMB 1.0", 9600, 3));
  ASSERT_TRUE(devices.Get(0)->LogsSupported());
  TLoadLogDirThread directory(devices, Settings(), LibraryLinks(), &dispatcher_);
  Run(directory);
  EXPECT_EQ(devices.Get(0)->GetStateCode(), tsFailed);
  TLoadLogThread download(devices, Settings(), LibraryLinks(), &dispatcher_);
  download.SetLog(0, 1, "", File("dmb.dat"));
  Run(download);
  EXPECT_EQ(devices.Get(0)->GetStateCode(), tsFailed);
  EXPECT_FALSE(std::filesystem::exists(File("dmb.dat")));
  TEraseLogThread erase(devices, Settings(), LibraryLinks(), &dispatcher_);
  erase.SetLog(0, 1, "Log");
  Run(erase);
  EXPECT_EQ(devices.Get(0)->GetStateCode(), tsFailed);
}

TEST_F(DeviceThreadsSimTest, APortThatCannotBeOpenedIsStateFour) {
  TDeviceList devices;
  AddLoggingDevices(devices);
  // The record is copied from the serial device, so the new device differs only in its port, 200.
  TQLXGeneralSensorInfoRec rec = dynamic_cast<TQLXDevice&>(*devices.Get(0)).Record();
  devices.Add(std::make_unique<TQLXDevice>(200, rec, "WT2 LOG 2.20", 9600, 'a'));
  TLoadLogDirThread directory(devices, Settings(), LibraryLinks(), &dispatcher_);
  // The state is set when the thread is created, because the port fails to open then; running the
  // thread keeps it.
  EXPECT_EQ(devices.Get(3)->GetStateCode(), tsOpenFailed) << "COM200 is not on this machine";
  Run(directory);
  EXPECT_EQ(devices.Get(3)->GetStateCode(), tsOpenFailed);
  EXPECT_EQ(directory.Results()[3], "");
  TLoadLogThread download(devices, Settings(), LibraryLinks(), &dispatcher_);
  download.SetLog(3, 1, "", File("none.dat"));
  Run(download);
  EXPECT_EQ(devices.Get(3)->GetStateCode(), tsOpenFailed);
  EXPECT_FALSE(std::filesystem::exists(File("none.dat")));
}

TEST_F(DeviceThreadsSimTest, GatewayNetworkSettings) {
  TDeviceList none;
  TNetSettingsThread thread(none, Settings(), LibraryLinks(), &dispatcher_);
  thread.SetIp(kTcpHost, qlxTcpPort_);
  Run(thread);
  // IP address, mask and gateway as twelve numbers, followed by two more bytes, 0 and 1.
  EXPECT_EQ(thread.SettingsText(), "192\r168\r1\r50\r255\r255\r255\r0\r192\r168\r1\r1\r0\r1\r");
  EXPECT_EQ(IsConnectionOpened_KTP(kTcpHost, qlxTcpPort_), 0);
}

// Reading switches the gateway out of throughput mode; writing new settings
// switches it back on and the gateway keeps them (its two extra bytes too);
// restoring alone switches it on again. Nothing stays connected.
TEST_F(DeviceThreadsSimTest, GatewayNetworkSettingsWrittenAndThroughputRestored) {
  // A simulator query that answers "OK 1" while the gateway is in throughput mode and "OK 0" when
  // it is not.
  const std::string throughput = "throughput " + std::to_string(qlxTcpPort_);
  TDeviceList none;
  const auto read = [&] {
    TNetSettingsThread thread(none, Settings(), LibraryLinks(), &dispatcher_);
    thread.SetIp(kTcpHost, qlxTcpPort_);
    Run(thread);
    return thread.SettingsText();
  };
  ASSERT_EQ(read(), "192\r168\r1\r50\r255\r255\r255\r0\r192\r168\r1\r1\r0\r1\r");
  EXPECT_EQ(sim_.Send(throughput), "OK 0");

  const TGatewayEthernet edited{"192.168.1.60", "255.255.0.0", "192.168.1.254"};
  // Writing switches throughput mode back on, and the following read shows the new address, mask
  // and gateway with the two trailing bytes unchanged.
  ASSERT_TRUE(WriteGatewaySettings(kTcpHost, GatewaySettingsText(edited), qlxTcpPort_));
  EXPECT_EQ(sim_.Send(throughput), "OK 1");
  EXPECT_EQ(IsConnectionOpened_KTP(kTcpHost, qlxTcpPort_), 0);
  EXPECT_EQ(read(), "192\r168\r1\r60\r255\r255\r0\r0\r192\r168\r1\r254\r0\r1\r");
  EXPECT_EQ(sim_.Send(throughput), "OK 0");

  ASSERT_TRUE(RestoreGatewayThroughput(kTcpHost, qlxTcpPort_));
  EXPECT_EQ(sim_.Send(throughput), "OK 1");
  EXPECT_EQ(IsConnectionOpened_KTP(kTcpHost, qlxTcpPort_), 0);
}

// A gateway that no longer answers: writing and restoring report failure.
TEST_F(DeviceThreadsSimTest, GatewayNetworkSettingsFailWithoutAnAnswer) {
  // The simulated gateway stops answering on its port.
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(qlxTcpPort_) + " silent"), "OK");
  EXPECT_FALSE(WriteGatewaySettings(kTcpHost, "10\r0\r0\r2\r255\r0\r0\r0\r10\r0\r0\r1\r", qlxTcpPort_));
  EXPECT_FALSE(RestoreGatewayThroughput(kTcpHost, qlxTcpPort_));
  // A free loopback port with no listener, so the connection attempt itself fails.
  const int closedPort = tcptest::FreeLoopbackPort();
  EXPECT_FALSE(RestoreGatewayThroughput("127.0.0.1", closedPort));
  EXPECT_EQ(IsConnectionOpened_KTP(kTcpHost, qlxTcpPort_), 0);
}
