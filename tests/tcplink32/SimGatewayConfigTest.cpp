// The simulator's gateway configuration and the answers of a gateway's device
// and sensors, without a client on the wire.

#include <gtest/gtest.h>

#include "sim/NetGateway.h"
#include "sim/SimConfig.h"

using namespace quorta::sim;

namespace {

// Wraps the given fields in one gateway whose device identity is "GW". The fields complete the
// gateway object, and the added braces close it and the document.
std::string Gateway(const std::string& fields) {
  return R"({"gateways": [{"device": {"identity": "GW"}, )" + fields + "}]}";
}

}  // namespace

// No "buses" key: gateways alone make a valid configuration. The port comes from the listen text,
// and a device with no address given gets 43.
TEST(SimGatewayConfig, GatewaysAloneAreAConfiguration) {
  const auto config = ParseConfig(Gateway(R"("protocol": "qlxtcp", "listen": "127.0.0.1:10002", "fault": "reset")"));
  ASSERT_EQ(config.gateways.size(), 1u);
  EXPECT_TRUE(config.buses.empty());
  EXPECT_EQ(config.gateways[0].protocol, NetProtocol::qlxtcp);
  EXPECT_EQ(config.gateways[0].port, 10002);
  EXPECT_EQ(config.gateways[0].fault, NetFault::reset);
  EXPECT_EQ(config.gateways[0].device.address, 43);
}

TEST(SimGatewayConfig, MistakesNameTheirPlace) {
  struct Case {
    std::string json;
    std::string message;
  } cases[] = {
      {Gateway(R"("protocol": "http", "listen": "127.0.0.1:1")"), "gateways[0].protocol"},
      {Gateway(R"("protocol": "ktp", "listen": "192.168.1.5:10001")"), "gateways[0].listen"},
      {Gateway(R"("protocol": "ktp", "listen": "127.0.0.1")"), "gateways[0].listen"},
      {Gateway(R"("protocol": "ktp", "listen": "127.0.0.1:99999")"), "gateways[0].listen"},
      {Gateway(R"("protocol": "ktp", "listen": "127.0.0.1:1", "fault": "loud")"), "gateways[0].fault"},
      {Gateway(R"("protocol": "ktp", "listen": "127.0.0.1:1", "chunk": 0)"), "gateways[0].chunk"},
      {Gateway(R"("protocol": "ktp", "listen": "127.0.0.1:1", "sensors": [{"address": "a", "identity": "x"},
                {"address": "a", "identity": "y"}])"), "gateways[0].sensors[1].address"},
      {Gateway(R"("protocol": "ktp", "listen": "127.0.0.1:1", "device": {"identity": "x", "logs": [{"number": 1},
                {"number": 1}]})"), "number: used twice"},
      {R"({"gateways": [{"protocol": "ktp", "listen": "127.0.0.1:1", "device": {"identity": "x"}},
                        {"protocol": "ktp", "listen": "127.0.0.1:1", "device": {"identity": "y"}}]})",
       "gateways[1].listen: the address is configured twice"},
  };
  for (const auto& c : cases) {
    try {
      ParseConfig(c.json);
      // Reached only if the JSON was accepted, which each case must not be.
      ADD_FAILURE() << "accepted: " << c.json;
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(SimGatewayLogic, KtpServicesAndPassedQlxFrames) {
  auto config = ParseConfig(Gateway(R"("protocol": "ktp", "listen": "127.0.0.1:1",
      "sensors": [{"address": "r", "identity": "RM6000", "rm6000": [1, 0, 50, 20]}])"));
  config.gateways[0].device.state.text = "Ready";
  // The port is set to 0 after parsing, because the parser rejects 0 but the gateway here is only
  // called directly.
  config.gateways[0].port = 0;  // any free port: nothing connects here
  NetGateway gateway(config.gateways[0], 1);
  const auto identification = gateway.KtpService(0, {});
  ASSERT_EQ(identification.size(), 22u + 5u);
  EXPECT_EQ(identification[0], 'G');
  EXPECT_EQ(identification[20], 5);
  // service 256: the QLX frame of an RM6000 read reaches sensor r
  const std::vector<std::uint8_t> frame{0x02, 0x04, 'r', 0x72, 0x00, 0x00, static_cast<std::uint8_t>(~(4 + 'r' + 0x72)), 0x03};
  // The answer gives the first two settings as single bytes, then 50 and 20 as little-endian
  // 16-bit numbers.
  EXPECT_EQ(gateway.KtpService(256, frame), (std::vector<std::uint8_t>{1, 0, 50, 0, 20, 0}));
  // No sensor has the address 'q', so the passed frame gives an empty answer.
  EXPECT_TRUE(gateway.KtpService(256, std::vector<std::uint8_t>{0x02, 0x02, 'q', 0x00, 0x00, 0x03}).empty());
  EXPECT_EQ(gateway.Qlx('z', 0, {}), std::nullopt);
}
