// The device-specific parameter blocks the program itself does not use:
// firmware, calibration, factory, service and network settings of the
// various sensor families. Each reads or writes its block with its command;
// a block's bytes travel as one decimal line each, since their layout is the
// device's. Blocks read and written with one command carry a first byte 0
// (read) or 1 (write) and a layout byte; blocks of the parameter flash carry
// the flash guard code the devices check before they touch their flash.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "linkcommon/DeviceParams.h"
#include "linkcommon/LinkErrors.h"
#include "linkcommon/LinkText.h"
#include "linkcommon/QlxFrame.h"
#include "serlink32/ExportFrame.h"
#include "serlink32/ParamCall.h"
#include "serlink32/serlink32.h"

namespace {

using namespace serlink;
namespace le = linkcommon;
namespace pa = linkcommon::params;
using Bytes = std::vector<std::uint8_t>;

// Commands used by name further down. The other exports pass their command numbers as literals,
// several of them equal to these (116, 117, 119, 198).
enum : std::uint8_t {
  cmdDieselMode = 108,
  cmdCalibWrite = 116,
  cmdCalibRead = 117,
  cmdDeviceSettingsRead = 119,
  cmdPromoText = 189,
  cmdResetDeviceInfo = 198,
  cmdFlashErase = 101,
  cmdFlashRead = 102,
  cmdFlashWrite = 103,
};

// Sent in front of every parameter-flash request; the devices refuse one without it.
constexpr std::array<std::uint8_t, 8> kFlashGuard{'Q', 'R', 'T', '-', 'P', 'F', 'L', '8'};
// Where the blocks of the parameter flash lie, and their sizes.
struct TFlashBlock {
  // Flash address of the block; FlashRequest sends it low byte first.
  std::uint16_t offset;
  // Byte count, sent as the read length and passed as the fixed size of a write.
  std::uint8_t size;
};
// Used only by SetMatNoSerNoSerAdd_OldSensors_QLX, as offset 0x0000 with fixed size 12.
constexpr TFlashBlock kMatNoSerNo{0x0000, 12};
// These three blocks lie end to end: 0x0100 + 4 = 0x0104 and 0x0104 + 4 = 0x0108.
constexpr TFlashBlock kDk7700MeasTime{0x0100, 4};
constexpr TFlashBlock kMeasuringTime{0x0104, 4};
constexpr TFlashBlock kAnalogOutput{0x0108, 1};
// The Modbus address inside the RM6000 user parameters.
constexpr std::size_t kModbusAddressByte = 21;
// The length of the block SetModbusAddressRM6000_QLX copies out of the read answer. The same 50 is
// the fixed write size of SetRM6000_UserPara_QLX.
constexpr std::size_t kUserParaBlock = 50;
// Same numbers as the literals of GetRM6000_UserPara_QLX (129) and SetRM6000_UserPara_QLX (128).
// SetPromoText_QLX also writes with 128.
constexpr std::uint8_t cmdUserParaRead = 129;
constexpr std::uint8_t cmdUserParaWrite = 128;
// Bootloader letters of the WT2000 update.
constexpr std::uint8_t kBootQuit = 'Q';
// Each letter is the first byte of the data that BootCommand or GetBufferStartStop sends.
constexpr std::uint8_t kBootErase = 'E';
constexpr std::uint8_t kBootWrite = 'W';
constexpr std::uint8_t kBootBuffer = 'B';

// The formatter every block read in this file hands to ReadBlockExport, which turns the answer
// bytes into text through pa::ListLines.
std::string Lines(std::span<const std::uint8_t> answer) { return pa::ListLines(answer); }

// Sends the two bytes 0 and layout with the command. The layout byte picks one of the blocks that
// share a command, as GetDK7700DeviceDateTime_QLX (163, 0) and GetRTCSettings_QLX (163, 1) show.
const char* ReadLayoutBlock(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                            std::uint8_t command, std::uint8_t layout) {
  const std::array<std::uint8_t, 2> request{0, layout};
  return ReadBlockExport(name, port, address, err, command, request, Lines);
}

// Counterpart of ReadLayoutBlock: prefix 1 and layout, then the values through
// pa::BlockWriteRequest with fixedSize. A null values pointer is sent as empty text.
std::int32_t WriteLayoutBlock(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                              std::uint8_t command, std::uint8_t layout, const char* values, std::size_t fixedSize) {
  return Exported<std::int32_t>(err, 0, [&] {
    const std::array<std::uint8_t, 2> prefix{1, layout};
    return CommandExport(name, port, address, err, command,
                         pa::BlockWriteRequest(prefix, values != nullptr ? values : "", fixedSize),
                         WriteSuccess::firstByteZero);
  });
}

// Sends the command with no data; the command alone selects the block.
const char* ReadCommandBlock(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                             std::uint8_t command) {
  return ReadBlockExport(name, port, address, err, command, {}, Lines);
}

// Like WriteLayoutBlock, but without the two prefix bytes.
std::int32_t WriteCommandBlock(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                               std::uint8_t command, const char* values, std::size_t fixedSize) {
  return Exported<std::int32_t>(err, 0, [&] {
    return CommandExport(name, port, address, err, command,
                         pa::BlockWriteRequest({}, values != nullptr ? values : "", fixedSize),
                         WriteSuccess::firstByteZero);
  });
}

// Guard, offset low byte, offset high byte, then the size for a read. Example: kMeasuringTime with
// withLength gives the 8 guard bytes, 0x04, 0x01 and 4, 11 bytes in all. A write leaves out the 4
// so the data follows the offset.
Bytes FlashRequest(TFlashBlock block, bool withLength) {
  Bytes request(kFlashGuard.begin(), kFlashGuard.end());
  request.push_back(static_cast<std::uint8_t>(block.offset & 0xFF));
  request.push_back(static_cast<std::uint8_t>(block.offset >> 8));
  if (withLength) request.push_back(block.size);
  return request;
}

// Asks cmdFlashRead for block.size bytes at block.offset.
const char* ReadFlash(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                      TFlashBlock block) {
  return Exported<const char*>(err, "", [&] {
    const Bytes request = FlashRequest(block, true);
    return ReadBlockExport(name, port, address, err, cmdFlashRead, request, Lines);
  });
}

// The request is the guard and offset without the length, followed by the values laid out by
// pa::BlockWriteRequest with block.size as the fixed size.
std::int32_t WriteFlash(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                        TFlashBlock block, const char* values) {
  return Exported<std::int32_t>(err, 0, [&] {
    const Bytes request = pa::BlockWriteRequest(FlashRequest(block, false), values != nullptr ? values : "", block.size);
    return CommandExport(name, port, address, err, cmdFlashWrite, request, WriteSuccess::firstByteZero);
  });
}

// A text's characters as the block (a display text, not decimal fields).
std::int32_t WriteTextBlock(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err,
                            std::uint8_t command, const char* text) {
  return Exported<std::int32_t>(err, 0, [&] {
    // A null text is treated as empty, which gives a request of a single zero byte.
    const std::string chars(le::Trim(text != nullptr ? text : ""));
    // At most pa::kMaxListBytes characters are kept. The zero byte appended next makes the request
    // one byte longer than that.
    Bytes request(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(std::min(chars.size(), pa::kMaxListBytes)));
    request.push_back(0);
    return CommandExport(name, port, address, err, command, request, WriteSuccess::firstByteZero);
  });
}

// A firmware block through the escape rule (or raw), answered by the device's echo and check.
std::int32_t TransferBlock(const char* name, std::int32_t port, std::int32_t* err, bool escaped, const char* values) {
  return Exported<std::int32_t>(err, 0, [&] {
    // Values are cut to kMaxData (253) bytes, the same limit EncodeFrame applies to frame data.
    const Bytes data = pa::DataListBytes(values != nullptr ? values : "", le::qlx::kMaxData);
    std::int32_t done = 0;
    // No device address is taken. TransmitDataBlock gets only the escape choice, the data and the
    // answer buffer.
    TExportCall call(name, port, err);
    RunCall(call, [&] {
      const int code = call.Connector().TransmitDataBlock(escaped, data, call.Answer());
      call.SetError(code);
      // Returns 1 only for excOk; any other code is also handed to SetError.
      done = code == excOk ? 1 : 0;
    });
    return done;
  });
}

// One bootloader command with its one-byte answer; success when that byte is 0.
std::int32_t BootCommand(const char* name, std::int32_t port, std::int32_t address, std::int32_t* err, Bytes data) {
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t done = 0;
    TExportCall call(name, port, err);
    RunCall(call, [&] {
      // Only the low 8 bits of address are sent. A code other than excOk gives 0 whatever the
      // answer byte is.
      const auto result = call.Connector().BootSend(static_cast<std::uint8_t>(address & 0xFF), data);
      call.SetError(result.code);
      done = result.code == excOk && result.answerByte == 0 ? 1 : 0;
    });
    return done;
  });
}

}  // namespace

