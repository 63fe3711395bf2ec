#pragma once
// The pages of the PXTCP settings dialog: for each family and page number the
// title, the inputs with the device parameters behind them, and the links.
// The lists, the reads and the writes of tcplink32/PxTcpDialog are built from them.

#include <cstdint>
#include <optional>
#include <vector>

#include "tcplink32/PxTcpDialog.h"

namespace tcplink::pxtcp {

// How an input lays its value out in the data list.
enum class TKind : std::uint8_t { u8, u16, s16, text, date, time, check, combo, hoursText, label };

struct TInput {
  int text;
  TKind kind;
  int parameter;          // -1: none
  int bytes = 0;          // text fields: the field size
  std::vector<int> items; // drop-down lists: the texts of the items
  int minimum = 0, maximum = 255, fallback = 0;
  int offset = 0;         // the list holds the parameter value minus this
};

struct TLink {
  int kind;  // 1 link, 16 send link
  int text;
  int target;
};

struct TPage {
  int title = 0;
  std::vector<TInput> inputs;
  std::vector<TLink> links;
  bool timer = false;
  std::vector<int> extraLabels;  // notes shown below the title
};

inline bool IsLu(const TDialogDevice& d) { return d.family == TFamily::lu4 || d.family == TFamily::lu6; }

// The class-limit pages of relay 1 (80 …) or relay 2 (85 …) by relay channel.
int RelayLimitPage(int relay, int channel);
// The page of a (mapped) section, or nothing when the family has none.
std::optional<TPage> PageOf(const TDialogDevice& device, int section, const TDialogState& state);
// The inputs that hold a value, in page order.
std::vector<TInput> DataInputs(const TPage& page);
// The bytes an input takes in the data list.
int DataSize(const TInput& input);

}  // namespace tcplink::pxtcp
