#pragma once
// What the parameter-list and parameter-block exports share: one exchange
// whose answer bytes are handed back (a failed exchange sets err and gives
// none), and the three shapes of block export: read a block as a text, write
// a block from a text, send one command.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "serlink32/PortTable.h"

namespace serlink {

// The answer of one exchange, or nothing when it failed (err is set then).
std::optional<std::span<const std::uint8_t>> ParamExchange(TExportCall& call, std::uint8_t command,
                                                           std::span<const std::uint8_t> data, std::int32_t address);

// A text export: `decode` turns the answer into the text, which is trimmed.
const char* ReadBlockExport(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                            std::uint8_t command, std::span<const std::uint8_t> request,
                            std::string (*decode)(std::span<const std::uint8_t>));

// How a write's answer tells success.
enum class WriteSuccess {
  answerHasData,  // the exchange succeeded and the answer had data
  firstByteZero,  // ... and its byte 0 is 0
};

// A 32-bit boolean export sending `request`.
std::int32_t CommandExport(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                           std::uint8_t command, const std::vector<std::uint8_t>& request, WriteSuccess success);

}  // namespace serlink