extern "C" {

// Each Get/Set pair in this run passes the same command and layout byte to its read and its write.
const char* GetRecordingTime_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetRecordingTime_QLX", port, address, err, 161, 0);
}

std::int32_t SetRecordingTime_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetRecordingTime_QLX", port, address, err, 161, 0, values, 0);
}

const char* GetLU3000DisplayUnitMeasuringTime_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetLU3000DisplayUnitMeasuringTime_QLX", port, address, err, 162, 0);
}

std::int32_t SetLU3000DisplayUnitMeasuringTime_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetLU3000DisplayUnitMeasuringTime_QLX", port, address, err, 162, 0, values, 0);
}

// DK7700 date-time and RTC settings share command 163; only the layout byte, 0 or 1, tells them
// apart.
const char* GetDK7700DeviceDateTime_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetDK7700DeviceDateTime_QLX", port, address, err, 163, 0);
}

std::int32_t SetDK7700DeviceDateTime_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetDK7700DeviceDateTime_QLX", port, address, err, 163, 0, values, 0);
}

const char* GetRTCSettings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetRTCSettings_QLX", port, address, err, 163, 1);
}

std::int32_t SetRTCSettings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetRTCSettings_QLX", port, address, err, 163, 1, values, 0);
}

const char* GetDeviceSettings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetDeviceSettings_QLX", port, address, err, 172, 0);
}

