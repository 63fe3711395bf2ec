// The serial parameter-list and parameter-block exports against quorta-sim:
// lists as lines, data texts as bytes, texts by number and language, a write
// the device refuses, the RM6000 settings and part counter and the RMNova
// user parameters, and the same texts over a QLXTCP gateway.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "linkcommon/LinkText.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"
#include "tests/support/SimConfigs.h"
#include "tests/support/SimProcess.h"
#include "tests/tcplink32/LoopbackPeer.h"

using quorta::testsupport::SimProcess;

namespace {

constexpr int kCom = 6;
constexpr const char* kTcpHost = quorta::testsupport::kSettingsQlxTcpHost;

std::vector<std::string> Lines(const std::string& text) { return linkcommon::SplitFields(text); }

class SimParamTest : public ::testing::Test {
 protected:
  SimParamTest()
      : ktpPort_(tcptest::FreeLoopbackPort()),
        qlxTcpPort_(tcptest::FreeLoopbackPort()),
        sim_(quorta::testsupport::SettingsSystemConfig(kCom, ktpPort_, qlxTcpPort_)) {
    ::setenv("QUORTA_COMPORTS_INI", sim_.ComportsIniPath().c_str(), 1);
  }
  ~SimParamTest() override {
    CloseAllPorts_QLX();
    CloseAllConnections_KTP();
    ::unsetenv("QUORTA_COMPORTS_INI");
  }

  std::string DataList(int list) {
    std::int32_t err = -1;
    std::string text = GetDataList_QLX(kCom, 'a', static_cast<std::uint8_t>(list), &err);
    EXPECT_EQ(err, 0);
    return text;
  }

  // The value of the sensor's one channel ("Parts").
  long long Parts(char address) {
    std::int32_t err = -1, state = 0, code = 0;
    const std::string mask = GetDeviceChannelsMask_QLX(kCom, address, &err);
    const auto values = Lines(GetDeviceMeasuringValuesAndState_QLX(kCom, address, mask.c_str(), &state, &code, &err));
    EXPECT_EQ(err, 0);
    return values.empty() ? -1 : std::stoll(values[0]);
  }

  int ktpPort_;
  int qlxTcpPort_;
  SimProcess sim_;
};

}  // namespace

TEST_F(SimParamTest, ListAnswersBecomeLinesWithoutATrailingSeparator) {
  std::int32_t err = -1;
  EXPECT_EQ(std::string(GetElementList_QLX(kCom, 'a', 9, &err)), "3\r0\r255");
  EXPECT_EQ(err, 0);
  EXPECT_EQ(std::string(GetOptionList_QLX(kCom, 'a', 1, &err)), "64\r0\r0\r0");
  EXPECT_EQ(DataList(2), "81\r88\r45\r52\r55\r49\r49\r0\r0\r210\r4\r0\r0");
  // A list the device does not keep answers nothing.
  EXPECT_EQ(std::string(GetElementList_QLX(kCom, 'a', 77, &err)), "");
  EXPECT_EQ(err, 0);
  // The network twin keeps the separator after the last number.
  EXPECT_EQ(std::string(GetElementList_QLXTCP(kTcpHost, qlxTcpPort_, 'a', 9, &err)), "3\r0\r255\r");
  EXPECT_EQ(err, 0);
}

TEST_F(SimParamTest, DataTextsAreSentOneByteEachUpToTheEmptyField) {
  struct Case {
    const char* written;
    const char* readBack;
  };
  const Case cases[] = {
      {"1\r2\r\r9", "1\r2"},
      {"300\r7\r", "44\r7"},
      {" 5\xB6x\xB6" "6 ", "5\r0\r6"},
  };
  for (const auto& c : cases) {
    std::int32_t err = -1;
    EXPECT_EQ(SetDataList_QLX(kCom, 'a', 5, c.written, &err), 0) << c.written;
    EXPECT_EQ(err, 0);
    EXPECT_EQ(DataList(5), c.readBack) << c.written;
  }
}

