/*
 * Turns each configuration request into the single link-library call that fits the target's
 * protocol. Each call gets the port and host text, plus either the bus address or, for QLXTCP, the
 * gateway bus address. Numeric answers go into TLinkAnswer::Value, text answers are copied into
 * Text, and the library's error code lands in Error. A protocol a call has no case for gets
 * UnsupportedAnswer(). The dialog functions collect a page's element, option, data and range lists
 * in TDialogLists, and the configuration thread builds the target they all take with
 * ConfigTargetOf.
 */
#include "devicetasks/DeviceConfigCalls.h"

#include "devices/AbstractDevice.h"
#include "devicetasks/DialogSection.h"
#include "fieldbus32/fieldbus32.h"
#include "linkcommon/LinkErrors.h"
#include "serlink32/serlink32.h"
#include "tcplink32/tcplink32.h"

#include <vector>

namespace quorta::inline core::configcalls {
namespace {

// The library calls take the host as a C string, and the pointer is valid only while the target it
// came from lives, which covers each call made here.
const char* Host(const TLinkTarget& target) { return target.IpText.c_str(); }

// Only lowercase letters count: a QLX serial answer outside 'a'..'z', or a KTP tag that is not
// one, is treated as no bus address.
bool IsBusLetter(std::int32_t address) { return address >= 'a' && address <= 'z'; }

// The sensor behind a KTP gateway that its parameter blocks go to.
std::int32_t KtpSensorAddress(const TLinkTarget& target) {
  // A tag of 'c' is passed through; a tag of 0, '+' or anything else non-letter sends the blocks
  // to '+'.
  return IsBusLetter(target.BusAddress) ? target.BusAddress : kNoBusAddress;
}

// The QLX-family list calls take one byte, so only the low eight bits of the section survive:
// section 258 becomes list 2, while section 5 stays 5.
std::uint8_t ListNumber(int section) { return static_cast<std::uint8_t>(section & 0xFF); }

}  // namespace

TLinkTarget ConfigTargetOf(const TAbstractDevice& device) {
  TLinkTarget target = LinkTargetOf(device);
  if (ProtocolOf(target) == pnKTP || ProtocolOf(target) == pnPXTCP) target.BusAddress = device.GetTag1();
  return target;
}

std::int32_t ReadBusAddress(const TLinkTarget& target) {
  std::int32_t err = 0;
  std::int32_t address = kNoBusAddress;
  switch (ProtocolOf(target)) {
    case pnQLX:
      // QLX serial is the only protocol whose answer is also checked for being a letter; KTP and
      // QLXTCP accept any answer given without error.
      address = GetBusAddress_QLX(target.Port, &err);
      return err == 0 && IsBusLetter(address) ? address : kNoBusAddress;
    case pnKTP: address = GetBusAddress_KTP(Host(target), target.Port, &err); break;
    case pnQLXTCP: address = GetBusAddress_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, &err); break;
    case pnPXTCP:
      address = GetBusAddress_PXTCP(Host(target), target.Port, &err);
      // On error PXTCP yields 1 rather than kNoBusAddress, so a caller cannot use '+' to detect a
      // failed PXTCP read.
      return err == 0 ? address : 1;
    default: return kNoBusAddress;
  }
  return err == 0 ? address : kNoBusAddress;
}

std::int32_t CurrentBusAddress(const TLinkTarget& target) {
  // QLXTCP keeps the sensor's address in GatewayBusAddress, and its calls here never pass
  // BusAddress. This function, AtBusAddress and SetBusAddress must therefore all pick the same
  // field.
  return ProtocolOf(target) == pnQLXTCP ? target.GatewayBusAddress : target.BusAddress;
}

TLinkTarget AtBusAddress(TLinkTarget target, std::int32_t newAddress) {
  if (ProtocolOf(target) == pnQLXTCP)
    target.GatewayBusAddress = newAddress;
  else
    target.BusAddress = newAddress;
  return target;
}

