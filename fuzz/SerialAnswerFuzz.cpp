// Arbitrary bytes as a device's answers to every kind of QLX export: the first
// byte chooses the export, the rest is what the line delivers.

#include <cstdint>
#include <memory>

#include "serlink32/Com3Connector.h"
#include "fuzz/MemoryLine.h"
#include "serlink32/PortTable.h"
#include "serlink32/serlink32.h"

// The first byte picks one of ten exports by data[0] % 10 (a first byte of 23 runs case 3), and
// every later byte is what the line delivers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Port number 1 is attached as line index 0 (kPort - 1) and adopted under number 1, so both
  // calls agree on one port.
  constexpr int kPort = 1;
  auto connector = std::make_unique<serlink::TCom3Connector>();
  // The memory line keeps its own copy of the bytes and reports a hang-up once they are read, so
  // an export that asks for more gets no answer instead of waiting.
  connector->AttachLine(kPort - 1, std::make_unique<fuzzing::TMemoryLine>(std::span(data + 1, size - 1)), 460800);
  // With no rest after each exchange, an input runs without sleeping.
  connector->SetRestAfterExchange(std::chrono::milliseconds(0));
  serlink::Ports().Adopt(kPort, std::move(connector));

  std::int32_t err = 0, state = 0, code = 0;
  switch (data[0] % 10) {
    case 0: SearchBusDevice_QLX(kPort, 'a', &err); break;
    case 1: GetDeviceFullInfo_QLX(kPort, 'a', &err); break;
    case 2: GetDeviceMeasuringValuesAndState_QLX(kPort, 'a', "3\r7\r5\r2\r4\r2\r1\r", &state, &code, &err); break;
    case 3: GetDeviceMeasuringValues_QLX(kPort, 'a', "2\r3\r3\r3\r2\r2\r", &err); break;
    case 4: GetDeviceChannelsMask_QLX(kPort, 'a', &err); break;
    case 5: GetDeviceChannelInfo_QLX(kPort, 'a', 0, &err); break;
    case 6: CheckDevice_QLX(kPort, 'a', "PX", "1", &err); break;
    case 7: GetDeviceState_QLX(kPort, 'a', &state, &code, &err); break;
    case 8: GetDeviceSerialNumber_QLX(kPort, 'a', &err); break;
    default: GetBusAddress_QLX(kPort, &err); break;
  }
  // The port is closed after every input, so each input gets a fresh connector and line for port
  // 1.
  serlink::Ports().Close(kPort);
  return 0;
}