TEST_F(SimParamTest, TextsByNumberModulo65536AndLanguage) {
  std::int32_t err = -1;
  EXPECT_EQ(std::string(GetDeviceText_QLX(kCom, 'a', 11, 0, &err)), "Interval, s");
  EXPECT_EQ(std::string(GetDeviceText_QLX(kCom, 'a', 65536 + 11, 1, &err)), "Intervall, s");
  EXPECT_EQ(err, 0);
  // A language the device lacks gives its first; an unknown number an empty text.
  EXPECT_EQ(std::string(GetDeviceText_QLX(kCom, 'a', 15, 1, &err)), "mg/l");
  EXPECT_EQ(std::string(GetDeviceText_QLX(kCom, 'a', 999, 0, &err)), "");
  // A text number with bit 15 set is the device's live text.
  EXPECT_EQ(std::string(GetDeviceText_QLX(kCom, 'a', 0x8005, 0, &err)), "Uptime check 1");
  EXPECT_EQ(std::string(GetDeviceText_QLX(kCom, 'a', 0x8005, 0, &err)), "Uptime check 2");
  EXPECT_EQ(std::string(GetDeviceText_QLXTCP(kTcpHost, qlxTcpPort_, 'a', 65536 + 0x8005, 1, &err)),
            "Laufzeitpr\xFC" "fung 1");
}

