// Arbitrary bytes as a gateway's QLX answer over TCP: the first byte chooses
// the command the answer reader expects; a complete answer's data goes through
// the decoders of the QLXTCP exports (measuring values, log blocks).

#include <cstdint>
#include <cstddef>
#include <string>

#include "linkcommon/LogCodec.h"
#include "linkcommon/QlxMeasuringValues.h"
#include "linkcommon/QlxTcpFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  namespace qt = linkcommon::qlxtcp;
  qt::AnswerReader reader(data[0] % 8);
  auto status = qt::AnswerReader::Status::needMore;
  std::size_t used = 1;
  while (used < size && status == qt::AnswerReader::Status::needMore) status = reader.Feed(data[used++]);
  if (status != qt::AnswerReader::Status::complete) return 0;
  const auto& answer = reader.Data();
  std::string values;
  (void)linkcommon::qlx::DecodeMeasuringValues(linkcommon::qlx::ParseChannelMask("3\r7\r5\r2\r4\r2\r1"), answer, values);
  linkcommon::TLogBlockDecoder decoder;
  const auto kind = static_cast<linkcommon::TLogBlockDecoder::Kind>(data[0] % 3);
  decoder.Start(kind, linkcommon::ParseLogLayout(linkcommon::CallerItems("2\r1\r1\r1\r2\r4")));
  (void)decoder.Feed(answer);
  (void)decoder.Feed(std::span(data + used, size - used));
  (void)decoder.Finish();
  return 0;
}
