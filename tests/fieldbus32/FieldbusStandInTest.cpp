/*
 * Exercises the fieldbus32 C functions with no device on the bus. The open, close and query calls
 * share one port table, and TearDown empties it after every test so no port stays open into the
 * next one. Every device request must return an empty string and set the error to 10, whose text
 * reads "device not found", whether or not its port is open. Null out-pointers must be accepted.
 * Ports outside the table give error 8 on open and on the info request, but 0 on close.
 */
#include "fieldbus32/fieldbus32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Preset into err before a call, so an expectation of 0 or another code proves that the call wrote
// err rather than leaving it alone.
constexpr int32_t kUnset = -12345;

class FieldbusStandIn : public ::testing::Test {
 protected:
  // Runs after every test, failed ones included, because ports opened in one test would otherwise
  // still read as open in later ones.
  void TearDown() override { CloseAllPorts_DMB(); }
};

TEST_F(FieldbusStandIn, PortTableOpensAndClosesConsistently) {
  int32_t err = kUnset;
  EXPECT_EQ(IsPortOpened_DMB(3), 0);
  OpenPort_DMB(3, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsPortOpened_DMB(3), 1);
  EXPECT_EQ(IsPortOpened_DMB(4), 0);
  OpenPort_DMB(3, &err);  // opening an open port keeps it open
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsPortOpened_DMB(3), 1);

  // Reset so that the close below must write the 0 itself.
  err = kUnset;
  ClosePort_DMB(3, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(IsPortOpened_DMB(3), 0);
  ClosePort_DMB(3, &err);  // closing a closed port is fine
  EXPECT_EQ(err, 0);

  // Ports 1 and 255 both open, so both ends are accepted; CloseAllPorts_DMB must clear both.
  OpenPort_DMB(1, &err);
  OpenPort_DMB(255, &err);
  CloseAllPorts_DMB();
  EXPECT_EQ(IsPortOpened_DMB(1), 0);
  EXPECT_EQ(IsPortOpened_DMB(255), 0);
}

TEST_F(FieldbusStandIn, PortsOutsideTheTable) {
  // 0, -1, 256 and 100000 lie beyond the ports 1 to 255 opened above; opening them reports 8,
  // while closing them reports 0.
  for (int32_t port : {0, -1, 256, 100000}) {
    SCOPED_TRACE(port);
    int32_t err = kUnset;
    OpenPort_DMB(port, &err);
    EXPECT_EQ(err, 8);
    EXPECT_EQ(IsPortOpened_DMB(port), 0);
    err = kUnset;
    ClosePort_DMB(port, &err);
    EXPECT_EQ(err, 0);
    err = kUnset;
    // For an out-of-table port the info request reports 8, not the 10 it gives for ports 2 and 7
    // in the next test.
    EXPECT_STREQ(GetDeviceFullInfo_DMB(port, 1, 0, &err), "");
    EXPECT_EQ(err, 8);
  }
}

TEST_F(FieldbusStandIn, EveryDeviceRequestFindsNoDevice) {
  // Port 2 is opened and port 7 is left closed; every request below must behave the same on both.
  int32_t err = 0;
  OpenPort_DMB(2, &err);
  for (int32_t port : {2, 7}) {  // open or not: nobody answers
    SCOPED_TRACE(port);
    // Checks one request: the text is non-null and empty and err is 10. Then err is reset to
    // kUnset, so the next request must set it again.
    const auto expectNoDevice = [&](const char* text, const char* what) {
      ASSERT_NE(text, nullptr) << what;
      EXPECT_STREQ(text, "") << what;
      EXPECT_EQ(err, 10) << what;
      err = kUnset;
    };
    err = kUnset;
    expectNoDevice(GetDeviceFullInfo_DMB(port, 1, 0, &err), "full info");
    int32_t state1 = kUnset;
    int32_t state2 = kUnset;
    expectNoDevice(GetDeviceMeasuringValuesAndState_DMB(port, 1, 0, "PX52 V4.02\r2\r0\r2\r", &state1, &state2, &err),
                   "values");
    EXPECT_EQ(state1, 0);
    EXPECT_EQ(state2, 0);
    expectNoDevice(SetMeasuringState_DMB(port, 1, 0, &err), "measuring state");
    expectNoDevice(GetDeviceLogDirectory_DMB(port, 1, &err), "log directory");
    // Preset to 3, and it must come back unchanged when no device answers.
    int32_t block = 3;
    expectNoDevice(GetDeviceLogDataBlock_DMB(port, 1, 1, 0, 0, &block, &err), "log block");
    EXPECT_EQ(block, 3);
    expectNoDevice(GetElementList_DMB(port, 1, 0, 0, &err), "elements");
    expectNoDevice(GetOptionList_DMB(port, 1, 0, 0, &err), "options");
    expectNoDevice(GetDataList_DMB(port, 1, 0, 0, &err), "data");
    expectNoDevice(GetRangeList_DMB(port, 1, 0, 0, &err), "ranges");

    EraseDeviceLog_DMB(port, 1, 1, &err);
    EXPECT_EQ(err, 10);
    err = kUnset;
    EXPECT_EQ(SetBusAddress_DMB(port, 4, 9, &err), 4);  // unchanged: nobody took the new address
    EXPECT_EQ(err, 10);
    err = kUnset;
    EXPECT_EQ(SetDataList_DMB(port, 1, 0, "1\r2\r", &err), 0);
    EXPECT_EQ(err, 10);
    // No transfer ran, so the progress position reads 0.
    EXPECT_EQ(GetProgressPos_DMB(port), 0);
  }
  EXPECT_EQ(IsPortOpened_DMB(2), 1);  // requests leave the port table alone
}

TEST_F(FieldbusStandIn, NullPointersAreTolerated) {
  // A null err pointer is not written, yet the open still takes effect.
  OpenPort_DMB(5, nullptr);
  EXPECT_EQ(IsPortOpened_DMB(5), 1);
  ClosePort_DMB(5, nullptr);
  EXPECT_STREQ(GetDeviceFullInfo_DMB(5, 1, 0, nullptr), "");
  // Every out-pointer is null, including both state outputs, and an empty string still comes back.
  EXPECT_STREQ(GetDeviceMeasuringValuesAndState_DMB(5, 1, 0, nullptr, nullptr, nullptr, nullptr), "");
  EXPECT_STREQ(GetDeviceLogDataBlock_DMB(5, 1, 1, 1, 0, nullptr, nullptr), "");
  EXPECT_EQ(SetDataList_DMB(5, 1, 0, nullptr, nullptr), 0);
}

TEST_F(FieldbusStandIn, Texts) {
  EXPECT_STREQ(GetDeviceText_DMB(1, 0), "");
  EXPECT_STREQ(GetDeviceText_DMB(-5, 99), "");
  // Known codes get their number and text; -1 and 50 both fall back to the text for 11.
  EXPECT_STREQ(GetErrorStateText_DMB(10), "10: device not found");
  EXPECT_STREQ(GetErrorStateText_DMB(0), "0: no error");
  EXPECT_STREQ(GetErrorStateText_DMB(-1), "11: protocol error");
  EXPECT_STREQ(GetErrorStateText_DMB(50), "11: protocol error");
}

}  // namespace
