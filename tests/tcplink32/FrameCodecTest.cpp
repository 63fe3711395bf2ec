// The pure frame codecs of the network link: KTP text frames, Base64, CRC-32,
// the QLX frame over TCP, the KODRA frame over TCP and Modbus MBAP.

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "linkcommon/KodraTcpFrame.h"
#include "linkcommon/KtpFrame.h"
#include "linkcommon/KtpResponder.h"
#include "linkcommon/QlxTcpFrame.h"

namespace ktp = linkcommon::ktp;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Feeds characters one at a time and stops at the first status other than needMore, so nothing
// after a finished or failed frame is fed. Text that runs out, or empty text, gives needMore.
ktp::FrameScanner::Status ScanAll(ktp::FrameScanner& scanner, std::string_view text) {
  auto status = ktp::FrameScanner::Status::needMore;
  for (char c : text) {
    status = scanner.Feed(c);
    if (status != ktp::FrameScanner::Status::needMore) break;
  }
  return status;
}

// The body of a well-formed frame (between '[' and '#').
std::string Body(const ktp::ControlCodes& codes, const Bytes& data) {
  const std::string frame = ktp::EncodeFrame(codes, data);
  // Drops the leading '[' and the last two characters, '#' and LF, so the frame
  // [m2e2000v1:]65fe982e# plus LF leaves m2e2000v1:]65fe982e.
  return frame.substr(1, frame.size() - 3);
}

std::string WithCheck(const std::string& checked) {
  // The result is a body as DecodeBody takes it: the checked text, then ']' and eight lowercase
  // hex digits of its CRC-32. The buffer holds those eight digits and the NUL.
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", ktp::Crc32(checked));
  return checked + "]" + digits;
}

}  // namespace

TEST(KtpFrame, FirstFrameOfAServiceTwoRequestCarriesItsCheckDigits) {
  ktp::ControlCodes codes;
  codes.m = 2;
  codes.e = 2000;
  // v1 appears though only m and e were set, and the codes left at zero are absent.
  EXPECT_EQ(ktp::EncodeFrame(codes, {}), "[m2e2000v1:]65fe982e#\n");
}

TEST(KtpFrame, HeaderCodesInOrderAndZeroesLeftOutExceptV) {
  ktp::ControlCodes codes{.m = 3, .t = 4500, .c = 2000, .o = 2000, .r = 7, .e = 2000, .a = 0, .v = 1};
  const auto frame = ktp::EncodeFrame(codes, Bytes(2000, 0xAB));
  // rfind at position 0 checks a prefix: the letters come in the order m t c o r e a v, with a
  // left out as zero.
  EXPECT_EQ(frame.rfind("[m3t4500c2000o2000r7e2000v1:", 0), 0u);
  ktp::ControlCodes service0;
  service0.e = 2000;
  service0.v = 1;
  // With m zero as well, only e and v come before the ':'.
  EXPECT_EQ(ktp::EncodeFrame(service0, {}).substr(0, 10), "[e2000v1:]");
}

TEST(KtpBase64, PaddingAndUrlSafeAlphabet) {
  struct Case {
    Bytes bytes;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{0xFB}, "-w=="},
      {{0xFB, 0xFF}, "-_8="},
      {{0xFB, 0xFF, 0xBF}, "-_-_"},
      {{'a', 'b', 'c', 'd'}, "YWJjZA=="},
  };
  for (const auto& c : cases) {
    // For 0xFB the bits 111110 and 11 padded to 110000 give 62 and 48, which the URL-safe alphabet
    // writes as '-' and 'w', followed by two '=' for the missing bytes. The empty case is only
    // encoded, since decoding empty text is refused.
    EXPECT_EQ(ktp::Base64Encode(c.bytes), c.text);
    if (!c.text.empty()) {
      EXPECT_EQ(ktp::Base64Decode(c.text), c.bytes) << c.text;
    }
  }
}

TEST(KtpBase64, LengthNotAMultipleOfFourOrShorterThanFourIsRefused) {
  // Texts of 0, 2, 5 and 6 characters are each refused; below, '9' is 61 in the alphabet, so both
  // texts must decode alike.
  for (std::string_view text : {"", "QQ", "QUJD=", "QUJDRA"}) EXPECT_FALSE(ktp::Base64Decode(text)) << text;
  // a character outside the alphabet decodes as the value 61
  EXPECT_EQ(ktp::Base64Decode("9999"), ktp::Base64Decode("9*99"));
}

