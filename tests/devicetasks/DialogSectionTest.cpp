// The settings dialog model: pages built from element, option, data and range
// lists; what the user sees, what the checks refuse and what is written back.

#include <gtest/gtest.h>

#include "devicetasks/DialogSection.h"

#include <map>

using namespace quorta;

namespace {

// A list text as the link libraries deliver it: numbers joined by CR, none after the last.
std::string List(std::initializer_list<int> numbers) {
  std::string text;
  // The separator depends on whether text is still empty; since each number writes at least one
  // digit, only the first number goes without a leading CR.
  for (int n : numbers) text += (text.empty() ? "" : "\r") + std::to_string(n);
  return text;
}

// One element record: a text number, a dk kind and additional information whose use differs by
// kind. In the tests below it is the data bytes of a string field, the decimals of a number field,
// the section a link opens, a timer's interval or a label's style.
struct TElementSpec {
  int textId;
  int kind;
  int addInfo;
};

// Writes four CR-ended lines per record: the low byte of the text number, the rest shifted down,
// the kind, then the additional information. For example, {300, dkInt16Edit, 1} gives 44, 1, the
// kind's number and 1. Unlike List, the text ends with a CR.
std::string Elements(std::initializer_list<TElementSpec> specs) {
  std::string text;
  for (const auto& s : specs)
    for (int n : {s.textId & 0xFF, s.textId >> 8, s.kind, s.addInfo}) text += std::to_string(n) + "\r";
  return text;
}

// Records what the page asks of its owner.
struct TPageEvents {
  std::vector<std::string> sent;
  std::vector<int> opened;
  std::vector<std::string> invalid;

  // Replaces the page's three callbacks with recorders. A test that assigns OnSend afterwards, as
  // one below does, drops the recording of sent data.
  void Bind(TDlgSection& page) {
    page.OnSend = [this](const std::string& data) { sent.push_back(data); };
    page.OnOpenSection = [this](int section) { opened.push_back(section); };
    page.OnInvalidInput = [this](const std::string& message) { invalid.push_back(message); };
    // Invalid-input reports carry this message, and the range test compares against it.
    page.SetInvalidInputMessage("Invalid input");
  }
};

// Same layout as Collect's DataText, with every line CR-ended, so a cleared n-byte text field
// compares equal to Zeros(n).
std::string Zeros(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "0\r";
  return text;
}

}  // namespace