std::int32_t SetDeviceSettings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetDeviceSettings_QLX", port, address, err, 172, 0, values, 0);
}

const char* GetAnalogSettings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetAnalogSettings_QLX", port, address, err, 173, 0);
}

std::int32_t SetAnalogSettings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetAnalogSettings_QLX", port, address, err, 173, 0, values, 0);
}

const char* GetAnalogCalibSettings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetAnalogCalibSettings_QLX", port, address, err, 174, 0);
}

std::int32_t SetAnalogCalibSettings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetAnalogCalibSettings_QLX", port, address, err, 174, 0, values, 0);
}

const char* GetEthernet_Settings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetEthernet_Settings_QLX", port, address, err, 160, 0);
}

// Among the layout-block writes, only the two Ethernet writes pass a fixed size (12); all others
// pass 0.
std::int32_t SetEthernet_Settings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetEthernet_Settings_QLX", port, address, err, 160, 0, values, 12);
}

// Same command and layout as GetEthernet_Settings_QLX, so both exports send identical requests.
const char* GetGWA5Ethernet_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetGWA5Ethernet_QLX", port, address, err, 160, 0);
}

std::int32_t SetGWA5Ethernet_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetGWA5Ethernet_QLX", port, address, err, 160, 0, values, 12);
}

const char* GetWifi_Settings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetWifi_Settings_QLX", port, address, err, 171, 0);
}

std::int32_t SetWiFi_Settings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetWiFi_Settings_QLX", port, address, err, 171, 0, values, 0);
}

// Layout 1 of command 171; GetWifi_Settings_QLX reads layout 0.
const char* GetNewWifi_Settings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetNewWifi_Settings_QLX", port, address, err, 171, 1);
}

std::int32_t SetNewWiFi_Settings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetNewWiFi_Settings_QLX", port, address, err, 171, 1, values, 0);
}

const char* GetFactorySettings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetFactorySettings_QLX", port, address, err, 170, 0);
}

std::int32_t SetFactorySettings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetFactorySettings_QLX", port, address, err, 170, 0, values, 0);
}

const char* GetMatNoSerNoSerAdd_NewSensors_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetMatNoSerNoSerAdd_NewSensors_QLX", port, address, err, 140, 0);
}

std::int32_t SetMatNoSerNoSerAdd_NewSensors_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteLayoutBlock("SetMatNoSerNoSerAdd_NewSensors_QLX", port, address, err, 140, 0, values, 0);
}

// Read only: no write here uses command 175.
const char* GetAnalogRawValues_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadLayoutBlock("GetAnalogRawValues_QLX", port, address, err, 175, 0);
}

