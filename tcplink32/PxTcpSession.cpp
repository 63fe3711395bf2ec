/*
 * Runs the PXTCP exchanges of one request. Send passes a command to the connector's text exchange
 * and records any failing code on the request. DiscoverAdditional uses Send to ask about
 * additional channels according to the description's firmware version, then always hands the
 * description to FinishAdditional.
 */
#include "tcplink32/PxTcpSession.h"

#include <array>

#include "tcplink32/ExportFrame.h"

namespace tcplink {

namespace px = pxtcp;

TPxAnswer TPxSession::Send(std::string_view command) {
  // When the idle gate refuses the connection, nothing is written and the answer is empty with 34.
  if (!PassIdleGate(connector_)) return {{}, px::kShortAnswer};
  TPxAnswer answer{connector_.TextExchange(command), px::kOk};
  // An answer of zero or one character counts as short (34).
  if (answer.text.size() < 2) answer.code = px::kShortAnswer;
  if (!answer.Ok()) request_.SetError(answer.code);
  return answer;
}

int TPxSession::DiscoverAdditional(px::TDevice& device) {
  int code = px::kOk;
  if (device.additionalChannels) {
    device.additionalCount = 0;
    bool askNamed = true;
    // Versions up to 3.99 get no additional channels. Versions 4.00 to 4.09 skip "9 66" and ask
    // for the named channels directly. Later versions ask "9 66" first; kind 2 fills slots 5 to 9
    // with the fixed channels.
    if (device.version <= 3.99) {
      device.additionalChannels = false;
      askNamed = false;
    } else if (device.version > 4.09) {
      const auto kind = Send("9 66");
      askNamed = false;
      if (!kind.Ok()) {
        device.additionalChannels = false;
        code = kind.code;
      } else {
        switch (px::AdditionalKind(kind.text)) {
          case 1: askNamed = true; break;
          case 2:
            device.additionalCount = static_cast<std::int32_t>(px::kFixedAdditional.size());
            for (std::size_t i = 0; i < px::kFixedAdditional.size(); ++i) device.channels[5 + i] = px::kFixedAdditional[i];
            break;
          default: break;
        }
      }
    }
    if (askNamed) {
      std::array<TPxAnswer, 2> answers;
      answers[0] = Send("9 52 53 54");
      if (answers[0].Ok()) answers[1] = Send("9 57 58 59");
      // The second answer is only read when the first exchange succeeded.
      code = answers[0].Ok() ? answers[1].code : answers[0].code;
      if (code != px::kOk) {
        device.additionalChannels = false;
      } else {
        for (const auto& answer : answers) {
          if (const auto channel = px::NamedAdditionalChannel(answer.text)) {
            ++device.additionalCount;
            // The count is raised before indexing, so named channels land in slots 5 and 6 in
            // answer order.
            device.channels[static_cast<std::size_t>(4 + device.additionalCount)] = *channel;
          }
        }
      }
    }
  }
  px::FinishAdditional(device);
  return code;
}

}  // namespace tcplink
