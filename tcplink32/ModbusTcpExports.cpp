// Gateway addressing over Modbus TCP: the device addresses a GW-A-5 keeps in
// holding registers 0 and 1 and the one a GW-D-9 keeps in register 0. The
// caller's counter is the transaction id; it advances only after a request
// that succeeded.

#include "linkcommon/LinkText.h"
#include "tcplink32/ExportFrame.h"
#include "tcplink32/tcplink32.h"

namespace {

using namespace tcplink;
namespace le = linkcommon;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUnitId = 1;
constexpr std::uint8_t kExceptionBit = 0x80;
// A normal write answer repeats function, address and quantity (5 bytes).
constexpr std::size_t kWriteAnswerMinimum = 4;
// Function, byte count and two registers.
constexpr std::size_t kReadAnswerSize = 6;

enum Function : std::uint8_t { fnReadRegisters = 3, fnWriteRegister = 6, fnWriteRegisters = 16 };

std::uint16_t TransactionId(const std::int32_t* counter) {
  return counter != nullptr ? static_cast<std::uint16_t>(*counter & 0xFFFF) : 0;
}

void Advance(std::int32_t* counter) {
  if (counter != nullptr) *counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(*counter) + 1u);
}

// The answer PDU of one request, or nothing (err set) when the exchange failed.
std::optional<Bytes> Exchange(TRequest& rq, TQlxTpConnector& connector, const std::int32_t* counter,
                              const Bytes& pdu) {
  auto answer = connector.ModbusExchange(TransactionId(counter), kUnitId, pdu);
  if (!answer) rq.SetError(le::errNoConnection);
  return answer;
}

// A write is taken when its answer is no exception and carries at least 4 bytes.
std::int32_t Write(const char* name, const char* host, std::int32_t port, const Bytes& pdu, std::int32_t* counter,
                   std::int32_t* err) {
  return Guarded<std::int32_t>(err, le::errNoConnection, 0, [&] {
    return UnderRule<std::int32_t>(name, host, port, err, 0, [&](TRequest& rq, TQlxTpConnector& c) {
      const auto answer = Exchange(rq, c, counter, pdu);
      if (!answer) return 0;
      if (answer->size() < kWriteAnswerMinimum || ((*answer)[0] & kExceptionBit) != 0) {
        rq.SetError(le::errModbusException);
        return 0;
      }
      Advance(counter);
      return 1;
    });
  });
}

}  // namespace

extern "C" {

const char* GetGWA5DeviceAddresses_ModbusTCP(const char* host, std::int32_t port, std::int32_t* counter,
                                             std::int32_t* err) {
  return TextExport(err, [&] {
    return UnderRule<std::string>(
        "GetGWA5DeviceAddresses_ModbusTCP", host, port, err, {},
        [&](TRequest& rq, TQlxTpConnector& c) -> std::string {
          const auto answer = Exchange(rq, c, counter, Bytes{fnReadRegisters, 0x00, 0x00, 0x00, 0x02});
          if (!answer) return {};
          if (!answer->empty() && ((*answer)[0] & kExceptionBit) != 0) {
            rq.SetError(le::errModbusException);
            return {};
          }
          if (answer->size() < kReadAnswerSize) {
            rq.SetError(le::errNoConnection);
            return {};
          }
          Advance(counter);
          std::string text = std::to_string((*answer)[3]);
          text.push_back(le::kFieldSeparator);
          return text + std::to_string((*answer)[5]);
        });
  });
}

std::int32_t SetGWA5DeviceAddresses_ModbusTCP(const char* host, std::int32_t port, std::uint8_t first,
                                              std::uint8_t second, std::int32_t* counter, std::int32_t* err) {
  return Write("SetGWA5DeviceAddresses_ModbusTCP", host, port,
               Bytes{fnWriteRegisters, 0x00, 0x00, 0x00, 0x02, 4, 0, first, 0, second}, counter, err);
}

std::int32_t SetGWD9DeviceAddress_ModbusTCP(const char* host, std::int32_t port, std::uint8_t address,
                                            std::int32_t* counter, std::int32_t* err) {
  // Function 6 carrying the field layout of a multiple-register write, as the gateway expects it.
  return Write("SetGWD9DeviceAddress_ModbusTCP", host, port,
               Bytes{fnWriteRegister, 0x00, 0x00, 0x00, 0x01, 2, 0, address}, counter, err);
}

}  // extern "C"