// In command-only blocks, reads and writes use different commands, here 129 to read and 128 to
// write.
const char* GetRM6000_UserPara_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetRM6000_UserPara_QLX", port, address, err, 129);
}

std::int32_t SetRM6000_UserPara_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetRM6000_UserPara_QLX", port, address, err, 128, values, 50);
}

// Sends the same requests as the RM6000 user-parameter pair: commands 129 and 128, fixed write
// size 50.
const char* GetMU27X3_CaseConditionPara_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetMU27X3_CaseConditionPara_QLX", port, address, err, 129);
}

std::int32_t SetMU27X3_CaseConditionPara_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetMU27X3_CaseConditionPara_QLX", port, address, err, 128, values, 50);
}

// Reads with 122, the command GetIdNoPXCAN_QLX also reads with, but writes with 199.
const char* GetPX4000_UserPara_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetPX4000_UserPara_QLX", port, address, err, 122);
}

std::int32_t SetPX4000_UserPara_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetPX4000_UserPara_QLX", port, address, err, 199, values, 0);
}

// 119 is cmdDeviceSettingsRead, the same read SetMatNoSerNoSerAdd_OldSensors_QLX sends before
// writing.
const char* GetDevice_Settings_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetDevice_Settings_QLX", port, address, err, 119);
}

std::int32_t SetDevice_Settings_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetDevice_Settings_QLX", port, address, err, 118, values, 0);
}

// 117 and 116 are cmdCalibRead and cmdCalibWrite, the pair ResetPX4000DeviceInfo_QLX uses to keep
// the calibration.
const char* GetCalibDataRM6000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetCalibDataRM6000_QLX", port, address, err, 117);
}

std::int32_t SetCalibDataRM6000_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetCalibDataRM6000_QLX", port, address, err, 116, values, 0);
}

// Same commands as the RM6000 calibration pair.
const char* GetCalibDataPXCAN_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetCalibDataPXCAN_QLX", port, address, err, 117);
}

std::int32_t SetCalibDataPXCAN_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetCalibDataPXCAN_QLX", port, address, err, 116, values, 0);
}

const char* GetIdNoPXCAN_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetIdNoPXCAN_QLX", port, address, err, 122);
}

std::int32_t SetIdNoPXCAN_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetIdNoPXCAN_QLX", port, address, err, 121, values, 0);
}

const char* GetMTimePXCAN_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetMTimePXCAN_QLX", port, address, err, 124);
}

std::int32_t SetMTimePXCAN_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetMTimePXCAN_QLX", port, address, err, 123, values, 0);
}

// Read-only blocks: commands 130, 131, 192 and 146 have no matching write.
const char* GetVisBufferInfoPX4000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetVisBufferInfoPX4000_QLX", port, address, err, 130);
}

const char* GetSignalNoisePX4000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetSignalNoisePX4000_QLX", port, address, err, 131);
}

const char* GetPX4000MSP_ADValue_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetPX4000MSP_ADValue_QLX", port, address, err, 192);
}

const char* GetDSPVersion_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadCommandBlock("GetDSPVersion_QLX", port, address, err, 146);
}

// Write-only PX4000 blocks, with commands 132 to 135.
std::int32_t SetTestModePX4000_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetTestModePX4000_QLX", port, address, err, 132, values, 0);
}

std::int32_t SetPWM_PX4000_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetPWM_PX4000_QLX", port, address, err, 133, values, 0);
}

std::int32_t SetVoutCalib_PX4000_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetVoutCalib_PX4000_QLX", port, address, err, 134, values, 0);
}

std::int32_t SetVoutPX4000_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetVoutPX4000_QLX", port, address, err, 135, values, 0);
}

// Same command 116 as SetCalibDataRM6000_QLX and SetCalibDataPXCAN_QLX.
std::int32_t SetCalibData_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("SetCalibData_QLX", port, address, err, 116, values, 0);
}

// Firmware and flash data for these devices also go through WriteCommandBlock, with no fixed size.
std::int32_t TransferDSPDataBlock_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("TransferDSPDataBlock_QLX", port, address, err, 180, values, 0);
}

std::int32_t UpdateUSBController_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("UpdateUSBController_QLX", port, address, err, 151, values, 0);
}

