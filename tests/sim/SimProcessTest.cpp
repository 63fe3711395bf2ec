// quorta-sim as a process: requests go over the pseudo-terminal named in
// comports.ini, answers are decoded with the frame codec.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/FdIo.h"
#include "tests/support/FrameReader.h"
#include "linkcommon/QlxFrame.h"
#include "linkcommon/QlxInfoBlock.h"
#include "tests/support/SimProcess.h"
#include "tests/support/TempDir.h"

namespace quorta::testsupport {
namespace {

namespace qlx = linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;
using testing::ElementsAre;
using testing::HasSubstr;

// The first byte of an answer, 0 for an empty one (so a comparison fails instead of crashing).
std::uint8_t FirstByte(const Bytes& data) { return data.empty() ? 0 : data.front(); }

// How long each read of an answer waits before a missing answer counts as none.
constexpr auto kAnswerTimeout = 3s;

// Two buses: COM7 with sensors a, b and g, and COM8 with the echoing sensor e. Sensor a's constant
// generators make its measured bytes predictable. Its second channel has one decimal, so -1.5 is
// sent as -15. Only g names throughput ports.
const char* const kBusConfig = R"json({"buses": [
  {"com": 7, "echo": false, "baud": 9600, "sensors": [
    {"address": "a", "identity": "PX52 ST 1.24",
     "header": {"deviceType": 52, "materialNumber": 3412004, "serialNumber": 10233, "serialAddition": "PX"},
     "channels": [
       {"name": "4µm(c)", "lower": 0, "upper": 20480000, "dataSize": 4, "max": true,
        "generator": {"kind": "constant", "value": 42000}},
       {"name": "Temp", "unit": "°C", "lower": -200, "upper": 1200, "decimals": 1, "dataSize": 2,
        "min": true, "generator": {"kind": "constant", "value": -1.5}}],
     "state": {"byte": 1, "code": 258, "text": "Warm-up"}},
    {"address": "b", "identity": "WT2 0200 2.05"},
    {"address": "g", "identity": "GW-D-9 2.31", "throughputPorts": 4}]},
  {"com": 8, "echo": true, "baud": 0, "sensors": [
    {"address": "e", "identity": "LU42 1.10"}]}
]})json";

// One client on one simulated bus.
class BusClient {
 public:
  // fd_ is declared before reader_, so the raw pseudo-terminal is open before the reader is built
  // on its descriptor.
  explicit BusClient(const std::string& path) : fd_(OpenRawTty(path)), reader_(fd_.Get()) {}

  // Writes one whole encoded frame and reads nothing, so the answer stays queued for Answer.
  void Send(std::uint8_t destination, std::uint8_t command, const Bytes& data = {}) {
    WriteBytes(fd_.Get(), qlx::EncodeFrame(destination, command, data));
  }
  // Returns the next decoded frame, or nullopt when none arrives within the timeout.
  std::optional<qlx::Frame> Answer(std::chrono::milliseconds timeout = kAnswerTimeout) {
    return reader_.Next(timeout);
  }
  // Sends a request and returns the next frame; on an echoing bus that frame is the request's
  // echo, not the answer.
  std::optional<qlx::Frame> Ask(std::uint8_t destination, std::uint8_t command, const Bytes& data = {}) {
    Send(destination, command, data);
    return Answer();
  }
  // The data of a good answer; fails the test otherwise.
  Bytes AskData(std::uint8_t destination, std::uint8_t command, const Bytes& data = {}) {
    // A missing answer is reported and yields empty data, so a following ElementsAre fails instead
    // of the test stopping here.
    const auto answer = Ask(destination, command, data);
    if (!answer) {
      ADD_FAILURE() << "no answer from " << int(destination) << " to command " << int(command);
      return {};
    }
    // Answers must go to the master address and repeat the command of the request.
    EXPECT_TRUE(answer->checksumOk);
    EXPECT_EQ(answer->address, qlx::kMasterAddress);
    EXPECT_EQ(answer->command, command);
    return answer->data;
  }
  int Fd() const { return fd_.Get(); }
  // Every byte the reader has received, echoes included, in arrival order.
  const Bytes& BytesSeen() const { return reader_.BytesSeen(); }

