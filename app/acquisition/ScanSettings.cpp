/*
 * Holds the scan table: one entry per serial port present now and one per network address. The
 * table is read from and written to an INI file with a section per port ("COM3") or per dotted
 * address. Loading builds serial entries from the present ports in ascending order, with defaults
 * for ports the file does not name, then appends network entries for every section that is a valid
 * address. Mode values that are no scan mode are kept as bad modes until their entry is edited,
 * and ScanProblems turns them and unusable addresses or ports into texts. Editing methods change
 * entries in memory; deleting and replacing also erase the old section from the file, and
 * SaveToFile writes every entry.
 */
#include "acquisition/ScanSettings.h"

#include "linkcommon/ComPortMap.h"
#include "platform/IniFile.h"
#include "linkcommon/LinkText.h"
#include "settings/ProgSettings.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

namespace quorta::inline core {
namespace {

// Text ids of the protocol names, indexed by the protocol value in ProtocolText.
constexpr int kProtocolTextIds[] = {3033, 3034, 3035, 3036, 3037};

// The serial section name, e.g. port 3 gives "COM3". The problem texts and the serial grid use the
// same name.
std::string ComSection(int port) { return "COM" + std::to_string(port); }

// An unsigned 32-bit value written as decimal text; the default when unreadable.
std::uint32_t ReadAddress(const TIniFile& ini, const std::string& section, std::uint32_t defaultValue) {
  // Parsed as 64-bit so every unsigned 32-bit value SaveToFile writes comes back whole. Negative
  // and larger values fall back to the default.
  const auto value = linkcommon::ParseInt64(ini.ReadString(section, "Address", ""));
  if (!value || *value < 0 || *value > 0xFFFFFFFFLL) return defaultValue;
  return static_cast<std::uint32_t>(*value);
}

std::uint8_t ModeFromFile(int value) {
  // Any value outside smNoScan..smMultipleDevices becomes smNoScan; BadModeValue records such
  // values separately for the problem list.
  return (value >= smNoScan && value <= smMultipleDevices) ? static_cast<std::uint8_t>(value) : std::uint8_t{smNoScan};
}

// A single bus address is a letter a..z or kAnyQlxAddress on QLX, and 1..31 on DIN-Messbus. No
// other protocol has one.
bool IsSingleSerialAddress(int protocol, std::uint32_t address) {
  if (protocol == dpQLX) return (address >= 'a' && address <= 'z') || address == kAnyQlxAddress;
  if (protocol == dpDMB) return address >= 1 && address <= 31;
  return false;
}

// The addresses one serial entry may search: a bus address of its
// protocol, '*' (all addresses) and, on a QLX bus, '+' (whichever answers).
bool IsSearchableSerialAddress(int protocol, std::uint32_t address) {
  return address == static_cast<std::uint32_t>(kAllAddresses) || IsSingleSerialAddress(protocol, address);
}

// The value of a Mode key that is no scan mode (unreadable text included),
// as written; nothing for a scan mode or a missing key (no scan).
std::optional<std::string> BadModeValue(const TIniFile& ini, const std::string& section) {
  // The trimmed text tells a missing or empty key, which is no problem, from a key that is
  // present. The integer read with default -1 tells whether that text is a scan mode.
  const std::string written(linkcommon::Trim(ini.ReadString(section, "Mode", "")));
  const int mode = ini.ReadInteger(section, "Mode", -1);
  if (written.empty() || (mode >= smNoScan && mode <= smMultipleDevices)) return std::nullopt;
  return written;
}

}  // namespace

std::uint32_t IpToInt(std::string_view text) {
  if (std::count(text.begin(), text.end(), '.') != 3) return 0;
  std::uint32_t result = 0;
  std::size_t start = 0;
  for (int part = 0; part < 4; ++part) {
    // Each of the first three parts ends at the next dot; the dot count checked above makes sure
    // one is found.
    const std::size_t end = part < 3 ? text.find('.', start) : text.size();
    const auto number = linkcommon::ParseInt64(text.substr(start, end - start));
    const std::int64_t value = number ? *number : -1;
    // Negative numbers taken as unsigned are above 255 too.
    if (value < 0 || value > 255) return 0;
    result = (result << 8) | static_cast<std::uint32_t>(value);
    start = end + 1;
  }
  return result;
}

std::string IntToIp(std::uint32_t value) {
  return std::to_string(value >> 24) + "." + std::to_string((value >> 16) & 0xFF) + "." +
         std::to_string((value >> 8) & 0xFF) + "." + std::to_string(value & 0xFF);
}

bool IsValidIp(std::string_view text) { return IpToInt(text) > 255; }

// Only ports 1024..65535 pass; AddNetworkEntry and IsReachable use this check.
bool IsValidTcpPort(std::int64_t port) { return port >= 1024 && port <= 65535; }

bool IsValidIpAndPort(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const auto port = linkcommon::ParseInt64(text.substr(colon + 1));
  return IsValidIp(text.substr(0, colon)) && port && IsValidTcpPort(*port);
}

// The port numbers the COM port map marks present, in ascending order, without duplicates or
// numbers below 1.
std::vector<int> PresentComPorts(const std::string& iniFilesFolder) {
  const auto map = linkcommon::ComPortMap::Load(linkcommon::ComPortsIniPath(iniFilesFolder));
  std::vector<int> ports;
  for (const auto& entry : map.Entries()) {
    if (entry.present && entry.number > 0) ports.push_back(entry.number);
  }
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  return ports;
}

// Without a callback, the present ports come from the COM port map in the settings' INI folder.
// The folder path is copied once here.
TScanSettings::TScanSettings(const TProgSettings& settings, TPresentPortsFn presentPorts)
    : settings_(settings), presentPorts_(std::move(presentPorts)) {
  if (!presentPorts_) {
    const std::string folder = settings_.Paths().IniFilesFolder();
    presentPorts_ = [folder] { return PresentComPorts(folder); };
  }
}

bool TScanSettings::LoadFromFile(const std::string& fileName) {
  // A file that cannot be created reads as empty: the present ports are still listed.
  bool fileReady = true;
  std::error_code ec;
  // An error from exists reads as absent, and creating the file is tried.
  if (!std::filesystem::exists(fileName, ec)) {
    std::ofstream create(fileName, std::ios::binary);
    fileReady = static_cast<bool>(create);
  }
  const TIniFile ini(fileName);
  const std::vector<std::string> sections = ini.ReadSections();

  // Sorted and cleaned again because a supplied callback need not keep PresentComPorts's order or
  // filters.
  std::vector<int> ports = presentPorts_();
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  ports.erase(std::remove_if(ports.begin(), ports.end(), [](int port) { return port <= 0; }), ports.end());

  // Everything is rebuilt, so entries and bad modes from an earlier load are dropped.
  entries_.clear();
  badModes_.clear();
  // Serial entries follow the present ports. A COM section whose port is absent now is ignored,
  // and a present port without a section gets these defaults: no scan, QLX, the default baud rate
  // and kAnyQlxAddress.
  for (const int port : ports) {
    const std::string name = ComSection(port);
    TScanPortRec rec{smNoScan, dpQLX, port, kDefaultBaudrate, kAnyQlxAddress};
    // Section names match regardless of case, so "com3" serves port 3.
    const bool hasSection = std::any_of(sections.begin(), sections.end(),
                                        [&](const std::string& section) { return linkcommon::EqualsIgnoringCase(section, name); });
    if (hasSection) {
      // The bad value is kept for ScanProblems while the mode itself falls back to smNoScan.
      if (auto bad = BadModeValue(ini, name)) badModes_.push_back({name, std::move(*bad)});
      rec.Mode = ModeFromFile(ini.ReadInteger(name, "Mode", smNoScan));
      const int protocol = ini.ReadInteger(name, "Protocol", dpQLX);
      // A serial port speaks QLX or DIN-Messbus; anything else is not a serial protocol.
      rec.Protocol = protocol == dpDMB ? dpDMB : dpQLX;
      rec.Baudrate = ini.ReadInteger(name, "Baudrate", kDefaultBaudrate);
      rec.Address = ReadAddress(ini, name, kAnyQlxAddress);
    }
    // A mode SerialModeAllowed refuses becomes smNoScan, for defaults as well as for values from
    // the file.
    if (!SerialModeAllowed(rec.Mode)) rec.Mode = smNoScan;
    entries_.push_back(rec);
  }

  // Every section that parses as a valid address becomes a network entry, in the file's section
  // order; COM sections and other names are skipped here.
  for (const std::string& section : sections) {
    if (!IsValidIp(section)) continue;
    // Stored under the IntToIp form of the address, which is the name ForgetBadMode later receives
    // from the editing methods.
    if (auto bad = BadModeValue(ini, section)) badModes_.push_back({IntToIp(IpToInt(section)), std::move(*bad)});
    TScanPortRec rec;
    rec.Mode = ModeFromFile(ini.ReadInteger(section, "Mode", smNoScan));
    const int protocol = ini.ReadInteger(section, "Protocol", dpKTP);
    // Values outside dpKTP..dpQLXTCP fall back to KTP.
    rec.Protocol = (protocol >= dpKTP && protocol <= dpQLXTCP) ? static_cast<std::uint8_t>(protocol) : std::uint8_t{dpKTP};
    // Only gateways carrying QLX over TCP have a bus with several addresses.
    if (rec.Mode == smMultipleDevices && rec.Protocol != dpQLXTCP) rec.Mode = smNoScan;
    // KTP always uses kKtpTcpPort whatever the file says; the other protocols read the Port key.
    rec.Port = rec.Protocol == dpKTP ? kKtpTcpPort : ini.ReadInteger(section, "Port", kDefaultTcpPort);
    rec.Baudrate = ini.ReadInteger(section, "Baudrate", kDefaultBaudrate);
    // The address comes from the section name, not from an Address key.
    rec.Address = IpToInt(section);
    if (!NetworkModeAllowed(rec.Mode)) rec.Mode = smNoScan;
    entries_.push_back(rec);
  }
  // True when the file existed or could be created; the table is filled either way.
  return fileReady;
}

bool TScanSettings::SaveToFile(const std::string& fileName) const {
  // Deferred writes reach the file once, through UpdateFile, whose result is returned.
  TIniFile ini(fileName, TIniWriteMode::Deferred);
  for (const TScanPortRec& rec : entries_) {
    // Network entries are named by their dotted address and serial ones by their port; Port is
    // written for both kinds.
    const std::string section = IsNetworkProtocol(rec.Protocol) ? IntToIp(rec.Address) : ComSection(rec.Port);
    ini.WriteInteger(section, "Mode", rec.Mode);
    ini.WriteInteger(section, "Protocol", rec.Protocol);
    ini.WriteInteger(section, "Port", rec.Port);
    ini.WriteInteger(section, "Baudrate", rec.Baudrate);
    ini.WriteString(section, "Address", std::to_string(rec.Address));
  }
  return ini.UpdateFile();
}

TScanPortRec TScanSettings::GetEntry(int index) const {
  // An index outside the table gives a default-constructed record.
  if (index < 0 || index >= Count()) return TScanPortRec{};
  return entries_[static_cast<std::size_t>(index)];
}

TScanPortRec TScanSettings::GetSerialEntry(std::string_view comName) const {
  // The number follows the first three characters, so "COM7" gives 7. A shorter name or an
  // unparsable number gives port 0.
  const auto number = comName.size() > 3 ? linkcommon::ParseInt32(comName.substr(3)) : std::nullopt;
  const std::int32_t port = number ? *number : 0;
  // Without a matching serial entry, the result is the defaults for that port number.
  TScanPortRec result{smNoScan, dpQLX, port, kDefaultBaudrate, kAnyQlxAddress};
  for (const TScanPortRec& rec : entries_) {
    if (!IsNetworkProtocol(rec.Protocol) && rec.Port == port) {
      result = rec;
      break;
    }
  }
  // The mode is checked again, so a caller never gets a mode that SerialModeAllowed refuses.
  if (!SerialModeAllowed(result.Mode)) result.Mode = smNoScan;
  return result;
}

void TScanSettings::UpdateSerialEntry(const TScanPortRec& rec) {
  // The port's bad mode is forgotten even when no entry matches. Only the first serial entry with
  // that port is replaced, and no entry is added.
  ForgetBadMode(ComSection(rec.Port));
  for (TScanPortRec& entry : entries_) {
    if (!IsNetworkProtocol(entry.Protocol) && entry.Port == rec.Port) {
      entry = rec;
      return;
    }
  }
}

// Returns the index of the first network entry with this packed address, or -1 when there is none.
int TScanSettings::FirstNetworkEntry(std::uint32_t address) const {
  for (int i = 0; i < Count(); ++i) {
    const TScanPortRec& rec = entries_[static_cast<std::size_t>(i)];
    if (IsNetworkProtocol(rec.Protocol) && rec.Address == address) return i;
  }
  return -1;
}

TScanPortRec TScanSettings::FindNetworkEntry(std::string_view ipText) const {
  const std::uint32_t address = IpToInt(ipText);
  // Unusable text, whose packed value is 0, finds nothing.
  const int index = address == 0 ? -1 : FirstNetworkEntry(address);
  // With no entry, the result is a KTP record on kKtpTcpPort with no scan mode, baud rate or
  // address.
  if (index < 0) return TScanPortRec{smNoScan, dpKTP, kKtpTcpPort, 0, 0};
  return entries_[static_cast<std::size_t>(index)];
}

bool TScanSettings::HasNetworkEntry(std::string_view ipText) const {
  const std::uint32_t address = IpToInt(ipText);
  return address != 0 && FirstNetworkEntry(address) >= 0;
}

bool TScanSettings::AddNetworkEntry(std::string_view ipText, std::string_view portText) {
  std::string joined(ipText);
  joined += ':';
  joined += portText;
  if (!IsValidIpAndPort(joined)) return false;
  const auto port = linkcommon::ParseInt32(portText);
  // A new entry starts with no scan mode and the KTP protocol; the existing entries are not looked
  // at.
  entries_.push_back(TScanPortRec{smNoScan, dpKTP, port ? *port : kKtpTcpPort, 0, IpToInt(ipText)});
  return true;
}

void TScanSettings::DeleteNetworkEntry(const std::string& fileName, std::string_view ipText) {
  const std::uint32_t address = IpToInt(ipText);
  ForgetBadMode(IntToIp(address));
  // Every network entry with the address is removed, and the file section named exactly as the
  // text was passed is erased.
  std::erase_if(entries_,
                [&](const TScanPortRec& rec) { return IsNetworkProtocol(rec.Protocol) && rec.Address == address; });
  TIniFile ini(fileName);
  ini.EraseSection(ipText);
}

void TScanSettings::ReplaceNetworkEntry(const std::string& fileName, std::string_view oldIpText,
                                        const TScanPortRec& rec) {
  // Only the first entry with the old address is replaced; when there is none, neither the table
  // nor the file changes.
  const int index = FirstNetworkEntry(IpToInt(oldIpText));
  if (index < 0) return;
  ForgetBadMode(IntToIp(IpToInt(oldIpText)));
  TIniFile ini(fileName);
  // The old section is erased now; the new record reaches the file with the next SaveToFile.
  ini.EraseSection(oldIpText);
  entries_[static_cast<std::size_t>(index)] = rec;
}

void TScanSettings::UpdateNetworkEntry(const TScanPortRec& rec) {
  // Forgets the address's bad mode and replaces the first entry with the same address; an address
  // not in the table changes nothing else.
  ForgetBadMode(IntToIp(rec.Address));
  const int index = FirstNetworkEntry(rec.Address);
  if (index >= 0) entries_[static_cast<std::size_t>(index)] = rec;
}

// Counts entries with any mode other than smNoScan, serial and network alike.
int TScanSettings::ActiveCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const TScanPortRec& rec) { return rec.Mode != smNoScan; }));
}

