// The KODRA-over-TCP and gateway-addressing exports against quorta-sim: a
// KODRA counter behind a TCP port and the Modbus registers of a GW-A-5 and a
// GW-D-9, with the faults the control lines switch on.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"
#include "tcplink32/tcplink32.h"

using quorta::testsupport::SimProcess;
using tcptest::FreeLoopbackPort;

namespace {

// Every connection in these tests goes to the simulator on loopback.
constexpr const char* kHost = "127.0.0.1";

// The three port members are declared before sim_, so they hold their free ports when sim_'s JSON
// configuration is built from them; reordering the members would break this.
class SimKodraGatewayTest : public ::testing::Test {
 protected:
  SimKodraGatewayTest()
      : kodraPort_(FreeLoopbackPort()),
        gwa5Port_(FreeLoopbackPort()),
        gwd9Port_(FreeLoopbackPort()),
        sim_(R"({"gateways": [
               {"protocol": "kodratcp", "listen": "127.0.0.1:)" + std::to_string(kodraPort_) + R"(",
                "counter": {"identity": "KD-7 NET 2.01", "particles": [800, 200]}},
               {"protocol": "gwa5", "listen": "127.0.0.1:)" + std::to_string(gwa5Port_) + R"(", "registers": [3, 4]},
               {"protocol": "gwd9", "listen": "127.0.0.1:)" + std::to_string(gwd9Port_) + R"(", "registers": [6]}]})") {}
  // The destructor body runs before members are destroyed, so all connections close while the
  // simulator is still running.
  ~SimKodraGatewayTest() override { CloseAllConnections_KTP(); }

  int kodraPort_;
  int gwa5Port_;
  int gwd9Port_;
  SimProcess sim_;
};

}  // namespace

TEST_F(SimKodraGatewayTest, CounterAnswersItsCommandSet) {
  std::int32_t err = -1;
  EXPECT_STREQ(SearchOneDevice_KODRA_TCP(kHost, kodraPort_, &err), "KD-7 NET 2.01");
  EXPECT_EQ(LoopBack_KODRA_TCP(kHost, kodraPort_, &err), 1);
  EXPECT_EQ(StartMeasuring_KODRA_TCP(kHost, kodraPort_, 0, &err), 1);
  EXPECT_EQ(GetMeasState_KODRA_TCP(kHost, kodraPort_, 0, &err), 1);
  // The answer is whitespace-separated numbers, read here one by one.
  std::istringstream values(GetMeasuringValuesAndState_KODRA_TCP(kHost, kodraPort_, 0, 0, 0, &err));
  std::vector<double> numbers;
  for (double value = 0; values >> value;) numbers.push_back(value);
  ASSERT_EQ(numbers.size(), 7u) << "five leading values and two counts";
  // The state sits at index 2, after two of the leading values.
  EXPECT_EQ(numbers[2], 1) << "the state value while measuring";
  EXPECT_EQ(SetMeasMode_KODRA_TCP(kHost, kodraPort_, 0, 3, &err), 1);
  EXPECT_EQ(GetMeasMode_KODRA_TCP(kHost, kodraPort_, 0, &err), 3);
  double current = 2.0;
  // SetIOUT takes the current by pointer; it must come back unchanged.
  EXPECT_EQ(SetIOUT_KODRA_TCP(kHost, kodraPort_, 2, &current, &err), 1);
  EXPECT_DOUBLE_EQ(current, 2.0);
  double flow = 0;
  EXPECT_EQ(GetCtrlCurrentFlow_KODRA_TCP(kHost, kodraPort_, 2, &flow, &err), 1);
  EXPECT_DOUBLE_EQ(flow, 25.0);
  EXPECT_STREQ(GetPartLog_KODRA_TCP(kHost, kodraPort_, 0, 0, 1, 0, &err), "400 100");
  EXPECT_EQ(StopMeasuring_KODRA_TCP(kHost, kodraPort_, 0, &err), 1);
  EXPECT_EQ(GetMeasState_KODRA_TCP(kHost, kodraPort_, 0, &err), 0);
  // err is overwritten by every call, so this checks only the last one.
  EXPECT_EQ(err, 0);
}

TEST_F(SimKodraGatewayTest, CounterFaultsGiveTheirCodes) {
  std::int32_t err = -1;
  // A netfault control line applies to later requests on that port until it is changed. A bad CRC
  // makes the call return 0 with error 32.
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(kodraPort_) + " badcrc"), "OK");
  EXPECT_EQ(StartMeasuring_KODRA_TCP(kHost, kodraPort_, 0, &err), 0);
  EXPECT_EQ(err, 32);
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(kodraPort_) + " exception"), "OK");
  EXPECT_STREQ(GetMeasuringValues_KODRA_TCP(kHost, kodraPort_, 0, 0, 0, &err), "")
      << "a refusal carries no values";
  EXPECT_EQ(GetMeasMode_KODRA_TCP(kHost, kodraPort_, 0, &err), 0);
  EXPECT_EQ(err, 32) << "the refusal is shorter than a mode answer";
}

TEST_F(SimKodraGatewayTest, GatewayAddressesAreReadWrittenAndRefused) {
  std::int32_t counter = 100;
  std::int32_t err = -1;
  // The two registers come back joined by a carriage return.
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, gwa5Port_, &counter, &err), "3\r4");
  EXPECT_EQ(SetGWA5DeviceAddresses_ModbusTCP(kHost, gwa5Port_, 11, 12, &counter, &err), 1);
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, gwa5Port_, &counter, &err), "11\r12");
  EXPECT_EQ(SetGWD9DeviceAddress_ModbusTCP(kHost, gwd9Port_, 21, &counter, &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(counter, 104);
  // The two-register read fails against the GW-D-9 port, which has one register.
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, gwd9Port_, &counter, &err), "");
  EXPECT_EQ(err, 29) << "a GW-D-9 has one register, not two";
  EXPECT_EQ(counter, 104);

  ASSERT_EQ(sim_.Send("netfault " + std::to_string(gwa5Port_) + " exception"), "OK");
  EXPECT_EQ(SetGWA5DeviceAddresses_ModbusTCP(kHost, gwa5Port_, 1, 2, &counter, &err), 0);
  EXPECT_EQ(err, 29);
  EXPECT_EQ(counter, 104);
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(gwa5Port_) + " wrongservice"), "OK");
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, gwa5Port_, &counter, &err), "");
  EXPECT_EQ(err, 32) << "an answer to another transaction";
  // "none" clears the fault, so the next read succeeds.
  ASSERT_EQ(sim_.Send("netfault " + std::to_string(gwa5Port_) + " none"), "OK");
  EXPECT_STREQ(GetGWA5DeviceAddresses_ModbusTCP(kHost, gwa5Port_, &counter, &err), "11\r12")
      << "the refused write changed nothing";
  EXPECT_EQ(counter, 105);
}