 private:
  UniqueFd fd_;
  FrameReader reader_;
};

// Reads the COMn entries of an ini text into a map, trimming the spaces around "=", so "COM7 =
// /dev/pts/3" and "COM7=/dev/pts/3" both give COM7 → /dev/pts/3. Section headers, comments and
// keys that do not start with COM are skipped, and a later line with the same key wins.
std::map<std::string, std::string> PortsOf(const std::string& iniText) {
  std::map<std::string, std::string> ports;
  std::istringstream lines(iniText);
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (line.rfind("COM", 0) != 0 || equals == std::string::npos) continue;
    auto key = line.substr(0, equals);
    auto value = line.substr(equals + 1);
    key.erase(key.find_last_not_of(' ') + 1);
    // A value of only spaces becomes empty, since erasing up to npos removes everything.
    value.erase(0, value.find_first_not_of(' '));
    ports[key] = value;
  }
  return ports;
}

class SimProcessTest : public testing::Test {
 protected:
  // Each test starts a new simulator from kBusConfig.
  SimProcess sim_{kBusConfig};
};

TEST_F(SimProcessTest, IdentityAndInfoBlockPiecesOverTheWire) {
  BusClient client(sim_.PortPath(7));
  // The identity answer is the configured text followed by a 0 byte.
  EXPECT_THAT(client.AskData('a', qlx::cmdIdentity),
              ElementsAre('P', 'X', '5', '2', ' ', 'S', 'T', ' ', '1', '.', '2', '4', 0));

  // The info block is read in 16-byte pieces; the two data bytes give the offset, low byte first.
  // Offsets 0 and 16 cover the 32-byte header.
  const Bytes first = client.AskData('a', qlx::cmdInfoBlock, {0, 0});
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(first[0], 2);   // DeviceClass
  EXPECT_EQ(first[1], 52);  // DeviceType
  EXPECT_EQ(qlx::ReadU32(first, 4), 3412004u);
  // The serial text joins serialAddition "PX" and serialNumber 10233.
  EXPECT_EQ(qlx::SerialText(first, false), "PX10233");
  const Bytes second = client.AskData('a', qlx::cmdInfoBlock, {16, 0});
  ASSERT_EQ(second.size(), 16u);
  // Both channels are active; only Temp (bit 1) keeps a minimum and only channel 0 (bit 0) a
  // maximum.
  EXPECT_EQ(second[2], 2);                      // ChannelCount
  EXPECT_EQ(qlx::ReadU32(second, 4), 0b11u);    // ActivityMask
  EXPECT_EQ(qlx::ReadU32(second, 8), 0b10u);    // MinMask
  EXPECT_EQ(qlx::ReadU32(second, 12), 0b01u);   // MaxMask

  // Channel descriptors follow the header at 32 bytes each, so channel 1, Temp, lies at 64..95 and
  // needs the pieces at 64 and 80.
  Bytes temperature = client.AskData('a', qlx::cmdInfoBlock, {64, 0});
  const Bytes rest = client.AskData('a', qlx::cmdInfoBlock, {80, 0});
  temperature.insert(temperature.end(), rest.begin(), rest.end());
  ASSERT_EQ(temperature.size(), qlx::kChannelDescriptorSize);
  const auto channel = qlx::DecodeChannel(std::span<const std::uint8_t, 32>(temperature.data(), 32));
  EXPECT_EQ(channel.name, "Temp");
  EXPECT_EQ(channel.unit, "\xB0" "C");
  EXPECT_EQ(channel.lowerRange, -200);
  EXPECT_EQ(channel.decimals, 1);

  // Offset 96 lies past the last of the two channels, so the answer carries no data.
  EXPECT_THAT(client.AskData('a', qlx::cmdInfoBlock, {96, 0}), testing::IsEmpty());
}

