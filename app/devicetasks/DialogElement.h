#pragma once
// One element of a device's settings page: what the element list says about
// it (text number, kind, additional information), what the option list says
// (hidden, read-only), its data bytes and limits, the state of its control as
// the user sees and edits it (a text, a check mark or a chosen entry) and the
// place the layout gives it. No window code: the window layer creates a
// control per element from these values and hands edits back.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline core {

enum TDlgElementKind : std::uint8_t {
  dkLabel = 0,
  dkLink = 1,
  dkDivider = 2,
  dkStringEdit = 3,
  dkPasswordEdit = 4,
  dkInt8Edit = 5,
  dkInt16Edit = 6,
  dkInt32Edit = 7,
  dkUInt8Edit = 8,
  dkUInt16Edit = 9,
  dkUInt32Edit = 10,
  dkDateEdit = 11,
  dkTimeEdit = 12,
  dkCheckbox = 13,
  dkComboBox = 14,
  dkListItem = 15,
  dkSendLink = 16,
  dkTimer = 17,
  dkFlashMask = 18,
};

// Label with this additional information shows the section's help text.
inline constexpr std::uint8_t kHelpTextLabel = 99;
inline constexpr std::size_t kDlgDataBytes = 256;

// The name of a kind as the description text reports it ("(unknown)" for a
// kind without a meaning).
std::string_view DlgKindName(int kind);
bool IsDlgNumberKind(int kind);       // Int8Edit .. UInt32Edit
bool IsDlgTextKind(int kind);         // StringEdit, PasswordEdit
bool IsDlgInputKind(int kind);        // a kind whose value the data list holds (3..14, 18)
// Bytes an element of this kind takes in the data list.
int DlgDataSize(int kind, int addInfo);

// How a label looks (from its additional information).
struct TDlgLabelStyle {
  bool Courier = false;  // bit 7 of the additional information
  bool Bold = false;
  int FontSize = 10;
  int Left = 16;
  bool Known = true;     // styles 0..3; any other leaves the label as it is
};

class TDlgElement {
 public:
  TDlgElement(std::uint16_t textId, std::uint8_t elType, std::uint8_t addInfo);

  std::uint16_t FTextID;
  std::uint8_t FElType;
  std::uint8_t FAddInfo;
  int DataSize;
  std::uint8_t OptionValue = 0;  // ListItem: its value in its drop-down list
  bool FReadOnly = false;
  bool FHidden = false;
  bool HasLimits = false;
  std::string FActText;          // UTF-8

  std::array<std::uint8_t, kDlgDataBytes> Data{};
  std::array<std::uint8_t, 12> Limits{};

  // Layout: pixel place of the control (Width 0 = as wide as its text).
  int Top = 0;
  int Left = 0;
  int Width = 0;
  int ControlHeight = 0;
  bool Visible = false;

  // The control's state (UTF-8): the text of a text, number, date or time
  // field; the check mark of a check box; for a drop-down list the entries
  // shown, their option values and the chosen position (-1: none).
  std::string EditText;
  bool Checked = false;
  std::vector<std::string> Items;
  std::vector<std::uint8_t> ItemValues;
  int ItemIndex = -1;
  // Number fields: the range the field accepts (scaled, with decimals).
  double FieldMin = 0;
  double FieldMax = 0;

  bool IsNumber() const { return IsDlgNumberKind(FElType); }
  bool IsText() const { return IsDlgTextKind(FElType); }
  bool IsField() const;  // text, number, date or time field
  bool HasControl() const;
  // A control that the user sees: has one, not hidden, not ListItem, Timer or FlashMask.
  bool ShowsControl() const;
  // The user can change the value (a field, check box or drop-down list, shown, not read-only).
  bool Editable() const;
  int Decimals() const { return IsNumber() ? FAddInfo : 0; }
  // Text fields: the longest text in bytes (additional information - 1).
  int MaxTextBytes() const;
  // Maximum characters a number field takes (decimals + 3, 5 or 10).
  int MaxNumberChars() const;

  // The number the data bytes hold (two's complement for Int kinds).
  std::int64_t RawValue() const;
  // Minimum and maximum of the limits (unscaled), larger and smaller sorted.
  std::int64_t LimitMin() const;
  std::int64_t LimitMax() const;
  // The kind's full range (unscaled).
  std::int64_t KindMin() const;
  std::int64_t KindMax() const;
  // What the field shows for an unscaled value: value / 10^decimals.
  std::string FormatValue(std::int64_t raw) const;
  // The shown value of the received data (the out-of-range value the device
  // sent stays acceptable while unchanged).
  double ReceivedValue() const { return receivedValue_; }

  // Fills the control's state from the data bytes.
  void ShowData();
  // Limit check while editing a number field: unless the field still shows
  // the received value, its range becomes the limits.
  void CheckLimits();
  TDlgLabelStyle LabelStyle() const;

 private:
  friend class TDlgSection;
  double receivedValue_ = 0;
};

}  // namespace quorta::core
