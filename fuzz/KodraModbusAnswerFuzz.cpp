// Arbitrary bytes as the answers of KODRA counters and Modbus gateways: the
// first byte chooses the reader. A KODRA answer over TCP or a Modbus answer
// goes through its stream reader and, when complete, through the answer
// layouts the exports read; a serial KODRA answer goes through the connector's
// exchange and the serial KODRA exports on a line from memory.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/MemoryLine.h"
#include "linkcommon/KodraFrame.h"
#include "linkcommon/KodraNumber.h"
#include "linkcommon/KodraTcpFrame.h"
#include "serlink32/Com3Connector.h"
#include "serlink32/PortTable.h"
#include "serlink32/serlink32.h"

namespace {

namespace kodra = linkcommon::kodra;

void AnswerLayouts(std::span<const std::uint8_t> answer) {
  kodra::MeasParams params;
  kodra::DigitalInput input;
  double value = 0;
  (void)kodra::ReadMeasParams(answer, params);
  (void)kodra::ReadDigitalInput(answer, 1, input);
  (void)kodra::ReadCurrentFlow(answer, 1, value);
  (void)kodra::ReadCurrentOutput(answer, 0, value);
  (void)kodra::DropWords(kodra::ValueText(answer), 5);
  (void)kodra::ValueText(answer, 3);
  (void)kodra::IpSettingsText(answer);
  (void)kodra::U24At(answer, 3);
}

template <typename Reader>
bool FeedAll(Reader& reader, std::span<const std::uint8_t> bytes) {
  auto status = Reader::Status::needMore;
  for (std::size_t i = 0; i < bytes.size() && status == Reader::Status::needMore; ++i) status = reader.Feed(bytes[i]);
  return status == Reader::Status::complete;
}

void SerialExports(std::span<const std::uint8_t> line, std::uint8_t choice) {
  constexpr int kPort = 1;
  auto connector = std::make_unique<serlink::TCom3Connector>();
  connector->AttachLine(kPort - 1, std::make_unique<fuzzing::TMemoryLine>(line), 460800);
  connector->SetRestAfterExchange(std::chrono::milliseconds(0));
  serlink::Ports().Adopt(kPort, std::move(connector));
  std::int32_t err = 0, i1 = 0, i2 = 0, i3 = 0;
  double d1 = 0, d2 = 0;
  switch (choice % 8) {
    case 0: SearchOneDevice_KODRA(kPort, 7, &err); break;
    case 1: GetMeasuringValues_KODRA(kPort, 7, 0, 1, 2, &err); break;
    case 2: GetPartLog_KODRA(kPort, 7, 1, 0, 3, 4, &err); break;
    case 3: GetMeasParam_KODRA(kPort, 7, 2, &i1, &i2, &i3, &err); break;
    case 4: GetDIN_KODRA(kPort, 7, 1, &d1, &d2, &i1, &i2, &err); break;
    case 5: SetIOUT_KODRA(kPort, 7, 0, 4.0, &err); break;
    case 6: GetIpPara_KODRA(kPort, 7, &err); break;
    default: SetDefPara_KODRA(kPort, 7, 7, &err); break;
  }
  serlink::Ports().Close(kPort);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      linkcommon::kodratcp::AnswerReader reader;
      if (FeedAll(reader, rest)) AnswerLayouts(reader.Payload());
      break;
    }
    case 1: {
      // Transaction id 0x0001, unit 1: what the gateway exports send first.
      linkcommon::modbus::AnswerReader reader(1, 1);
      if (FeedAll(reader, rest)) AnswerLayouts(reader.Pdu());
      linkcommon::modbus::AduDecoder decoder;
      (void)decoder.Feed(rest);
      break;
    }
    case 2: {
      kodra::FrameDecoder decoder;
      for (const auto& frame : decoder.Feed(rest)) AnswerLayouts(frame.payload);
      linkcommon::kodratcp::RequestDecoder requests;
      (void)requests.Feed(rest);
      break;
    }
    default: SerialExports(rest, data[0] / 4); break;
  }
  return 0;
}