TEST_F(SimProcessTest, MeasuringValuesStateAndBusAddress) {
  BusClient client(sim_.PortPath(7));
  // 42000 and its maximum as 32-bit values, then -15 tenths and its minimum as 16-bit values.
  EXPECT_THAT(client.AskData('a', qlx::cmdMeasuringValues),
              ElementsAre(0x10, 0xA4, 0, 0, 0x10, 0xA4, 0, 0, 0xF1, 0xFF, 0xF1, 0xFF));
  // The state answer is the state byte 1, then code 258 as two bytes low first (2, 1), then the
  // text and a 0 byte.
  EXPECT_THAT(client.AskData('a', qlx::cmdState), ElementsAre(1, 2, 1, 'W', 'a', 'r', 'm', '-', 'u', 'p', 0));

  // Without data the command reports the address; with a byte it sets a new address and returns
  // it.
  EXPECT_THAT(client.AskData('b', qlx::cmdBusAddress), ElementsAre('b'));
  EXPECT_THAT(client.AskData('b', qlx::cmdBusAddress, {'x'}), ElementsAre('x'));
  // After the change, x answers with WT2's identity, and b no longer answers within a second.
  EXPECT_EQ(FirstByte(client.AskData('x', qlx::cmdIdentity)), 'W');
  client.Send('b', qlx::cmdIdentity);
  EXPECT_EQ(client.Answer(1s), std::nullopt);
}

TEST_F(SimProcessTest, ThroughputModeThroughTheAnyDeviceAddress) {
  BusClient client(sim_.PortPath(7));
  // The first answer, 4, matches the throughputPorts configured for g.
  EXPECT_THAT(client.AskData(qlx::kAnyDevice, qlx::cmdThroughputMode), ElementsAre(4));
  EXPECT_THAT(client.AskData(qlx::kAnyDevice, qlx::cmdThroughputMode, {2}), ElementsAre(2));
  EXPECT_THAT(client.AskData(qlx::kAnyDevice, qlx::cmdThroughputMode, {0}), ElementsAre(0));
  EXPECT_THAT(client.AskData(qlx::kAnyDevice, qlx::cmdThroughputMode, {129}), ElementsAre(1));
  EXPECT_THAT(client.AskData(qlx::kAnyDevice, qlx::cmdThroughputMode, {33}), ElementsAre(0));
}

TEST_F(SimProcessTest, SeveralSensorsAnsweringTheAnyDeviceAddressCollide) {
  BusClient client(sim_.PortPath(7));
  // With a, b and g all answering the any-device address, their answers overlap on the line and
  // what arrives fails its checksum.
  const auto collided = client.Ask(qlx::kAnyDevice, qlx::cmdIdentity);
  ASSERT_TRUE(collided);
  EXPECT_FALSE(collided->checksumOk);

  // Silencing a and g leaves b as the only sender, so WT2's identity comes through intact.
  ASSERT_EQ(sim_.Send("fault 7 a silent"), "OK");
  ASSERT_EQ(sim_.Send("fault 7 g silent"), "OK");
  EXPECT_EQ(FirstByte(client.AskData(qlx::kAnyDevice, qlx::cmdIdentity)), 'W');
}

TEST_F(SimProcessTest, EchoBusSendsTheRequestBackBeforeTheAnswer) {
  BusClient client(sim_.PortPath(8));
  // Encoded here only to compare against the first bytes that come back.
  const Bytes request = qlx::EncodeFrame('e', qlx::cmdIdentity, {});
  client.Send('e', qlx::cmdIdentity);
  const auto echo = client.Answer();
  ASSERT_TRUE(echo);
  EXPECT_EQ(echo->address, 'e');  // the request itself
  const auto answer = client.Answer();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->checksumOk);
  EXPECT_EQ(answer->address, qlx::kMasterAddress);
  // The echo is the request byte for byte, and it arrives before the answer.
  ASSERT_GE(client.BytesSeen().size(), request.size());
  EXPECT_EQ(Bytes(client.BytesSeen().begin(), client.BytesSeen().begin() + static_cast<long>(request.size())),
            request);

  // Bytes that make no frame come back as well, and are not answered.
  const Bytes noise{0x55, 0xAA, 0x03};
  // Three bytes that form no frame must come back unchanged and draw no answer.
  WriteBytes(client.Fd(), noise);
  EXPECT_EQ(ReadBytes(client.Fd(), noise.size(), kAnswerTimeout), noise);
}

