// The gateway-addressing exports against an independent Modbus TCP server
// (Debian's pymodbus) on a loopback port: reads and writes of the address
// registers, exception answers and a port nobody listens on.

#include <gtest/gtest.h>

#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"
#include "tcplink32/tcplink32.h"

namespace ts = quorta::testsupport;

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kPython = "/usr/bin/python3";

bool PymodbusInstalled() {
  return ts::RunToExit(kPython, {"-c", "import pymodbus.server.async_io"}, std::chrono::seconds(30)).exitCode == 0;
}

// A pymodbus server for unit 1 with holding registers from `first`.
struct ModbusServer {
  ModbusServer(int first, std::vector<int> values) : port(tcptest::FreeLoopbackPort()) {
    ts::SimOptions options;
    options.program = kPython;
    options.extraArgs = {QUORTA_MODBUS_SERVER, std::to_string(port), std::to_string(first)};
    for (int value : values) options.extraArgs.push_back(std::to_string(value));
    process = std::make_unique<ts::SimProcess>("", options);
  }
  int port;
  std::unique_ptr<ts::SimProcess> process;
};

class ModbusServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PymodbusInstalled()) GTEST_SKIP() << "python3-pymodbus is not installed (apt-get install python3-pymodbus)";
  }
  void TearDown() override { CloseAllConnections_KTP(); }
};

}  // namespace

TEST_F(ModbusServerTest, Gwa5AddressesAreReadAndWritten) {
  ModbusServer server(0, {3, 250});
  std::int32_t counter = 1;
  std::int32_t err = -1;
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, server.port, &counter, &err), "3\r250");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(SetGWA5DeviceAddresses_ModbusTCP(kHost, server.port, 17, 4, &counter, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, server.port, &counter, &err), "17\r4");
  EXPECT_EQ(counter, 4);
}

TEST_F(ModbusServerTest, Gwd9WriteIsNotUnderstoodByAStandardServer) {
  // The gateway's write carries function 6 with the fields of a multiple
  // write (address, quantity, byte count, value); a standard server cannot
  // decode that and drops the connection: no answer, register 0 unchanged.
  ModbusServer server(0, {5, 0});
  std::int32_t counter = 10;
  std::int32_t err = -1;
  EXPECT_EQ(SetGWD9DeviceAddress_ModbusTCP(kHost, server.port, 9, &counter, &err), 0);
  EXPECT_EQ(err, 32);
  EXPECT_EQ(counter, 10);
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, server.port, &counter, &err), "5\r0");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(counter, 11);
}

TEST_F(ModbusServerTest, ExceptionAnswersGive29AndLeaveTheCounter) {
  ModbusServer server(100, {1, 2});  // nothing at register 0: illegal data address
  std::int32_t counter = 20;
  std::int32_t err = -1;
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, server.port, &counter, &err), "");
  EXPECT_EQ(err, 29);
  EXPECT_EQ(SetGWA5DeviceAddresses_ModbusTCP(kHost, server.port, 1, 2, &counter, &err), 0);
  EXPECT_EQ(err, 29);
  EXPECT_EQ(counter, 20);
}

TEST_F(ModbusServerTest, ClosedPortGives32) {
  const int port = tcptest::FreeLoopbackPort();
  std::int32_t counter = 3;
  std::int32_t err = -1;
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, port, &counter, &err), "");
  EXPECT_EQ(err, 32);
  EXPECT_EQ(SetGWA5DeviceAddresses_ModbusTCP(kHost, port, 1, 2, &counter, &err), 0);
  EXPECT_EQ(err, 32);
  EXPECT_EQ(SetGWD9DeviceAddress_ModbusTCP(kHost, port, 1, &counter, &err), 0);
  EXPECT_EQ(err, 32);
  EXPECT_EQ(counter, 3);
}
