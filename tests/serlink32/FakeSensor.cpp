/*
 * Builds the answers of a scripted QLX sensor. The info block is the encoded header followed by
 * each encoded channel and is handed out in 16-byte pieces. Responder copies the sensor into a
 * closure for a ScriptedPeer.
 */
#include "tests/serlink32/FakeSensor.h"

namespace serlink_test {

namespace qlx = linkcommon::qlx;

Bytes FakeSensor::Block() const {
  Bytes block;
  const auto h = qlx::EncodeHeader(header);
  block.insert(block.end(), h.begin(), h.end());
  for (const auto& channel : channels) {
    const auto d = qlx::EncodeChannel(channel);
    block.insert(block.end(), d.begin(), d.end());
  }
  return block;
}

std::optional<Bytes> FakeSensor::Respond(const qlx::Frame& request) const {
  // Frames for another address are ignored unless they are sent to kAnyDevice.
  if (request.address != address && request.address != qlx::kAnyDevice) return std::nullopt;
  switch (request.command) {
    case qlx::cmdIdentity: {
      Bytes data(identity.begin(), identity.end());
      // The identity answer is the text followed by a terminating zero byte.
      data.push_back(0);
      return Answer(request.command, data);
    }
    case qlx::cmdState:
      return Answer(request.command, state);
    case qlx::cmdInfoBlock: {
      if (request.data.size() != 2) return std::nullopt;
      // The two request bytes form a little-endian offset: {0x10, 0x00} asks for the piece that
      // starts at byte 16.
      const std::size_t offset = request.data[0] | (request.data[1] << 8);
      const Bytes block = Block();
      // Past the end of the block, the answer is empty, or 16 zeros when answerAllOffsets is set.
      if (offset >= block.size()) return Answer(request.command, answerAllOffsets ? Bytes(16, 0) : Bytes{});
      Bytes piece(block.begin() + static_cast<std::ptrdiff_t>(offset),
                  block.begin() + static_cast<std::ptrdiff_t>(std::min(offset + 16, block.size())));
      // A short last piece is padded to 16 bytes; for a 40-byte block, offset 32 yields 8 data
      // bytes and 8 zeros.
      piece.resize(16, 0);
      return Answer(request.command, piece);
    }
    case qlx::cmdMeasuringValues:
      return Answer(request.command, values);
    default:
      return std::nullopt;
  }
}

ScriptedPeer::Responder FakeSensor::Responder() const {
  // The sensor is captured by value, so later changes to this object do not reach the responder.
  // An unaddressed request yields empty bytes, which ScriptedPeer does not write.
  return [sensor = *this](const qlx::Frame& request) { return sensor.Respond(request).value_or(Bytes{}); };
}

FakeSensor TwoChannelSensor() {
  FakeSensor sensor;
  sensor.header.deviceType = 3;
  sensor.header.materialNumber = 3249012;
  sensor.header.serialNumber = 1234;
  sensor.header.serialAddition = {'S', 'N', 0, 0};
  sensor.header.channelCount = 2;
  sensor.header.activityMask = 3;
  sensor.header.maxMask = 2;
  sensor.channels = {{0, 100000, 0, 0, "4\xB5m(c)", "N/ml", 0, 4}, {-200, 1200, 0, 4095, "Temp", "\xB0""C", 1, 2}};
  // channel 0 = 1500, channel 1 = 23.4 with maximum 25.0
  sensor.values = {0xDC, 0x05, 0x00, 0x00, 0xEA, 0x00, 0xFA, 0x00};
  return sensor;
}

}  // namespace serlink_test