TEST_F(SimProcessTest, FaultsChangedWhileRunning) {
  BusClient client(sim_.PortPath(7));

  ASSERT_EQ(sim_.Send("fault 7 a silent"), "OK");
  client.Send('a', qlx::cmdIdentity);
  // A silent sensor sends nothing at all for 1.5 s.
  EXPECT_THAT(ReadFor(client.Fd(), 1500ms), testing::IsEmpty());

  // The bus may be named as 7 or COM7, and the address as a letter or, at the garbage step, as its
  // number 97.
  ASSERT_EQ(sim_.Send("fault COM7 a badchecksum"), "OK");
  const auto broken = client.Ask('a', qlx::cmdIdentity);
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->checksumOk);

  ASSERT_EQ(sim_.Send("fault 7 97 garbage"), "OK");
  client.Send('a', qlx::cmdIdentity);
  const Bytes garbage = ReadFor(client.Fd(), 1000ms);
  EXPECT_FALSE(garbage.empty());
  qlx::FrameDecoder decoder;
  // Bytes arrive, but the frame decoder finds no frame in them.
  EXPECT_TRUE(decoder.Feed(garbage).empty());

  // "none" restores normal answers.
  ASSERT_EQ(sim_.Send("fault 7 a none"), "OK");
  EXPECT_EQ(FirstByte(client.AskData('a', qlx::cmdIdentity)), 'P');
}

TEST_F(SimProcessTest, LateAnswersComeAfterAByteTimeOut) {
  BusClient client(sim_.PortPath(7));
  ASSERT_EQ(sim_.Send("fault 7 b late"), "OK");
  client.Send('b', qlx::cmdIdentity);
  // The default delay (1500 ms) lies beyond a 1000 ms byte time-out: nothing before it...
  EXPECT_THAT(ReadFor(client.Fd(), 1000ms), testing::IsEmpty());
  // ...and then the whole answer.
  const auto late = client.Answer(5s);
  ASSERT_TRUE(late);
  EXPECT_TRUE(late->checksumOk);
  EXPECT_EQ(FirstByte(late->data), 'W');
}

TEST_F(SimProcessTest, DropHangsUpTheLine) {
  BusClient client(sim_.PortPath(7));
  EXPECT_EQ(FirstByte(client.AskData('a', qlx::cmdIdentity)), 'P');
  ASSERT_EQ(sim_.Send("drop 7"), "OK");
  // After a drop the client's end sees a hang-up. Dropping again, or setting a fault on the
  // dropped bus, is refused with ERR.
  EXPECT_TRUE(WaitForHangup(client.Fd(), 5s));
  EXPECT_THAT(sim_.Send("drop 7"), HasSubstr("ERR"));
  EXPECT_THAT(sim_.Send("fault 7 a none"), HasSubstr("ERR COM7 was dropped"));

  // The other bus is unaffected.
  BusClient other(sim_.PortPath(8));
  other.Send('e', qlx::cmdIdentity);
  ASSERT_TRUE(other.Answer());  // the echo
  const auto answer = other.Answer();
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->checksumOk);
}