int TScanSettings::SerialCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const TScanPortRec& rec) { return !IsNetworkProtocol(rec.Protocol); }));
}

int TScanSettings::ActiveSerialCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const TScanPortRec& rec) {
    return !IsNetworkProtocol(rec.Protocol) && rec.Mode != smNoScan;
  }));
}

int TScanSettings::ActiveNetworkCount() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const TScanPortRec& rec) {
    return IsNetworkProtocol(rec.Protocol) && rec.Mode != smNoScan;
  }));
}

// A network entry needs a packed address above 255 and a port in 1024..65535. A serial entry needs
// its port in the table and one single bus address, so kAllAddresses does not count.
bool TScanSettings::IsReachable(const TScanPortRec& rec) const {
  if (IsNetworkProtocol(rec.Protocol)) return rec.Address > 255 && IsValidTcpPort(rec.Port);
  const bool hasEntry = std::any_of(entries_.begin(), entries_.end(), [&](const TScanPortRec& entry) {
    return !IsNetworkProtocol(entry.Protocol) && entry.Port == rec.Port;
  });
  return hasEntry && IsSingleSerialAddress(rec.Protocol, rec.Address);
}

// Section names compare regardless of case.
void TScanSettings::ForgetBadMode(const std::string& section) {
  std::erase_if(badModes_, [&](const TBadMode& bad) { return linkcommon::EqualsIgnoringCase(bad.Section, section); });
}

