// Arbitrary bytes as the lists a device describes a settings page with: the
// text is cut at 0x1F into element, option, range and data list (and a value
// the user types). The page is loaded, laid out, refreshed, shown as values,
// given the typed value for every element and collected; aborts when a page
// breaks its own rules (a data list of another length than the elements take,
// a shown element outside the page).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "devicetasks/DeviceConfigCalls.h"
#include "devicetasks/DialogSection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (parts.size() < 4) {
    const std::size_t end = input.find('\x1F', start);
    if (end == std::string_view::npos) break;
    parts.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(start <= input.size() ? input.substr(start) : std::string_view());
  while (parts.size() < 5) parts.emplace_back();

  using namespace quorta;
  TDlgSection page("", (size & 1) != 0);
  page.OnGetText = [](int id) { return "T" + std::to_string(id); };
  int sends = 0;
  page.OnSend = [&](const std::string&) { ++sends; };
  page.Load(parts[0], parts[1], (size & 2) != 0, parts[2], parts[3]);
  page.SetPanelWidth(450);
  page.LayOutAll();
  page.SetData(parts[3], parts[2]);
  page.LayOutAll();
  for (const auto& value : page.Values())
    if (value.Index < 0 || value.Index >= page.Count()) std::abort();
  for (int k = 0; k < page.Count(); ++k) (void)page.SetValueText(k, parts[4]);
  std::size_t expected = 0;
  for (int k = 0; k < page.Count(); ++k) expected += static_cast<std::size_t>(page.Element(k).DataSize);
  const auto result = page.Collect();
  if (DlgListBytes(result.DataText).size() != expected) std::abort();
  for (int k = 0; k < page.Count(); ++k)
    if (page.Element(k).FElType == dkSendLink) page.CollectAndSend(k);
  (void)page.DescriptionText();
  (void)configcalls::SplitKtpDialogLists(input);
  (void)configcalls::HasInputElement(input);
  return 0;
}
