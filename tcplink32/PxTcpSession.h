#pragma once
// The exchanges of one PXTCP request on its connection: a command written as
// it is, the answer read until the device falls silent (at most 1024
// characters, each byte within the read time-out), and the questions about
// additional channels that some PX5 firmware answers.

#include <string>
#include <string_view>

#include "tcplink32/ConnectionTable.h"
#include "tcplink32/PxTcpProtocol.h"

namespace tcplink {

struct TPxAnswer {
  std::string text;
  int code = 0;  // 0, 34 for an answer of fewer than two characters or a busy connection, 32 when it broke
  bool Ok() const { return code == 0; }
};

class TPxSession {
 public:
  TPxSession(TRequest& request, TQlxTpConnector& connector) : request_(request), connector_(connector) {}

  TPxAnswer Send(std::string_view command);

  // Asks the device for its additional channels when the description says it
  // may have some, and completes the description. Returns 0 or the code of an
  // exchange that failed (the description then has no additional channels).
  int DiscoverAdditional(pxtcp::TDevice& device);

 private:
  TRequest& request_;
  TQlxTpConnector& connector_;
};

}  // namespace tcplink