// Bad mode values come first, then entry problems in table order; entries without a scan mode are
// never checked.
std::vector<std::string> TScanSettings::ScanProblems() const {
  std::vector<std::string> problems;
  for (const TBadMode& bad : badModes_)
    problems.push_back(bad.Section + ", Mode=" + bad.Value + ": " + settings_.GetText(2471));
  for (const TScanPortRec& rec : entries_) {
    if (rec.Mode == smNoScan) continue;
    // A serial entry in one-device mode needs a searchable address, else text 2473 for DIN-Messbus
    // or 2472 for QLX. For network entries, only a QLX-over-TCP gateway's port is checked, against
    // 1..65535.
    if (!IsNetworkProtocol(rec.Protocol)) {
      // Several devices: the scan walks the whole bus, the address is not used.
      if (rec.Mode == smOneDevice && !IsSearchableSerialAddress(rec.Protocol, rec.Address))
        problems.push_back(ComSection(rec.Port) + ", Address=" + std::to_string(rec.Address) + ": " +
                           settings_.GetText(rec.Protocol == dpDMB ? 2473 : 2472));
    } else if (rec.Protocol == dpQLXTCP && (rec.Port < 1 || rec.Port > 65535)) {
      // KTP and PXTCP sensors listen on their fixed ports; a gateway's port is the file's.
      problems.push_back(IntToIp(rec.Address) + ", Port=" + std::to_string(rec.Port) + ": " + settings_.GetText(2474));
    }
  }
  return problems;
}