TEST(DlgSection, TextFieldShowsHelloAndAClearedFieldWritesElevenZeros) {
  TDlgSection page("", false);
  TPageEvents events;
  events.Bind(page);
  page.OnGetText = [](int id) { return id == 1 ? std::string("Name") : std::string("Save"); };
  // Additional information 11 gives the text field 11 data bytes; the data holds the bytes of
  // Hello followed by six zeros. The send link's 4 is the section it opens.
  page.Load(Elements({{1, dkStringEdit, 11}, {2, dkSendLink, 4}}), "", false, "",
            List({72, 101, 108, 108, 111, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(page.Count(), 2);
  const auto& field = page.Element(0);
  EXPECT_EQ(field.FActText, "Name");
  // The text can use one byte fewer than the 11 data bytes.
  EXPECT_EQ(field.MaxTextBytes(), 10);
  EXPECT_EQ(field.EditText, "Hello");
  EXPECT_EQ(field.DataSize, 11);

  // Clearing the text and sending through the link at index 1 writes all eleven bytes as zero,
  // then opens the link's section.
  page.Element(0).EditText.clear();
  page.CollectAndSend(1);
  ASSERT_EQ(events.sent.size(), 1u);
  EXPECT_EQ(events.sent[0], Zeros(11));
  EXPECT_EQ(events.opened, std::vector<int>{4});
}

TEST(DlgSection, TextLongerThanTheFieldIsRefused) {
  TDlgSection page("", false);
  // A six-byte field holds at most five text bytes, so six characters are refused and the shown
  // text stays as loaded.
  page.Load(Elements({{1, dkStringEdit, 6}}), "", false, "", List({65, 0, 0, 0, 0, 0}));
  const auto refusal = page.SetValueText(0, "abcdef");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Reason, TDlgRefusal::TooLong);
  EXPECT_EQ(page.Element(0).EditText, "A");
  EXPECT_FALSE(page.SetValueText(0, "abcde"));
  // Each character is written as its byte value, and the sixth byte is padded with zero.
  EXPECT_EQ(page.Collect().DataText, "97\r98\r99\r100\r101\r0\r");
}

TEST(DlgSection, HiddenListItemIsLeftOutOfItsDropDownList) {
  TDlgSection page("", false);
  std::map<int, std::string> texts{{10, "Mode"}, {11, "Slow"}, {12, "Medium"}, {13, "Fast"}};
  page.OnGetText = [&](int id) { return texts[id]; };
  // Four elements: one mask byte each; the first hides element 2 (the second item).
  page.Load(Elements({{10, dkComboBox, 3}, {11, dkListItem, 0}, {12, dkListItem, 0}, {13, dkListItem, 0}}),
            List({0x04, 0x00}), false, "", List({2}));
  // Items holds only the visible list items, and ItemIndex points into that shortened list. The
  // loaded value 2 is the third item's OptionValue and appears at index 1.
  const auto& combo = page.Element(0);
  EXPECT_EQ(combo.Items, (std::vector<std::string>{"Slow", "Fast"}));
  EXPECT_EQ(combo.ItemIndex, 1);
  EXPECT_EQ(page.Element(3).OptionValue, 2);

  // Choosing by text stores the item's OptionValue, 0 for Slow, not its place in Items.
  EXPECT_FALSE(page.SetValueText(0, "Slow"));
  EXPECT_EQ(page.Collect().DataText, "0\r");
  // A hidden item counts as no choice; Detail lists the visible items joined by comma and space.
  const auto refusal = page.SetValueText(0, "Medium");
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Reason, TDlgRefusal::NoSuchChoice);
  EXPECT_EQ(refusal->Detail, "Slow, Fast");
}

TEST(DlgSection, NumberValuesShowScaledAndStoreRounded) {
  struct TCase {
    int kind;
    int decimals;
    std::vector<int> bytes;
    std::string shown;
  } cases[] = {
      {dkUInt16Edit, 1, {0xF4, 0x01}, "50.0"},
      {dkInt8Edit, 0, {0xFB}, "-5"},
      {dkInt16Edit, 2, {0x18, 0xFC}, "-10.00"},
      {dkUInt32Edit, 0, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {dkInt32Edit, 3, {0xFF, 0xFF, 0xFF, 0xFF}, "-0.001"},
      {dkUInt8Edit, 0, {0xFB}, "251"},
  };
  // Each case writes its bytes lowest first and divides by ten per decimal. 0x01F4 = 500 shows as
  // 50.0; 0xFC18 read as signed is -1000 and shows as -10.00; all ones read as Int32 is -1, shown
  // with three decimals as -0.001.
  for (const auto& c : cases) {
    std::string data;
    for (int b : c.bytes) data += std::to_string(b) + "\r";
    TDlgSection page("", false);
    page.Load(Elements({{1, c.kind, c.decimals}}), "", false, "", data);
    EXPECT_EQ(page.Element(0).EditText, c.shown) << DlgKindName(c.kind);
  }

  TDlgSection page("", false);
  page.Load(Elements({{1, dkUInt16Edit, 1}}), "", false, "", List({0xF4, 0x01}));
  // With one decimal, 12.34 becomes 123.4 and is rounded to 123, stored as the two bytes 123 and
  // 0.
  EXPECT_FALSE(page.SetValueText(0, "12.34"));
  EXPECT_EQ(page.Collect().DataText, "123\r0\r");
  // 6553,5 becomes 65535, the largest UInt16, written as 255 and 255.
  EXPECT_FALSE(page.SetValueText(0, "6553,5"));  // a decimal comma reads too
  EXPECT_EQ(page.Collect().DataText, "255\r255\r");
}

TEST(DlgSection, NumberChecksRefuseWhatTheFieldCannotTake) {
  struct TCase {
    int kind;
    bool validate;
    std::string ranges;
    std::string text;
    std::optional<TDlgRefusal::TReason> refused;
  } cases[] = {
      {dkUInt8Edit, false, "", "300", TDlgRefusal::OutOfRange},
      {dkUInt8Edit, false, "", "-1", TDlgRefusal::OutOfRange},
      {dkUInt8Edit, false, "", "12a", TDlgRefusal::NotANumber},
      {dkUInt8Edit, false, "", "255", std::nullopt},
      {dkInt8Edit, true, List({246, 10, 0}), "-10", std::nullopt},
      {dkInt8Edit, true, List({246, 10, 0}), "11", TDlgRefusal::OutOfRange},
      // A range without span: every value is invalid under validation.
      {dkUInt8Edit, true, List({10, 10, 0}), "10", TDlgRefusal::NoSpan},
      {dkUInt8Edit, true, List({10, 10, 0}), "9", TDlgRefusal::NoSpan},
      {dkUInt8Edit, false, List({10, 20, 0}), "21", TDlgRefusal::OutOfRange},
  };
  // Each case loads one field holding 15 with the case's range lines. Under a signed kind the
  // lower bound 246 reads as -10, so -10 passes and 11 is out of range. The last case shows a
  // range refusing a value even on a page built without validation.
  for (const auto& c : cases) {
    TDlgSection page("", c.validate);
    page.Load(Elements({{1, c.kind, 0}}), "", false, c.ranges, List({15}));
    const auto refusal = page.SetValueText(0, c.text);
    // A refusal and an expected reason must both be present or both absent; the reason is compared
    // only when there is one.
    ASSERT_EQ(refusal.has_value(), c.refused.has_value()) << c.text << " " << c.ranges;
    if (refusal) {
      EXPECT_EQ(refusal->Reason, *c.refused) << c.text;
    }
  }
}

TEST(DlgSection, RangeWithoutSpanMakesEverySendInvalid) {
  TDlgSection page("", true);
  TPageEvents events;
  events.Bind(page);
  // Under validation, lower and upper bound both 10 leave no span, so the page's value 10 cannot
  // pass.
  page.Load(Elements({{1, dkUInt8Edit, 0}, {2, dkSendLink, 3}}), "", false, List({10, 10, 0}), List({10}));
  // The send stops before OnSend and before opening the link's section 3. The page reports the
  // invalid input once and clears its valid flag.
  page.CollectAndSend(1);
  EXPECT_FALSE(page.Valid());
  EXPECT_TRUE(events.sent.empty());
  EXPECT_TRUE(events.opened.empty());
  EXPECT_EQ(events.invalid, std::vector<std::string>{"Invalid input"});
}

TEST(DlgSection, DeviceValueOutsideItsLimitsStaysAcceptableWhileUnchanged) {
  TDlgSection page("", false);
  TPageEvents events;
  events.Bind(page);
  // The device holds 50 although the range is 10 to 20, and the value is shown as read.
  page.Load(Elements({{1, dkUInt8Edit, 0}, {2, dkSendLink, 0}}), "", false, List({10, 20, 0}), List({50}));
  EXPECT_EQ(page.Element(0).EditText, "50");
  // Nothing was edited and always-send is off, so the send writes nothing yet leaves the page
  // valid.
  page.CollectAndSend(1);
  EXPECT_TRUE(page.Valid());
  EXPECT_TRUE(events.sent.empty());  // nothing changed
  // A typed value must fit the range: 49 is refused, while the upper bound 20 is accepted.
  ASSERT_TRUE(page.SetValueText(0, "49"));
  EXPECT_FALSE(page.SetValueText(0, "20"));
}

TEST(DlgSection, ShortOptionMasksKeepEveryElementVisibleAndEditable) {
  // Nine elements need two bytes per mask; a shorter mask is ignored.
  std::initializer_list<TElementSpec> nine{{1, dkUInt8Edit, 0}, {2, dkUInt8Edit, 0}, {3, dkUInt8Edit, 0},
                                           {4, dkUInt8Edit, 0}, {5, dkUInt8Edit, 0}, {6, dkUInt8Edit, 0},
                                           {7, dkUInt8Edit, 0}, {8, dkUInt8Edit, 0}, {9, dkCheckbox, 0}};
  struct TCase {
    std::string options;
    bool hidden;
    bool readOnly;
  } cases[] = {{List({255}), false, false}, {"", false, false}, {List({255, 255, 255}), true, false}};
  // Nine elements make each mask two bytes, hidden mask first and read-only mask second. One byte
  // or none is no mask. Three bytes give a full hidden mask of all ones and an incomplete
  // read-only mask, so every element is hidden but none is read-only.
  for (const auto& c : cases) {
    TDlgSection page("", false);
    page.Load(Elements(nine), c.options, false, "", "");
    for (int k = 0; k < page.Count(); ++k) {
      EXPECT_EQ(page.Element(k).FHidden, c.hidden) << k;
      EXPECT_EQ(page.Element(k).FReadOnly, c.readOnly) << k;
      EXPECT_EQ(page.Element(k).Editable(), !c.hidden && !c.readOnly) << k;
    }
  }
  TDlgSection page("", false);
  // Bit k of a mask, counted from the low bit of the first byte, is element k. Hidden bytes 0, 1
  // set bit 8; read-only bytes 255, 0 set bits 0 to 7.
  page.Load(Elements(nine), List({0, 1, 255, 0}), false, "", "");  // whole masks: element 8 hidden, 0..7 read-only
  EXPECT_TRUE(page.Element(8).FHidden);
  EXPECT_TRUE(page.Element(0).FReadOnly);
  EXPECT_FALSE(page.Element(0).Editable());
  // A read-only field refuses any new value; the second call reads the reason.
  ASSERT_TRUE(page.SetValueText(0, "3"));
  EXPECT_EQ(page.SetValueText(0, "3")->Reason, TDlgRefusal::NotEditable);
}

TEST(DlgSection, SendLinkWritesOnlyChangedDataUnlessAlwaysSend) {
  // The send link at index 2 opens section 7 with or without a change, but unchanged data is sent
  // only with always-send.
  for (bool alwaysSend : {false, true}) {
    TDlgSection page("", false);
    TPageEvents events;
    events.Bind(page);
    page.Load(Elements({{1, dkCheckbox, 0}, {2, dkUInt16Edit, 0}, {3, dkSendLink, 7}}), "", alwaysSend, "",
              List({1, 0x34, 0x12}));
    page.CollectAndSend(2);
    EXPECT_EQ(events.sent.size(), alwaysSend ? 1u : 0u);
    EXPECT_EQ(events.opened, std::vector<int>{7});
    page.Element(0).Checked = false;
    page.CollectAndSend(2);
    ASSERT_FALSE(events.sent.empty());
    // After the change the whole page's data goes out, not just the check box: its byte 0, then
    // the UInt16 0x1234 as 52, 18, low byte first.
    EXPECT_EQ(events.sent.back(), "0\r52\r18\r");
  }
}

TEST(DlgSection, SenderThatClearsTheValidFlagKeepsThePageOpen) {
  TDlgSection page("", false);
  TPageEvents events;
  events.Bind(page);
  // Overrides the recorder Bind installed. Clearing the valid flag inside the send keeps the
  // link's section from being opened, and always-send makes the send happen although nothing
  // changed.
  page.OnSend = [&](const std::string&) { page.SetValid(false); };
  page.Load(Elements({{1, dkCheckbox, 0}, {3, dkSendLink, 7}}), "", true, "", List({0}));
  page.CollectAndSend(1);
  EXPECT_TRUE(events.opened.empty());
}

TEST(DlgSection, ElementListReadsTextNumbersAndIncompleteRecords) {
  TDlgSection page("", false);
  std::vector<int> asked;
  page.OnGetText = [&](int id) {
    asked.push_back(id);
    return std::string();
  };
  // Text number 5 + 256 * 128 = 0x8005; an unreadable number reads as 0; the
  // last record lacks its additional information.
  page.Load("5\r128\r1\r9\rx\r0\r0\r1\r2\r0\r3", "", false, "", "");
  ASSERT_EQ(page.Count(), 3);
  EXPECT_EQ(page.Element(0).FTextID, 0x8005);
  EXPECT_EQ(page.Element(0).FElType, dkLink);
  EXPECT_EQ(page.Element(1).FTextID, 0);
  EXPECT_EQ(page.Element(2).FTextID, 2);
  EXPECT_EQ(page.Element(2).FElType, dkStringEdit);
  EXPECT_EQ(page.Element(2).FAddInfo, 0);
  // OnGetText is called once per element with a non-zero text number, in element order.
  EXPECT_EQ(asked, (std::vector<int>{0x8005, 2}));  // text number 0 is not asked for
  EXPECT_EQ(DlgListBytes(List({3, 0, 255})), (std::vector<std::uint8_t>{3, 0, 255}));
  // A number above 255 keeps only its low byte (300 - 256 = 44), and a trailing CR adds no entry.
  EXPECT_EQ(DlgListBytes("1\r300\r"), (std::vector<std::uint8_t>{1, 44}));
}

TEST(DlgSection, LayoutPlacesRowsLabelsAndHiddenElements) {
  TDlgSection page("", false);
  // On a 450-wide panel, ordinary elements are 418 wide at left 16, leaving 16 on each side; the
  // divider spans 434 from left 8.
  page.SetPanelWidth(450);
  // label; divider starting a row of two; two fields side by side; a hidden
  // field outside the row; a check box; a timer; a bold label (style 1).
  page.Load(Elements({{1, dkLabel, 0},
                      {2, dkDivider, 2},
                      {3, dkUInt8Edit, 0},
                      {4, dkStringEdit, 8},
                      {5, dkUInt8Edit, 0},
                      {6, dkCheckbox, 0},
                      {0, dkTimer, 10},
                      {7, dkLabel, 1}}),
            List({0x10, 0}), false, "", "");
  // Rows go down from top 16: label at 16, divider at 48, the row of two at 56 with widths 201 and
  // the second column at 225, check box at 100, bold label at 144. The hidden mask 0x10 sets bit
  // 4, the fifth element, which like the timer gets top 0 and stays invisible.
  page.LayOutAll();
  struct TPlace {
    int top, left, width;
    bool visible;
  } expected[] = {{16, 16, 418, true}, {48, 8, 434, true},  {56, 16, 201, true}, {56, 225, 201, true},
                  {0, 16, 418, false}, {100, 16, 418, true}, {0, 16, 418, false}, {144, 8, 418, true}};
  for (int k = 0; k < page.Count(); ++k) {
    const auto& e = page.Element(k);
    EXPECT_EQ(e.Top, expected[k].top) << k;
    EXPECT_EQ(e.Left, expected[k].left) << k;
    EXPECT_EQ(e.Width, expected[k].width) << k;
    EXPECT_EQ(e.Visible, expected[k].visible) << k;
  }
  // The height adds 44 below the last placed element's top.
  EXPECT_EQ(page.Height(), 144 + 44);
  EXPECT_TRUE(page.HasTimer());
  // Additional information 10 gives a timer interval of 1000.
  EXPECT_EQ(page.TimerInterval(), 1000);
  // Label style 1 is bold at font size 12.
  EXPECT_TRUE(page.Element(7).LabelStyle().Bold);
  EXPECT_EQ(page.Element(7).LabelStyle().FontSize, 12);
}

TEST(DlgSection, DescriptionTextNamesEveryElement) {
  TDlgSection page("", false);
  page.OnGetText = [](int) { return std::string("Alarm"); };
  // Two elements take one byte per mask: hidden mask 2 hides element 1, and read-only mask 1 makes
  // element 0 read-only.
  page.Load(Elements({{300, dkInt16Edit, 1}, {0, 40, 0}}), List({2, 1}), false, "", "");
  page.LayOutAll();
  // There is one CRLF-ended line per element, hidden or not. Kind 40 has no name and shows as
  // (unknown), and text number 0 leaves FActText empty although OnGetText would answer Alarm.
  EXPECT_EQ(page.DescriptionText(),
            "Top=16 FElType=Int16Edit (6) FActText=Alarm FTextID=300 FAddInfo=1 FReadOnly=1 FHidden=0\r\n"
            "Top=0 FElType=(unknown) (40) FActText= FTextID=0 FAddInfo=0 FReadOnly=0 FHidden=1\r\n");
}

TEST(DlgSection, DisplayEmulationTakesTextsBlinkMasksSwitchPointsAndKeys) {
  TDlgSection page("", false);
  std::map<int, std::string> texts{{1, "Display Text"}, {2, "displaytext"}, {3, "SP 1 alarm"}, {4, "ok"}};
  page.OnGetText = [&](int id) { return texts[id]; };
  page.Load(Elements({{1, dkStringEdit, 6}, {2, dkFlashMask, 2}, {3, dkCheckbox, 0}, {4, dkSendLink, 12}}), "",
            false, "", List({'1', '2', '.', '5', 0, 0, 0x03, 0x80, 1}));
  page.LayOutAll();
  const auto& d = page.Display();
  EXPECT_EQ(d.Texts[1], "12.5");
  // The flash mask's two bytes form a signed 16-bit mask, low byte first: 0x03 then 0x80 give
  // 0x8003.
  EXPECT_EQ(d.BlinkMasks[0], static_cast<std::int16_t>(0x8003));
  // Switch point 0 is present and on, matching the check box byte 1; switch point 1 stays absent.
  EXPECT_TRUE(d.SwitchPoints[0].Present);
  EXPECT_TRUE(d.SwitchPoints[0].On);
  EXPECT_FALSE(d.SwitchPoints[1].Present);
  // Key 4 takes the send link's section 12; key 0 stays unavailable.
  EXPECT_TRUE(d.Keys[4].Available);
  EXPECT_EQ(d.Keys[4].Section, 12);
  EXPECT_FALSE(d.Keys[0].Available);
}

TEST(DlgSection, DatesAndTimesCountSecondsSince2000) {
  TDlgSection page("", false);
  // 2001-01-01 (366 days) and 01:01:01.
  page.Load(Elements({{1, dkDateEdit, 0}, {2, dkTimeEdit, 0}}), "", false, "",
            List({0x00, 0x85, 0xE2, 0x01, 0x4D, 0x0E, 0, 0}));
  // Each value is four bytes of seconds, low byte first: 0x01E28500 = 31622400 = 366 * 86400, and
  // 0x0E4D = 3661 = 3600 + 60 + 1.
  EXPECT_EQ(page.Element(0).EditText, "01.01.2001");
  EXPECT_EQ(page.Element(1).EditText, "01:01:01");
  EXPECT_FALSE(page.SetValueText(0, "02.01.2000"));
  EXPECT_FALSE(page.SetValueText(1, "23:59:58"));
  // The second day is 86400 = 0x15180, written as 128, 81, 1, 0; 23:59:58 is 86398, written as
  // 126, 81, 1, 0.
  EXPECT_EQ(page.Collect().DataText, "128\r81\r1\r0\r126\r81\r1\r0\r");
  // A day that does not exist and an hour of 25 are refused, each with its own reason.
  EXPECT_EQ(page.SetValueText(0, "31.02.2001")->Reason, TDlgRefusal::NotADate);
  EXPECT_EQ(page.SetValueText(1, "25:00")->Reason, TDlgRefusal::NotATime);
  // A date before the zero point is accepted and stored as four zero bytes.
  EXPECT_FALSE(page.SetValueText(0, "31.12.1999"));  // before 2000: 0
  EXPECT_EQ(page.Collect().DataText.substr(0, 8), "0\r0\r0\r0\r");
}

TEST(DlgSection, ValuesListWhatTheUserSees) {
  TDlgSection page("", false);
  std::map<int, std::string> texts{{1, "Settings"}, {2, "Limit"}, {3, "Secret"}, {4, "On"}, {5, "Next"}};
  page.OnGetText = [&](int id) { return texts[id]; };
  page.Load(Elements({{1, dkLabel, 1}, {2, dkUInt8Edit, 1}, {3, dkPasswordEdit, 4}, {4, dkCheckbox, 0},
                      {5, dkLink, 2}, {0, dkTimer, 5}}),
            "", false, "", List({25, 'a', 'b', 0, 0, 1}));
  // The timer has no entry, so six elements give five values, in element order.
  const auto values = page.Values();
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(values[0].Label, "Settings");
  EXPECT_FALSE(values[0].Editable);
  // With one decimal, data byte 25 shows as 2.5, and the UInt8 range 0 to 255 shows as 0.0 to
  // 25.5.
  EXPECT_EQ(values[1].Value, "2.5");
  EXPECT_EQ(values[1].Range, "0.0 \xE2\x80\xA6 25.5");
  // The password shows one star per character before the first zero byte.
  EXPECT_EQ(values[2].Value, "**");
  EXPECT_EQ(values[3].Value, "1");
  EXPECT_EQ(values[4].Label, "Next");
  EXPECT_EQ(page.SetValueText(9, "1")->Reason, TDlgRefusal::NoSuchElement);
  EXPECT_EQ(page.SetValueText(3, "maybe")->Reason, TDlgRefusal::NotYesNo);
  const auto refusal = page.SetValueText(1, "30");
  // DlgRefusalText asks the text source for text number 2423 and puts the refusal's detail, the
  // range, after it.
  EXPECT_EQ(DlgRefusalText(*refusal, [](int id) { return id == 2423 ? std::string("Out of range:") : std::string(); }),
            "Out of range: 0.0 \xE2\x80\xA6 25.5");
}
