/*
 * Builds a section's elements from the element list, applies the option masks, spreads the data
 * and range bytes over the elements and fills their control state. `SetData` ends by recording the
 * bytes as `DataText()`, which `Collect` later compares against to decide whether anything
 * changed. Layout must run in index order from element 0, because `LayOutElement` resets its row
 * state at k == 0 and carries the next top and the open row across calls. Display texts and switch
 * points are read from the controls during layout, blink masks during `SetData`, so layout belongs
 * after loading. `ReadControl` encodes each control back into its data bytes, and `SetValueText`
 * tries an edit on a copy before keeping it.
 */
#include "devicetasks/DialogSection.h"

#include "linkcommon/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

namespace quorta::inline core {

namespace {

// Strips spaces, tabs, CR, LF and NUL from both ends; the result views the caller's storage, so it
// must not outlive the input.
std::string_view Trim(std::string_view text) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Upper case without blanks: how display names and key names are compared.
std::string Squeezed(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Writes the low byte first and keeps only `size` bytes of the two's complement, e.g. -2 with size
// 2 gives 0xFE, 0xFF; the caller guarantees `size` bytes of room.
void WriteLittleEndian(std::uint8_t* bytes, int size, std::int64_t value) {
  auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(bits & 0xFF);
    bits >>= 8;
  }
}

// An empty path gives no lines, and so does a file that cannot be opened, because the first
// getline already fails; each line loses a trailing CR before being converted to UTF-8.
std::vector<std::string> ReadHelpFile(const std::string& path) {
  std::vector<std::string> lines;
  if (path.empty()) return lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(linkcommon::AnyTextToUtf8(line));
  }
  return lines;
}

// With no decimals the bounds are rounded to whole numbers; otherwise they are formatted with the
// element's decimals.
std::string RangeText(const TDlgElement& element) {
  const auto format = [&](double v) {
    return element.Decimals() == 0 ? std::to_string(static_cast<std::int64_t>(std::llround(v)))
                                   : FormatNumberText(v, element.Decimals());
  };
  return format(element.FieldMin) + " \xE2\x80\xA6 " + format(element.FieldMax);
}

}  // namespace

// Blink masks alone do not count; only a text, an available key or a present switch point makes
// the picture non-empty.
bool TDlgDisplayValues::Any() const {
  for (const auto& text : Texts)
    if (!text.empty()) return true;
  for (const auto& key : Keys)
    if (key.Available) return true;
  return SwitchPoints[0].Present || SwitchPoints[1].Present;
}

// Each CR-separated field yields one byte, empty fields included. "12\r300\r\r" traces to 12, then
// 44 (300 & 0xFF), then one byte for the empty field before the final CR, which itself adds
// nothing.
std::vector<std::uint8_t> DlgListBytes(std::string_view list) {
  std::vector<std::uint8_t> bytes;
  if (list.empty()) return bytes;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find('\r', start), list.size());
    if (end == list.size() && start == list.size()) break;  // a final carriage return adds no field
    const auto number = ParseIntegerText(Trim(list.substr(start, end - start)));
    bytes.push_back(static_cast<std::uint8_t>(number ? (*number & 0xFF) : 0));
    start = end + 1;
  }
  return bytes;
}

