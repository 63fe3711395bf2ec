#pragma once
// A small KTP device for the scripted peer: answers the services of the
// identification, info block and measuring values from fixed bytes.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/tcplink32/LoopbackPeer.h"

namespace tcptest {

inline Bytes IdentificationRecord(const std::string& identity, std::uint16_t state, std::uint16_t code,
                                  const std::string& stateText) {
  Bytes record(16, 0);
  for (std::size_t i = 0; i < identity.size() && i < 16; ++i) record[i] = static_cast<std::uint8_t>(identity[i]);
  for (auto value : {state, code, static_cast<std::uint16_t>(stateText.size())}) {
    record.push_back(static_cast<std::uint8_t>(value & 0xFF));
    record.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  record.insert(record.end(), stateText.begin(), stateText.end());
  return record;
}

// An info block with two channels: "Temp" (size 2, min and max) and "Flow" (size 4).
inline Bytes TwoChannelInfoBlock() {
  Bytes block(32 + 64, 0);
  block[0] = 2;
  block[1] = 20;
  block[8] = 0x39;  // serial number 4665 (0x1239)
  block[9] = 0x12;
  block[12] = 'W';
  block[13] = 'T';
  block[18] = 2;
  block[20] = 3;  // activity
  block[24] = 1;  // min
  block[28] = 1;  // max
  const auto channel = [&](std::size_t index, const std::string& name, std::uint8_t decimals, std::uint8_t size) {
    const std::size_t b = 32 * (index + 1);
    block[b + 4] = 100;
    for (std::size_t i = 0; i < name.size(); ++i) block[b + 12 + i] = static_cast<std::uint8_t>(name[i]);
    block[b + 22] = 'C';
    block[b + 30] = decimals;
    block[b + 31] = size;
  };
  channel(0, "Temp", 1, 2);
  channel(1, "Flow", 2, 4);
  return block;
}

inline Bytes SimpleKtpDevice(std::int32_t service, std::span<const std::uint8_t>) {
  switch (service) {
    case 0: return IdentificationRecord("WT2 KTP 1.0", 0, 0, "OK");
    case 2: return TwoChannelInfoBlock();
    case 3: return Bytes{0xE8, 0x03, 0x10, 0x00, 0x20, 0x00, 0x01, 0x00, 0x00, 0x00};
    default: return {};
  }
}

}  // namespace tcptest
