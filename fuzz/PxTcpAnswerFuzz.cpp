// Arbitrary bytes as the answers of a PXTCP device: the first byte picks the
// option and the dialog page, the rest is split at the byte 0x1E into the
// answers of consecutive commands. They go through every decoder of the PXTCP
// requests: identification and description, additional channels, values
// conversion, status, the mask request text, and the settings pages' reads and writes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tcplink32/PxTcpDialog.h"
#include "tcplink32/PxTcpProtocol.h"

namespace px = tcplink::pxtcp;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int option = data[0] % 5;  // 4 is outside the options
  const int section = data[0];
  std::vector<std::string> answers(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0x1E) answers.emplace_back();
    else answers.back().push_back(static_cast<char>(data[i]));
  }
  const auto answer = [&](std::size_t i) { return i < answers.size() ? answers[i] : std::string(); };

  px::TDevice device;
  if (const auto fields = px::QuotedTriple(answer(0))) {
    if (px::Describe((*fields)[0], (*fields)[2], option, device) == px::kOk) {
      device.additionalCount = 0;
      if (px::AdditionalKind(answer(1)) == 1) {
        for (std::size_t i = 2; i < 4; ++i) {
          if (const auto channel = px::NamedAdditionalChannel(answer(i))) {
            ++device.additionalCount;
            device.channels[static_cast<std::size_t>(4 + device.additionalCount)] = *channel;
          }
        }
      }
      px::FinishAdditional(device);
    }
  }
  (void)px::ConvertValues(device, answer(4), option);
  (void)px::StateOfAnswer(answer(5));
  for (std::size_t i = 0; i < device.channels.size(); ++i) (void)px::ChannelLines(device.channels[i]);

  px::TDevice fromRequest;
  const std::string request = answer(6) + "\r";
  if (px::RequestDescribesDevice(request)) {
    (void)px::DescribeFromRequest(request, option, fromRequest);
    (void)px::ConvertValues(fromRequest, answer(4), option);
  }

  std::size_t next = 7;
  const px::TExchange exchange = [&](const std::string&) -> std::optional<std::string> {
    if (next >= answers.size()) return std::nullopt;
    return answers[next++];
  };
  px::TDialogState state;
  state.relayChannel = data[0] % 13;
  state.analogMode = data[0] % 3;
  for (const char* identity : {"LU41 V2.10", "LU6111 1.00", "PX51 V2.60", "PX52 V1.00"}) {
    const auto dialogDevice = px::DialogDeviceOf(identity);
    (void)px::ReadSection(dialogDevice, section, state, exchange);
    (void)px::WriteSection(dialogDevice, section, answer(6), state, exchange);
    (void)px::ElementList(dialogDevice, section, state);
    (void)px::OptionList(dialogDevice, section, state);
    (void)px::RangeList(dialogDevice, section, state);
  }
  (void)px::DialogText(static_cast<int>(size) * 7 - 50, data[0] % 3);
  return 0;
}