std::string TScanSettings::ScanProblemsText() const {
  // Empty when there is nothing to report; otherwise header text 2470 followed by one problem per
  // line.
  const std::vector<std::string> problems = ScanProblems();
  if (problems.empty()) return {};
  std::string text = settings_.GetText(2470);
  for (const std::string& problem : problems) text += "\n" + problem;
  return text;
}

// Empty for any value that is no scan mode.
std::string TScanSettings::ModeText(int mode) const {
  switch (mode) {
    case smNoScan: return settings_.GetText(3100);
    case smOneDevice: return settings_.GetText(3101);
    case smMultipleDevices: return settings_.GetText(3102);
    default: return {};
  }
}

std::string TScanSettings::ProtocolText(int protocol) const {
  // Empty outside dpQLX..dpQLXTCP.
  if (protocol < dpQLX || protocol > dpQLXTCP) return {};
  return settings_.GetText(kProtocolTextIds[protocol]);
}

// QLX addresses show as their character and DIN-Messbus ones as a number; any other address on
// these two gets text 3404, and network protocols show nothing.
std::string TScanSettings::AddressText(int protocol, std::uint32_t address) const {
  if (protocol == dpQLX) {
    if ((address >= 'a' && address <= 'z') || address == kAnyQlxAddress) return std::string(1, static_cast<char>(address));
    return settings_.GetText(3404);
  }
  if (protocol == dpDMB) {
    if (address >= 1 && address <= 31) return std::to_string(address);
    return settings_.GetText(3404);
  }
  return {};
}

