/*
 * Runs one simulated gateway on a TCP port. A single thread, started by Start, polls the listening
 * socket, a wake pipe and every client, and decodes what a client sends by the configured
 * protocol. Each complete request goes to a handler. The handler reads the fault and builds its
 * answer from the device, sensors, counter, PXTCP device or Modbus registers while holding mutex_,
 * then applies the fault and sends outside the lock. KtpService, ModbusPdu and Qlx build answers
 * without I/O. Stop sets the stop flag, writes the wake pipe so poll returns, joins the thread and
 * only then drops the clients.
 */
#include "sim/NetGateway.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "linkcommon/QlxTcpFrame.h"

namespace quorta::sim {
namespace {

namespace ktp = linkcommon::ktp;
namespace qlx = linkcommon::qlx;
using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kReadChunk = 4096;
constexpr std::int32_t kPassQlxFrame = 256;
constexpr std::uint8_t kModbusUnit = 1;
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalAddress = 2;
constexpr std::uint8_t kIllegalValue = 3;
constexpr std::uint8_t kTargetFailed = 0x0B;

// Modbus exception PDU: the function with its top bit set, then the code; function 3 with code 2
// gives 0x83 0x02.
Bytes Exception(std::uint8_t function, std::uint8_t code) {
  return {static_cast<std::uint8_t>(function | kExceptionBit), code};
}

// Big-endian, as Modbus fields are; a field that runs past the end reads as 0 instead of reading
// out of bounds.
std::uint16_t Be16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

// Writes the low byte first even though the name and the 32-bit argument suggest otherwise; only
// the low 16 bits leave, so 0x12345 gives 0x45 0x23.
void Put16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Little-endian counterpart of Be16 for KTP request fields; past the end it also reads 0.
std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset + 2 > bytes.size()) return 0;
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Reports the current errno with the given context; where the failing call sets no errno, the
// caller sets it first.
[[noreturn]] void Fail(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

}  // namespace

// Everything the thread uses is set up here, so a bind or listen failure throws before Start can
// run; the fault begins as the configured one.
NetGateway::NetGateway(const GatewayConfig& config, std::uint64_t seed)
    : config_(config),
      fault_(config.fault),
      device_(config.device, seed, SimClock::now()),
      random_(seed ^ 0x9E3779B97F4A7C15ull) {
  // Sensor i is seeded with seed + 1 + i, distinct from the device's seed and from every other
  // sensor's.
  for (std::size_t i = 0; i < config_.sensors.size(); ++i)
    sensors_.emplace_back(config_.sensors[i], seed + 1 + i, SimClock::now());
  // The TCP counter puts no selector bytes in front of its values, unlike the serial one.
  if (config_.counter) counter_.emplace(*config_.counter, seed, false);
  if (config_.pxtcp) pxtcp_.emplace(*config_.pxtcp, seed, SimClock::now());
  registers_ = config_.registers;
  listen_ = FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listen_.IsOpen()) Fail("socket");
  // SO_REUSEADDR lets a restarted simulator bind the port again while old connections still
  // linger.
  const int one = 1;
  ::setsockopt(listen_.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(config_.port));
  // inet_pton sets no errno for a malformed address, so EINVAL is set for Fail to report.
  if (::inet_pton(AF_INET, config_.host.c_str(), &address.sin_addr) != 1) {
    errno = EINVAL;
    Fail("gateway address " + config_.host);
  }
  if (::bind(listen_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Fail("cannot listen on " + config_.host + ":" + std::to_string(config_.port));
  if (::listen(listen_.Get(), 16) != 0) Fail("listen");
  int pipeFds[2];
  // The wake pipe is non-blocking, so Stop's write can never block; the thread never drains it.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
  wakeRead_ = FileDescriptor(pipeFds[0]);
  wakeWrite_ = FileDescriptor(pipeFds[1]);
}

// A running gateway is stopped and its thread joined before any member is destroyed.
NetGateway::~NetGateway() { Stop(); }

void NetGateway::Start() {
  // Calling Start again while the thread runs does nothing.
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void NetGateway::Stop() {
  // stop_ is set before the wake byte, so the thread sees it as soon as poll returns.
  stop_ = true;
  if (wakeWrite_.IsOpen()) {
    const char byte = 1;
    (void)!::write(wakeWrite_.Get(), &byte, 1);
  }
  if (thread_.joinable()) thread_.join();
  // Clients are dropped only after the join, because the thread iterates over them.
  clients_.clear();
}

void NetGateway::SetFault(NetFault fault) {
  // Takes the lock the handlers hold while they read the fault, so a change applies from the next
  // request on.
  std::lock_guard lock(mutex_);
  fault_ = fault;
}

std::uint8_t NetGateway::DeviceThroughputPort() {
  std::lock_guard lock(mutex_);
  return device_.ThroughputPort();
}

SimSensor* NetGateway::FindSensor(std::uint8_t address) {
  // The any-device address always reaches the gateway device itself, before any sensor is
  // searched.
  if (address == qlx::kAnyDevice) return &device_;
  for (auto& sensor : sensors_)
    if (sensor.Address() == address) return &sensor;
  return nullptr;
}

std::optional<Bytes> NetGateway::Qlx(std::uint8_t address, std::uint8_t command, std::span<const std::uint8_t> data) {
  SimSensor* sensor = FindSensor(address);
  // No answer when no device has the address or the sensor stays silent for this command.
  if (!sensor || sensor->SilentFor(command, data)) return std::nullopt;
  return sensor->Handle(command, data, SimClock::now());
}

// Builds the answer data of one KTP service; an unknown service, or one whose source has nothing,
// answers with no bytes. Callers hold mutex_.
Bytes NetGateway::KtpService(std::int32_t service, std::span<const std::uint8_t> request) {
  const auto& config = device_.Config();
  auto& data = device_.Data();
  Bytes out;
  switch (service) {
    case 0: {
      // Service 0: the identity is cut or zero-padded to exactly 16 bytes, followed by the state
      // byte, state code, text length and text, each number as two little-endian bytes.
      out.assign(16, 0);
      std::copy_n(config.identity.begin(), std::min<std::size_t>(config.identity.size(), 16), out.begin());
      Put16(out, config.state.stateByte);
      Put16(out, static_cast<std::uint16_t>(config.state.code));
      Put16(out, static_cast<std::uint32_t>(config.state.text.size()));
      out.insert(out.end(), config.state.text.begin(), config.state.text.end());
      return out;
    }
    case 2: return device_.InfoBlock();
    case 3:
    case 18:
    case 19: {
      // Throughput on KTP carries a flag and the bus address character; the device takes the flag.
      const auto args = service == 19 && request.size() >= 1 ? request.first(1) : request;
      // The service number doubles as the device command; a device that gives no answer yields
      // empty data.
      return device_.Handle(static_cast<std::uint8_t>(service), args, SimClock::now()).value_or(Bytes{});
    }
    case 4: {
      const Bytes directory = data.Directory();
      // The count is the directory length divided by 44, so 88 bytes give 2.
      Put16(out, static_cast<std::uint32_t>(directory.size() / 44));
      out.insert(out.end(), directory.begin(), directory.end());
      return out;
    }
    case 6: return data.LogPart(U16(request, 0), U16(request, 2)).value_or(Bytes{});
    // Service 8: the count, a zero, then one status per requested log number, 0 when it erases and
    // 1 when not; count 2 with logs 5 and 7, where only 5 erases, gives 2, 0, 0, 1.
    case 8: {
      const std::uint16_t count = U16(request, 0);
      Put16(out, count);
      Put16(out, 0);
      for (std::uint16_t i = 0; i < count; ++i) Put16(out, data.EraseLog(U16(request, 2 + 2u * i)) ? 0 : 1);
      return out;
    }
    case 10: {
      // Service 10 takes the text number at offset 4 and the other argument at offset 2; a missing
      // text answers with length 0.
      const std::uint16_t number = U16(request, 4);
      const std::string text = data.Text(number, U16(request, 2)).value_or("");
      Put16(out, 1);
      Put16(out, number);
      Put16(out, static_cast<std::uint32_t>(text.size()));
      out.insert(out.end(), text.begin(), text.end());
      return out;
    }
    case 11: {
      const std::uint16_t number = U16(request, 2);
      Put16(out, 1);
      Put16(out, number);
      // A device with a settings dialog answers its three lists at once.
      const auto list = data.CombinedLists(number).value_or(data.List(13, number).value_or(Bytes{}));
      out.insert(out.end(), list.begin(), list.end());
      return out;
    }
    case 14: {
      const std::uint16_t number = U16(request, 2);
      // The declared length is clamped to the bytes after the six-byte header, so a declared 10
      // with 12 bytes present writes 6.
      const std::size_t count = std::min<std::size_t>(U16(request, 4), request.size() > 6 ? request.size() - 6 : 0);
      const auto result = data.WriteDataList(number, request.subspan(6, count));
      Put16(out, 1);
      Put16(out, number);
      Put16(out, result);
      return out;
    }
    // Only the first decoded QLX frame counts; a bad checksum or no complete frame answers
    // nothing.
    case kPassQlxFrame: {
      qlx::FrameDecoder decoder;
      const auto frames = decoder.Feed(request);
      if (frames.empty() || !frames.front().checksumOk) return {};
      const auto& frame = frames.front();
      return Qlx(frame.address, frame.command, frame.data).value_or(Bytes{});
    }
    default: return {};
  }
}

std::vector<std::uint16_t> NetGateway::Registers() {
  std::lock_guard lock(mutex_);
  return registers_;
}

// Answers read holding registers (3), write single register (6) and write multiple registers (16)
// on registers_; callers hold mutex_. A bad length gives illegal value, a range outside the table
// gives illegal address, and any other function gives illegal function.
Bytes NetGateway::ModbusPdu(std::span<const std::uint8_t> pdu) {
  if (pdu.empty()) return Exception(0, kIllegalFunction);
  const std::uint8_t function = pdu[0];
  const std::uint16_t address = Be16(pdu, 1);
  const std::uint16_t quantity = Be16(pdu, 3);
  // A range must be non-empty and end inside the table: with 12 registers, address 10 with
  // quantity 2 passes and address 11 with quantity 2 fails.
  const auto inRange = [&](std::size_t count) { return count > 0 && address + count <= registers_.size(); };
  switch (function) {
    case 3: {
      if (pdu.size() != 5) return Exception(function, kIllegalValue);
      if (!inRange(quantity)) return Exception(function, kIllegalAddress);
      // The byte count comes first, then each register with its high byte first.
      Bytes out{function, static_cast<std::uint8_t>(2 * quantity)};
      for (std::size_t i = 0; i < quantity; ++i) {
        out.push_back(static_cast<std::uint8_t>(registers_[address + i] >> 8));
        out.push_back(static_cast<std::uint8_t>(registers_[address + i] & 0xFF));
      }
      return out;
    }
    case 6: {
      // The standard layout (address, value), or the gateway's own: address,
      // quantity 1, byte count 2, value.
      std::uint16_t value = 0;
      // In the standard layout, the field read as quantity is the value itself.
      if (pdu.size() == 5) value = quantity;
      else if (pdu.size() == 8 && quantity == 1 && pdu[5] == 2) value = Be16(pdu, 6);
      else return Exception(function, kIllegalValue);
      if (!inRange(1)) return Exception(function, kIllegalAddress);
      registers_[address] = value;
      // The answer echoes the address and the value written.
      return {function, pdu[1], pdu[2], static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
    }
    case 16: {
      // The byte count must be twice the quantity and match the bytes present: quantity 2 needs
      // count 4 and a 10-byte PDU.
      if (pdu.size() < 6 || pdu[5] != 2 * quantity || pdu.size() != 6u + pdu[5])
        return Exception(function, kIllegalValue);
      if (!inRange(quantity)) return Exception(function, kIllegalAddress);
      for (std::size_t i = 0; i < quantity; ++i) registers_[address + i] = Be16(pdu, 6 + 2 * i);
      // The answer echoes the function, start address and quantity.
      return Bytes(pdu.begin(), pdu.begin() + 5);
    }
    default: return Exception(function, kIllegalFunction);
  }
}

void NetGateway::OnModbusAdu(Client& client, const linkcommon::modbus::Adu& adu) {
  NetFault fault;
  Bytes pdu;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
    const std::uint8_t function = adu.pdu.empty() ? 0 : adu.pdu[0];
    // The exception fault answers every request with illegal address, even a valid one; a unit
    // other than 1 or a nonzero protocol id gets the target-failed exception.
    if (fault == NetFault::exception) pdu = Exception(function, kIllegalAddress);
    else if (adu.unitId != kModbusUnit || adu.protocolId != 0) pdu = Exception(function, kTargetFailed);
    else pdu = ModbusPdu(adu.pdu);
  }
  // Silent and reset are checked only after the PDU was handled, so a write still changes the
  // registers even though no answer leaves.
  if (fault == NetFault::silent) return;
  if (fault == NetFault::reset) {
    ResetConnection(client);
    return;
  }
  // wrongservice: an answer to another transaction.
  const auto id = static_cast<std::uint16_t>(adu.transactionId + (fault == NetFault::wrongService ? 1 : 0));
  // With wrongService the id is one higher, and the cast wraps 65535 to 0.
  Send(client, linkcommon::modbus::EncodeAnswer(id, adu.unitId, pdu));
}

// A frame with a bad checksum, or any frame when no counter is configured, is dropped unanswered.
void NetGateway::OnKodraFrame(Client& client, const linkcommon::kodra::Frame& frame) {
  if (!frame.checksumOk || !counter_) return;
  NetFault fault;
  KodraCounter::Answer answer;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
    // The exception fault refuses the request the way the counter refuses an unknown function,
    // without touching the counter's state.
    answer = fault == NetFault::exception
                 ? KodraCounter::Answer{linkcommon::kodra::kRefusedFunction, Bytes{frame.function}}
                 : counter_->Handle(frame.function, frame.payload, SimClock::now());
  }
  if (fault == NetFault::silent) return;
  if (fault == NetFault::reset) {
    ResetConnection(client);
    return;
  }
  // The answer goes to the master address and echoes the request's first, subCode and sequence
  // fields; badCrc then inverts byte 8 of the encoded answer.
  Bytes bytes = linkcommon::kodratcp::EncodeAnswer(linkcommon::kodra::Frame{
      linkcommon::kodra::kMasterAddress, frame.first, answer.function, frame.subCode, frame.sequence, answer.payload});
  if (fault == NetFault::badCrc) bytes[8] ^= 0xFF;
  Send(client, bytes);
}

void NetGateway::OnPxCommand(Client& client, const std::string& command) {
  // Without a PXTCP device, commands are ignored.
  if (!pxtcp_) return;
  NetFault fault;
  std::string answer;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
    answer = pxtcp_->Answer(command, SimClock::now());
  }
  switch (fault) {
    case NetFault::silent: return;
    case NetFault::reset: ResetConnection(client); return;
    case NetFault::garbage: {
      // Printable bytes without blanks or quotes: no word and no field to take.
      std::uniform_int_distribution<int> value('#', '~');
      // Garbage keeps the answer's length.
      for (auto& c : answer) c = static_cast<char>(value(random_));
      break;
    }
    // Cut sends half the answer, rounded down (11 characters give 5), then closes normally rather
    // than with a reset.
    case NetFault::cut:
      Send(client, answer.substr(0, answer.size() / 2));
      client.fd.Close();
      client.closing = true;
      return;
    default: break;
  }
  Send(client, answer);
}

void NetGateway::Run() {
  while (!stop_) {
    // The descriptor list is rebuilt each round: wake pipe at 0, listener at 1, clients from 2 on
    // in list order, which the walk below relies on.
    std::vector<pollfd> fds{{wakeRead_.Get(), POLLIN, 0}, {listen_.Get(), POLLIN, 0}};
    for (auto& client : clients_) fds.push_back({client.fd.Get(), POLLIN, 0});
    // Any poll failure other than an interrupt ends the thread.
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if (stop_) return;
    // A client accepted here is appended after fds was built; the index check below skips it until
    // the next round.
    if (fds[1].revents & POLLIN) Accept();
    std::size_t index = 2;
    for (auto& client : clients_) {
      if (index < fds.size() && (fds[index].revents & (POLLIN | POLLHUP | POLLERR))) Receive(client);
      ++index;
    }
    // Clients are removed only after the walk, so the indexes stay aligned; the list keeps
    // references valid while clients are added.
    clients_.remove_if([](const Client& client) { return client.closing; });
  }
}

void NetGateway::Accept() {
  // The accepted socket is blocking, so Send may wait until the peer's buffer has room.
  FileDescriptor fd(::accept4(listen_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  if (!fd.IsOpen()) return;
  // TCP_NODELAY sends each small answer at once instead of holding it back.
  const int one = 1;
  ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  auto& client = clients_.emplace_back();
  client.fd = std::move(fd);
  // Each client gets its own KTP responder built with the configured chunk, so no responder is
  // shared between connections.
  client.responder = std::make_unique<ktp::Responder>(config_.chunk);
}

void NetGateway::Receive(Client& client) {
  std::uint8_t buffer[kReadChunk];
  // poll may report a hangup or an error with nothing to read; MSG_DONTWAIT keeps this read from
  // blocking the thread.
  const auto count = ::recv(client.fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
  if (count <= 0) {
    // A count of 0 means the peer closed; an interrupted or empty read just waits for the next
    // round.
    if (count == 0 || (errno != EAGAIN && errno != EINTR)) client.closing = true;
    return;
  }
  const std::span<const std::uint8_t> bytes(buffer, static_cast<std::size_t>(count));
  if (config_.protocol == NetProtocol::qlxtcp) {
    for (const auto& frame : client.decoder.Feed(bytes)) {
      // A handler may reset the connection or fail a send; the later frames from the same read are
      // then dropped.
      if (client.closing) return;
      OnQlxFrame(client, frame);
    }
    return;
  }
  if (config_.protocol == NetProtocol::kodratcp) {
    for (const auto& frame : client.kodraDecoder.Feed(bytes)) {
      if (client.closing) return;
      OnKodraFrame(client, frame);
    }
    return;
  }
  if (config_.protocol == NetProtocol::pxtcp) {
    // A command is written in one piece without terminator: what one read
    // brings is one command (loopback delivers a short write whole).
    OnPxCommand(client, std::string(bytes.begin(), bytes.end()));
    return;
  }
  if (config_.protocol == NetProtocol::gwa5 || config_.protocol == NetProtocol::gwd9) {
    for (const auto& adu : client.modbusDecoder.Feed(bytes)) {
      if (client.closing) return;
      OnModbusAdu(client, adu);
    }
    // A frame that cannot be framed: the gateway drops the connection.
    if (client.modbusDecoder.Broken()) client.closing = true;
    return;
  }
  // KTP is the remaining protocol, fed byte by byte; after a complete frame or any other final
  // status, the scanner restarts for the next frame.
  for (auto byte : bytes) {
    if (client.closing) return;
    const auto status = client.scanner.Feed(static_cast<char>(byte));
    if (status == ktp::FrameScanner::Status::needMore) continue;
    if (status == ktp::FrameScanner::Status::complete) OnKtpFrame(client, client.scanner.Body());
    client.scanner.Reset();
  }
}

void NetGateway::OnKtpFrame(Client& client, const std::string& body) {
  const auto decoded = ktp::DecodeBody(body);
  if (!decoded.frame) return;  // a broken request is not answered: the requester asks again
  NetFault fault;
  ktp::AnswerChunk chunk;
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
    // KtpService runs inside OnRequest under this same lock, which it does not take itself.
    chunk = client.responder->OnRequest(*decoded.frame, [this](std::int32_t service, std::span<const std::uint8_t> request) {
      return KtpService(service, request);
    });
  }
  switch (fault) {
    case NetFault::silent: return;
    case NetFault::reset: ResetConnection(client); return;
    // wrongOffset and wrongService each raise one of the frame's codes by one.
    case NetFault::wrongOffset: chunk.codes.o += 1; break;
    case NetFault::wrongService: chunk.codes.m += 1; break;
    case NetFault::badCrc:
    case NetFault::exception:
    case NetFault::garbage:
    case NetFault::cut:
    case NetFault::none: break;
  }
  std::string frame = ktp::EncodeFrame(chunk.codes, chunk.data);
  if (fault == NetFault::badCrc) {
    // badCrc swaps the third character from the end for a different one: '0' becomes '1', anything
    // else becomes '0'.
    char& digit = frame[frame.size() - 3];
    digit = digit == '0' ? '1' : '0';
  }
  Send(client, frame);
}

void NetGateway::OnQlxFrame(Client& client, const qlx::Frame& frame) {
  if (!frame.checksumOk) return;
  NetFault fault;
  std::optional<Bytes> answer;
  Fault sensorFault = Fault::none;
  std::chrono::milliseconds late{0};
  {
    std::lock_guard lock(mutex_);
    fault = fault_;
    answer = Qlx(frame.address, frame.command, frame.data);
    // The sensor's own fault and delay are read under the same lock as its answer.
    if (SimSensor* sensor = FindSensor(frame.address)) {
      sensorFault = sensor->CurrentFault();
      late = sensor->LateDelay();
    }
  }
  // With no answer (unknown address or a silent sensor), nothing is sent even without a fault.
  if (fault == NetFault::silent || !answer) return;
  if (fault == NetFault::reset) {
    ResetConnection(client);
    return;
  }
  Bytes bytes = linkcommon::qlxtcp::EncodeAnswer(frame.command, *answer);
  if (fault == NetFault::wrongService) {
    // wrongService raises byte 3 by one and lowers the second-to-last byte by one; wrongOffset
    // does the same with byte 2.
    bytes[3] = static_cast<std::uint8_t>(bytes[3] + 1);
    bytes[bytes.size() - 2] = static_cast<std::uint8_t>(bytes[bytes.size() - 2] - 1);
  }
  if (fault == NetFault::wrongOffset) {  // no offsets in a QLX frame: the answer mark is wrong instead
    bytes[2] = static_cast<std::uint8_t>(bytes[2] + 1);
    bytes[bytes.size() - 2] = static_cast<std::uint8_t>(bytes[bytes.size() - 2] - 1);
  }
  // The gateway's badCrc and the sensor's badChecksum cause the same damage to the second-to-last
  // byte.
  if (fault == NetFault::badCrc || sensorFault == Fault::badChecksum)
    bytes[bytes.size() - 2] = static_cast<std::uint8_t>(bytes[bytes.size() - 2] ^ 0x5A);
  if (sensorFault == Fault::garbage) {
    // Garbage overwrites every byte, header included, with values from 3 to 255.
    std::uniform_int_distribution<int> value(3, 255);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(value(random_));
  }
  // The delay sleeps on the gateway thread, so every client of this gateway waits with it.
  if (sensorFault == Fault::late) std::this_thread::sleep_for(late);
  Send(client, bytes);
}

// Loops until every byte is written and retries interrupted sends; a failed or zero-byte send
// marks the client closing. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
void NetGateway::Send(Client& client, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto count = ::send(client.fd.Get(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      client.closing = true;
      return;
    }
    done += static_cast<std::size_t>(count);
  }
}

void NetGateway::Send(Client& client, const std::string& text) {
  Send(client, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void NetGateway::ResetConnection(Client& client) {
  // Linger on with a zero timeout makes close discard unsent data and send a reset instead of a
  // normal close.
  linger hard{1, 0};
  ::setsockopt(client.fd.Get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  client.fd.Close();
  client.closing = true;
}

}  // namespace quorta::sim