// Because the ends are trimmed, "1\r2\r" and "1\r2" compare equal, so a trailing CR never marks
// data as changed.
bool SameDlgListText(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The text number is 2420 plus the reason's position in `TReason`, so reordering that enum changes
// which text is shown. Without a text source only the detail remains.
std::string DlgRefusalText(const TDlgRefusal& refusal, const std::function<std::string(int)>& programText) {
  const int id = 2420 + static_cast<int>(refusal.Reason);
  std::string text = programText ? programText(id) : std::string();
  if (!refusal.Detail.empty()) text += (text.empty() ? "" : " ") + refusal.Detail;
  return text;
}

TDlgSection::TDlgSection(const std::string& helpFilePath, bool validate)
    : helpText_(ReadHelpFile(helpFilePath)), validate_(validate) {}

void TDlgSection::Clear() { elements_.clear(); }

// The option masks must be applied before `SetData`, because filling drop-down lists skips hidden
// items.
void TDlgSection::Load(std::string_view elementList, std::string_view optionList, bool alwaysSend,
                       std::string_view rangeList, std::string_view dataList) {
  valid_ = true;
  Clear();
  display_ = TDlgDisplayValues{};
  const auto numbers = DlgListBytes(elementList);
  int listItemValue = 0;
  bool afterListItem = false;
  // Four numbers per element; a last record with fewer still makes an element.
  for (std::size_t i = 0; i + 1 < numbers.size(); i += 4) {
    const auto at = [&](std::size_t k) -> std::uint8_t { return i + k < numbers.size() ? numbers[i + k] : 0; };
    // The text number is stored low byte first: numbers 0x34, 0x12 give 0x1234.
    auto element = std::make_unique<TDlgElement>(static_cast<std::uint16_t>(at(0) + 256 * at(1)), at(2), at(3));
    if (OnGetText && element->FTextID != 0) element->FActText = OnGetText(element->FTextID);
    // Consecutive ListItems are numbered 0, 1, 2…; any other element in between restarts the count
    // at 0.
    if (element->FElType == dkListItem) {
      listItemValue = afterListItem ? listItemValue + 1 : 0;
      element->OptionValue = static_cast<std::uint8_t>(listItemValue);
      afterListItem = true;
    } else {
      afterListItem = false;
    }
    elements_.push_back(std::move(element));
  }
  // Skipped for an empty list, where the mask length would be zero bytes.
  if (!elements_.empty()) ReadOptions(optionList);
  SetData(dataList, rangeList);
  alwaysSend_ = alwaysSend;
}

// Mask 0 sets hidden and mask 1 sets read-only, bit k % 8 of byte k / 8. With 10 elements each
// mask takes 2 bytes, and element 9 is bit 1 of byte 1 (hidden) or byte 3 (read-only). A list of
// only 2 bytes leaves every element writable.
void TDlgSection::ReadOptions(std::string_view optionList) {
  const auto bytes = DlgListBytes(optionList);
  const std::size_t n = elements_.size();
  const std::size_t maskBytes = (n + 7) / 8;
  // A mask with fewer bits than there are elements is ignored.
  for (std::size_t mask = 0; mask < 2; ++mask) {
    if (bytes.size() < (mask + 1) * maskBytes) break;
    for (std::size_t k = 0; k < n; ++k) {
      const bool set = (bytes[mask * maskBytes + k / 8] >> (k % 8)) & 1;
      (mask == 0 ? elements_[k]->FHidden : elements_[k]->FReadOnly) = set;
    }
  }
}

// Data bytes are consumed in element order, each element taking its data size; missing bytes read
// 0. Range bytes are consumed only by number elements, three values of their data size each.
void TDlgSection::SetData(std::string_view dataList, std::string_view rangeList) {
  dataText_ = std::string(dataList);
  const auto data = DlgListBytes(dataList);
  const auto ranges = DlgListBytes(rangeList);
  std::size_t next = 0;
  std::size_t nextRange = 0;
  display_.BlinkMasks = {};
  for (auto& element : elements_) {
    element->Data.fill(0);
    // Clamped to 0..256 so a size from the kind can never index past `Data`.
    const auto size = static_cast<std::size_t>(std::clamp(element->DataSize, 0, static_cast<int>(kDlgDataBytes)));
    for (std::size_t b = 0; b < size; ++b, ++next) element->Data[b] = next < data.size() ? data[next] : 0;
    if (element->IsNumber()) {
      element->HasLimits = true;
      element->Limits.fill(0);
      const int ds = element->DataSize;
      // Without a range list the limits become the kind's full range in the first two slots; the
      // third slot stays 0.
      if (ranges.empty()) {
        WriteLittleEndian(element->Limits.data(), ds, element->KindMin());
        WriteLittleEndian(element->Limits.data() + ds, ds, element->KindMax());
      } else {
        for (std::size_t b = 0; b < static_cast<std::size_t>(3 * ds); ++b, ++nextRange)
          element->Limits[b] = nextRange < ranges.size() ? ranges[nextRange] : 0;
      }
    }
    // The mask is the first two data bytes, low byte first (one byte for a smaller size). It goes
    // to the blink mask of the "TEXT" display name (indices 1, 3, 5) that the element's text
    // matches.
    if (element->FElType == dkFlashMask) {
      const std::int16_t mask = element->DataSize >= 2
                                    ? static_cast<std::int16_t>(element->Data[0] | (element->Data[1] << 8))
                                    : static_cast<std::int16_t>(element->Data[0]);
      const std::string name = Squeezed(element->FActText);
      const std::array<std::size_t, 3> textOf{1, 3, 5};
      for (std::size_t m = 0; m < 3; ++m)
        if (name == Squeezed(TDlgDisplayValues::kTextNames[textOf[m]])) display_.BlinkMasks[m] = mask;
    }
  }
  // The received text is rebuilt from the distributed bytes rather than kept raw, so `Collect`
  // compares like with like; the raw list stays in `dataText_`.
  FillControls();
  receivedDataText_ = DataText();
}

void TDlgSection::FillControls() {
  for (int k = 0; k < Count(); ++k) {
    Element(k).ShowData();
    if (Element(k).FElType == dkComboBox) FillComboItems(k);
  }
}

// The items are the next `FAddInfo` elements: a combo at 4 with 3 takes elements 5..7 and needs at
// least 8 elements. Hidden items are skipped, and non-ListItems get value 0. The entry whose value
// equals `Data[0]` is chosen, else the first entry, or -1 when no entries remain.
void TDlgSection::FillComboItems(int k) {
  auto& combo = Element(k);
  combo.Items.clear();
  combo.ItemValues.clear();
  combo.ItemIndex = -1;
  const int first = k + 1;
  const int last = k + combo.FAddInfo;  // inclusive
  if (last >= Count()) return;          // items are taken only when all of them exist
  for (int i = first; i <= last; ++i) {
    const auto& item = Element(i);
    if (item.FHidden) continue;
    combo.Items.push_back(item.FActText);
    combo.ItemValues.push_back(item.FElType == dkListItem ? item.OptionValue : 0);
  }
  const auto at = std::find(combo.ItemValues.begin(), combo.ItemValues.end(), combo.Data[0]);
  if (!combo.Items.empty()) combo.ItemIndex = at == combo.ItemValues.end() ? 0 : static_cast<int>(at - combo.ItemValues.begin());
}

// Takes effect on the next layout; a client width below 32 leaves a usable width of 0.
void TDlgSection::SetPanelWidth(int clientWidth) { usableWidth_ = std::max(0, clientWidth - 32); }

// The vertical advance of an element, with bit 7 of a label's information (Courier) masked out
// before choosing the style's height.
int TDlgSection::StepHeight(const TDlgElement& element) {
  if (element.FHidden) return 0;
  switch (element.FElType) {
    case dkLabel:
      if (element.FAddInfo == kHelpTextLabel) return 216;
      switch (element.FAddInfo & 0x7F) {
        case 1:
          return 44;
        case 2:
          return 36;
        default:
          return 32;
      }
    case dkDivider:
      return 24;
    case dkListItem:
    case dkTimer:
    case dkFlashMask:
      return 0;
    default:
      return 44;
  }
}

// A divider with information N opens a row for the next N visible elements at one top. Fields and
// links in a row of several share the width: 418 wide with N = 2 gives cells of 209, so the second
// field sits at left 225 with width 201.
void TDlgSection::LayOutElement(int k) {
  if (k == 0) {
    nextTop_ = 16;
    rowTop_ = 0;
    rowItemsLeft_ = 0;
    rowWidth_ = 0;
  }
  auto& e = Element(k);
  e.Visible = e.ShowsControl() && e.FElType != dkListItem;
  const std::string key = Squeezed(e.FActText);
  // Display emulation and switch points are read from every element, shown or not.
  if (e.IsText()) {
    for (std::size_t t = 0; t < TDlgDisplayValues::kTextNames.size(); ++t)
      if (key == Squeezed(TDlgDisplayValues::kTextNames[t])) display_.Texts[t] = e.EditText;
  }
  if (e.FElType == dkSendLink) {
    for (std::size_t t = 0; t < TDlgDisplayValues::kKeyNames.size(); ++t)
      if (key == Squeezed(TDlgDisplayValues::kKeyNames[t])) {
        display_.Keys[t].Available = !e.FHidden;
        display_.Keys[t].Section = e.FAddInfo;
      }
  }
  // A text containing "SP1" anywhere matches, one containing both names sets both points, and a
  // later match overwrites an earlier one.
  if (e.FElType == dkCheckbox) {
    for (std::size_t s = 0; s < 2; ++s)
      if (Contains(key, s == 0 ? "SP1" : "SP2")) {
        display_.SwitchPoints[s].Present = true;
        display_.SwitchPoints[s].On = e.Checked;
        display_.SwitchPoints[s].Caption = e.FActText;
      }
  }

  // Place and size of the control.
  e.Left = 16;
  e.Width = usableWidth_;
  e.ControlHeight = StepHeight(e);
  switch (e.FElType) {
    case dkLabel:
      e.ControlHeight = e.FAddInfo == kHelpTextLabel ? 200 : 32;
      if (e.FAddInfo != kHelpTextLabel && e.LabelStyle().Known) e.Left = e.LabelStyle().Left;
      break;
    case dkLink:
    case dkSendLink:
      // Width 0 makes the window size a link to its text.
      e.Width = 0;
      e.ControlHeight = 32;
      break;
    case dkDivider:
      e.Left = 8;
      e.Width = usableWidth_ + 32 - 16;
      e.ControlHeight = 4;
      break;
    case dkCheckbox:
      e.Width = usableWidth_;  // parent width - 32
      e.ControlHeight = 30;
      break;
    case dkComboBox:
      e.ControlHeight = 48;
      break;
    default:
      break;
  }

  // Hidden elements take no row slot, because they return before the row count is decremented.
  if (!e.Visible) {
    e.Top = 0;
    if (e.FElType == dkDivider) {  // a hidden divider still starts its row
      rowTop_ = nextTop_;
      rowWidth_ = rowItemsLeft_ = e.FAddInfo;
    }
    return;
  }
  // Items of the row it opens start 8 below the divider, while the next unrowed element starts a
  // full step lower.
  if (e.FElType == dkDivider) {
    e.Top = nextTop_;
    rowTop_ = nextTop_ + 8;
    nextTop_ += StepHeight(e);
    rowWidth_ = rowItemsLeft_ = e.FAddInfo;
    return;
  }
  if (rowItemsLeft_ > 0) {
    const int item = rowWidth_ - rowItemsLeft_;
    e.Top = rowTop_;
    if (rowWidth_ > 1 && (e.IsField() || e.FElType == dkLink || e.FElType == dkSendLink)) {
      const int cell = usableWidth_ / rowWidth_;
      e.Left = 16 + cell * item;
      if (e.IsField()) e.Width = cell - 8;
    }
    // The row closes after its last item, and the page continues below that item's step rather
    // than the tallest one.
    if (--rowItemsLeft_ == 0) nextTop_ = rowTop_ + StepHeight(e);
    return;
  }
  e.Top = nextTop_;
  nextTop_ += StepHeight(e);
}

void TDlgSection::LayOutAll() {
  for (int k = 0; k < Count(); ++k) LayOutElement(k);
}

// The maximum of top plus step over the visible elements, so a tall element early in a row still
// counts.
int TDlgSection::Height() const {
  if (elements_.empty()) return 0;
  int bottom = 0;
  for (const auto& e : elements_)
    if (e->Visible) bottom = std::max(bottom, e->Top + StepHeight(*e));
  return bottom;
}

// One decimal line per byte, each ended by CR, which `DlgListBytes` reads back unchanged.
std::string TDlgSection::DataText() const {
  std::string text;
  for (const auto& e : elements_)
    for (int b = 0; b < std::clamp(e->DataSize, 0, static_cast<int>(kDlgDataBytes)); ++b)
      text += std::to_string(e->Data[static_cast<std::size_t>(b)]) + "\r";
  return text;
}

bool TDlgSection::CheckNumber(const TDlgElement& e, double value, bool validating) const {
  const double scale = std::pow(10.0, e.Decimals());
  const double raw = std::round(value * scale);
  // What the data size cannot hold is never sent (it would wrap around).
  if (raw < static_cast<double>(e.KindMin()) || raw > static_cast<double>(e.KindMax())) return false;
  const double lo = static_cast<double>(e.LimitMin()) / scale;
  const double hi = static_cast<double>(e.LimitMax()) / scale;
  // When validating, the value must lie within the limits with a 0.0001 tolerance, and the limits
  // must have a span.
  if (validating) return value > lo - 0.0001 && value < hi + 0.0001 && hi - lo > 0.0001;
  // The field keeps the device's out-of-range value while it is unchanged.
  return value == e.ReceivedValue() || (value >= e.FieldMin - 0.0001 && value <= e.FieldMax + 0.0001);
}

// All 256 data bytes are zeroed first, so a parse refusal or a number that does not fit leaves the
// element's data at zero.
std::optional<TDlgRefusal> TDlgSection::ReadControl(TDlgElement& e) {
  const auto size = static_cast<std::size_t>(std::clamp(e.DataSize, 0, static_cast<int>(kDlgDataBytes)));
  if (!e.HasControl() || e.FElType == dkLabel || e.FElType == dkLink || e.FElType == dkSendLink ||
      e.FElType == dkDivider)
    return std::nullopt;
  std::fill(e.Data.begin(), e.Data.end(), std::uint8_t{0});
  if (e.IsText()) {
    const std::string bytes = linkcommon::Utf8ToCp1252(e.EditText);
    // Text is cut to the smaller of the data size and the longest text; a refused, too-long text
    // still leaves its cut bytes in `Data`.
    const std::size_t n = std::min(bytes.size(), std::min(size, static_cast<std::size_t>(e.MaxTextBytes())));
    std::copy_n(bytes.begin(), n, e.Data.begin());
    if (bytes.size() > static_cast<std::size_t>(e.MaxTextBytes()))
      return TDlgRefusal{TDlgRefusal::TooLong, std::to_string(e.MaxTextBytes())};
  } else if (e.IsNumber()) {
    const auto value = ParseNumberText(e.EditText);
    if (!value) return TDlgRefusal{TDlgRefusal::NotANumber, {}};
    const double scaled = std::round(*value * std::pow(10.0, e.Decimals()));
    const bool fits = scaled >= static_cast<double>(e.KindMin()) && scaled <= static_cast<double>(e.KindMax());
    if (fits) WriteLittleEndian(e.Data.data(), e.DataSize, static_cast<std::int64_t>(scaled));
    if (e.FHidden) return std::nullopt;  // hidden numbers are not checked
    // The no-span refusal takes precedence over the out-of-range one.
    if (validate_) {
      const double scale = std::pow(10.0, e.Decimals());
      if (static_cast<double>(e.LimitMax() - e.LimitMin()) / scale <= 0.0001)
        return TDlgRefusal{TDlgRefusal::NoSpan, RangeText(e)};
    }
    if (!fits || !CheckNumber(e, *value, validate_)) return TDlgRefusal{TDlgRefusal::OutOfRange, RangeText(e)};
  } else if (e.FElType == dkDateEdit) {
    const auto when = TryParseDateTimeText(e.EditText, CurrentYear());
    if (!when) return TDlgRefusal{TDlgRefusal::NotADate, {}};
    // The time of day is dropped before converting days since the base date to seconds; anything
    // outside 0..2147483647 is written as 0.
    const std::int64_t days = static_cast<std::int64_t>(std::floor(*when)) - 36526;  // 36526: 2000-01-01
    const std::int64_t seconds = days * kSecondsPerDay;
    WriteLittleEndian(e.Data.data(), 4, seconds < 0 || seconds > 2147483647 ? 0 : seconds);
  } else if (e.FElType == dkTimeEdit) {
    // A bare hour:minute is tried first, otherwise the text is parsed behind a fixed date and only
    // the fraction of the day is kept.
    auto when = TryParseHourMinute(e.EditText);
    if (!when) {
      const auto full = TryParseDateTimeText("01.01.2000 " + e.EditText, 2000);
      if (full) when = *full - std::floor(*full);
    }
    if (!when) return TDlgRefusal{TDlgRefusal::NotATime, {}};
    // The modulo turns a value that rounds up to a full day into 0.
    WriteLittleEndian(e.Data.data(), 4, std::llround((*when - std::floor(*when)) * kSecondsPerDay) % kSecondsPerDay);
  } else if (e.FElType == dkCheckbox) {
    e.Data[0] = e.Checked ? 1 : 0;
  } else if (e.FElType == dkComboBox) {
    // Without a valid chosen position, `Data[0]` stays 0.
    if (e.ItemIndex >= 0 && e.ItemIndex < static_cast<int>(e.ItemValues.size()))
      e.Data[0] = e.ItemValues[static_cast<std::size_t>(e.ItemIndex)];
  }
  return std::nullopt;
}

// Every element is read even after a failure, so `Invalid` lists all failing indices and the data
// bytes reflect every control.
TDlgCollectResult TDlgSection::Collect() {
  TDlgCollectResult result;
  for (int k = 0; k < Count(); ++k)
    if (ReadControl(Element(k))) result.Invalid.push_back(k);
  result.Valid = result.Invalid.empty();
  result.DataText = DataText();
  result.Changed = !SameDlgListText(result.DataText, receivedDataText_);
  return result;
}

void TDlgSection::CollectAndSend(int sendLinkIndex) {
  // The linked section is taken from the pressed SendLink's additional information before
  // collecting.
  const int section = Element(sendLinkIndex).FAddInfo;
  const auto result = Collect();
  valid_ = result.Valid;
  if (valid_) {
    if (OnSend && (result.Changed || alwaysSend_)) OnSend(result.DataText);
  } else if (OnInvalidInput) {
    // Passes the text set by `SetInvalidInputMessage`, which is empty if it was never set.
    OnInvalidInput(message_);
  }
  if (valid_ && OnOpenSection) OnOpenSection(section);
}

// Only the control state changes here; the data bytes are written later by `Collect`.
std::optional<TDlgRefusal> TDlgSection::SetValueText(int k, std::string_view text) {
  if (k < 0 || k >= Count()) return TDlgRefusal{TDlgRefusal::NoSuchElement, std::to_string(k)};
  auto& e = Element(k);
  if (!e.Editable()) return TDlgRefusal{TDlgRefusal::NotEditable, {}};
  const std::string value(Trim(text));
  // Accepts 1/on/yes/true and 0/off/no/false in any letter case.
  if (e.FElType == dkCheckbox) {
    std::string lower;
    for (char c : value) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "1" || lower == "on" || lower == "yes" || lower == "true") e.Checked = true;
    else if (lower == "0" || lower == "off" || lower == "no" || lower == "false") e.Checked = false;
    else return TDlgRefusal{TDlgRefusal::NotYesNo, "1/0"};
    return std::nullopt;
  }
  if (e.FElType == dkComboBox) {
    // The match is exact and case-sensitive against the shown entries, after trimming the input.
    const auto at = std::find(e.Items.begin(), e.Items.end(), value);
    if (at == e.Items.end()) {
      std::string choices;
      for (const auto& item : e.Items) choices += (choices.empty() ? "" : ", ") + item;
      return TDlgRefusal{TDlgRefusal::NoSuchChoice, choices};
    }
    e.ItemIndex = static_cast<int>(at - e.Items.begin());
    return std::nullopt;
  }
  // Fields: try the text on a copy with the page's checks before taking it.
  TDlgElement trial = e;
  trial.EditText = e.IsText() ? std::string(text) : value;
  trial.CheckLimits();
  if (auto refusal = ReadControl(trial)) return refusal;
  e.EditText = trial.EditText;
  e.FieldMin = trial.FieldMin;
  e.FieldMax = trial.FieldMax;
  return std::nullopt;
}