TEST_F(SimParamTest, ARefusedWriteAnswersTheNumberOfItsReasonAndChangesNothing) {
  const std::string before = DataList(1);
  std::int32_t err = -1;
  // Interval 2000 (0xD0 0x07 = 200.0 s) lies above what the device takes.
  const char* refused = "72\r105\r0\r0\r0\r0\r0\r0\r0\r0\r0\r208\r7\r251\r1\r2";
  const std::int32_t reason = SetDataList_QLX(kCom, 'a', 1, refused, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(reason, 20);
  EXPECT_EQ(std::string(GetDeviceText_QLX(kCom, 'a', reason, 0, &err)), "Interval above 102.3 s refused");
  EXPECT_EQ(DataList(1), before);
  // Interval 100.0 s is taken.
  EXPECT_EQ(SetDataList_QLX(kCom, 'a', 1, "72\r105\r0\r0\r0\r0\r0\r0\r0\r0\r0\r232\r3\r251\r1\r2", &err), 0);
  EXPECT_EQ(DataList(1), "72\r105\r0\r0\r0\r0\r0\r0\r0\r0\r0\r232\r3\r251\r1\r2");
}

TEST_F(SimParamTest, Rm6000SettingsOutOfRangeAreWrittenAsTheirDefaults) {
  std::int32_t err = -1;
  EXPECT_EQ(std::string(GetRM6000_Settings_QLX(kCom, 'b', &err)), "0\r1\r20\r10");
  EXPECT_EQ(SetRM6000_Settings_QLX(kCom, 'b', "3\r1\r300\r0", &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(std::string(GetRM6000_Settings_QLX(kCom, 'b', &err)), "0\r1\r5\r1");
  // An answer of 5 bytes holds no settings: an empty text, yet no error.
  EXPECT_EQ(std::string(GetRM6000_Settings_QLX(kCom, 'a', &err)), "");
  EXPECT_EQ(err, 0);
  // A sensor without the block does not answer: err 2, nothing written.
  EXPECT_EQ(SetRM6000_Settings_QLX(kCom, 'c', "1\r1\r50\r5", &err), 0);
  EXPECT_EQ(err, 2);
  EXPECT_EQ(std::string(GetRM6000_Settings_QLX(kCom, 'c', &err)), "");
  EXPECT_EQ(err, 2);
}

TEST_F(SimParamTest, PartCounterResetStartsTheCountAgain) {
  EXPECT_EQ(Parts('b'), 1);
  EXPECT_EQ(Parts('b'), 2);
  EXPECT_EQ(Parts('b'), 3);
  std::int32_t err = -1;
  EXPECT_EQ(ResetRM6000PartCounter_QLX(kCom, 'b', &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Parts('b'), 1);
}

TEST_F(SimParamTest, RmNovaUserParametersReadAndWrittenFieldByField) {
  std::int32_t err = -1;
  const std::string text = GetRMNova_UserPara_QLX(kCom, 'c', &err);
  ASSERT_EQ(err, 0);
  auto fields = Lines(text);
  ASSERT_EQ(fields.size(), 34u);
  EXPECT_EQ(fields[5], "60");     // save time
  EXPECT_EQ(fields[29], "19200");  // baud rate
  EXPECT_EQ(fields[30], "1");      // parity
  EXPECT_EQ(fields[31], "2");      // stop bits
  // The QLXTCP twin reads the same fields.
  EXPECT_EQ(std::string(GetRMNova_UserPara_QLXTCP(kTcpHost, qlxTcpPort_, 'b', &err)), text + "\r");

  fields[5] = "1440";
  fields[22] = "999999";  // limit A
  fields[30] = "2";
  fields[31] = "1";
  std::string changed;
  for (const auto& field : fields) changed += field + "\r";
  EXPECT_EQ(SetRMNova_UserPara_QLX(kCom, 'c', changed.c_str(), &err), 1);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(std::string(GetRMNova_UserPara_QLX(kCom, 'c', &err)) + "\r", changed);
}

TEST_F(SimParamTest, APortThatCannotBeOpenedGives8) {
  std::int32_t err = -1;
  EXPECT_EQ(std::string(GetElementList_QLX(201, 'a', 0, &err)), "");
  EXPECT_EQ(err, 8);
  EXPECT_EQ(SetDataList_QLX(201, 'a', 1, "1", &err), 0);
  EXPECT_EQ(err, 8);
}

TEST_F(SimParamTest, DeviceBlocksAreReadAndWrittenWithTheirCommands) {
  std::int32_t err = -1;
  // One command: 0, layout reads; 1, layout, bytes writes.
  EXPECT_EQ(std::string(GetRecordingTime_QLX(kCom, 'b', &err)), "60\r0");
  EXPECT_EQ(SetRecordingTime_QLX(kCom, 'b', "44\r1\r", &err), 1);
  EXPECT_EQ(std::string(GetRecordingTime_QLX(kCom, 'b', &err)), "44\r1");
  // Two commands: the read command reads, the write command's data replace the block.
  EXPECT_EQ(std::string(GetDevice_Settings_QLX(kCom, 'b', &err)), "1\r2\r3");
  EXPECT_EQ(SetDevice_Settings_QLX(kCom, 'b', "9\r8", &err), 1);
  EXPECT_EQ(std::string(GetDevice_Settings_QLX(kCom, 'b', &err)), "9\r8");
  EXPECT_EQ(err, 0);
  // A block the device does not keep: no answer.
  EXPECT_EQ(std::string(GetFactorySettings_QLX(kCom, 'b', &err)), "");
  EXPECT_EQ(err, 2);
  EXPECT_EQ(ResetRM6000DeviceInfo_QLX(kCom, 'b', &err), 0);
  EXPECT_EQ(err, 2);
}

TEST_F(SimParamTest, GatewaysPassTheSameDialog) {
  std::int32_t err = -1;
  const std::string element = "30\r0\r3\r9\r31\r0\r10\r0\r0\r0\r17\r10\r32\r0\r1\r0\r";
  const std::string data = "81\r88\r45\r52\r55\r49\r49\r0\r0\r210\r4\r0\r0\r";
  // KTP: the three lists in one answer, each after its 16-bit count.
  const std::string combined = GetDataList_KTP(quorta::testsupport::kSettingsKtpHost, ktpPort_, 2, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(combined, "16\r0\r" + element + "2\r0\r0\r3\r" + "13\r0\r" + data);
  // QLXTCP: the lists one by one, as on the bus.
  EXPECT_EQ(std::string(GetElementList_QLXTCP(kTcpHost, qlxTcpPort_, 'a', 2, &err)), element);
  EXPECT_EQ(std::string(GetDataList_QLXTCP(kTcpHost, qlxTcpPort_, 'a', 2, &err)), data);
  EXPECT_EQ(err, 0);
  // A refused write answers its reason through both gateways.
  const char* refused = "72\r105\r0\r0\r0\r0\r0\r0\r0\r0\r0\r208\r7\r251\r1\r2";
  EXPECT_EQ(SetDataList_KTP(quorta::testsupport::kSettingsKtpHost, ktpPort_, 1, refused, &err), 20);
  EXPECT_EQ(SetDataList_QLXTCP(kTcpHost, qlxTcpPort_, 'a', 1, refused, &err), 20);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(std::string(GetDeviceText_KTP(quorta::testsupport::kSettingsKtpHost, ktpPort_, 20, 1, &err)),
            "Intervall \xFC" "ber 102,3 s abgelehnt");
}
