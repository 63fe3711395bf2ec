#pragma once
// One simulated network gateway on a loopback TCP port: a KTP gateway (the
// device itself answers the KTP services; service 256 passes QLX frames to the
// sensors behind it) or a QLXTCP gateway (QLX frames to '+' reach the gateway,
// to a..z its sensors), a KODRA counter behind the TCP header, or the Modbus
// address registers of a GW-A-5 or GW-D-9, or a PXTCP device. A thread sleeps in poll() on the listening socket, the
// clients and a wake pipe. Faults of the gateway shape its answers.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "linkcommon/KodraTcpFrame.h"
#include "linkcommon/KtpFrame.h"
#include "linkcommon/KtpResponder.h"
#include "sim/KodraCounter.h"
#include "sim/PseudoTerminal.h"
#include "sim/PxTcpSensor.h"
#include "linkcommon/QlxFrame.h"
#include "sim/SimConfig.h"
#include "sim/SimSensor.h"

namespace quorta::sim {

class NetGateway {
 public:
  // Binds and listens at once; throws std::system_error when the address is taken.
  NetGateway(const GatewayConfig& config, std::uint64_t seed);
  ~NetGateway();
  NetGateway(const NetGateway&) = delete;
  NetGateway& operator=(const NetGateway&) = delete;

  int Port() const { return config_.port; }
  void Start();
  void Stop();
  void SetFault(NetFault fault);
  // The port the gateway device forwards to in throughput mode, 0 when off.
  std::uint8_t DeviceThroughputPort();

  // The answer data of the gateway or a sensor behind it, or nothing (pure: no I/O).
  std::optional<std::vector<std::uint8_t>> Qlx(std::uint8_t address, std::uint8_t command,
                                               std::span<const std::uint8_t> data);
  // The answer PDU of a Modbus gateway to one request PDU (pure: no I/O).
  std::vector<std::uint8_t> ModbusPdu(std::span<const std::uint8_t> pdu);
  std::vector<std::uint16_t> Registers();
  // The answer bytes of one KTP service.
  std::vector<std::uint8_t> KtpService(std::int32_t service, std::span<const std::uint8_t> request);

 private:
  struct Client {
    FileDescriptor fd;
    linkcommon::ktp::FrameScanner scanner;
    std::unique_ptr<linkcommon::ktp::Responder> responder;
    linkcommon::qlx::FrameDecoder decoder;
    linkcommon::kodratcp::RequestDecoder kodraDecoder;
    linkcommon::modbus::AduDecoder modbusDecoder;
    bool closing = false;
  };

  void Run();
  void Accept();
  void Receive(Client& client);
  void OnKtpFrame(Client& client, const std::string& body);
  void OnQlxFrame(Client& client, const linkcommon::qlx::Frame& frame);
  void OnKodraFrame(Client& client, const linkcommon::kodra::Frame& frame);
  void OnModbusAdu(Client& client, const linkcommon::modbus::Adu& adu);
  void OnPxCommand(Client& client, const std::string& command);
  void Send(Client& client, std::span<const std::uint8_t> bytes);
  void Send(Client& client, const std::string& text);
  void ResetConnection(Client& client);
  SimSensor* FindSensor(std::uint8_t address);

  GatewayConfig config_;
  FileDescriptor listen_;
  FileDescriptor wakeRead_;
  FileDescriptor wakeWrite_;
  std::mutex mutex_;  // fault and sensors: gateway thread and control commands
  NetFault fault_;
  SimSensor device_;
  std::vector<SimSensor> sensors_;
  std::optional<KodraCounter> counter_;
  std::optional<PxTcpSensor> pxtcp_;
  std::vector<std::uint16_t> registers_;
  RandomSource random_;
  std::list<Client> clients_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace quorta::sim