TEST(KtpFrame, DecodesAnAnswerWithUpperCaseCheckDigits) {
  ktp::ControlCodes codes{.m = 2, .t = 3, .c = 3, .o = 0, .r = 0, .e = 700, .a = 0, .v = 1};
  std::string body = Body(codes, {1, 2, 3});
  // Only the last eight characters, the check digits, are made upper case; the codes and data stay
  // as encoded.
  for (auto i = body.size() - 8; i < body.size(); ++i) body[i] = static_cast<char>(std::toupper(body[i]));
  const auto result = ktp::DecodeBody(body);
  ASSERT_TRUE(result.frame) << result.failure;
  EXPECT_EQ(result.frame->codes.e, 700);
  EXPECT_EQ(result.frame->data, (Bytes{1, 2, 3}));
}

TEST(KtpFrame, ScannerRefusesCharactersOutsideTheAlphabetAndRepeatedMarks) {
  // A space, '+', '/', a second ':', a second ']' and a line feed inside the frame each make the
  // scanner fail.
  for (std::string_view text : {"[m2 :]", "[m2:QQ+A]", "[m2:QQ/A]", "[m2::]", "[m2:]]", "[m2\n:"}) {
    ktp::FrameScanner scanner;
    EXPECT_EQ(ScanAll(scanner, text), ktp::FrameScanner::Status::failed) << text;
  }
  ktp::FrameScanner scanner;
  // Noise before the '[' is skipped; Body holds what lay between '[' and '#'.
  EXPECT_EQ(ScanAll(scanner, "noise[m2v1:]0123abcd#"), ktp::FrameScanner::Status::complete);
  EXPECT_EQ(scanner.Body(), "m2v1:]0123abcd");
}

TEST(KtpFrame, ScannerBoundsWhatItSkipsAndWhatItStores) {
  ktp::FrameScanner skipping;
  // One character more than kMaxFrameChars without a '[' fails, so skipping is bounded; the same
  // count after a '[' fails, so storing is bounded.
  EXPECT_EQ(ScanAll(skipping, std::string(ktp::kMaxFrameChars + 1, 'x')), ktp::FrameScanner::Status::failed);
  ktp::FrameScanner endless;
  EXPECT_EQ(ScanAll(endless, "[" + std::string(ktp::kMaxFrameChars + 1, 'A')), ktp::FrameScanner::Status::failed);
}

TEST(KtpFrame, BodiesThatFailTheirChecks) {
  const std::string good = Body({.m = 2, .t = 2, .c = 2, .o = 0, .r = 0, .e = 0, .a = 0, .v = 1}, {7, 8});
  std::string badCheck = good;
  // Flips the last check digit between '0' and '1', so it always differs from the right one.
  badCheck.back() = badCheck.back() == '0' ? '1' : '0';
  struct Case {
    std::string name;
    std::string body;
  } cases[] = {
      {"check differs", badCheck},
      {"seven check digits", good.substr(0, good.size() - 1)},
      {"no colon", WithCheck("m2c0")},
      {"c disagrees with the data", WithCheck("m2t2c1v1:BwgA")},
      {"data not a multiple of 4", WithCheck("m2t2c2v1:Bwg")},
      {"empty data with c", WithCheck("m2t2c2v1:")},
      {"upper-case code letter", WithCheck("M2v1:")},
      {"absurd control number", WithCheck("m99999999999v1:")},
      {"data too long", WithCheck("c11250v1:" + std::string(15004, 'A'))},
  };
  // Each case must yield no frame; the cases built with WithCheck carry a right CRC, so they fail
  // on their content alone.
  for (const auto& c : cases) EXPECT_FALSE(ktp::DecodeBody(c.body).frame) << c.name;
}

TEST(KtpFrame, UnknownLettersAreSkippedWithTheirNumber) {
  // x77 and q9 use letters the decoder does not know; their numbers are skipped, and m and v still
  // come through.
  const auto result = ktp::DecodeBody(WithCheck("m5x77t0q9v1:"));
  ASSERT_TRUE(result.frame) << result.failure;
  EXPECT_EQ(result.frame->codes.m, 5);
  EXPECT_EQ(result.frame->codes.v, 1);
}

TEST(KtpResponder, AnswersInChunksFromTheOffsetAsked) {
  ktp::Responder responder(700);
  Bytes answer(1500);
  // iota over uint8_t wraps, so byte i holds i mod 256.
  std::iota(answer.begin(), answer.end(), std::uint8_t{0});
  const auto handler = [&](std::int32_t service, std::span<const std::uint8_t> request) {
    EXPECT_EQ(service, 2);
    EXPECT_TRUE(request.empty());
    return answer;
  };
  ktp::DecodedFrame request{.codes = {.m = 2, .t = 0, .c = 0, .o = 0, .r = 0, .e = 2000, .a = 0, .v = 1}, .data = {}};
  // The first request (r 0) gets t, the whole answer's 1500 bytes, and a first chunk of c 700.
  auto chunk = responder.OnRequest(request, handler);
  EXPECT_EQ(chunk.codes.t, 1500);
  EXPECT_EQ(chunk.codes.c, 700);
  // Asking from r 1400 gives the chunk at o 1400 with the remaining 1500 - 1400 = 100 bytes, whose
  // first holds 1400 mod 256 = 120.
  request.codes.r = 1400;
  chunk = responder.OnRequest(request, handler);
  EXPECT_EQ(chunk.codes.o, 1400);
  EXPECT_EQ(chunk.codes.c, 100);
  EXPECT_EQ(chunk.data.front(), static_cast<std::uint8_t>(1400 & 0xFF));
}

