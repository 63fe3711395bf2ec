// Arbitrary bytes as each settings file the program reads from its INIFiles
// folder: Quorta.ini (the settings object), scan.ini (the scan entries and
// their grids), comports.ini (the COM port map) and devices.txt (the device
// tree's lines). Aborts when a value read leaves its range, scan entries
// saved and read back differ, the port map breaks its order, or saving the
// devices' view lines loses or changes a line of another device.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/ScanSettings.h"
#include "datafiles/FileHandling.h"
#include "datafiles/FileLines.h"
#include "datafiles/MeasDataHandler.h"
#include "devices/DeviceList.h"
#include "fuzz/TempProgramFolder.h"
#include "linkcommon/ComPortMap.h"
#include "settings/ProgSettings.h"

namespace {

// A language table with an id column and two language columns; the check on LoadLanguages below
// counts on exactly these two columns.
constexpr std::string_view kLanguages =
    "1\tEnglish\tDeutsch\r\n"
    "3033\tQLX\tQLX\r\n"
    "3034\tDIN-Messbus\tDIN-Messbus\r\n"
    "5082\tLoading the data...\tDaten werden geladen...\r\n";

// Two devices for devices.txt, as an own data file's header describes them.
constexpr std::string_view kTwoDevicesHeader =
    "Quorta Zirir V02.05 Data File\r\n"
    "\r\n"
    "Start\t01.02.2009 10:20:00\r\n"
    "RecordCount\t0\r\n"
    "Interval\t60.00\r\n"
    "DeviceCount\t2\r\n"
    "\r\n"
    "Device\t0\t1\r\n"
    "Name\tWT2 1.10\tPX52 2.05\r\n"
    "SerNumber\tAB1234\t5678\r\n"
    "MeasPoint\tTank 1\tReturn\r\n"
    "Port\t3\t3\r\n"
    "Address\ta\tb\r\n"
    "Baudrate\t9600\t9600\r\n"
    "Protocol\t0\t0\r\n"
    "ChannelCount\t2\t1\r\n"
    "\r\n"
    "Channel\t0\t1\t0\r\n"
    "LowerRange\t0.00\t-20.00\t0.00\r\n"
    "UpperRange\t100.00\t120.00\t25.00\r\n"
    "Hidden\t0\t0\t0\r\n"
    "Unit\t%\tC\t\r\n"
    "\r\n"
    "*Data*\r\n"
    "Date\tTime\tState\tSatLevel\tTemp\tState\tISO 4\r\n";

// The serial ports the scan settings are told exist; CheckScanEntries requires the first entries
// to be these ports in this order, and the rest to be network entries.
const std::vector<int> kPresentPorts = {1, 2, 5, 33};

// Built once by the static in the entry point and reused by every input, which overwrites its
// files.
struct TFolder {
  fuzzing::TTempProgramFolder Program{kLanguages};
  std::string NoTtys = Program.File("no-ttys");
  // NoTtys is an empty folder handed to the port map as the place to look for devices, so every
  // entry it returns has to come from comports.ini.
  TFolder() { std::filesystem::create_directories(NoTtys); }
};

void CheckProgramSettings(quorta::TProgSettings& settings) {
  const auto inRange = [](int value, int low, int high) { return value >= low && value <= high; };
  // The getters have to stay in these ranges whatever Quorta.ini held; LanNumber is only required
  // to be non-negative.
  if (!inRange(settings.ViewMode(), 0, 2) || !inRange(settings.OpenDlgFltIndx(), 1, 5) ||
      !inRange(settings.DMBMeasDataFormat(), 0, 3) || !inRange(settings.DeviceIdFormat(), 0, 3) ||
      !inRange(settings.StyleIndex(), 0, 9) || settings.LanNumber() < 0) {
    std::abort();
  }
  (void)settings.StyleName();
  // The loop runs one index past the colour count at each end (0 and kChannelColorCount + 1), so
  // out-of-range colour numbers are asked for too.
  for (int n = 0; n <= quorta::kChannelColorCount + 1; ++n) (void)settings.ChannelColor(n);
  // 200 and 300 are the smallest height and width passed in; a placement with State 0 has to come
  // back at a non-negative position and at least 300 wide and 200 high.
  const quorta::TFormPlacement placement = settings.RestoreFormPlacement("MainForm", 200, 300);
  if (placement.State == 0 &&
      (placement.Left < 0 || placement.Top < 0 || placement.Height < 200 || placement.Width < 300)) {
    std::abort();
  }
  (void)settings.DataFolder();
  (void)settings.ExportFolder();
}

// Each row has to hold ColumnCount cells, and each cell's Selected is either -1 or an index into
// its Choices.
void CheckGrid(const quorta::TScanGrid& grid, int leastRows) {
  if (grid.RowCount() < leastRows) std::abort();
  for (const auto& row : grid.Rows) {
    if (static_cast<int>(row.size()) != grid.ColumnCount) std::abort();
    for (const quorta::TScanGridCell& cell : row) {
      if (cell.Selected < -1 || cell.Selected >= static_cast<int>(cell.Choices.size())) std::abort();
    }
  }
}

void CheckScanEntries(const quorta::TScanSettings& scan) {
  if (scan.SerialCount() != static_cast<int>(kPresentPorts.size())) std::abort();
  for (int i = 0; i < scan.Count(); ++i) {
    const quorta::TScanPortRec rec = scan.GetEntry(i);
    if (!quorta::TScanSettings::SerialModeAllowed(rec.Mode)) std::abort();
    // With four present ports, entries 0 to 3 have to be serial on ports 1, 2, 5 and 33, and
    // entries from 4 on have to use a network protocol.
    const bool serial = i < static_cast<int>(kPresentPorts.size());
    if (serial != !quorta::IsNetworkProtocol(rec.Protocol)) std::abort();
    if (serial && rec.Port != kPresentPorts[static_cast<std::size_t>(i)]) std::abort();
    if (!serial) {
      // Network entries have to use a protocol no higher than dpQLXTCP and an address that
      // converts to a valid IP.
      if (rec.Protocol > quorta::dpQLXTCP || !quorta::IsValidIp(quorta::IntToIp(rec.Address))) std::abort();
      if (rec.Protocol == quorta::dpKTP && rec.Port != quorta::kKtpTcpPort) std::abort();
      if (rec.Mode == quorta::smMultipleDevices && rec.Protocol != quorta::dpQLXTCP) std::abort();
    }
    (void)scan.ModeText(rec.Mode);
    (void)scan.ProtocolText(rec.Protocol);
    (void)scan.AddressText(rec.Protocol, rec.Address);
    (void)scan.IsReachable(rec);
  }
  // Each grid needs a first row plus one row per port: 1 + 4 = 5 rows for the serial grid, and 1 +
  // 8 = 9 for a network grid asked for 8 rows.
  CheckGrid(scan.FillSerialGrid(20), 1 + scan.SerialCount());
  CheckGrid(scan.FillNetworkGrid(8, 20), 1 + 8);
}

// A failed set insert means a network address has already been seen, and the whole check answers
// false.
bool NetworkAddressesDistinct(const quorta::TScanSettings& scan) {
  std::set<std::uint32_t> addresses;
  for (const quorta::TScanPortRec& rec : scan.Entries()) {
    if (quorta::IsNetworkProtocol(rec.Protocol) && !addresses.insert(rec.Address).second) return false;
  }
  return true;
}

void CheckScanFile(const TFolder& folder, const quorta::TProgSettings& settings, std::string_view content) {
  // Every scan object gets the same fixed port list, so the loaded copy and the reread copy see
  // the same ports.
  const auto present = [] { return kPresentPorts; };
  quorta::TScanSettings scan(settings, present);
  // Loading has to succeed for any bytes, because the input is written straight into scan.ini.
  if (!scan.LoadFromFile(folder.Program.Write("INIFiles/scan.ini", content))) std::abort();
  CheckScanEntries(scan);
  // Entries of one address share one section, so only distinct addresses come back one by one.
  if (!NetworkAddressesDistinct(scan)) return;
  const std::string copy = folder.Program.File("scan-copy.ini");
  std::error_code ignored;
  // The copy is removed first, so the file read back holds only what this input saved.
  std::filesystem::remove(copy, ignored);
  if (!scan.SaveToFile(copy)) std::abort();
  quorta::TScanSettings reread(settings, present);
  // The reread has to succeed and give the same entries, in the same order, as the first load.
  if (!reread.LoadFromFile(copy) || reread.Entries() != scan.Entries()) std::abort();
}

void CheckComPorts(const TFolder& folder, std::string_view content) {
  // The same bytes become comports.ini; no error is checked, only the entries the map returns.
  const auto map = linkcommon::ComPortMap::Load(folder.Program.Write("INIFiles/comports.ini", content), folder.NoTtys);
  // previous starts at 0, so port numbers have to rise strictly from 1 and stay within
  // kMaxComPort.
  int previous = 0;
  for (const linkcommon::ComPortEntry& entry : map.Entries()) {
    if (entry.number <= previous || entry.number > linkcommon::kMaxComPort || !entry.fromIniFile) std::abort();
    if (entry.devicePath.empty() || entry.devicePath.front() == ' ' || entry.devicePath.back() == ' ') std::abort();
    // Find has to return the address of this very entry, not an equal copy, so each number appears
    // only once.
    if (map.Find(entry.number) != &entry) std::abort();
    previous = entry.number;
  }
}

// The device tree as data: keeps the lines it is shown and gives fixed settings.
class TLineKeepingTree final : public quorta::TDeviceTreeView {
 public:
  // The tree keeps the lines it is shown; for each device, the first line that belongs to it has
  // to split into at least two fields.
  void ShowDevices(const quorta::TDeviceList& devices, const std::vector<std::string>& settingLines, bool) override {
    lines = settingLines;
    for (int d = 0; d < devices.Count(); ++d) {
      for (const std::string& line : lines) {
        if (!quorta::IsDeviceViewSettingLineOf(line, *devices.Get(d))) continue;
        if (quorta::DeviceViewSettingFields(line).size() < 2) std::abort();
        break;
      }
    }
  }
  // The setting is derived from the index, so the two devices get different lines: device 0 gives
  // ShownChannels 5, colours {0x00FF8000, 0}, expanded; device 1 gives 6, {0x00FF8000, 1}, not
  // expanded.
  quorta::TDeviceViewSetting DeviceSetting(int deviceIndex) const override {
    quorta::TDeviceViewSetting setting;
    setting.ShownChannels = 5u + static_cast<unsigned>(deviceIndex);
    setting.Colors = {0x00FF8000u, static_cast<quorta::TColor>(deviceIndex)};
    setting.Expanded = deviceIndex % 2 == 0;
    return setting;
  }
  void ApplyDeviceSetting(int, const quorta::TDeviceViewSetting&) override {}
  void ShowDeviceState(int, const std::string&, quorta::TDeviceStateMark) override {}
  void ShowDeviceValues() override {}

