#pragma once
// The settings dialog of PXTCP devices, which do not describe their settings
// themselves: the pages of each device family (element, option and range
// lists in the format of the device-described dialogs), the dialog's text
// table in English and German, and the mapping of each page's data list onto
// the device's numbered parameters. Pure: the exchanges are the caller's.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tcplink::pxtcp {

enum class TFamily : std::uint8_t { none, lu4, lu6, px5 };

// What the identity text (the SensorID) says about the device.
struct TDialogDevice {
  TFamily family = TFamily::none;
  std::string member;  // "LU40", "LU41", "LU42", "LU61", "LU62", "LU6111", "LU66", "PX50", "PX51", "PX52"
  int version = 0;     // the trailing version number times 100
};
TDialogDevice DialogDeviceOf(std::string_view identity);

// What the dialog remembers between calls: the values that later pages depend on.
struct TDialogState {
  int relayChannel = 0;
  int analogMode = 0;
  std::string ipAddress, netMask, gateway;  // four numbers separated by tabs, as last read
  bool m3Standard = false;
  bool m4Standard = false;
  std::string terminalCommand;  // up to 64 characters
  std::string terminalAnswer;   // up to 185 characters
};

// The section that a page number stands for: "-" and "." (45, 46) become the
// LU relay element pages, "H" and "I" (72, 73) the PX5 relay limit pages of
// the relay channel.
int MapSection(const TDialogDevice& device, int section, const TDialogState& state, bool elementList);

std::string ElementList(const TDialogDevice& device, int section, const TDialogState& state);
std::string OptionList(const TDialogDevice& device, int section, const TDialogState& state);
std::string RangeList(const TDialogDevice& device, int section, const TDialogState& state);
// The text of a number in language 0 (English) or 1 (German); empty otherwise.
std::string DialogText(int number, int language);

// Refusals of a write (the numbers of dialog texts).
enum TRefusal : int {
  kWritten = 0,
  kInvalidParameter = 150,
  kNotTaken = 151,
  kLimitsNotFalling = 152,
  kLowerNotBelowUpper = 153,
  kNotFallingC0C2 = 154,
  kLowerNotBelowUpperOne = 155,
};

// One exchange with the device: the answer, or nothing when it failed (the
// caller keeps the error).
using TExchange = std::function<std::optional<std::string>(const std::string& command)>;

// GetDataList: the page's values as decimal byte lines; empty when a read failed.
std::string ReadSection(const TDialogDevice& device, int section, TDialogState& state, const TExchange& exchange);
// SetDataList: 0 or the number of the text that says why the values were refused or not taken.
int WriteSection(const TDialogDevice& device, int section, std::string_view dataList, TDialogState& state,
                 const TExchange& exchange);

}  // namespace tcplink::pxtcp