TEST_F(SimProcessTest, ADroppedBusComesBackUnderItsComNumberWithItsSensorsAsTheyWere) {
  // Re-reads the ini on each call, so every check sees the file as it is at that moment.
  const auto comOf = [&] { return PortsOf(ReadTextFile(sim_.ComportsIniPath())); };
  // "back" is refused for a bus that is up.
  EXPECT_THAT(sim_.Send("back 7"), HasSubstr("ERR COM7 was not dropped"));
  {
    // This client closes at the end of the block, before the bus comes back.
    BusClient client(sim_.PortPath(7));
    ASSERT_EQ(sim_.Send("fault 7 b silent"), "OK");
    ASSERT_EQ(sim_.Send("drop 7"), "OK");
    EXPECT_TRUE(WaitForHangup(client.Fd(), 5s));
  }
  EXPECT_EQ(comOf().count("COM7"), 0u) << "an unplugged adapter leaves the port list";
  EXPECT_EQ(comOf().count("COM8"), 1u);

  // A new client is needed after "back", because the old one saw the hang-up; it opens the path
  // now published for COM7.
  ASSERT_EQ(sim_.Send("back 7"), "OK");
  ASSERT_EQ(comOf().count("COM7"), 1u);
  BusClient client(sim_.PortPath(7));
  EXPECT_EQ(FirstByte(client.AskData('a', qlx::cmdIdentity)), 'P');
  // The fault set before the drop is still there: the sensors kept their state.
  client.Send('b', qlx::cmdIdentity);
  // The silent fault set on b before the drop still holds.
  EXPECT_FALSE(client.Answer(1500ms));
  ASSERT_EQ(sim_.Send("fault 7 b none"), "OK");
  EXPECT_EQ(FirstByte(client.AskData('b', qlx::cmdIdentity)), 'W');
  EXPECT_THAT(sim_.Send("back 7"), HasSubstr("ERR COM7 was not dropped"));

  // Dropped again and back again; the entry goes with the simulator as before.
  ASSERT_EQ(sim_.Send("drop 7"), "OK");
  EXPECT_TRUE(WaitForHangup(client.Fd(), 5s));
  ASSERT_EQ(sim_.Send("back 7"), "OK");
  // A temporary client is enough here; it closes at the end of the statement.
  EXPECT_EQ(FirstByte(BusClient(sim_.PortPath(7)).AskData('a', qlx::cmdIdentity)), 'P');
  // A clean stop exits with 0 and takes the COM7 entry out of the ini again.
  EXPECT_EQ(sim_.Stop(), 0);
  EXPECT_EQ(comOf().count("COM7"), 0u);
}

TEST_F(SimProcessTest, AClientClosingItsEndDoesNotDisturbTheBus) {
  { BusClient first(sim_.PortPath(7)); first.Send('a', qlx::cmdIdentity); }
  // The first client sent a request and closed without reading; a new one opens the same port.
  BusClient second(sim_.PortPath(7));
  // Whatever the first client left unread may still be queued; a fresh request is answered.
  second.Send('b', qlx::cmdIdentity);
  std::optional<qlx::Frame> answer;
  // Skips answers left from the first client until one starts with 'W', b's identity. Answer gives
  // nullopt on timeout, which ends the loop and fails the assert below.
  while ((answer = second.Answer()) && FirstByte(answer->data) != 'W') {
  }
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->checksumOk);
}

TEST_F(SimProcessTest, AnUnfinishedFrameIsDroppedAfterAPauseOnTheLine) {
  BusClient client(sim_.PortPath(7));
  // STX with a LEN announcing 250 data bytes that never come.
  WriteBytes(client.Fd(), Bytes{qlx::kStx, 252, 'a', 0});
  // Nothing is answered while the frame is incomplete. After this 400 ms pause the partial frame
  // must have been dropped, or the next request would be read as its missing data.
  EXPECT_THAT(ReadFor(client.Fd(), 400ms), testing::IsEmpty());
  EXPECT_EQ(FirstByte(client.AskData('a', qlx::cmdIdentity)), 'P');
}

