#pragma once
// The scan configuration: which COM ports and network addresses a scan
// searches, with which protocol, mode, baud rate and bus address. Kept in
// scan.ini (one section per entry: "COM<n>" or the dotted IP address) and
// rebuilt from it and the COM ports present on the machine.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {


enum TDeviceProtocol : std::uint8_t { dpQLX = 0, dpDMB = 1, dpKTP = 2, dpPXTCP = 3, dpQLXTCP = 4 };

enum TScanMode : std::uint8_t { smNoScan = 0, smOneDevice = 1, smMultipleDevices = 2 };

inline constexpr std::int32_t kAllAddresses = 42;      // '*'
inline constexpr std::int32_t kAnyQlxAddress = 43;     // '+': whichever device answers
inline constexpr int kKtpTcpPort = 5000;
inline constexpr int kDefaultTcpPort = 49322;
inline constexpr int kDefaultBaudrate = 9600;

struct TScanPortRec {
  std::uint8_t Mode = smNoScan;
  std::uint8_t Protocol = dpQLX;
  std::int32_t Port = 1;          // serial: COM number; network: TCP port
  std::int32_t Baudrate = kDefaultBaudrate;
  std::uint32_t Address = kAnyQlxAddress;  // serial: bus address; network: the IPv4 address
  bool operator==(const TScanPortRec&) const = default;
};

// Protocols 0 and 1 make serial entries, 2..4 network entries.
inline bool IsNetworkProtocol(int protocol) { return protocol >= dpKTP; }

// "a.b.c.d" with exactly three '.', each part decimal (unreadable counts as -1):
// a·2^24 + b·2^16 + c·2^8 + d, or 0 when any part, taken as unsigned, is above 255.
std::uint32_t IpToInt(std::string_view text);
// The four bytes, highest first, joined by '.'.
std::string IntToIp(std::uint32_t value);
// IpToInt gives a value above 255 (so 0.0.0.x is not an address).
bool IsValidIp(std::string_view text);
bool IsValidTcpPort(std::int64_t port);  // 1024..65535
// "IP:port" with both parts valid.
bool IsValidIpAndPort(std::string_view text);

// A grid of the scan start window as data: row 0 is the header (left to the
// window), cells are texts or choices.
struct TScanGridCell {
  std::string Text;
  std::vector<std::string> Choices;  // empty for a text cell
  int Selected = -1;                 // index into Choices
  bool operator==(const TScanGridCell&) const = default;
};

struct TScanGrid {
  int ColumnCount = 0;
  int RowHeight = 0;  // of every row below the header
  std::vector<std::vector<TScanGridCell>> Rows;  // Rows[0] is the header
  int RowCount() const { return static_cast<int>(Rows.size()); }
};

inline constexpr std::string_view kPlaceholderIp = "129.0.0.0";

// The COM port numbers present on the machine, ascending, without duplicates.
using TPresentPortsFn = std::function<std::vector<int>()>;

// The COM ports of the serial link's port map (comports.ini beside the link
// libraries and the automatically numbered ports) whose device exists.
std::vector<int> PresentComPorts(const std::string& iniFilesFolder);

class TScanSettings {
 public:
  // Texts and file names come from the settings (not owned); the present COM
  // ports from presentPorts (by default the serial link's port map).
  explicit TScanSettings(const TProgSettings& settings, TPresentPortsFn presentPorts = {});

  // Rebuilds the entries: one per present COM port (from its section or the
  // defaults), then one per section named by a valid IP address. A missing
  // file is created empty; when it cannot be created, false (the entries are
  // built as for an empty file).
  bool LoadFromFile(const std::string& fileName);
  // Writes every entry to its section; other sections stay untouched. False
  // when the file cannot be written.
  bool SaveToFile(const std::string& fileName) const;

  int Count() const { return static_cast<int>(entries_.size()); }
  // A copy; {0, 0, 1, 9600, 43} outside the entries.
  TScanPortRec GetEntry(int index) const;
  const std::vector<TScanPortRec>& Entries() const { return entries_; }

  // "COM<n>": the first serial entry of port n, else {0, 0, n, 9600, 43}; a
  // mode outside the serial modes reads 0.
  TScanPortRec GetSerialEntry(std::string_view comName) const;
  void UpdateSerialEntry(const TScanPortRec& rec);

  TScanPortRec FindNetworkEntry(std::string_view ipText) const;
  bool HasNetworkEntry(std::string_view ipText) const;
  // Appends {0, KTP, port (5000 if unreadable), 0, ip} when "ip:port" is valid.
  bool AddNetworkEntry(std::string_view ipText, std::string_view portText);
  // Removes every entry of the address and its section in the file.
  void DeleteNetworkEntry(const std::string& fileName, std::string_view ipText);
  // The first entry of the old address becomes rec; the old section is erased.
  void ReplaceNetworkEntry(const std::string& fileName, std::string_view oldIpText, const TScanPortRec& rec);
  void UpdateNetworkEntry(const TScanPortRec& rec);

  int ActiveCount() const;
  int SerialCount() const;
  int ActiveSerialCount() const;
  int ActiveNetworkCount() const;

  // Whether a device at this place can be searched again.
  bool IsReachable(const TScanPortRec& rec) const;

  // The values a scan cannot work with, one line each naming the place, the
  // key and the value as written ("COM5, Address=4294967295: ..."): a mode
  // in the file that is no scan mode (the entry reads "no scan" until the
  // user sets one), and in the switched-on entries a bus address outside the
  // bus or a TCP port outside 1024..65535. Empty when the scan can start.
  std::vector<std::string> ScanProblems() const;
  // Text 2470 and the lines of ScanProblems; empty when there are none.
  std::string ScanProblemsText() const;

  std::string ModeText(int mode) const;
  std::string ProtocolText(int protocol) const;
  std::string AddressText(int protocol, std::uint32_t address) const;

  // The serial grid: one row per serial entry (COM name, mode choice 0..2,
  // protocol choice QLX/DIN-Messbus, address text, baud rate), 6 columns.
  TScanGrid FillSerialGrid(int defaultRowHeight) const;
  // The network grid: maxDeviceCount rows below the header (more when there
  // are more entries), 5 columns (IP, port, mode choice, protocol choice,
  // "IP:port"); rows without an entry hold the placeholder 129.0.0.0:5000.
  TScanGrid FillNetworkGrid(int maxDeviceCount, int defaultRowHeight) const;

  static bool SerialModeAllowed(int mode) { return mode >= smNoScan && mode <= smMultipleDevices; }
  static bool NetworkModeAllowed(int mode) { return mode >= smNoScan && mode <= smMultipleDevices; }

 private:
  int FirstNetworkEntry(std::uint32_t address) const;
  // The user chose the entry's values anew: a bad mode read for it is gone.
  void ForgetBadMode(const std::string& section);

  // A mode value in the file that is no scan mode, by section.
  struct TBadMode {
    std::string Section;
    std::string Value;
  };

  const TProgSettings& settings_;
  TPresentPortsFn presentPorts_;
  std::vector<TScanPortRec> entries_;
  std::vector<TBadMode> badModes_;
};

// The scan settings of the program, created on first use.
TScanSettings& GetScanSettings();

}  // namespace quorta::core