std::int32_t WriteFlashWTS2000_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteCommandBlock("WriteFlashWTS2000_QLX", port, address, err, 221, values, 0);
}

// The bytes 1, 0, 0 are the write prefix of layout 0 followed by one zero byte. They go to 173,
// the command of SetAnalogSettings_QLX.
std::int32_t SetAnalogSettingsOff_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("SetAnalogSettingsOff_QLX", port, address, err, 173, {1, 0, 0}, WriteSuccess::firstByteZero);
}

// The LU3000 and RM6000 resets send command 198 with no data. The PX4000 reset further down wraps
// the same command in a calibration round trip.
std::int32_t ResetLU3000DeviceInfo_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("ResetLU3000DeviceInfo_QLX", port, address, err, 198, {}, WriteSuccess::firstByteZero);
}

std::int32_t ResetRM6000DeviceInfo_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("ResetRM6000DeviceInfo_QLX", port, address, err, 198, {}, WriteSuccess::firstByteZero);
}

// From here to StartGWD9_FirmwareUpdate_QLX, each export sends a command with at most one data
// byte and is judged by WriteSuccess::answerHasData.
std::int32_t PrepareAutoAdjustPX4000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("PrepareAutoAdjustPX4000_QLX", port, address, err, 136, {}, WriteSuccess::answerHasData);
}

std::int32_t AutoAdjustPX4000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("AutoAdjustPX4000_QLX", port, address, err, 137, {}, WriteSuccess::answerHasData);
}

std::int32_t InitCalibMeasuring_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("InitCalibMeasuring_QLX", port, address, err, 141, {}, WriteSuccess::answerHasData);
}

std::int32_t StartCalibMeasuring_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("StartCalibMeasuring_QLX", port, address, err, 142, {}, WriteSuccess::answerHasData);
}

std::int32_t StopCalibMeasuring_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("StopCalibMeasuring_QLX", port, address, err, 143, {}, WriteSuccess::answerHasData);
}

std::int32_t DeInitCalibMeasuring_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("DeInitCalibMeasuring_QLX", port, address, err, 144, {}, WriteSuccess::answerHasData);
}

std::int32_t EnableUpdateDSP_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("EnableUpdateDSP_QLX", port, address, err, 110, {}, WriteSuccess::answerHasData);
}

std::int32_t DisableUpdateDSP_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("DisableUpdateDSP_QLX", port, address, err, 119, {}, WriteSuccess::answerHasData);
}

std::int32_t EnableUpdateMSP_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("EnableUpdateMSP_QLX", port, address, err, 195, {}, WriteSuccess::answerHasData);
}

std::int32_t EnableUpdateUSBController_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("EnableUpdateUSBController_QLX", port, address, err, 150, {}, WriteSuccess::answerHasData);
}

// Same command 150 as EnableUpdateUSBController_QLX, with the single data byte 2.
std::int32_t EnableUpdateUSBController_V2_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("EnableUpdateUSBController_V2_QLX", port, address, err, 150, {2}, WriteSuccess::answerHasData);
}

std::int32_t DisableUpdateUSBController_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("DisableUpdateUSBController_QLX", port, address, err, 152, {}, WriteSuccess::answerHasData);
}

std::int32_t EnableUpdateWTS2000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("EnableUpdateWTS2000_QLX", port, address, err, 220, {}, WriteSuccess::answerHasData);
}

std::int32_t ActivateFirmwareWTS2000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("ActivateFirmwareWTS2000_QLX", port, address, err, 225, {}, WriteSuccess::answerHasData);
}

std::int32_t StartGWD9_FirmwareUpdate_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return CommandExport("StartGWD9_FirmwareUpdate_QLX", port, address, err, 228, {}, WriteSuccess::answerHasData);
}