TEST_F(SimProcessTest, BadControlLinesAreAnsweredWithAReason) {
  const std::pair<const char*, const char*> cases[] = {
      {"fault 9 a silent", "ERR no bus on COM9"},
      {"fault 7 z silent", "ERR no sensor at address 122 on COM7"},
      {"fault 7 a broken", "ERR unknown fault: broken"},
      {"drop 9", "ERR no bus on COM9"},
      {"back 9", "ERR no bus on COM9"},
      {"hello", "ERR unknown command: hello"},
  };
  // Replies are compared whole; address z is reported by its code, 122.
  for (const auto& [line, reply] : cases) EXPECT_EQ(sim_.Send(line), reply) << line;
  EXPECT_EQ(sim_.Stop(), 0);
}

TEST(SimLifecycle, ComportsEntriesAreAddedBesideOthersAndRemovedOnEveryWayOut) {
  // COM1 belongs to another device, and COM7 already points to /dev/old before the start.
  const std::string before = "[General]\nkeep=1\n\n[Ports]\nCOM1=/dev/ttyS0\nCOM7=/dev/old\n";
  // The simulator must clean up after each of four ways to stop it: a quit command, end of
  // standard input, SIGTERM and SIGINT.
  for (const char* way : {"quit", "eof", "SIGTERM", "SIGINT"}) {
    SCOPED_TRACE(way);
    SimProcess sim(kBusConfig, SimOptions{.extraArgs = {}, .initialComportsIni = before});
    const std::string running = ReadTextFile(sim.ComportsIniPath());
    const auto ports = PortsOf(running);
    EXPECT_EQ(ports.at("COM1"), "/dev/ttyS0");
    // While the simulator runs, its pseudo-terminal takes over COM7.
    EXPECT_THAT(ports.at("COM7"), testing::StartsWith("/dev/pts/"));
    EXPECT_THAT(ports.at("COM8"), testing::StartsWith("/dev/pts/"));
    EXPECT_THAT(running, HasSubstr("keep"));

    const std::string how = way;
    if (how == "quit") {
      EXPECT_EQ(sim.Send("quit"), "OK");
    } else if (how == "eof") {
      sim.CloseInput();
    } else {
      sim.Signal(how == "SIGTERM" ? SIGTERM : SIGINT);
    }
    const auto exitCode = sim.WaitExit(10s);
    ASSERT_TRUE(exitCode.has_value());
    EXPECT_EQ(*exitCode, 0) << sim.StderrText();
    const std::string after = ReadTextFile(sim.ComportsIniPath());
    // After exit only COM1 remains; the earlier COM7=/dev/old is not brought back.
    EXPECT_EQ(PortsOf(after), (std::map<std::string, std::string>{{"COM1", "/dev/ttyS0"}}));
    EXPECT_THAT(after, HasSubstr("keep"));
  }
}

TEST(SimLifecycle, EndOfStdinStopsTheSimulatorCleanly) {
  TempDir dir;
  const std::string config = dir.Write("config.json", kBusConfig);
  const std::string ini = dir.File("comports.ini");
  const auto run = RunSimToExit({"--config", config, "--comports", ini});
  EXPECT_EQ(run.exitCode, 0) << run.stderrText;
  // READY is the only output of a normal run, and no COM entries stay in the ini after exit.
  EXPECT_EQ(run.stdoutText, "READY\n");
  EXPECT_TRUE(PortsOf(ReadTextFile(ini)).empty());
}

