/*
 * Runs one log request on its own thread. The constructor marks the object running and starts
 * Body, which lowers its priority, sends request 6 with the log number and splits the answer into
 * hex lines of bytesPerLine_ bytes. Lines are filled before state_ turns to kDone, so a caller
 * that sees Finished reads complete lines; the destructor joins.
 */
#include "tcplink32/CommThread.h"

#include <sys/resource.h>

#include "tcplink32/AnswerDecoders.h"
#include "tcplink32/QlxTpConnector.h"

namespace tcplink {

TCommThread::TCommThread(TQlxTpMasterConnector& connector, std::int32_t logNumber, std::size_t bytesPerLine)
    : connector_(&connector), logNumber_(logNumber), bytesPerLine_(bytesPerLine == 0 ? 16 : bytesPerLine) {
  // state_ is set before the thread starts, so State never reads 0 after construction.
  state_ = kRunning;
  thread_ = std::thread([this] { Body(); });
}

TCommThread::~TCommThread() {
  if (thread_.joinable()) thread_.join();
}

void TCommThread::Body() {
  // Idle priority is best-effort: a refusal leaves the thread as it is.
  (void)::setpriority(PRIO_PROCESS, 0, 19);
  progress_ = 0;
  try {
    connector_->SetReadTimeout(5000);
    // Log number low byte first, then 1 and 0.
    const std::uint8_t request[] = {static_cast<std::uint8_t>(logNumber_ & 0xFF),
                                    static_cast<std::uint8_t>((logNumber_ >> 8) & 0xFF), 1, 0};
    const auto answer = connector_->Request(6, request);
    // The last line carries the remainder, e.g. 40 bytes at 16 per line give lines of 16, 16 and 8
    // bytes.
    for (std::size_t pos = 0; pos < answer.size(); pos += bytesPerLine_)
      lines_.push_back(HexLine(answer.subspan(pos, std::min(bytesPerLine_, answer.size() - pos))));
    // The read timeout is set to 2000 only when the request succeeded.
    connector_->SetReadTimeout(2000);
  } catch (...) {
    lines_.clear();  // a failed read delivers nothing
  }
  // Progress reaches 100 on success and on failure alike; a failure shows only as empty Lines.
  progress_ = 100;
  state_ = kDone;
}

}  // namespace tcplink