std::int32_t SetModbusAddressRM6000_QLX(std::int32_t port, std::int32_t address, std::int32_t modbusAddress,
                                        std::int32_t* err) {
  // Read-modify-write of the user-parameter block: read with 129, patch one byte, then write the
  // 50 bytes back with 128.
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t done = 0;
    TExportCall call("SetModbusAddressRM6000_QLX", port, err);
    RunCall(call, [&] {
      const auto answer = ParamExchange(call, cmdUserParaRead, {}, address);
      // A failed read ends the call with done 0 and no write.
      if (!answer) return;
      // The read answer carries the block version before the block.
      if (answer->size() < pa::kRmNovaAnswerHead + kUserParaBlock) {
        call.SetError(le::errReceive);
        return;
      }
      // Only the 50 bytes after the head are kept; anything past them is not written back.
      Bytes block(answer->begin() + pa::kRmNovaAnswerHead, answer->begin() + pa::kRmNovaAnswerHead + kUserParaBlock);
      // Low 8 bits only: 300 becomes 44.
      block[kModbusAddressByte] = static_cast<std::uint8_t>(modbusAddress & 0xFF);
      const auto written = ParamExchange(call, cmdUserParaWrite, block, address);
      // Any non-empty write answer counts as success; its bytes are not checked.
      done = written && !written->empty() ? 1 : 0;
    });
    return done;
  });
}

std::int32_t SetMU27X3_DieselMode_QLX(std::int32_t port, std::int32_t address, std::int32_t mode, std::int32_t* err) {
  // mode is cut to its low byte and sent as the only data byte.
  return CommandExport("SetMU27X3_DieselMode_QLX", port, address, err, cmdDieselMode,
                       {static_cast<std::uint8_t>(mode & 0xFF)}, WriteSuccess::firstByteZero);
}

const char* GetDK7700MeasTime_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  // Sends cmdFlashRead with the guard, offset 0x0100 and length 4.
  return ReadFlash("GetDK7700MeasTime_QLX", port, address, err, kDk7700MeasTime);
}

std::int32_t SetDK7700MeasTime_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteFlash("SetDK7700MeasTime_QLX", port, address, err, kDk7700MeasTime, values);
}

const char* GetMeasuringTime_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ReadFlash("GetMeasuringTime_QLX", port, address, err, kMeasuringTime);
}

std::int32_t SetMeasuringTime_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return WriteFlash("SetMeasuringTime_QLX", port, address, err, kMeasuringTime, values);
}

std::int32_t SetAnalogOutput_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  // Writes the single byte at 0x0108.
  return WriteFlash("SetAnalogOutput_QLX", port, address, err, kAnalogOutput, values);
}

std::int32_t Erase_External_Flash_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  // The erase request is the 8 guard bytes alone, with no offset or length.
  return CommandExport("Erase_External_Flash_QLX", port, address, err, cmdFlashErase,
                       Bytes(kFlashGuard.begin(), kFlashGuard.end()), WriteSuccess::firstByteZero);
}

std::int32_t SetMatNoSerNoSerAdd_OldSensors_QLX(std::int32_t port, std::int32_t address, const char* values,
                                                std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t done = 0;
    TExportCall call("SetMatNoSerNoSerAdd_OldSensors_QLX", port, err);
    RunCall(call, [&] {
      // Older sensors keep these numbers in their parameter flash; the device
      // settings read first makes sure the sensor is there and awake.
      if (!ParamExchange(call, cmdDeviceSettingsRead, {}, address)) return;
      // Guard, offset 0x0000, then the values with fixed size 12, the size of kMatNoSerNo.
      const Bytes request =
          pa::BlockWriteRequest(FlashRequest(kMatNoSerNo, false), values != nullptr ? values : "", kMatNoSerNo.size);
      const auto answer = ParamExchange(call, cmdFlashWrite, request, address);
      // Success only when the flash write answers with a first byte of 0.
      done = answer && !answer->empty() && (*answer)[0] == 0 ? 1 : 0;
    });
    return done;
  });
}

std::int32_t ResetPX4000DeviceInfo_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    std::int32_t done = 0;
    TExportCall call("ResetPX4000DeviceInfo_QLX", port, err);
    RunCall(call, [&] {
      // The reset clears the calibration too: it is read first and written back.
      const auto calibration = ParamExchange(call, cmdCalibRead, {}, address);
      if (!calibration) return;
      // The calibration bytes are copied before the reset exchange runs.
      const Bytes kept(calibration->begin(), calibration->end());
      const auto reset = ParamExchange(call, cmdResetDeviceInfo, {}, address);
      // A reset answer that is empty or starts with a non-zero byte stops here, so no calibration
      // is written back.
      if (!reset || reset->empty() || (*reset)[0] != 0) return;
      const auto restored = ParamExchange(call, cmdCalibWrite, kept, address);
      // done is 1 only when writing the calibration back also answers with a first byte of 0.
      done = restored && !restored->empty() && (*restored)[0] == 0 ? 1 : 0;
    });
    return done;
  });
}