TEST(QlxTcpAnswer, ChecksMarkCommandAndChecksum) {
  const auto good = linkcommon::qlxtcp::EncodeAnswer(0x03, Bytes{0x10, 0x00, 0xFE, 0xFF});
  auto bad = [&](std::size_t index, std::uint8_t value) {
    Bytes frame = good;
    frame[index] = value;
    return frame;
  };
  // the mark changed and the check byte fixed so that the checksum is right again
  Bytes wrongMark = bad(2, 0x2B);
  wrongMark[wrongMark.size() - 2] = static_cast<std::uint8_t>(wrongMark[wrongMark.size() - 2] - 1);
  struct Case {
    std::string name;
    Bytes frame;
    bool ok;
  } cases[] = {
      {"good", good, true},
      {"third byte not 0x2A with a right checksum", wrongMark, false},
      {"no STX", bad(0, 0x05), false},
      {"other command", bad(3, 0x04), false},
      {"checksum", bad(good.size() - 2, 0x00), false},
      {"closing byte not checked", bad(good.size() - 1, 0x77), true},
  };
  for (const auto& c : cases) {
    linkcommon::qlxtcp::AnswerReader reader(0x03);
    auto status = linkcommon::qlxtcp::AnswerReader::Status::needMore;
    // A case counts as good only when the reader reports complete; its data must then be the four
    // payload bytes.
    for (auto byte : c.frame)
      if ((status = reader.Feed(byte)) != linkcommon::qlxtcp::AnswerReader::Status::needMore) break;
    EXPECT_EQ(status == linkcommon::qlxtcp::AnswerReader::Status::complete, c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(reader.Data(), (Bytes{0x10, 0x00, 0xFE, 0xFF})) << c.name;
    }
  }
}

TEST(KodraTcpFrame, RequestLayoutAndItsCrc) {
  EXPECT_EQ(linkcommon::kodratcp::Crc16CcittFalse(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x29B1);
  const auto frame = linkcommon::kodratcp::EncodeRequest(0x21, 0x05, 0, 8, Bytes{0xAA, 0xBB});
  ASSERT_EQ(frame.size(), 28u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), (Bytes{0x0C, 0x00, 0xE7, 0x1A, 16, 0, 0, 0}));
  // The CRC covers the first eight bytes and is stored low byte first at 8 and 9.
  const auto crc = linkcommon::kodratcp::Crc16CcittFalse(std::span(frame).first(8));
  EXPECT_EQ(frame[8], crc & 0xFF);
  EXPECT_EQ(frame[9], crc >> 8);
  EXPECT_EQ(Bytes(frame.begin() + 12, frame.begin() + 26),
            (Bytes{0x68, 8, 0, 8, 0, 0x68, 0x14, 0xFF, 0x21, 0x05, 0x00, 0x00, 0xAA, 0xBB}));
  // The checksum is the low byte of the sum of the eight bytes after the second 0x68, and 0x16
  // closes the frame.
  const unsigned sum = std::accumulate(frame.begin() + 18, frame.begin() + 26, 0u);
  EXPECT_EQ(frame[26], sum & 0xFF);
  EXPECT_EQ(frame[27], 0x16);
}

TEST(KodraTcpFrame, AnswerOfLengthSixCarriesNoPayload) {
  Bytes answer{0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x68, 6, 0, 6, 0, 0x68, 1, 2, 3, 4, 5, 6};
  answer.push_back(21);  // 1 + 2 + ... + 6
  answer.push_back(0x16);
  // The CRC is filled in last; it covers bytes 0 to 7 only, so writing bytes 8 and 9 does not
  // change it.
  const auto crc = linkcommon::kodratcp::Crc16CcittFalse(std::span(answer).first(8));
  answer[8] = static_cast<std::uint8_t>(crc & 0xFF);
  answer[9] = static_cast<std::uint8_t>(crc >> 8);
  linkcommon::kodratcp::AnswerReader reader;
  auto status = linkcommon::kodratcp::AnswerReader::Status::needMore;
  for (auto byte : answer) status = reader.Feed(byte);
  EXPECT_EQ(status, linkcommon::kodratcp::AnswerReader::Status::complete);
  EXPECT_TRUE(reader.Payload().empty());
}

