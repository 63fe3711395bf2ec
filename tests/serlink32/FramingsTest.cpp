// The KODRA exchange, the bootloader framings and the escaped data block of the
// connector, on a line from memory: what goes out, what is read back, and the
// codes for refused, garbled and oversized answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "linkcommon/KodraFrame.h"
#include "linkcommon/QlxFrame.h"
#include "serlink32/Com3Connector.h"

namespace kodra = linkcommon::kodra;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Delivers the given bytes, records what is written; hangs up when empty, so
// a missing byte times out at once.
class RecordingLine final : public serlink::TByteLine {
 public:
  // incoming is replayed from pos_; written is a reference, so the test can still inspect it after
  // the connector takes ownership of the line.
  RecordingLine(Bytes incoming, Bytes& written) : incoming_(std::move(incoming)), written_(written) {}
  bool Write(const std::uint8_t* data, std::size_t count, std::chrono::milliseconds) override {
    written_.insert(written_.end(), data, data + count);
    return true;
  }
  // Returns as many bytes as remain, up to count, and 0 once incoming is used up.
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const std::size_t n = std::min(count, incoming_.size() - pos_);
    std::copy_n(incoming_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buffer);
    pos_ += n;
    return n;
  }
  serlink::WaitResult WaitReadable(std::chrono::milliseconds) const override {
    return pos_ < incoming_.size() ? serlink::WaitResult::Readable : serlink::WaitResult::HungUp;
  }
  int BytesWaiting() const override { return static_cast<int>(incoming_.size() - pos_); }
  void ClearErrors() override {}
  bool IsOpen() const override { return true; }
  void Close() override {}

 private:
  Bytes incoming_;
  std::size_t pos_ = 0;
  Bytes& written_;
};

// written is declared before connector, so it is built first and destroyed last, and it outlives
// the line that refers to it.
struct Connector {
  explicit Connector(Bytes incoming) {
    connector.AttachLine(0, std::make_unique<RecordingLine>(std::move(incoming), written), 460800);
    // No rest after an exchange and a short timeout of 50 keep every case fast.
    connector.SetRestAfterExchange(std::chrono::milliseconds(0));
    connector.SetTimeout(50);
  }
  Bytes written;
  serlink::TCom3Connector connector;
};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes KodraAnswer(std::uint8_t function, std::uint8_t sequence, Bytes payload) {
  // Builds an answer frame with sub-code 7 and the given function and sequence byte.
  return kodra::EncodeFrame(kodra::Frame{255, 9, function, 7, sequence, std::move(payload)});
}

}  // namespace

TEST(KodraExchange, WritesTheFrameAndReadsTheAnswer) {
  Connector c(KodraAnswer(66, 0, {1, 2, 3}));
  serlink::TCom3Connector::KodraFrameFields fields{3, 9};
  std::array<std::uint8_t, 8> answer{};
  // 0 means success; the frame went out with sequence 0, and afterwards the counter stands at 1.
  EXPECT_EQ(c.connector.KodraExchange(9, 66, fields, Bytes{1, 0, 0}, answer), 0);
  EXPECT_EQ(c.written, kodra::EncodeFrame(kodra::Frame{9, 255, 66, 3, 0, {1, 0, 0}}));
  EXPECT_EQ(fields.length, 3);
  EXPECT_EQ(fields.subCode, 7) << "the answer's sub-code comes back";
  EXPECT_EQ((Bytes(answer.begin(), answer.begin() + 3)), (Bytes{1, 2, 3}));
  EXPECT_EQ(c.connector.SequenceCounter(), 1u);
}

TEST(KodraExchange, CodesOfRefusedBrokenAndOversizedAnswers) {
  Bytes badSum = KodraAnswer(66, 0, {1});
  // Flipping a bit of the second-to-last byte makes the frame fail its checksum.
  badSum[badSum.size() - 2] ^= 1;
  Bytes oversized = KodraAnswer(66, 0, {});
  oversized[1] = oversized[3] = 0xFF;  // 0x04FF bytes announced
  oversized[2] = oversized[4] = 0x04;
  struct Case {
    const char* name;
    Bytes incoming;
    int code;
  };
  // The connector's first exchange expects sequence 0, so an answer carrying 5 is rejected the
  // same way as silence.
  const std::vector<Case> cases{
      {"refused without data", KodraAnswer(kodra::kRefusedFunction, 0, {}), 0},
      {"refused with data", KodraAnswer(kodra::kRefusedFunction, 0, {4}), 45},
      {"wrong checksum", badSum, 7},
      {"other sequence byte", KodraAnswer(66, 5, {1}), 2},
      {"silent", {}, 2},
      {"length beyond any frame", oversized, 2},
  };
  for (const auto& test : cases) {
    Connector c(test.incoming);
    serlink::TCom3Connector::KodraFrameFields fields{1, 6};
    std::array<std::uint8_t, 16> answer{};
    EXPECT_EQ(c.connector.KodraExchange(9, 66, fields, {}, answer), test.code) << test.name;
    EXPECT_EQ(c.connector.SequenceCounter(), 1u) << test.name << ": the counter advances whatever the outcome";
  }
}