namespace {

// A plain text cell; the selected index -1 marks that it offers no choices.
TScanGridCell TextCell(std::string text) { return TScanGridCell{std::move(text), {}, -1}; }

TScanGridCell ChoiceCell(std::vector<std::string> choices, int selected) {
  return TScanGridCell{{}, std::move(choices), selected};
}

}  // namespace

// Row 0 is not filled here, and serial entries fill rows from 1 in table order. At least two rows
// exist, so one empty data row shows when no port is present. Column 5 stays empty.
TScanGrid TScanSettings::FillSerialGrid(int defaultRowHeight) const {
  TScanGrid grid;
  grid.ColumnCount = 6;
  // Three text lines high: a default height of 20 gives 57.
  grid.RowHeight = 3 * defaultRowHeight - 3;
  const int rows = std::max(2, SerialCount() + 1);
  grid.Rows.assign(static_cast<std::size_t>(rows), std::vector<TScanGridCell>(6));
  const std::vector<std::string> modes = {ModeText(0), ModeText(1), ModeText(2)};
  const std::vector<std::string> protocols = {ProtocolText(dpQLX), ProtocolText(dpDMB)};
  std::size_t row = 1;
  for (const TScanPortRec& rec : entries_) {
    if (IsNetworkProtocol(rec.Protocol)) continue;
    auto& cells = grid.Rows[row++];
    cells[0] = TextCell(ComSection(rec.Port));
    // The mode and protocol values are used directly as indexes into the choice lists.
    cells[1] = ChoiceCell(modes, rec.Mode);
    cells[2] = ChoiceCell(protocols, rec.Protocol);
    cells[3] = TextCell(AddressText(rec.Protocol, rec.Address));
    cells[4] = TextCell(std::to_string(rec.Baudrate));
  }
  return grid;
}