TLinkAnswer SetBusAddress(const TLinkTarget& target, std::int32_t newAddress) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    // QLX serial and DIN-Messbus address the sensor on the serial port by the target's current
    // BusAddress. KTP and PXTCP reach it through host and port and pass only the new address.
    case pnQLX: answer.Value = SetBusAddress_QLX(target.Port, target.BusAddress, newAddress, &answer.Error); break;
    case pnDMB: answer.Value = SetBusAddress_DMB(target.Port, target.BusAddress, newAddress, &answer.Error); break;
    case pnKTP: answer.Value = SetBusAddress_KTP(Host(target), target.Port, newAddress, &answer.Error); break;
    case pnPXTCP: answer.Value = SetBusAddress_PXTCP(Host(target), target.Port, newAddress, &answer.Error); break;
    case pnQLXTCP:
      answer.Value =
          SetBusAddress_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, newAddress, &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer SetThroughput(const TLinkTarget& target, std::int32_t ports, std::int32_t destination) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    // Only KTP uses `destination`; QLX serial and QLXTCP send just the port count to the sensor at
    // the target's address.
    case pnQLX: answer.Value = SetThroughputMode_QLX(target.Port, target.BusAddress, ports, &answer.Error); break;
    case pnKTP:
      answer.Value = SetThroughputMode_KTP(Host(target), target.Port, ports, destination, &answer.Error);
      break;
    case pnQLXTCP:
      answer.Value =
          SetThroughputMode_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, ports, &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer ThroughputOff(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    // To switch off, QLX serial addresses '+' rather than the target's bus address, with 0 ports;
    // KTP likewise gets '+' as its destination.
    case pnQLX: answer.Value = SetThroughputMode_QLX(target.Port, kNoBusAddress, 0, &answer.Error); break;
    case pnKTP:
      answer.Value = SetThroughputMode_KTP(Host(target), target.Port, 0, kNoBusAddress, &answer.Error);
      break;
    case pnQLXTCP:
      answer.Value = SetThroughputMode_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, 0, &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer ReadRM6000Settings(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX:
      answer.Text = CopyLinkText(GetRM6000_Settings_QLX(target.Port, target.BusAddress, &answer.Error));
      break;
    // KTP reaches the sensor behind the gateway through KtpSensorAddress, so a device whose Tag1
    // holds no letter sends its request to '+'.
    case pnKTP:
      answer.Text =
          CopyLinkText(GetRM6000_Settings_KTP(Host(target), target.Port, KtpSensorAddress(target), &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text =
          CopyLinkText(GetRM6000_Settings_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, &answer.Error));
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer WriteRM6000Settings(const TLinkTarget& target, const std::string& text) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX:
      // Value is the library's answer to the write; TConfigThread treats a Value of 0 as a block
      // the device refused.
      answer.Value = SetRM6000_Settings_QLX(target.Port, target.BusAddress, text.c_str(), &answer.Error);
      break;
    case pnKTP:
      answer.Value =
          SetRM6000_Settings_KTP(Host(target), target.Port, KtpSensorAddress(target), text.c_str(), &answer.Error);
      break;
    case pnQLXTCP:
      answer.Value = SetRM6000_Settings_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, text.c_str(),
                                               &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer ResetRM6000PartCounter(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    // TConfigThread counts only a Value of 1 as a reset counter.
    case pnQLX: answer.Value = ResetRM6000PartCounter_QLX(target.Port, target.BusAddress, &answer.Error); break;
    case pnKTP:
      answer.Value = ResetRM6000_PartCounter_KTP(Host(target), target.Port, KtpSensorAddress(target), &answer.Error);
      break;
    case pnQLXTCP:
      answer.Value =
          ResetRM6000_PartCounter_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

// RMNova parameters are read and written only over QLX serial and QLXTCP; KTP, PXTCP and
// DIN-Messbus targets get UnsupportedAnswer().
TLinkAnswer ReadRMNovaParameters(const TLinkTarget& target) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX:
      answer.Text = CopyLinkText(GetRMNova_UserPara_QLX(target.Port, target.BusAddress, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text =
          CopyLinkText(GetRMNova_UserPara_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, &answer.Error));
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer WriteRMNovaParameters(const TLinkTarget& target, const std::string& text) {
  TLinkAnswer answer;
  switch (ProtocolOf(target)) {
    case pnQLX:
      answer.Value = SetRMNova_UserPara_QLX(target.Port, target.BusAddress, text.c_str(), &answer.Error);
      break;
    case pnQLXTCP:
      answer.Value = SetRMNova_UserPara_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, text.c_str(),
                                               &answer.Error);
      break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

// ---- device dialog ----

bool HasInputElement(std::string_view elementList) {
  const auto numbers = DlgListBytes(elementList);
  // The values form records of four, and the third value of each (index 2, 6, 10, ...) is tested
  // as the element kind. With 7 values, indices 2 and 6 are tested; an empty list gives false.
  for (std::size_t i = 2; i < numbers.size(); i += 4)
    if (IsDlgInputKind(numbers[i])) return true;
  return false;
}

TDialogLists SplitKtpDialogLists(std::string_view text) {
  // Splits on carriage returns only. A trailing CR adds no empty last line, but two CRs in a row
  // yield an empty line between them.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // find gives npos when no CR is left, and the min turns that into the end of the text, so the
    // remainder becomes the last line.
    const std::size_t end = std::min(text.find('\r', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::size_t at = 0;
  const auto number = [&](std::size_t i) -> std::size_t {
    // A missing line, or one for which DlgListBytes gives nothing, counts as 0. A short answer
    // therefore yields empty lists instead of a read past the end.
    if (i >= lines.size()) return 0;
    const auto bytes = DlgListBytes(lines[i]);
    return bytes.empty() ? 0 : bytes.front();
  };
  const auto block = [&]() {
    // Low byte first: if the two count lines start with 5 and 1, the count is 5 + 256 = 261. The
    // loop also stops at the last line, so a count larger than what remains takes only what is
    // there.
    const std::size_t count = number(at) + 256 * number(at + 1);
    at += 2;
    std::string list;
    // Lines are joined back with a CR between them and none after the last.
    for (std::size_t i = 0; i < count && at < lines.size(); ++i, ++at) list += (i ? "\r" : "") + lines[at];
    return list;
  };
  TDialogLists lists;
  lists.Elements = block();
  lists.Options = block();
  lists.Data = block();
  // DataRead is set even when the answer was empty or cut short.
  lists.DataRead = true;
  return lists;
}

TDialogLists LoadDialogLists(const TLinkTarget& target, const std::string& sensorId, int section, int language) {
  TDialogLists lists;
  const auto list = ListNumber(section);
  auto& err = lists.Error;
  switch (ProtocolOf(target)) {
    case pnQLX:
      // Each further list is asked for only while err is still 0, so the first failure leaves the
      // later lists empty and its code in Error.
      lists.Elements = CopyLinkText(GetElementList_QLX(target.Port, target.BusAddress, list, &err));
      if (err == 0) lists.Options = CopyLinkText(GetOptionList_QLX(target.Port, target.BusAddress, list, &err));
      // Without an input element, Data stays empty and DataRead stays false.
      if (err == 0 && HasInputElement(lists.Elements)) {
        lists.Data = CopyLinkText(GetDataList_QLX(target.Port, target.BusAddress, list, &err));
        lists.DataRead = true;
      }
      break;
    case pnQLXTCP: {
      const int bus = target.GatewayBusAddress;
      lists.Elements = CopyLinkText(GetElementList_QLXTCP(Host(target), target.Port, bus, list, &err));
      if (err == 0) lists.Options = CopyLinkText(GetOptionList_QLXTCP(Host(target), target.Port, bus, list, &err));
      if (err == 0 && HasInputElement(lists.Elements)) {
        lists.Data = CopyLinkText(GetDataList_QLXTCP(Host(target), target.Port, bus, list, &err));
        lists.DataRead = true;
      }
      break;
    }
    case pnKTP: {
      std::int32_t error = 0;
      const std::string text = CopyLinkText(GetDataList_KTP(Host(target), target.Port, list, &error));
      // One KTP call brings all three lists. Assigning the split result replaces the whole struct,
      // so the error code is written into it afterwards.
      lists = SplitKtpDialogLists(text);
      lists.Error = error;
      break;
    }
    case pnPXTCP:
      // The element, option and range lists come from sensorId through calls that report no error,
      // so Error reflects only the data-list call.
      lists.Elements = CopyLinkText(GetElementList_PXTCP(sensorId.c_str(), section));
      lists.Options = CopyLinkText(GetOptionList_PXTCP(sensorId.c_str(), section));
      lists.Data = CopyLinkText(GetDataList_PXTCP(Host(target), target.Port, section, &err));
      lists.Ranges = CopyLinkText(GetRangeList_PXTCP(sensorId.c_str(), section));
      lists.DataRead = true;
      break;
    case pnDMB:
      // DIN-Messbus passes the full section and the language. Each list needs the previous one to
      // have succeeded, yet DataRead is set whatever happened.
      lists.Elements = CopyLinkText(GetElementList_DMB(target.Port, target.BusAddress, section, language, &err));
      if (err == 0)
        lists.Options = CopyLinkText(GetOptionList_DMB(target.Port, target.BusAddress, section, language, &err));
      if (err == 0) lists.Data = CopyLinkText(GetDataList_DMB(target.Port, target.BusAddress, section, language, &err));
      if (err == 0)
        lists.Ranges = CopyLinkText(GetRangeList_DMB(target.Port, target.BusAddress, section, language, &err));
      lists.DataRead = true;
      break;
    // An unknown protocol returns empty lists with errNoConnection.
    default: lists.Error = linkcommon::errNoConnection;
  }
  return lists;
}

TDialogLists RefreshDialogData(const TLinkTarget& target, const std::string& sensorId, int section, int language) {
  TDialogLists lists;
  // Set first because every branch here asks for the data list.
  lists.DataRead = true;
  const auto list = ListNumber(section);
  auto& err = lists.Error;
  switch (ProtocolOf(target)) {
    case pnQLX: lists.Data = CopyLinkText(GetDataList_QLX(target.Port, target.BusAddress, list, &err)); break;
    case pnQLXTCP:
      lists.Data = CopyLinkText(GetDataList_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, list, &err));
      break;
    case pnKTP: {
      std::int32_t error = 0;
      // KTP has no data-only call, so a refresh parses the full answer again and also replaces
      // Elements and Options.
      lists = SplitKtpDialogLists(CopyLinkText(GetDataList_KTP(Host(target), target.Port, list, &error)));
      lists.Error = error;
      break;
    }
    case pnPXTCP:
      lists.Data = CopyLinkText(GetDataList_PXTCP(Host(target), target.Port, section, &err));
      lists.Ranges = CopyLinkText(GetRangeList_PXTCP(sensorId.c_str(), section));
      break;
    case pnDMB:
      // The range list is read only if the data read succeeded.
      lists.Data = CopyLinkText(GetDataList_DMB(target.Port, target.BusAddress, section, language, &err));
      if (err == 0)
        lists.Ranges = CopyLinkText(GetRangeList_DMB(target.Port, target.BusAddress, section, language, &err));
      break;
    default: lists.Error = linkcommon::errNoConnection;
  }
  return lists;
}

TLinkAnswer WriteDialogData(const TLinkTarget& target, int section, const std::string& dataText) {
  TLinkAnswer answer;
  // QLX serial, QLXTCP and KTP get the section's low byte; PXTCP and DIN-Messbus get the whole
  // section number.
  const auto list = ListNumber(section);
  const char* data = dataText.c_str();
  switch (ProtocolOf(target)) {
    case pnQLX: answer.Value = SetDataList_QLX(target.Port, target.BusAddress, list, data, &answer.Error); break;
    case pnQLXTCP:
      answer.Value =
          SetDataList_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, list, data, &answer.Error);
      break;
    case pnKTP: answer.Value = SetDataList_KTP(Host(target), target.Port, list, data, &answer.Error); break;
    case pnPXTCP: answer.Value = SetDataList_PXTCP(Host(target), target.Port, section, data, &answer.Error); break;
    case pnDMB: answer.Value = SetDataList_DMB(target.Port, target.BusAddress, section, data, &answer.Error); break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

TLinkAnswer DialogText(const TLinkTarget& target, int textNumber, int language) {
  TLinkAnswer answer;
  // Only the QLX serial call gets the language cut to one byte, so a language of 260 would arrive
  // as 4.
  const auto lang = static_cast<std::uint8_t>(language & 0xFF);
  switch (ProtocolOf(target)) {
    case pnQLX:
      answer.Text = CopyLinkText(GetDeviceText_QLX(target.Port, target.BusAddress, textNumber, lang, &answer.Error));
      break;
    case pnQLXTCP:
      answer.Text = CopyLinkText(GetDeviceText_QLXTCP(Host(target), target.Port, target.GatewayBusAddress, textNumber,
                                                      language, &answer.Error));
      break;
    case pnKTP:
      answer.Text = CopyLinkText(GetDeviceText_KTP(Host(target), target.Port, textNumber, language, &answer.Error));
      break;
    // The PXTCP and DIN-Messbus texts come from calls with no host, port or error code, so these
    // branches set no Error.
    case pnPXTCP: answer.Text = CopyLinkText(GetDeviceText_PXTCP(textNumber, language)); break;
    case pnDMB: answer.Text = CopyLinkText(GetDeviceText_DMB(textNumber, language)); break;
    default: return UnsupportedAnswer();
  }
  return answer;
}

std::string ErrorText(const TLinkTarget& target, std::int32_t code) {
  switch (ProtocolOf(target)) {
    case pnQLX: return CopyLinkText(GetErrorStateText_QLX(code));
    case pnKTP:
    // KTP and QLXTCP share the KTP table of error texts.
    case pnQLXTCP: return CopyLinkText(GetErrorStateText_KTP(code));
    case pnPXTCP: return CopyLinkText(GetErrorStateText_PXTCP(code));
    case pnDMB: return CopyLinkText(GetErrorStateText_DMB(code));
    // An unsupported protocol gives an empty string rather than an error.
    default: return {};
  }
}

}  // namespace quorta::core::configcalls