TEST(SimLifecycle, BadConfigurationsAndArgumentsExitWithCodeTwo) {
  TempDir dir;
  const std::string ini = dir.File("comports.ini");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  };
  // "Temperature1" is 12 bytes, two more than a name may hold.
  const std::string longName = dir.Write(
      "long.json", R"({"buses": [{"com": 3, "sensors": [{"address": "a", "identity": "x",
                       "channels": [{"name": "Temperature1"}]}]}]})");
  const std::string twice = dir.Write(
      "twice.json", R"({"buses": [{"com": 3, "sensors": [{"address": "a", "identity": "x"},
                                                      {"address": "a", "identity": "y"}]}]})");
  const std::string wrongType = dir.Write("type.json", R"({"buses": [{"com": 3, "baud": "fast", "sensors": []}]})");
  const Case cases[] = {
      {"unreadable file", {"--config", dir.File("missing.json"), "--comports", ini}, "cannot be read"},
      {"name too long", {"--config", longName, "--comports", ini}, "name: \"Temperature1\" is 12 bytes"},
      {"duplicate address", {"--config", twice, "--comports", ini}, "used twice"},
      {"wrong type", {"--config", wrongType, "--comports", ini}, "baud: expected a whole number"},
      {"no --comports", {"--config", longName}, "comports"},
      {"bad seed", {"--config", longName, "--comports", ini, "--seed", "many"}, "seed"},
  };
  for (const auto& c : cases) {
    const auto run = RunSimToExit(c.args);
    // Configuration and argument errors exit with 2, write the reason to stderr and never print
    // READY.
    EXPECT_EQ(run.exitCode, 2) << c.what;
    EXPECT_THAT(run.stderrText, HasSubstr(c.message)) << c.what;
    EXPECT_EQ(run.stdoutText.find("READY"), std::string::npos) << c.what;
  }
  // The ini is never created when the configuration or the arguments are rejected.
  EXPECT_FALSE(std::filesystem::exists(ini));
}

TEST(SimLifecycle, AComportsIniThatCannotBeWrittenStopsWithCodeOne) {
  TempDir dir;
  const std::string config = dir.Write("config.json", kBusConfig);
  // The ini's folder does not exist, so the run exits with 1 and writes the system's error text
  // after the path, with nothing on stdout, not even READY.
  const auto run = RunSimToExit({"--config", config, "--comports", dir.File("missing/comports.ini")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.stderrText, HasSubstr("missing/comports.ini: cannot be written: No such file or directory"));
  EXPECT_EQ(run.stdoutText, "");
}

TEST(SimLifecycle, TheSeedReplaysTheSameValues) {
  // Values frozen at their first step, so that only the seed decides them.
  const std::string config = R"json({"buses": [{"com": 5, "baud": 0, "sensors": [
      {"address": "a", "identity": "PX52 1.00", "updateMs": 3600000, "channels": [
        {"name": "4µm(c)", "dataSize": 4, "generator": {"kind": "particles", "base": 42000}},
        {"name": "Temp", "decimals": 2, "dataSize": 4, "generator": {"kind": "temperature", "setPoint": 40}}]}]}]})json";
  // Starts a fresh simulator with the given seed and returns sensor a's first measured bytes.
  // updateMs of 3600000 is an hour, so no second step happens while the test runs.
  const auto firstValues = [&](const std::string& seed) {
    SimProcess sim(config, SimOptions{.extraArgs = {"--seed", seed}, .initialComportsIni = std::nullopt});
    BusClient client(sim.PortPath(5));
    return client.AskData('a', qlx::cmdMeasuringValues);
  };
  const Bytes seven = firstValues("7");
  // Two 4-byte channels with neither minimum nor maximum give 8 bytes.
  ASSERT_EQ(seven.size(), 8u);
  EXPECT_EQ(firstValues("7"), seven);
  EXPECT_NE(firstValues("8"), seven);
}

std::string DemoConfig() { return ReadTextFile(std::string(QUORTA_SOURCE_DIR) + "/dist/sim/demo.json"); }