TScanGrid TScanSettings::FillNetworkGrid(int maxDeviceCount, int defaultRowHeight) const {
  TScanGrid grid;
  grid.ColumnCount = 5;
  grid.RowHeight = 3 * defaultRowHeight - 3;
  const int networkCount = Count() - SerialCount();
  // There are at least maxDeviceCount data rows: with 8 and three network entries the grid has
  // nine rows, and rows 4..8 get placeholders.
  const int rows = std::max(maxDeviceCount, networkCount) + 1;
  grid.Rows.assign(static_cast<std::size_t>(std::max(rows, 1)), std::vector<TScanGridCell>(5));
  const std::vector<std::string> protocols = {ProtocolText(dpKTP), ProtocolText(dpPXTCP), ProtocolText(dpQLXTCP)};
  std::size_t row = 1;
  for (const TScanPortRec& rec : entries_) {
    if (!IsNetworkProtocol(rec.Protocol)) continue;
    auto& cells = grid.Rows[row++];
    std::vector<std::string> modes = {ModeText(0), ModeText(1)};
    // Only a QLX-over-TCP gateway offers the several-devices mode, matching what LoadFromFile
    // allows.
    if (rec.Protocol == dpQLXTCP) modes.push_back(ModeText(2));
    cells[0] = TextCell(IntToIp(rec.Address));
    cells[1] = TextCell(std::to_string(rec.Port));
    cells[2] = ChoiceCell(std::move(modes), rec.Mode);
    // Protocol choices count from dpKTP.
    cells[3] = ChoiceCell(protocols, rec.Protocol - dpKTP);
    cells[4] = TextCell(IntToIp(rec.Address) + ":" + std::to_string(rec.Port));
  }
  // Any row whose first cell is not a valid address gets the placeholder. That covers the unfilled
  // rows and also any entry whose packed address is 255 or less.
  for (std::size_t r = 1; r < grid.Rows.size(); ++r) {
    auto& cells = grid.Rows[r];
    if (IsValidIp(cells[0].Text)) continue;
    cells[0] = TextCell(std::string(kPlaceholderIp));
    cells[1] = TextCell(std::to_string(kKtpTcpPort));
    cells[2] = ChoiceCell({ModeText(0), ModeText(1)}, 0);
    cells[3] = ChoiceCell(protocols, 0);
    cells[4] = TextCell(std::string(kPlaceholderIp) + ":" + std::to_string(kKtpTcpPort));
  }
  return grid;
}

// Created on the first call from the program settings, with ports taken from the default COM port
// map.
TScanSettings& GetScanSettings() {
  static TScanSettings settings(GetProgSettings());
  return settings;
}

}  // namespace quorta::core
