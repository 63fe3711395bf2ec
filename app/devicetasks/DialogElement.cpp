/*
 * Turns the Data bytes of one dialog element into edit text, a checkbox state and a number range,
 * according to its kind code and info byte. The kind decides how many data bytes the element has
 * and whether it is a text, number, date, time or checkbox field. Numbers and the pair of limits
 * are read little-endian, sign-extended for the signed kinds, and divided by ten to the power
 * Decimals(). ShowData fills the fields from Data; CheckLimits later resets the range to the
 * limits while the typed value differs from what was received.
 */
#include "devicetasks/DialogElement.h"

#include "linkcommon/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorta::inline core {

namespace {

// DlgKindName indexes this by kind code, so the names must stay in the order of the kind codes.
constexpr std::array<std::string_view, 19> kKindNames{
    "Label",       "Link",        "Divider",    "StringEdit", "PasswordEdit", "Int8Edit", "Int16Edit",
    "Int32Edit",   "UInt8Edit",   "UInt16Edit", "UInt32Edit", "DateEdit",     "TimeEdit", "Checkbox",
    "ComboBox",    "ListItem",    "SendLink",   "Timer",      "FlashMask"};

// Relies on the signed kinds lying between dkInt8Edit and dkInt32Edit.
bool IsSignedKind(int kind) { return kind >= dkInt8Edit && kind <= dkInt32Edit; }

// Builds the value from the last byte down; for a signed size of 1 to 7 bytes with the top bit set
// it subtracts 2^(8·size), e.g. size 2, bytes FE FF: 0xFFFE − 0x10000 = −2. Size 0 gives 0.
std::int64_t ReadLittleEndian(const std::uint8_t* bytes, int size, bool isSigned) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  if (isSigned && size > 0 && size < 8) {
    const std::uint64_t sign = std::uint64_t{1} << (size * 8 - 1);
    if (value & sign) return static_cast<std::int64_t>(value) - static_cast<std::int64_t>(sign << 1);
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::string_view DlgKindName(int kind) {
  if (kind >= 0 && kind < static_cast<int>(kKindNames.size())) return kKindNames[static_cast<std::size_t>(kind)];
  return "(unknown)";
}

bool IsDlgNumberKind(int kind) { return kind >= dkInt8Edit && kind <= dkUInt32Edit; }
bool IsDlgTextKind(int kind) { return kind == dkStringEdit || kind == dkPasswordEdit; }
bool IsDlgInputKind(int kind) { return (kind >= dkStringEdit && kind <= dkComboBox) || kind == dkFlashMask; }

// Text and flash-mask kinds carry as many bytes as the info byte says; kinds without data give 0.
int DlgDataSize(int kind, int addInfo) {
  switch (kind) {
    case dkStringEdit:
    case dkPasswordEdit:
    case dkFlashMask:
      return addInfo;
    case dkInt8Edit:
    case dkUInt8Edit:
    case dkCheckbox:
    case dkComboBox:
      return 1;
    case dkInt16Edit:
    case dkUInt16Edit:
      return 2;
    case dkInt32Edit:
    case dkUInt32Edit:
    case dkDateEdit:
    case dkTimeEdit:
      return 4;
    default:
      return 0;
  }
}

TDlgElement::TDlgElement(std::uint16_t textId, std::uint8_t elType, std::uint8_t addInfo)
    : FTextID(textId), FElType(elType), FAddInfo(addInfo), DataSize(DlgDataSize(elType, addInfo)) {}

bool TDlgElement::IsField() const {
  return IsText() || IsNumber() || FElType == dkDateEdit || FElType == dkTimeEdit;
}

bool TDlgElement::HasControl() const {
  return FElType <= dkComboBox || FElType == dkSendLink;
}

bool TDlgElement::ShowsControl() const { return HasControl() && !FHidden; }

bool TDlgElement::Editable() const {
  return ShowsControl() && !FReadOnly && (IsField() || FElType == dkCheckbox || FElType == dkComboBox);
}

// One byte is kept for the closing zero; an info byte of 0 gives 0.
int TDlgElement::MaxTextBytes() const { return std::max(0, FAddInfo - 1); }

// 3, 5 and 10 are the digit counts of 255, 65535 and 4294967295; the decimals add to them.
int TDlgElement::MaxNumberChars() const {
  switch (DataSize) {
    case 1:
      return Decimals() + 3;
    case 2:
      return Decimals() + 5;
    default:
      return Decimals() + 10;
  }
}

std::int64_t TDlgElement::RawValue() const { return ReadLittleEndian(Data.data(), DataSize, IsSignedKind(FElType)); }

// Limits holds two values of DataSize bytes each, in either order, so the smaller one is taken
// here and the larger in LimitMax.
std::int64_t TDlgElement::LimitMin() const {
  const bool s = IsSignedKind(FElType);
  return std::min(ReadLittleEndian(Limits.data(), DataSize, s), ReadLittleEndian(Limits.data() + DataSize, DataSize, s));
}

std::int64_t TDlgElement::LimitMax() const {
  const bool s = IsSignedKind(FElType);
  return std::max(ReadLittleEndian(Limits.data(), DataSize, s), ReadLittleEndian(Limits.data() + DataSize, DataSize, s));
}

// E.g. DataSize 2: −32768..32767 when signed, 0..65535 when not.
std::int64_t TDlgElement::KindMin() const {
  if (!IsSignedKind(FElType)) return 0;
  return -(std::int64_t{1} << (DataSize * 8 - 1));
}

std::int64_t TDlgElement::KindMax() const {
  if (IsSignedKind(FElType)) return (std::int64_t{1} << (DataSize * 8 - 1)) - 1;
  return (std::int64_t{1} << (DataSize * 8)) - 1;
}

// E.g. raw 1234 with 2 decimals gives the text of 12.34; more than 15 decimals are shown as 15.
std::string TDlgElement::FormatValue(std::int64_t raw) const {
  const int d = Decimals();
  if (d == 0) return std::to_string(raw);
  return FormatNumberText(static_cast<double>(raw) / std::pow(10.0, d), std::min(d, 15));
}

void TDlgElement::ShowData() {
  if (IsNumber()) {
    const std::int64_t raw = RawValue();
    const double scale = std::pow(10.0, Decimals());
    receivedValue_ = static_cast<double>(raw) / scale;
    EditText = FormatValue(raw);
    // The field takes the limits as its range only when the value lies within them.
    const double lo = static_cast<double>(LimitMin()) / scale;
    const double hi = static_cast<double>(LimitMax()) / scale;
    // A received value outside its limits would otherwise not fit the field, so the field then
    // gets the whole range of the data size.
    if (receivedValue_ >= lo && receivedValue_ <= hi) {
      FieldMin = lo;
      FieldMax = hi;
    } else {
      FieldMin = static_cast<double>(KindMin()) / scale;
      FieldMax = static_cast<double>(KindMax()) / scale;
    }
  } else if (IsText()) {
    // The clamp keeps the read inside Data; the text ends at the first zero byte or after DataSize
    // bytes.
    const auto size = static_cast<std::size_t>(std::clamp(DataSize, 0, static_cast<int>(kDlgDataBytes)));
    const auto* begin = reinterpret_cast<const char*>(Data.data());
    const auto end = std::find(begin, begin + size, '\0');
    EditText = linkcommon::Cp1252ToUtf8(std::string_view(begin, static_cast<std::size_t>(end - begin)));
  } else if (FElType == dkDateEdit || FElType == dkTimeEdit) {
    // Date and time are seconds since 2000, kept within the unsigned 32-bit range.
    const auto seconds = static_cast<std::int64_t>(static_cast<std::uint32_t>(RawValue()));
    const TDateTime when = DateTimeFromSecondsSince2000(seconds);
    EditText = FElType == dkDateEdit ? FormatDate(when) : FormatTime(when);
  } else if (FElType == dkCheckbox) {
    Checked = Data[0] == 1;
  }
}

void TDlgElement::CheckLimits() {
  if (!IsNumber()) return;
  const auto value = ParseNumberText(EditText);
  const double scale = std::pow(10.0, Decimals());
  const double lo = static_cast<double>(LimitMin()) / scale;
  const double hi = static_cast<double>(LimitMax()) / scale;
  // While the text still equals an out-of-range received value, the wider range stays so the value
  // can be kept; unreadable text or any other value gets the limits.
  if (value && (*value < lo || *value > hi) && *value == receivedValue_) return;
  FieldMin = lo;
  FieldMax = hi;
}

TDlgLabelStyle TDlgElement::LabelStyle() const {
  TDlgLabelStyle style;
  style.Courier = (FAddInfo & 0x80) != 0;
  // The top bit selects Courier, the low seven bits the style; a style number above 3 marks the
  // style as unknown.
  switch (FAddInfo & 0x7F) {
    case 0:
      break;
    case 1:
      style.Bold = true;
      style.FontSize = 12;
      style.Left = 8;
      break;
    case 2:
      style.Bold = true;
      break;
    case 3:
      style.FontSize = 9;
      break;
    default:
      style.Known = false;
  }
  return style;
}

}  // namespace quorta::core