std::int32_t SetPX4000PromoText_QLX(std::int32_t port, std::int32_t address, const char* text, std::int32_t* err) {
  // Command 189 for the PX4000. SetPromoText_QLX builds the same text request but sends it with
  // 128, the user-parameter write command.
  return WriteTextBlock("SetPX4000PromoText_QLX", port, address, err, cmdPromoText, text);
}

std::int32_t SetPromoText_QLX(std::int32_t port, std::int32_t address, const char* text, std::int32_t* err) {
  return WriteTextBlock("SetPromoText_QLX", port, address, err, cmdUserParaWrite, text);
}

std::int32_t TransferMSPDataBlock_QLX(std::int32_t port, const char* values, std::int32_t* err) {
  // Escaped transfer; SendToDevice_QLX sends the same kind of block raw.
  return TransferBlock("TransferMSPDataBlock_QLX", port, err, true, values);
}

std::int32_t SendToDevice_QLX(std::int32_t port, const char* values, std::int32_t* err) {
  return TransferBlock("SendToDevice_QLX", port, err, false, values);
}

const char* ReceiveFromDevice_QLX(std::int32_t port, std::int32_t count, std::int32_t* err) {
  return ExportedText(err, [&] {
    std::string text;
    TExportCall call("ReceiveFromDevice_QLX", port, err);
    RunCall(call, [&] {
      auto& buffer = call.Answer();
      // A negative count reads nothing, and the request never exceeds the answer buffer. Example:
      // count 10 with 6 bytes arriving gives six lines and errReceive.
      const std::size_t wanted = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), buffer.size());
      const std::size_t received = call.Connector().ReceiveBytes(std::span<std::uint8_t>(buffer.data(), wanted));
      if (received < wanted) call.SetError(le::errReceive);
      // The bytes that did arrive are still turned into lines after a short read.
      text = pa::ListLines(std::span<const std::uint8_t>(buffer.data(), received));
    });
    return le::TrimCopy(text);
  });
}

const char* EnableUpdateWT2000_QLX(std::int32_t port, std::int32_t* err) {
  return ExportedText(err, [&] {
    std::string identity;
    TExportCall call("EnableUpdateWT2000_QLX", port, err);
    // Returns the text BootConnect gives; this export takes no device address.
    RunCall(call, [&] { identity = call.Connector().BootConnect(); });
    return identity;
  });
}

std::int32_t DisableUpdateWT2000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return BootCommand("DisableUpdateWT2000_QLX", port, address, err, {kBootQuit});
}

std::int32_t EraseFlashWT2000_QLX(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return BootCommand("EraseFlashWT2000_QLX", port, address, err, {kBootErase});
}

std::int32_t WriteFlashWT2000_QLX(std::int32_t port, std::int32_t address, const char* values, std::int32_t* err) {
  return Exported<std::int32_t>(err, 0, [&] {
    Bytes data{kBootWrite};
    // Data is cut to kMaxListBytes - 1 bytes, so with the leading 'W' the command stays within
    // kMaxListBytes.
    const auto bytes = pa::DataListBytes(values != nullptr ? values : "", pa::kMaxListBytes - 1);
    data.insert(data.end(), bytes.begin(), bytes.end());
    return BootCommand("WriteFlashWT2000_QLX", port, address, err, data);
  });
}

const char* GetBufferStartStop(std::int32_t port, std::int32_t address, std::int32_t* err) {
  return ExportedText(err, [&] {
    std::string text;
    TExportCall call("GetBufferStartStop", port, err);
    RunCall(call, [&] {
      const std::array<std::uint8_t, 1> request{kBootBuffer};
      // Sends the single letter 'B' to the low byte of address and reads the answer into
      // call.Answer().
      const auto result = call.Connector().BootReceive(static_cast<std::uint8_t>(address & 0xFF), request, call.Answer());
      call.SetError(result.code);
      // Lines are made only for excOk, from the first answerLength bytes of the answer buffer;
      // otherwise text stays empty.
      if (result.code == excOk)
        text = pa::ListLines(std::span<const std::uint8_t>(call.Answer().data(), static_cast<std::size_t>(result.answerLength)));
    });
    return le::TrimCopy(text);
  });
}

}  // extern "C"
