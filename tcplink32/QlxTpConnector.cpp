/*
 * Runs the request and answer exchanges of one TCP connection, each over the connector's client. A
 * KTP transaction loops FrameStep until the state leaves busy: PrepareFrame picks the next request
 * chunk, the frame is written, and ReadAnswerFrame checks the answer frame and copies its chunk
 * into the answer buffer. Text, HTTP, QLX, KODRA and Modbus exchanges each write one request and
 * read until the answer ends or times out. All reads share frameDeadline_, which
 * StartFrameDeadline sets before each answer. The state_ field ends idle after success and failed
 * after most failures.
 */
#include "tcplink32/QlxTpConnector.h"

#include <algorithm>
#include <thread>

#include "linkcommon/KodraTcpFrame.h"
#include "linkcommon/LinkText.h"
#include "linkcommon/QlxTcpFrame.h"

namespace tcplink {
namespace {

using Clock = std::chrono::steady_clock;
namespace ktp = linkcommon::ktp;

// The longest HTTP read round; with kHttpReads rounds the answer holds at most 3 * 8192 = 24576
// characters.
constexpr std::size_t kHttpReadLimit = 8192;
constexpr int kHttpReads = 3;
// Checked after each character, so a round ends on the first character that arrives more than 5 s
// after the round began.
constexpr auto kHttpReadDuration = std::chrono::milliseconds(5000);
// Waits after a request is written and before its answer is read; Modbus uses the KODRA pause as
// well.
constexpr auto kQlxPause = std::chrono::milliseconds(1);
constexpr auto kKodraPause = std::chrono::milliseconds(100);

// Clamped at 0, so a deadline already passed gives 0 and not a negative wait.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Example: prefix "QLX >>" and bytes {0x01, 0xAB} give the prefix, a space and the HexByte text of
// 0x01, then a space and the HexByte text of 0xAB.
std::string BytesLine(std::string_view prefix, std::span<const std::uint8_t> bytes) {
  std::string line(prefix);
  for (auto byte : bytes) {
    line.push_back(' ');
    line.append(linkcommon::HexByte(byte));
  }
  return line;
}

}  // namespace

// A null trace list drops every line.
void TQlxTpConnector::Trace(std::string line) {
  if (trace_ != nullptr) trace_->Add(std::move(line));
}

void TQlxTpConnector::Pause(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

// Refreshes connected_ on each call, so ConnectedFlag reports the result of the last check.
bool TQlxTpConnector::Alive() {
  connected_ = client_.Alive();
  return connected_;
}

void TQlxTpConnector::SetReadTimeout(int milliseconds) {
  // Every value of 1 or below leaves the client's time-out unchanged, negatives included.
  if (milliseconds > 1) client_.SetReadTimeoutMs(milliseconds);
}

void TQlxTpConnector::StartFrameDeadline() {
  // Example: with a 2000 ms read time-out, the whole answer must arrive within 3 * 2000 + 5000 =
  // 11000 ms. The 64-bit cast keeps the product from overflowing int.
  frameDeadline_ = Clock::now() + std::chrono::milliseconds(3 * static_cast<std::int64_t>(client_.ReadTimeoutMs()) + 5000);
}

int TQlxTpConnector::WaitMs(int wanted) const {
  // A max() deadline means that no frame limit applies, so the wanted wait passes through.
  // Otherwise the wait shrinks to what is left: wanting 2000 with 700 left gives 700, and a passed
  // deadline gives 0.
  if (frameDeadline_ == Clock::time_point::max()) return wanted;
  return std::min(wanted, RemainingMs(frameDeadline_));
}

char TQlxTpConnector::ReadChar(bool shortWait) {
  // The 10 ms short wait detects the end of a text answer once its first character has come.
  const int wait = WaitMs(shortWait ? kShortWaitMs : client_.ReadTimeoutMs());
  const auto deadline = Clock::now() + std::chrono::milliseconds(wait);
  while (true) {
    const auto byte = client_.ReadByte(RemainingMs(deadline));
    if (!byte) return 0;
    // Zero bytes are skipped but use up the same deadline, so a stream of zeros cannot stretch the
    // wait; a result of 0 always means that nothing usable arrived.
    if (*byte != 0) return static_cast<char>(*byte);
    if (RemainingMs(deadline) == 0) return 0;
  }
}

// Binary frames keep zero bytes, so this reads them raw; only the frame deadline shortens the read
// time-out.
std::optional<std::uint8_t> TQlxTpConnector::ReadRawByte() { return client_.ReadByte(WaitMs(client_.ReadTimeoutMs())); }

// ---- KTP transaction ----

std::size_t TQlxTpConnector::KtpTransaction(std::int32_t service, std::span<const std::uint8_t> request,
                                            std::vector<std::uint8_t>& answer, std::size_t capacity) {
  // A dead connection returns 0 and leaves state_ as it was.
  if (!Alive()) {
    Trace("KTP: no connection");
    return 0;
  }
  Transaction transaction;
  transaction.service = service;
  transaction.request = request;
  transaction.answer = &answer;
  // Clamping to the vector's size keeps the chunk copies in ReadAnswerFrame inside the vector.
  transaction.capacity = std::min(capacity, answer.size());
  frameCounter_ = 0;
  state_ = TConnectorState::busy;
  // Exceptions from encoding, decoding or the client end the transaction as failed, so it returns
  // 0.
  try {
    while (state_ == TConnectorState::busy) FrameStep(transaction);
  } catch (const std::exception& error) {
    Trace(std::string("KTP: ") + error.what());
    state_ = TConnectorState::failed;
  }
  // received is the o + c of the last accepted answer frame.
  return state_ == TConnectorState::idle ? static_cast<std::size_t>(transaction.received) : 0;
}

void TQlxTpConnector::FrameStep(Transaction& transaction) {
  state_ = TConnectorState::busy;
  ++frameCounter_;
  PrepareFrame(transaction);
  const auto& codes = transaction.outgoing;
  // The request chunk starts at o and has c bytes; c is 0 once the whole request has been sent.
  const auto chunk = transaction.request.subspan(static_cast<std::size_t>(codes.o), static_cast<std::size_t>(codes.c));
  const std::string frame = ktp::EncodeFrame(codes, chunk);
  Trace("KTP >> " + frame.substr(0, frame.size() - 1));
  if (!client_.Write(frame)) {
    Trace("KTP: write failed");
    state_ = TConnectorState::failed;
    return;
  }
  std::int32_t total = 0, offset = 0, count = 0;
  if (!ReadAnswerFrame(transaction, total, offset, count)) {
    // A good answer resets retries, so the fifth bad answer in a row fails the transaction:
    // retries counts 1 to 4 over the first four bad answers.
    if (transaction.retries >= kKtpFailedFramesSurvived) {
      state_ = TConnectorState::failed;
    } else {
      ++transaction.retries;
    }
    return;
  }
  transaction.retries = 0;
  // Example: a 10-byte request that is fully sent and an answer frame with t=5, o=0, c=5 end the
  // transaction as idle.
  if (offset + count == total && transaction.sent == static_cast<std::int32_t>(transaction.request.size())) {
    state_ = TConnectorState::idle;
    return;
  }
  // A peer that keeps announcing answer bytes without ever sending one would
  // hold the transaction for good: frames that move neither the request nor
  // the answer on are counted and capped.
  if (codes.c > 0 || count > 0) {
    // Example: 64 frames in a row with c=0 in both directions fail the transaction.
    transaction.stalledFrames = 0;
  } else if (++transaction.stalledFrames >= kKtpStalledFramesLimit) {
    Trace("KTP: " + std::to_string(transaction.stalledFrames) + " answer frames in a row made no progress");
    state_ = TConnectorState::failed;
  }
}

bool TQlxTpConnector::ReadAnswerFrame(Transaction& transaction, std::int32_t& total, std::int32_t& offset,
                                      std::int32_t& count) {
  // One deadline covers every character of this answer frame.
  StartFrameDeadline();
  ktp::FrameScanner scanner;
  ktp::FrameScanner::Status status = ktp::FrameScanner::Status::needMore;
  while (status == ktp::FrameScanner::Status::needMore) {
    const char c = ReadChar(false);
    if (c == 0) {
      Trace("KTP: answer frame timed out");
      return false;
    }
    status = scanner.Feed(c);
  }
  if (status == ktp::FrameScanner::Status::failed) {
    Trace("KTP: " + scanner.Failure());
    return false;
  }
  Trace("KTP << [" + scanner.Body());
  const auto result = ktp::DecodeBody(scanner.Body());
  if (!result.frame) {
    Trace("KTP: " + result.failure);
    return false;
  }
  const auto& codes = result.frame->codes;
  // A nonzero a is the peer's error code.
  if (codes.a != 0) {
    Trace("KTP: peer reports error " + std::to_string(codes.a));
    return false;
  }
  if (codes.t < 0 || static_cast<std::size_t>(codes.t) > transaction.capacity) {
    Trace("KTP: answer length " + std::to_string(codes.t) + " exceeds the answer buffer");
    return false;
  }
  // t may grow between frames of one transaction but never shrink.
  if (codes.t < transaction.largestTotal) {
    Trace("KTP: answer length shrank");
    return false;
  }
  transaction.largestTotal = codes.t;
  // The answer must start at the r that was asked for, which is the count received so far, so
  // chunks arrive in order and without gaps.
  if (codes.o != transaction.outgoing.r) {
    Trace("KTP: answer offset " + std::to_string(codes.o) + " where " + std::to_string(transaction.outgoing.r) +
          " was asked for");
    return false;
  }
  if (codes.m != transaction.service) {
    Trace("KTP: answer to service " + std::to_string(codes.m));
    return false;
  }
  // The bound is checked on the decoded data size, while received below is advanced by c.
  if (codes.o < 0 || static_cast<std::size_t>(codes.o) + result.frame->data.size() > transaction.capacity) {
    Trace("KTP: answer chunk outside the answer buffer");
    return false;
  }
  std::copy(result.frame->data.begin(), result.frame->data.end(),
            transaction.answer->begin() + static_cast<std::ptrdiff_t>(codes.o));
  transaction.received = codes.o + codes.c;
  // An answer frame without e sets the limit back to the default chunk.
  peerChunk_ = codes.e;
  total = codes.t;
  offset = codes.o;
  count = codes.c;
  return true;
}

void TQlxTpMasterConnector::PrepareFrame(Transaction& transaction) {
  auto& codes = transaction.outgoing;
  const auto length = static_cast<std::int32_t>(transaction.request.size());
  // Example: length 100, sent 60 and limit 32 give c=32 and sent 92; the next frame carries 8, and
  // later frames carry 0.
  const std::int32_t limit = PeerChunkLimit() > 0 ? PeerChunkLimit() : ktp::kMaxChunk;
  codes = ktp::ControlCodes{};
  codes.m = transaction.service;
  codes.t = length;
  codes.o = transaction.sent;
  codes.c = std::min(length - codes.o, limit);
  // Advertises kMaxChunk as the chunk size this side accepts.
  codes.e = ktp::kMaxChunk;
  // Asks the peer to continue the answer from the bytes already received.
  codes.r = transaction.received;
  transaction.sent = codes.o + codes.c;
}

std::span<const std::uint8_t> TQlxTpMasterConnector::Request(std::int32_t service,
                                                             std::span<const std::uint8_t> request) {
  // Both buffers are zero-filled to 1 MiB on every call; any request beyond 1 MiB is cut off.
  requestBuffer_.assign(kKtpBufferSize, 0);
  answerBuffer_.assign(kKtpBufferSize, 0);
  const std::size_t length = std::min(request.size(), kKtpBufferSize);
  std::copy_n(request.begin(), length, requestBuffer_.begin());
  resultLength_ = KtpTransaction(service, std::span(requestBuffer_).first(length), answerBuffer_, kKtpBufferSize);
  // The span points into answerBuffer_ and stays valid only until the next Request.
  return std::span<const std::uint8_t>(answerBuffer_).first(resultLength_);
}

// ---- Text exchanges ----

std::string TQlxTpConnector::TextExchange(std::string_view text) {
  state_ = TConnectorState::busy;
  std::string answer;
  Trace("TEXT >> " + std::string(text));
  StartFrameDeadline();
  if (!client_.Write(text)) {
    Trace("TEXT: write failed");
    // A failed write returns an empty answer with state idle, not failed.
    state_ = TConnectorState::idle;
    return answer;
  }
  // The first character waits the full read time-out and later ones only 10 ms, so the answer ends
  // at the first gap, at 1024 characters or at the frame deadline.
  for (char c = ReadChar(false); c != 0; c = ReadChar(true)) {
    answer.push_back(c);
    if (answer.size() >= kTextAnswerLimit) break;
  }
  Trace("TEXT << " + answer);
  state_ = TConnectorState::idle;
  return answer;
}

std::string TQlxTpConnector::HttpTextExchange(std::string_view text) {
  state_ = TConnectorState::busy;
  std::string answer;
  frameDeadline_ = Clock::time_point::max();  // each of its reads has its own 5 s limit
  if (!client_.Write(text)) {
    Trace("HTTP: write failed");
    state_ = TConnectorState::idle;
    return answer;
  }
  // At most three rounds; the loop stops on an empty round or once the whole answer holds
  // "</html>".
  for (int read = 0; read < kHttpReads; ++read) {
    const auto started = Clock::now();
    std::string part;
    for (char c = ReadChar(false); c != 0; c = ReadChar(true)) {
      part.push_back(c);
      if (part.size() >= kHttpReadLimit || part.find("</html>") != std::string::npos ||
          Clock::now() - started > kHttpReadDuration)
        break;
    }
    answer += part;
    // Searching the whole answer also finds a tag that is split across two rounds.
    if (part.empty() || answer.find("</html>") != std::string::npos) break;
  }
  state_ = TConnectorState::idle;
  return answer;
}

// ---- Binary exchanges ----

std::optional<std::vector<std::uint8_t>> TQlxTpConnector::QlxExchange(std::uint8_t command, std::uint8_t address,
                                                                      std::span<const std::uint8_t> data) {
  state_ = TConnectorState::busy;
  const auto frame = linkcommon::qlxtcp::EncodeRequest(address, command, data);
  Trace(BytesLine("QLX >>", frame));
  if (!client_.Write(frame)) {
    Trace("QLX: write failed");
    state_ = TConnectorState::failed;
    return std::nullopt;
  }
  Pause(kQlxPause);
  // The deadline starts after the pause, so the pause does not count against the answer.
  StartFrameDeadline();
  linkcommon::qlxtcp::AnswerReader reader(command);
  std::vector<std::uint8_t> received;
  auto status = linkcommon::qlxtcp::AnswerReader::Status::needMore;
  while (status == linkcommon::qlxtcp::AnswerReader::Status::needMore) {
    const auto byte = ReadRawByte();
    if (!byte) {
      // The trace shows the bytes that had arrived before the time-out.
      Trace(BytesLine("QLX << (timed out)", received));
      state_ = TConnectorState::failed;
      return std::nullopt;
    }
    received.push_back(*byte);
    status = reader.Feed(*byte);
  }
  Trace(BytesLine("QLX <<", received));
  if (status == linkcommon::qlxtcp::AnswerReader::Status::failed) {
    Trace("QLX: " + reader.Failure());
    state_ = TConnectorState::failed;
    return std::nullopt;
  }
  state_ = TConnectorState::idle;
  // The reader decides where the answer ends, from the request's command.
  return reader.Data();
}

std::optional<std::vector<std::uint8_t>> TQlxTpConnector::KodraExchange(std::uint8_t command, std::uint8_t subCode,
                                                                        std::uint16_t len,
                                                                        std::span<const std::uint8_t> payload) {
  state_ = TConnectorState::busy;
  const auto frame = linkcommon::kodratcp::EncodeRequest(command, subCode, 0, len, payload);
  Trace(BytesLine("KODRA >>", frame));
  if (!client_.Write(frame)) {
    state_ = TConnectorState::failed;
    return std::nullopt;
  }
  // A failed write here sets failed without a trace line, unlike QlxExchange.
  Pause(kKodraPause);
  StartFrameDeadline();
  linkcommon::kodratcp::AnswerReader reader;
  auto status = linkcommon::kodratcp::AnswerReader::Status::needMore;
  while (status == linkcommon::kodratcp::AnswerReader::Status::needMore) {
    const auto byte = ReadRawByte();
    if (!byte) {
      Trace("KODRA: answer timed out");
      state_ = TConnectorState::failed;
      return std::nullopt;
    }
    status = reader.Feed(*byte);
  }
  if (status == linkcommon::kodratcp::AnswerReader::Status::failed) {
    Trace("KODRA: " + reader.Failure());
    state_ = TConnectorState::failed;
    return std::nullopt;
  }
  state_ = TConnectorState::idle;
  return reader.Payload();
}

std::optional<std::vector<std::uint8_t>> TQlxTpConnector::ModbusExchange(std::uint16_t transactionId,
                                                                         std::uint8_t unitId,
                                                                         std::span<const std::uint8_t> pdu) {
  state_ = TConnectorState::busy;
  const auto frame = linkcommon::modbus::EncodeRequest(transactionId, unitId, pdu);
  Trace(BytesLine("MODBUS >>", frame));
  if (!client_.Write(frame)) {
    state_ = TConnectorState::failed;
    return std::nullopt;
  }
  Pause(kKodraPause);
  StartFrameDeadline();
  // The reader gets the request's transaction id and unit id along with the answer bytes.
  linkcommon::modbus::AnswerReader reader(transactionId, unitId);
  auto status = linkcommon::modbus::AnswerReader::Status::needMore;
  std::vector<std::uint8_t> received;
  while (status == linkcommon::modbus::AnswerReader::Status::needMore) {
    const auto byte = ReadRawByte();
    if (!byte) {
      Trace("MODBUS: answer timed out");
      state_ = TConnectorState::failed;
      return std::nullopt;
    }
    received.push_back(*byte);
    status = reader.Feed(*byte);
  }
  Trace(BytesLine("MODBUS <<", received));
  // A failed status comes from the reader, after every received byte has been traced.
  if (status == linkcommon::modbus::AnswerReader::Status::failed) {
    Trace("MODBUS: " + reader.Failure());
    state_ = TConnectorState::failed;
    return std::nullopt;
  }
  state_ = TConnectorState::idle;
  return reader.Pdu();
}

}  // namespace tcplink