std::vector<TDlgValue> TDlgSection::Values() const {
  std::vector<TDlgValue> values;
  for (int k = 0; k < Count(); ++k) {
    const auto& e = Element(k);
    if (!e.ShowsControl() || e.FElType == dkDivider) continue;
    TDlgValue v;
    v.Index = k;
    v.Kind = e.FElType;
    v.Label = e.FActText;
    v.Editable = e.Editable();
    if (e.IsField()) {
      // Shows one '*' per UTF-8 byte, not per character.
      v.Value = e.FElType == dkPasswordEdit ? std::string(e.EditText.size(), '*') : e.EditText;
      if (e.IsNumber()) v.Range = RangeText(e);
    } else if (e.FElType == dkCheckbox) {
      v.Value = e.Checked ? "1" : "0";
    } else if (e.FElType == dkComboBox) {
      v.Choices = e.Items;
      if (e.ItemIndex >= 0 && e.ItemIndex < static_cast<int>(e.Items.size()))
        v.Value = e.Items[static_cast<std::size_t>(e.ItemIndex)];
    }
    values.push_back(std::move(v));
  }
  return values;
}

bool TDlgSection::HasTimer() const {
  return std::any_of(elements_.begin(), elements_.end(), [](const auto& e) { return e->FElType == dkTimer; });
}

// For example, information 5 gives 500 ms. Hidden Timers count too, and only the first one is
// used.
int TDlgSection::TimerInterval() const {
  for (const auto& e : elements_)
    if (e->FElType == dkTimer) return e->FAddInfo * 100;
  return 0;
}

// One CRLF-ended line for every element, hidden ones included, with the kind shown both by name
// and by number.
std::string TDlgSection::DescriptionText() const {
  std::string text;
  for (const auto& e : elements_) {
    text += "Top=" + std::to_string(e->Top) + " FElType=" + std::string(DlgKindName(e->FElType)) + " (" +
            std::to_string(e->FElType) + ") FActText=" + e->FActText + " FTextID=" + std::to_string(e->FTextID) +
            " FAddInfo=" + std::to_string(e->FAddInfo) + " FReadOnly=" + (e->FReadOnly ? "1" : "0") +
            " FHidden=" + (e->FHidden ? "1" : "0") + "\r\n";
  }
  return text;
}

}  // namespace quorta::core