// Reads a sensor's channel descriptors and masks over the wire, then its values.
TEST(SimDemo, DemoBusAnswersLikeItsSensors) {
  const std::string demo = DemoConfig();
  ASSERT_FALSE(demo.empty());
  SimProcess sim(demo);
  BusClient client(sim.PortPath(3));

  // One sensor on the demo bus reports 4 throughput ports through the any-device address.
  EXPECT_THAT(client.AskData(qlx::kAnyDevice, qlx::cmdThroughputMode), ElementsAre(4));

  std::map<std::string, std::int64_t> values;
  // For each sensor, the header comes from two 16-byte pieces and each channel descriptor from two
  // more. One measuring-values answer is then checked against that layout.
  for (std::uint8_t address : {'a', 'b'}) {
    Bytes block = client.AskData(address, qlx::cmdInfoBlock, {0, 0});
    const Bytes second = client.AskData(address, qlx::cmdInfoBlock, {16, 0});
    block.insert(block.end(), second.begin(), second.end());
    ASSERT_EQ(block.size(), qlx::kHeaderSize);
    const auto header = qlx::DecodeHeader(std::span<const std::uint8_t, 32>(block.data(), 32));
    ASSERT_EQ(header.deviceClass, 2);
    std::vector<qlx::ChannelDescriptor> channels;
    for (std::uint16_t i = 0; i < header.channelCount; ++i) {
      // Channel i starts at 32 + 32·i, so channel 2 starts at 96; the offset goes out low byte
      // first.
      const auto offset = static_cast<std::uint16_t>(32 + 32 * i);
      Bytes piece = client.AskData(address, qlx::cmdInfoBlock, {std::uint8_t(offset), std::uint8_t(offset >> 8)});
      const Bytes half = client.AskData(address, qlx::cmdInfoBlock,
                                        {std::uint8_t(offset + 16), std::uint8_t((offset + 16) >> 8)});
      piece.insert(piece.end(), half.begin(), half.end());
      ASSERT_EQ(piece.size(), 32u);
      channels.push_back(qlx::DecodeChannel(std::span<const std::uint8_t, 32>(piece.data(), 32)));
    }
    const Bytes measured = client.AskData(address, qlx::cmdMeasuringValues);
    std::size_t at = 0;
    for (std::size_t i = 0; i < channels.size(); ++i) {
      // Inactive channels send nothing, so they are skipped without moving at.
      if (!((header.activityMask >> i) & 1)) continue;
      const std::size_t size = channels[i].dataSize;
      // Each active channel sends its value, then a minimum and a maximum when their mask bits are
      // set, all of its data size. A 4-byte channel with both takes 12 bytes, and only its first
      // value is checked.
      const std::size_t count = 1 + ((header.minMask >> i) & 1) + ((header.maxMask >> i) & 1);
      ASSERT_LE(at + size * count, measured.size());
      // Four- and two-byte values are read as signed little-endian numbers, and a single byte as
      // unsigned.
      std::int64_t value = size == 4   ? static_cast<std::int32_t>(qlx::ReadU32(measured, at))
                           : size == 2 ? static_cast<std::int16_t>(qlx::ReadU16(measured, at))
                                       : measured[at];
      EXPECT_GE(value, channels[i].lowerRange) << channels[i].name;
      EXPECT_LE(value, channels[i].upperRange) << channels[i].name;
      // Keys look like "a:Temp[°C]" with the Windows-1252 bytes of name and unit, as the lookups
      // below spell them.
      values[std::string(1, char(address)) + ":" + channels[i].name + "[" + channels[i].unit + "]"] = value;
      at += size * count;
    }
    // The answer must hold no bytes beyond those the header and descriptors announce.
    EXPECT_EQ(at, measured.size());
  }
  // The particle counter counts fewer particles the larger they are.
  EXPECT_GT(values.at("a:4\xB5m(c)[]"), values.at("a:6\xB5m(c)[]"));
  EXPECT_GT(values.at("a:6\xB5m(c)[]"), values.at("a:14\xB5m(c)[]"));
  EXPECT_GT(values.at("a:14\xB5m(c)[]"), values.at("a:21\xB5m(c)[]"));
  EXPECT_GT(values.at("a:21\xB5m(c)[]"), 0);
  // Raw wire integers are compared here, not scaled values.
  EXPECT_NEAR(static_cast<double>(values.at("a:Temp[\xB0" "C]")), 420.0, 30.0);
  EXPECT_NEAR(static_cast<double>(values.at("b:SatLevel[%]")), 350.0, 100.0);
  EXPECT_EQ(sim.Stop(), 0);
}

}  // namespace
}  // namespace quorta::testsupport
