#pragma once
// One settings page (section) of a device dialog, built from the lists the
// device describes it with: the element list (what to show, in order), the
// option list (hidden and read-only masks), the data list (the values as
// bytes) and, for some links, the range list (limits of the numbers). The
// section turns the bytes into what the controls show, lays the elements out,
// checks what the user entered and encodes it back into the data list that is
// written to the device.
//
// The device dialog window and `quorta-cli config` both drive it:
//   TDlgSection section("", validate);
//   section.OnGetText = ...;               // device texts by number
//   section.Load(elements, options, false, ranges, data);
//   for (auto& v : section.Values()) ...   // what the user sees
//   section.SetValueText(k, "12.5");       // refused with the model's reason
//   auto result = section.Collect();       // the data list to write
// Lists are texts of decimal numbers separated by carriage returns.

#include "devicetasks/DialogElement.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorta::inline core {

// The front-panel picture a section describes (texts, blink masks, lamps, keys).
struct TDlgDisplayValues {
  static constexpr std::array<std::string_view, 6> kTextNames{
      "DISPLAY TITLE", "DISPLAY TEXT", "DISPLAY2 TOP TITLE", "DISPLAY2 TOP TEXT", "DISPLAY2 BOT TITLE",
      "DISPLAY2 BOT TEXT"};
  static constexpr std::array<std::string_view, 7> kKeyNames{"LEFT", "RIGHT", "PLUS", "MINUS",
                                                             "OK",   "ESC",   "POWER_UP"};
  std::array<std::string, 6> Texts;
  // Blink masks of "DISPLAY TEXT", "DISPLAY2 TOP TEXT", "DISPLAY2 BOT TEXT".
  std::array<std::int16_t, 3> BlinkMasks{};
  struct TSwitchPoint {
    bool Present = false;
    bool On = false;
    std::string Caption;
  };
  std::array<TSwitchPoint, 2> SwitchPoints;  // "SP1", "SP2"
  struct TKey {
    bool Available = false;
    int Section = 0;
  };
  std::array<TKey, 7> Keys;

  bool HasSecondDisplay() const { return !Texts[3].empty() || !Texts[5].empty() || !Texts[2].empty(); }
  bool Any() const;
};

// A shown element as the user sees it (for front ends without controls).
struct TDlgValue {
  int Index = 0;         // element index in the section
  int Kind = 0;
  std::string Label;     // the element's text
  std::string Value;     // what the control shows ("" for labels and buttons)
  bool Editable = false;
  std::vector<std::string> Choices;  // drop-down list entries
  std::string Range;     // number fields: "min … max"
};

// Why a value was refused; program text 2420 + reason says it to the user.
struct TDlgRefusal {
  enum TReason {
    NoSuchElement,
    NotEditable,
    NotANumber,
    OutOfRange,
    TooLong,
    NoSuchChoice,
    NotADate,
    NotATime,
    NotYesNo,
    NoSpan,  // the device gives the number a range without span
  };
  TReason Reason = NoSuchElement;
  std::string Detail;  // the range, the choices or the longest length
};
// The refusal as the user reads it, with program texts 2420.. by number.
std::string DlgRefusalText(const TDlgRefusal& refusal, const std::function<std::string(int)>& programText);

struct TDlgCollectResult {
  bool Valid = true;
  bool Changed = false;       // the data differs from what the device sent
  std::string DataText;       // every element's bytes as decimal lines, each ended by CR
  std::vector<int> Invalid;   // indices of the elements that failed the check
};

class TDlgSection {
 public:
  // The help file is read at once (its lines are shown by a help label);
  // with `validate` every shown number is checked against its limits.
  TDlgSection(const std::string& helpFilePath, bool validate);

  // Text number -> text (UTF-8). Unassigned: elements keep empty texts.
  std::function<std::string(int textId)> OnGetText;
  std::function<void(int section)> OnOpenSection;
  std::function<void(const std::string& dataText)> OnSend;
  std::function<void(const std::string& message)> OnInvalidInput;

  void Load(std::string_view elementList, std::string_view optionList, bool alwaysSend,
            std::string_view rangeList, std::string_view dataList);
  // Distributes the bytes to the elements again (the periodic refresh).
  void SetData(std::string_view dataList, std::string_view rangeList);
  void Clear();

  int Count() const { return static_cast<int>(elements_.size()); }
  TDlgElement& Element(int k) { return *elements_.at(static_cast<std::size_t>(k)); }
  const TDlgElement& Element(int k) const { return *elements_.at(static_cast<std::size_t>(k)); }

  // Layout for a panel of this client width (usable width = width - 32).
  void SetPanelWidth(int clientWidth);
  int UsableWidth() const { return usableWidth_; }
  void LayOutElement(int k);
  void LayOutAll();
  // Height of the laid-out page: top plus height of the last element.
  int Height() const;
  static int StepHeight(const TDlgElement& element);

  // Reads every control into the data bytes and checks them (no sending).
  TDlgCollectResult Collect();
  // A SendLink press: collect, check, send when changed (or always), then
  // open the linked section while the valid flag stays set.
  void CollectAndSend(int sendLinkIndex);
  // The data list of the elements' bytes (every element's data-size bytes).
  std::string DataText() const;

  // Setting one value from a text with the page's checks; nothing on success.
  std::optional<TDlgRefusal> SetValueText(int k, std::string_view text);
  std::vector<TDlgValue> Values() const;

  bool HasTimer() const;
  int TimerInterval() const;  // ms of the first Timer element, 0 without one
  std::string DescriptionText() const;
  const std::vector<std::string>& HelpText() const { return helpText_; }
  const TDlgDisplayValues& Display() const { return display_; }
  const std::string& LoadedDataText() const { return dataText_; }

  bool Valid() const { return valid_; }
  void SetValid(bool valid) { valid_ = valid; }
  bool AlwaysSend() const { return alwaysSend_; }
  bool Validates() const { return validate_; }
  void SetInvalidInputMessage(std::string message) { message_ = std::move(message); }

 private:
  void ReadOptions(std::string_view optionList);
  void FillControls();
  void FillComboItems(int k);
  bool CheckNumber(const TDlgElement& element, double value, bool validating) const;
  std::optional<TDlgRefusal> ReadControl(TDlgElement& element);

  std::vector<std::unique_ptr<TDlgElement>> elements_;
  std::vector<std::string> helpText_;
  bool validate_;
  bool valid_ = true;
  bool alwaysSend_ = false;
  std::string dataText_;
  std::string receivedDataText_;
  std::string message_;
  TDlgDisplayValues display_;
  // Layout state.
  int nextTop_ = 16;
  int rowTop_ = 0;
  int rowItemsLeft_ = 0;
  int rowWidth_ = 0;
  int usableWidth_ = 450 - 32;
};

// Splits a list text into its numbers (unreadable fields read as 0, each
// taken as its low byte); a final carriage return adds no field.
std::vector<std::uint8_t> DlgListBytes(std::string_view list);
// Trimmed, letter case ignored.
bool SameDlgListText(std::string_view a, std::string_view b);

}  // namespace quorta::core
