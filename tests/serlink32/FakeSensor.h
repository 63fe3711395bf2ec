#pragma once
// A minimal QLX sensor for scripted-peer tests: answers identity, state, info
// block pieces and measuring values exactly as configured.

#include <optional>

#include "linkcommon/QlxInfoBlock.h"
#include "tests/serlink32/ScriptedPeer.h"

namespace serlink_test {

struct FakeSensor {
  std::uint8_t address = 'a';
  std::string identity = "PX4100-0-0-0";
  linkcommon::qlx::SensorInfoHeader header;
  std::vector<linkcommon::qlx::ChannelDescriptor> channels;
  Bytes values;  // raw command-3 answer data
  Bytes state{0, 0x34, 0x12, 'O', 'K', 0};
  bool answerAllOffsets = false;  // pieces beyond the block answer zeros instead of nothing

  Bytes Block() const;
  // The answer to a request addressed to this sensor; nullopt when not addressed.
  std::optional<Bytes> Respond(const linkcommon::qlx::Frame& request) const;
  ScriptedPeer::Responder Responder() const;
};

// Two channels: a 4-byte count and a 2-byte temperature with one decimal.
FakeSensor TwoChannelSensor();

}  // namespace serlink_test
