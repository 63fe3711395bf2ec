#pragma once
// The transport connector of one connection: its TCP client, the KTP
// transaction (chunked request and answer in text frames), the raw text and
// HTTP text exchanges, and the QLX, KODRA and Modbus binary exchanges.
// TQlxTpConnector holds the socket, the byte readers and the transaction
// state; TQlxTpMasterConnector prepares the frames of a transaction and owns
// the 1 MiB request and answer buffers of the KTP requests.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "linkcommon/KtpFrame.h"
#include "linkcommon/LinkTrace.h"
#include "tcplink32/TcpClient.h"

namespace tcplink {

inline constexpr int kConnectTimeoutMs = 10000;
inline constexpr int kDefaultReadTimeoutMs = 2000;
inline constexpr int kShortWaitMs = 10;
inline constexpr std::size_t kKtpBufferSize = 1048576;
inline constexpr std::size_t kTextAnswerLimit = 1024;
inline constexpr int kKtpFailedFramesSurvived = 4;
// Answer frames in a row that carry no data while no request data is sent either.
inline constexpr int kKtpStalledFramesLimit = 64;

enum class TConnectorState : std::uint8_t { idle = 0, busy = 1, failed = 2 };

class TQlxTpConnector {
 public:
  explicit TQlxTpConnector(linkcommon::TraceList* trace) : trace_(trace) {}
  virtual ~TQlxTpConnector() = default;
  TQlxTpConnector(const TQlxTpConnector&) = delete;
  TQlxTpConnector& operator=(const TQlxTpConnector&) = delete;

  TTcpClient& Client() { return client_; }
  TConnectorState State() const { return state_; }
  bool ConnectedFlag() const { return connected_; }
  void SetConnectedFlag(bool value) { connected_ = value; }
  // The liveness check: a client that is connected and whose peer has not gone.
  bool Alive();

  // Read time-out for the following exchanges; 0 and 1 leave it unchanged.
  void SetReadTimeout(int milliseconds);
  int ReadTimeout() const { return client_.ReadTimeoutMs(); }

  // Number of answer bytes placed in `answer` (at most `capacity`), 0 on failure.
  std::size_t KtpTransaction(std::int32_t service, std::span<const std::uint8_t> request,
                             std::vector<std::uint8_t>& answer, std::size_t capacity);
  // The answer text, up to 1024 characters; empty after a failure.
  std::string TextExchange(std::string_view text);
  std::string HttpTextExchange(std::string_view text);
  // The answer data; nothing on any failure (state 2).
  std::optional<std::vector<std::uint8_t>> QlxExchange(std::uint8_t command, std::uint8_t address,
                                                       std::span<const std::uint8_t> data);
  std::optional<std::vector<std::uint8_t>> KodraExchange(std::uint8_t command, std::uint8_t subCode,
                                                         std::uint16_t len, std::span<const std::uint8_t> payload);
  std::optional<std::vector<std::uint8_t>> ModbusExchange(std::uint16_t transactionId, std::uint8_t unitId,
                                                          std::span<const std::uint8_t> pdu);

  // Frames written in the current transaction (for diagnosis and tests).
  int TransactionFrames() const { return frameCounter_; }

 protected:
  struct Transaction {
    std::int32_t service = 0;
    std::span<const std::uint8_t> request;
    std::vector<std::uint8_t>* answer = nullptr;
    std::size_t capacity = 0;
    std::int32_t sent = 0;          // request bytes sent
    std::int32_t received = 0;      // answer bytes received
    std::int32_t largestTotal = 0;  // largest t seen in this transaction
    int retries = 0;
    int stalledFrames = 0;  // answer frames in a row without progress
    linkcommon::ktp::ControlCodes outgoing;  // of the frame last written
  };

  // Fills the control codes of the next frame of the transaction.
  virtual void PrepareFrame(Transaction& transaction) = 0;

  std::int32_t PeerChunkLimit() const { return peerChunk_; }

 private:
  void FrameStep(Transaction& transaction);
  bool ReadAnswerFrame(Transaction& transaction, std::int32_t& total, std::int32_t& offset, std::int32_t& count);
  // A character with a deadline; 0 when nothing arrived. Zero bytes are skipped.
  char ReadChar(bool shortWait);
  std::optional<std::uint8_t> ReadRawByte();
  // Every byte waits at most the read time-out, and a whole answer frame at most
  // three read time-outs and 5 s more, so a peer that drips bytes cannot hold a
  // request for hours.
  void StartFrameDeadline();
  int WaitMs(int wanted) const;
  void Trace(std::string line);
  void Pause(std::chrono::milliseconds duration);

  linkcommon::TraceList* trace_;
  TTcpClient client_;
  TConnectorState state_ = TConnectorState::idle;
  bool connected_ = false;
  std::int32_t peerChunk_ = 0;  // the e of the latest answer frame; 0 = none yet
  int frameCounter_ = 0;
  std::chrono::steady_clock::time_point frameDeadline_ = std::chrono::steady_clock::time_point::max();
};

class TQlxTpMasterConnector final : public TQlxTpConnector {
 public:
  using TQlxTpConnector::TQlxTpConnector;

  // A KTP request of the device functions: the request and answer buffers are
  // (re)sized to 1 MiB, the request is copied in and one transaction runs.
  // Returns the answer bytes (empty on failure).
  std::span<const std::uint8_t> Request(std::int32_t service, std::span<const std::uint8_t> request);

 protected:
  void PrepareFrame(Transaction& transaction) override;

 private:
  std::vector<std::uint8_t> requestBuffer_;
  std::vector<std::uint8_t> answerBuffer_;
  std::size_t resultLength_ = 0;
};

}  // namespace tcplink