TEST(BootFramings, ConnectReadsTheIdentityWithOrWithoutEcho) {
  const Bytes identity{'B', 'L', '-', 'K', 'D', '7', ' ', 'V', '1', '.', '0', '4', ' ', 'A'};
  struct Case {
    const char* name;
    Bytes incoming;
    std::string text;
  };
  // A leading space is the echo of the space the connector writes. A control character or a
  // missing line end gives the text prefixed with ID-Error, and the control byte itself is
  // dropped.
  const std::vector<Case> cases{
      {"plain", Concat({identity, {'\r', '\n'}}), "BL-KD7 V1.04 A"},
      {"echo first", Concat({{' '}, identity, {'\r', '\n'}}), "BL-KD7 V1.04 A"},
      {"control character", Concat({{'B', 1}, Bytes(identity.begin() + 2, identity.end()), {'\r', '\n'}}),
       "ID-Error B-KD7 V1.04 A"},
      {"no line end", identity, "ID-Error BL-KD7 V1.04 A"},
  };
  for (const auto& test : cases) {
    Connector c(test.incoming);
    EXPECT_EQ(c.connector.BootConnect(), test.text) << test.name;
    // BootConnect writes a single space in every case.
    EXPECT_EQ(c.written, Bytes{' '}) << test.name;
  }
}

TEST(BootFramings, SendAndReceiveAcceptEitherChecksumRuleAndSkipTheEcho) {
  namespace qlx = linkcommon::qlx;
  // A reply whose check byte covers LEN (as a QLX frame) and one whose sum starts after LEN.
  const Bytes withLength = qlx::EncodeFrame('C', 0x11, Bytes{0x5A});
  // Only byte 5 changes, so the two replies differ in nothing but which sum their check byte
  // follows.
  Bytes withoutLength = withLength;
  withoutLength[5] = static_cast<std::uint8_t>(~(0x11 + 0x5A + 'C'));
  const Bytes request = qlx::EncodeFrame('S', 0x11, Bytes{1, 2});
  // The third reply begins with the request itself, as an echoing line would return it; BootSend
  // must skip that and read the answer after it.
  for (const auto& reply : {withLength, withoutLength, Concat({request, withLength})}) {
    Connector c(reply);
    const auto result = c.connector.BootSend(0x11, Bytes{1, 2});
    EXPECT_EQ(result.code, 0) << ::testing::PrintToString(reply);
    EXPECT_EQ(result.answerByte, 0x5A);
    EXPECT_EQ(c.written, request);
  }
  Bytes broken = withLength;
  // A spoiled check byte fails both rules, giving code 7 and answerByte -1.
  broken[5] ^= 0x40;
  Connector bad(broken);
  const auto failed = bad.connector.BootSend(0x11, Bytes{1, 2});
  EXPECT_EQ(failed.code, 7);
  EXPECT_EQ(failed.answerByte, -1);

  Connector receive(qlx::EncodeFrame('S', 0x11, Bytes{7, 8, 9}));
  std::array<std::uint8_t, 4> answer{};
  // The three data bytes of the reply are copied into answer, and answerLength reports their
  // count.
  const auto read = receive.connector.BootReceive(0x11, Bytes{0, 3}, answer);
  EXPECT_EQ(read.code, 0);
  EXPECT_EQ(read.answerLength, 3);
  EXPECT_EQ((Bytes(answer.begin(), answer.begin() + 3)), (Bytes{7, 8, 9}));
  EXPECT_EQ(receive.written, qlx::EncodeFrame('R', 0x11, Bytes{0, 3}));
}

TEST(BootFramings, DataBlockEscapesLowBytesAndChecksTheSum) {
  const Bytes data{0x05, 0x90, 0x7F};
  const std::uint8_t sum = 0x14;  // 0x05 + 0x90 + 0x7F, low byte
  // Each byte below 0x80 goes out as 0x00 followed by the byte with its top bit set, so 0x05
  // becomes 0x00 0x85. 0x90 goes out as is, and the sum 0x14 becomes 0x00 0x94.
  const Bytes onTheWire{0x00, 0x85, 0x90, 0x00, 0xFF, 0x00, 0x94};
  struct Case {
    const char* name;
    bool escaped;
    Bytes incoming;
    Bytes written;
    int code;
  };
  // The reply must be the escaped sum. An echo of the whole block before it is accepted, and 0x95
  // instead of 0x94 gives 7. Unescaped, the block and its plain sum go out raw.
  const std::vector<Case> cases{
      {"escaped, right sum", true, {0x00, 0x94}, onTheWire, 0},
      {"escaped, echo then sum", true, Concat({onTheWire, {0x00, 0x94}}), onTheWire, 0},
      {"escaped, wrong sum", true, {0x00, 0x95}, onTheWire, 7},
      {"plain", false, {sum}, Bytes{0x05, 0x90, 0x7F, sum}, 0},
  };
  for (const auto& test : cases) {
    Connector c(test.incoming);
    std::array<std::uint8_t, 8> answer{};
    EXPECT_EQ(c.connector.TransmitDataBlock(test.escaped, data, answer), test.code) << test.name;
    EXPECT_EQ(c.written, test.written) << test.name;
  }
}

TEST(RawBytes, ReceivedAsTheyComeUntilNoneComesInTime) {
  Connector line({7, 0, 255});
  std::array<std::uint8_t, 8> buffer{};
  // ReceiveBytes returns what is available, up to the span's size; the second call asks for 8 but
  // gets the one byte left, and nothing is ever written.
  EXPECT_EQ(line.connector.ReceiveBytes(std::span<std::uint8_t>(buffer.data(), 2)), 2u);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(line.connector.ReceiveBytes(buffer), 1u);
  EXPECT_EQ(buffer[0], 255);
  EXPECT_TRUE(line.written.empty());
}
