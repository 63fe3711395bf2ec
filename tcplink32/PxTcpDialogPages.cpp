/*
 * Builds the settings pages of PXTCP devices as plain data. PageOf maps a device and section
 * number to a TPage: a title text, typed inputs each tied to a device parameter number, and links
 * to further sections. It returns nothing for a section the device's family or member does not
 * have. Section 0 is the main page shared by both families. LU and PX5 then use separate section
 * numbers, and each has a terminal page. DataInputs drops the label inputs, and DataSize gives
 * each input's width in bytes.
 */
#include "tcplink32/PxTcpDialogPages.h"

#include <algorithm>
#include <iterator>

namespace tcplink::pxtcp {
namespace {

// Both ends are included, so Range(102, 107) yields six numbers. A first number above the last
// yields an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// The helpers fill the aggregate in this order: text number, kind, parameter number, byte count,
// combo items, minimum, maximum, fallback. U8 and U16 run from 0 to the given maximum.
TInput U8(int text, int parameter, int maximum = 255, int fallback = 0) {
  return {text, TKind::u8, parameter, 0, {}, 0, maximum, fallback};
}
TInput U16(int text, int parameter, int maximum = 65535, int fallback = 0) {
  return {text, TKind::u16, parameter, 0, {}, 0, maximum, fallback};
}
TInput S16(int text, int parameter) { return {text, TKind::s16, parameter, 0, {}, -32768, 32767, 0}; }
// A label has parameter -1 and zero width, so it only shows text and carries no value.
TInput Text(int text, int parameter, int bytes) { return {text, TKind::text, parameter, bytes, {}, 0, 0, 0}; }
TInput Label(int text) { return {text, TKind::label, -1, 0, {}, 0, 0, 0}; }
TInput Check(int text, int parameter) { return {text, TKind::check, parameter, 0, {}, 0, 1, 0}; }
// A combo leaves the bounds at 0 and adds the offset as the trailing field.
TInput Combo(int text, int parameter, std::vector<int> items, int offset = 0) {
  return {text, TKind::combo, parameter, 0, std::move(items), 0, 0, 0, offset};
}

}  // namespace

// Relay 1 uses base 80 and any other relay uses 85. Channels 9 to 12 select the next four pages,
// and every other channel selects the base page. For example, relay 2 with channel 11 gives 85 + 3
// = 88.
int RelayLimitPage(int relay, int channel) {
  const int base = relay == 1 ? 80 : 85;
  switch (channel) {
    case 9: return base + 1;
    case 10: return base + 2;
    case 11: return base + 3;
    case 12: return base + 4;
    default: return base;
  }
}

// The state argument is only passed on to the recursive call that builds relay limit element
// pages.
std::optional<TPage> PageOf(const TDialogDevice& d, int section, const TDialogState& state) {
  const bool lu = IsLu(d);
  const bool px = d.family == TFamily::px5;
  const bool lu6111 = d.member == "LU6111";
  TPage page;
  if (section == 0 && (lu || px)) {
    page.title = 90;
    // The LU pages, then the PX5 pages; the option list hides the other family's.
    for (int i = 0; i < 7; ++i) page.links.push_back({1, 91 + i, 1 + i});
    // The PX5 entries reuse the LU titles 91, 94, 95 and 97, but lead to sections 50 to 53.
    page.links.push_back({1, 91, 50});
    page.links.push_back({1, 94, 51});
    page.links.push_back({1, 95, 52});
    page.links.push_back({1, 97, 53});
    return page;
  }
  if (lu) {
    switch (section) {
      case 1: {
        std::vector<int> modes = Range(102, 107);
        // LU6111 is tested before the lu6 family, so it gets its own mode list with 110 in place
        // of 106 and 107.
        if (lu6111) modes = {102, 103, 104, 105, 110};
        else if (d.family == TFamily::lu6) modes = {102, 103, 104, 105, 108, 109};
        page.title = 91;
        page.inputs = {Combo(101, 80, modes)};
        return page;
      }
      case 2:
        page.title = 92;
        page.inputs = {Combo(201, 99, Range(202, 221)), U16(270, 8, 1440, 60), Combo(280, 32, {281, 282})};
        // Twenty links lead to the text pages in sections 10 to 29, which the default branch
        // builds.
        for (int i = 0; i < 20; ++i) page.links.push_back({16, 231 + i, 10 + i});
        return page;
      case 3:
        page.title = 93;
        page.inputs = {Check(301, 44), Combo(302, 45, {303, 304}), Combo(305, 46, {13, 14, 15}),
                       Combo(308, 47, Range(309, 315))};
        return page;
      case 4:
        page.title = 94;
        page.links = {{1, 103, 30}, {1, 104, 31}, {1, 105, 32}};
        // Section 38 exists only for LU6111, and this is the only place it is linked. Other LU
        // devices get sections 33 and 34 here instead.
        if (lu6111) page.links.push_back({1, 110, 38});
        else page.links.insert(page.links.end(), {{1, 106, 33}, {1, 107, 34}});
        return page;
      case 5:
        page.title = 95;
        page.inputs = {Check(501, 10),        Combo(502, 11, Range(102, 107)), Check(503, 20), U8(504, 43, 255, 10),
                       Combo(508, 72, {509, 510}), Combo(520, 84, {521, 522}), Check(523, 85),
                       {507, TKind::hoursText, 42, 21, {}, 0, 0, 0}};
        page.links = {{16, 511, 35}};
        return page;
      case 6:
        page.title = 96;
        page.inputs = {Combo(601, 36, Range(602, 605)), U8(610, 9, 255, 50), Combo(611, 120, {612, 613})};
        // This guard matches case 36, which returns nothing for families other than lu6.
        if (d.family == TFamily::lu6) page.links.push_back({16, 615, 36});
        page.links.push_back({16, 620, 37});
        return page;
      // Breaking out of the switch leads to the terminal page built after the family branches.
      case 7: break;
      case 30:
        page.title = 103;
        page.links = {{1, 401, 40}, {1, 402, 41}};
        return page;
      case 31:
        page.title = 104;
        page.inputs = {Check(16, 40)};
        page.links = {{16, 483, 42}};
        return page;
      case 32:
        page.title = 105;
        page.inputs = {Check(16, 41), U16(491, 31, 1440, 60)};
        page.links = {{16, 484, 43}};
        return page;
      case 33:
        page.title = 106;
        page.inputs = {U8(460, 38, 99, 1), U16(490, 86, 5000, 100)};
        return page;
      case 34:
        page.title = 107;
        page.inputs = {U8(462, 39), U8(461, 37), U8(492, 87), U8(493, 88), U8(494, 83), U8(496, 89), U8(497, 90)};
        return page;
      case 35:
        page.title = 511;
        // Date and time inputs have parameter -1, and the page sets the timer flag.
        page.inputs = {{505, TKind::date, -1, 0, {}, 0, 0, 0}, {506, TKind::time, -1, 0, {}, 0, 0, 0}};
        page.timer = true;
        return page;
      case 36:
        if (d.family != TFamily::lu6) return std::nullopt;
        page.title = 615;
        page.inputs = {U8(616, 95), U8(617, 96), U8(618, 97)};
        return page;
      case 37:
        page.title = 620;
        return page;
      case 38:
        if (!lu6111) return std::nullopt;
        page.title = 110;
        page.extraLabels = {465, 460};
        return page;
      case 40:
      case 41: {
        const bool first = section == 40;
        page.title = first ? 401 : 402;
        // The first relay uses parameters 14 and 15, and the second uses 18 and 19. The U8 input
        // is capped at 12.
        page.inputs = {Combo(403, first ? 14 : 18, Range(404, 408)), U8(409, first ? 15 : 19, 12)};
        page.links = {{16, first ? 463 : 464, first ? 45 : 46}};
        return page;
      }
      case 42:
        page.title = 483;
        page.inputs = {U16(420, 22), U16(421, 23), U16(422, 24)};
        return page;
      case 43:
        page.title = 485;
        page.inputs = {U16(430, 25), U16(431, 26), U16(432, 27), U16(440, 28), U16(441, 29), U16(442, 30)};
        return page;
      case 45:
      case 46: {
        const bool first = section == 45;
        page.title = first ? 463 : 464;
        page.inputs = {U16(410, first ? 12 : 16), U16(411, first ? 13 : 17)};
        return page;
      }
      default:
        // For example, section 15 gives text 207 and parameter 105, with 21 bytes.
        if (section >= 10 && section <= 29) {
          page.title = 290;
          page.inputs = {Text(202 + section - 10, section + 90, 21)};
          return page;
        }
        // The relay limit element pages of a measuring channel: the same inputs as 45 and 46.
        if (section >= 100 && section <= 122) return PageOf(d, section < 110 ? 45 : 46, state);
        return std::nullopt;
    }
  }
  if (px) {
    switch (section) {
      case 50:
        page.title = 91;
        page.inputs = {Combo(101, 80, Range(102, 107))};
        return page;
      case 51:
        page.title = 94;
        page.links = {{1, 103, 60}, {1, 104, 61}, {1, 105, 62}};
        return page;
      case 52:
        page.title = 95;
        // The version is stored times 100, so 250 stands for 2.50. From that version on, two
        // leading inputs and links to sections 64 to 66 are added. Older devices get only section
        // 63.
        if (d.version >= 250) page.inputs = {U16(530, 8, 3600, 60), U8(531, 43, 255, 10)};
        page.inputs.push_back(Text(532, 9, 21));
        // These two combos carry offset 1, while every other combo on these pages keeps 0.
        page.inputs.push_back(Combo(16, 83, {13, 14, 15}, 1));
        page.inputs.push_back(Combo(534, 20, Range(535, 538), 1));
        page.inputs.push_back(Combo(540, 66, Range(541, 543)));
        if (d.version >= 250) page.links = {{16, 545, 64}, {16, 546, 65}, {16, 547, 66}};
        else page.links = {{16, 547, 63}};
        return page;
      case 53: break;
      case 60:
        page.title = 103;
        page.links = {{1, 401, 70}, {1, 402, 71}};
        return page;
      case 61:
        page.title = 104;
        page.inputs = {Check(16, 40)};
        page.links = {{16, 483, 74}};
        return page;
      case 62:
        page.title = 105;
        page.inputs = {Check(16, 41), U16(491, 31, 1440, 60)};
        page.links = {{16, 484, 75}};
        return page;
      case 63:
        page.title = 550;
        page.inputs = {U8(551, 46), U8(552, 47), U8(553, 48), U8(554, 49)};
        return page;
      case 64:
        page.title = 564;
        page.links = {{1, 565, 77}, {1, 566, 78}};
        return page;
      case 65: {
        page.title = 560;
        std::vector<int> formats = Range(570, 578);
        formats.insert(formats.end(), {590, 591, 592, 593});
        page.inputs = {Text(561, 81, 21), Combo(562, 82, formats)};
        return page;
      }
      case 66:
        page.title = 557;
        // Each group of four uses a distinct first text, then 552 to 554. The groups cover
        // parameters 46 to 49, 104 to 107 and 100 to 103.
        for (int i = 0; i < 4; ++i) page.inputs.push_back(U8(i == 0 ? 550 : 551 + i, 46 + i));
        for (int i = 0; i < 4; ++i) page.inputs.push_back(U8(i == 0 ? 555 : 551 + i, 104 + i));
        for (int i = 0; i < 4; ++i) page.inputs.push_back(U8(i == 0 ? 556 : 551 + i, 100 + i));
        return page;
      case 70:
      case 71: {
        const bool first = section == 70;
        page.title = first ? 401 : 402;
        page.inputs = {Combo(403, first ? 14 : 18, Range(404, 408)), U8(409, first ? 15 : 19, 12)};
        // The character links 'H' and 'I' are sections 72 and 73, which MapSection redirects to
        // the relay channel's limit page.
        page.links = {{16, first ? 450 : 451, first ? 'H' : 'I'}};
        return page;
      }
      case 74:
        page.title = 483;
        page.inputs = {U16(420, 22), U16(421, 23), U16(422, 24)};
        return page;
      case 75:
        page.title = 484;
        page.inputs = {U16(430, 25), U16(431, 26), U16(432, 27), U16(440, 28), U16(441, 29), U16(442, 30)};
        return page;
      case 77:
      case 78: {
        const bool first = section == 77;
        page.title = first ? 565 : 566;
        page.inputs = {Text(567, first ? 54 : 59, 17), S16(568, first ? 52 : 57), S16(569, first ? 53 : 58)};
        return page;
      }
      case 80:
      case 85: {
        // For the first relay (base 84), the lower limits are parameters 84 to 87 and the upper
        // limits are 88 to 91. For the second relay (base 92), they are 92 to 95 and 96 to 99.
        const int base = section == 80 ? 84 : 92;
        page.title = section == 80 ? 450 : 451;
        // Labels before the lower and the upper limits; the option list shows the pairs of the relay channel.
        page.inputs.push_back(Label(410));
        for (int i = 0; i < 4; ++i) page.inputs.push_back(U16(430 + i, base + i));
        page.inputs.push_back(Label(411));
        for (int i = 0; i < 4; ++i) page.inputs.push_back(U16(440 + i, base + 4 + i));
        return page;
      }
      default:
        // For example, section 88 has kind 2, texts 456 and 457, and parameters 16 and 17.
        if ((section >= 81 && section <= 84) || (section >= 86 && section <= 89)) {
          const bool first = section < 85;
          const int kind = (section - (first ? 81 : 86));  // flow, LED current, input 1, input 2
          page.title = first ? 450 : 451;
          page.inputs = {U16(452 + 2 * kind, first ? 12 : 16), U16(453 + 2 * kind, first ? 13 : 17)};
          return page;
        }
        return std::nullopt;
    }
  }
  // The terminal pages use parameter -1 for the command (64 bytes) and the answer (185 bytes).
  // These match the lengths that TDialogState keeps. The link points back to the same section.
  if ((lu && section == 7) || (px && section == 53)) {
    page.title = 701;
    page.inputs = {Text(702, -1, 64), Text(704, -1, 185)};
    page.links = {{16, 703, section}};
    return page;
  }
  return std::nullopt;
}

// Labels are removed, so the result keeps the remaining inputs in page order, each with a nonzero
// width.
std::vector<TInput> DataInputs(const TPage& page) {
  std::vector<TInput> inputs;
  std::copy_if(page.inputs.begin(), page.inputs.end(), std::back_inserter(inputs),
               [](const TInput& input) { return input.kind != TKind::label; });
  return inputs;
}

// U8, check and combo inputs fall to the default width of one byte. Date and time take four bytes,
// and text kinds take their declared byte count.
int DataSize(const TInput& input) {
  switch (input.kind) {
    case TKind::u16:
    case TKind::s16: return 2;
    case TKind::date:
    case TKind::time: return 4;
    case TKind::text:
    case TKind::hoursText: return input.bytes;
    case TKind::label: return 0;
    default: return 1;
  }
}

}  // namespace tcplink::pxtcp