  // The setting lines from the latest ShowDevices call, which is how the check sees devices.txt
  // before and after saving.
  std::vector<std::string> lines;
};

// What devices.txt holds after saving: each device's first line replaced by
// its new line, or its new line appended; every other line as it was.
std::vector<std::string> ExpectedAfterSave(std::vector<std::string> lines, const quorta::TDeviceList& devices,
                                           const TLineKeepingTree& tree) {
  for (int d = 0; d < devices.Count(); ++d) {
    const quorta::TAbstractDevice& device = *devices.Get(d);
    const std::string line =
        quorta::DeviceViewSettingLine(device.GetSensorID(), device.GetSerialText(), tree.DeviceSetting(d));
    // Only the first line belonging to the device is replaced; later lines for the same device
    // stay as they were.
    const auto same = std::find_if(lines.begin(), lines.end(), [&](const std::string& existing) {
      return quorta::IsDeviceViewSettingLineOf(existing, device);
    });
    if (same != lines.end()) {
      *same = line;
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

// The two devices come from a fixed header, so only devices.txt varies; the lines shown at the
// first bind give the expected result, and the lines shown after saving and binding again have to
// match it.
void CheckDevicesFile(const TFolder& folder, quorta::TProgSettings& settings, std::string_view content) {
  folder.Program.Write("INIFiles/devices.txt", content);
  quorta::TFileDataRec rec;
  quorta::TDeviceList devices;
  if (quorta::TQuorta_Datafile().ReadHeaderFromLines(
          rec, devices, quorta::TFileLines::FromText(std::string(kTwoDevicesHeader))) != 0 ||
      devices.Count() != 2) {
    std::abort();
  }
  auto tree = std::make_unique<TLineKeepingTree>();
  // The reference is taken before ownership of the tree moves into the views, because the checks
  // read its lines later.
  TLineKeepingTree& shown = *tree;
  quorta::TMeasDataViews views;
  views.Tree = std::move(tree);
  quorta::TMeasDataHandler handler(settings, std::move(views));
  handler.BindDevices(&devices, rec, false);
  const std::vector<std::string> expected = ExpectedAfterSave(shown.lines, devices, shown);
  if (!handler.SaveDeviceViewSettings(devices)) std::abort();
  handler.BindDevices(&devices, rec, false);
  if (shown.lines != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One folder serves every input, and each input overwrites the files the checks read.
  static const TFolder folder;
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  // Quorta.ini is written before the settings object is built from the folder; scan.ini,
  // comports.ini and devices.txt get the same bytes later.
  folder.Program.Write("INIFiles/Quorta.ini", content);
  quorta::TScriptedUserInterface ui;
  quorta::TProgSettings settings(quorta::TProgramPaths(folder.Program.Path()), ui, quorta::ModelMatchesProfileFamily);
  // The languages file has two columns; a language number beyond them is refused as a corrupt file.
  if (settings.LoadLanguages() != (settings.LanNumber() < 2)) std::abort();
  CheckProgramSettings(settings);
  CheckScanFile(folder, settings, content);
  CheckComPorts(folder, content);
  CheckDevicesFile(folder, settings, content);
  return 0;
}