TEST(ModbusMbap, RequestHeaderAndAnswerPdu) {
  // MBAP header: transaction 0x1234, protocol 0, then length 6, counting unit 7 and the five PDU
  // bytes.
  EXPECT_EQ(linkcommon::modbus::EncodeRequest(0x1234, 7, Bytes{0x03, 0x00, 0x10, 0x00, 0x02}),
            (Bytes{0x12, 0x34, 0, 0, 0, 6, 7, 0x03, 0x00, 0x10, 0x00, 0x02}));
  linkcommon::modbus::AnswerReader reader(0x1234, 7);
  auto status = linkcommon::modbus::AnswerReader::Status::needMore;
  // Length 5 counts the unit and four PDU bytes; Pdu returns those four without the unit.
  for (auto byte : Bytes{0x12, 0x34, 0, 0, 0, 5, 7, 0x03, 0x02, 0x01, 0x02}) status = reader.Feed(byte);
  EXPECT_EQ(status, linkcommon::modbus::AnswerReader::Status::complete);
  EXPECT_EQ(reader.Pdu(), (Bytes{0x03, 0x02, 0x01, 0x02}));
}

TEST(KodraTcpFrame, BadAnswersFailWithAReason) {
  // Each case changes one byte of a good answer so that a check fails, and the reader must give a
  // reason.
  const Bytes good = linkcommon::kodratcp::EncodeAnswer(linkcommon::kodra::Frame{255, 0x14, 66, 3, 0, {1, 2, 3}});
  struct Case {
    const char* name;
    std::function<void(Bytes&)> change;
  };
  const std::vector<Case> cases{
      {"wrong first byte", [](Bytes& b) { b[0] = 0x0D; }},
      {"wrong CRC-16", [](Bytes& b) { b[9] ^= 0x01; }},
      {"no 0x68 after the header", [](Bytes& b) { b[12] = 0x69; }},
      {"length below 6", [](Bytes& b) { b[13] = 5; }},
      {"length too long", [](Bytes& b) { b[14] = 0x10; }},
      {"wrong checksum", [](Bytes& b) { b[b.size() - 2] ^= 0x01; }},
  };
  for (const auto& c : cases) {
    Bytes answer = good;
    c.change(answer);
    linkcommon::kodratcp::AnswerReader reader;
    auto status = linkcommon::kodratcp::AnswerReader::Status::needMore;
    for (auto byte : answer)
      if ((status = reader.Feed(byte)) != linkcommon::kodratcp::AnswerReader::Status::needMore) break;
    EXPECT_EQ(status, linkcommon::kodratcp::AnswerReader::Status::failed) << c.name;
    EXPECT_FALSE(reader.Failure().empty()) << c.name;
  }
  // The unchanged answer completes, so the failures above come from the changed bytes.
  linkcommon::kodratcp::AnswerReader reader;
  auto status = linkcommon::kodratcp::AnswerReader::Status::needMore;
  for (auto byte : good) status = reader.Feed(byte);
  EXPECT_EQ(status, linkcommon::kodratcp::AnswerReader::Status::complete);
  EXPECT_EQ(reader.Payload(), (Bytes{1, 2, 3}));
}

TEST(ModbusMbap, AnswersOfAnotherTransactionUnitOrSizeFail) {
  struct Case {
    const char* name;
    Bytes answer;
    bool complete;
  };
  const std::vector<Case> cases{
      {"right", {0x00, 0x05, 0, 0, 0, 3, 1, 0x06, 0x00}, true},
      {"unit only", {0x00, 0x05, 0, 0, 0, 1, 1}, true},
      {"other transaction", {0x00, 0x06, 0, 0, 0, 3, 1, 0x06, 0x00}, false},
      {"other unit", {0x00, 0x05, 0, 0, 0, 3, 2, 0x06, 0x00}, false},
      {"protocol 1", {0x00, 0x05, 0, 1, 0, 3, 1, 0x06, 0x00}, false},
      {"length 0", {0x00, 0x05, 0, 0, 0, 0}, false},
      {"length 255", {0x00, 0x05, 0, 0, 0, 255}, false},
  };
  for (const auto& c : cases) {
    // Expects transaction 5 and unit 1; the failing cases change one of these, the protocol or the
    // length.
    linkcommon::modbus::AnswerReader reader(5, 1);
    auto status = linkcommon::modbus::AnswerReader::Status::needMore;
    // A length of 1 holds only the unit and still completes. Lengths 0 and 255 fail on the header
    // alone, since those answers end after six bytes.
    for (auto byte : c.answer)
      if ((status = reader.Feed(byte)) != linkcommon::modbus::AnswerReader::Status::needMore) break;
    EXPECT_EQ(status, c.complete ? linkcommon::modbus::AnswerReader::Status::complete
                                 : linkcommon::modbus::AnswerReader::Status::failed)
        << c.name;
  }
}
