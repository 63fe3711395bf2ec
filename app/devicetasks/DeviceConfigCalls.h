#pragma once
// The settings calls of the link libraries, chosen by the target's protocol:
// bus address, throughput mode, the metallic-particle sensors' parameter
// blocks, and the lists and texts of the device dialog. Texts come back copied
// out of the library's buffer (Windows-1252, as the library gives them). One
// call at a time per library.

#include "acquisition/LinkDispatch.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quorta::inline core {

// The character '+': the gateway itself, or "no bus address known".
inline constexpr std::int32_t kNoBusAddress = 43;

namespace configcalls {

// Where a device's settings calls go: as LinkTargetOf, and for KTP and PXTCP
// devices the bus address the configuration window read (kept in Tag1) in
// place of the IP number.
TLinkTarget ConfigTargetOf(const TAbstractDevice& device);

// The address the sensor answers at: QLX serial the character 'a'..'z'
// ('+' on error or another answer), KTP and QLXTCP the character ('+' on
// error), PXTCP the number (1 on error).
std::int32_t ReadBusAddress(const TLinkTarget& target);
// The current address of the target in the form SetBusAddress takes.
std::int32_t CurrentBusAddress(const TLinkTarget& target);
TLinkAnswer SetBusAddress(const TLinkTarget& target, std::int32_t newAddress);
// The target at its new bus address (the identity is asked there).
TLinkTarget AtBusAddress(TLinkTarget target, std::int32_t newAddress);

// Throughput mode: on with `ports` (QLX serial, KTP with the destination
// letter, QLXTCP); off with ports 0. Value: what the gateway answered.
TLinkAnswer SetThroughput(const TLinkTarget& target, std::int32_t ports, std::int32_t destination);
TLinkAnswer ThroughputOff(const TLinkTarget& target);

// RM6000 settings (four lines), part counter, RMNova user parameters.
TLinkAnswer ReadRM6000Settings(const TLinkTarget& target);
TLinkAnswer WriteRM6000Settings(const TLinkTarget& target, const std::string& text);
TLinkAnswer ResetRM6000PartCounter(const TLinkTarget& target);
TLinkAnswer ReadRMNovaParameters(const TLinkTarget& target);
TLinkAnswer WriteRMNovaParameters(const TLinkTarget& target, const std::string& text);

// ---- device dialog ----

// What one load of a dialog page brings.
struct TDialogLists {
  std::string Elements;
  std::string Options;
  std::string Data;
  std::string Ranges;
  std::int32_t Error = 0;
  bool DataRead = false;  // the data list was asked for
};

// Whether an element list holds an input element (a record of kind 3..14 or 18):
// without one the page's data list is not read.
bool HasInputElement(std::string_view elementList);
// The three lists of a KTP answer: each a 16-bit count (two lines, low byte
// first) followed by that many lines.
TDialogLists SplitKtpDialogLists(std::string_view text);

// `sensorId` is the device's identification (PXTCP's lists come from it).
TDialogLists LoadDialogLists(const TLinkTarget& target, const std::string& sensorId, int section, int language);
// Only the data (and range) list: the periodic refresh.
TDialogLists RefreshDialogData(const TLinkTarget& target, const std::string& sensorId, int section,
                               int language);
// Writes the page's data list; Value: 0 accepted, else a device text number.
TLinkAnswer WriteDialogData(const TLinkTarget& target, int section, const std::string& dataText);
TLinkAnswer DialogText(const TLinkTarget& target, int textNumber, int language);
// The link family's text for an error code.
std::string ErrorText(const TLinkTarget& target, std::int32_t code);

}  // namespace configcalls
}  // namespace quorta::core
