/*
 * Drives a device's settings dialog from the command line through one page model. Load fetches a
 * page's element, option, range and data lists over the link, fills the model with them and
 * remembers the page number, so Write sends data back to that page. Sections loads each page it
 * reaches, so the last page reached is the one left loaded. Texts come through the cache and are
 * converted from CP-1252 to UTF-8.
 */
#include "cli/ConfigDialog.h"

#include <algorithm>
#include <deque>

#include "cli/CliCommon.h"
#include "devicetasks/DeviceConfigCalls.h"
#include "linkcommon/Cp1252.h"

namespace quorta::cli {
namespace {

constexpr int kSectionCount = 256;

}  // namespace

TConfigDialog::TConfigDialog(TLinkTarget target, std::string sensorId, int language, bool validate)
    : target_(std::move(target)), sensorId_(std::move(sensorId)), language_(language), page_("", validate) {
  page_.OnGetText = [this](int number) { return Text(number); };
}

std::string TConfigDialog::Text(int number) {
  return texts_.Get(number, language_, [this](int n) {
    return linkcommon::Cp1252ToUtf8(configcalls::DialogText(target_, n, language_).Text);
  });
}

TDlgSection& TConfigDialog::Load(int section) {
  const auto lists = configcalls::LoadDialogLists(target_, sensorId_, section, language_);
  if (lists.Error != 0)
    throw TCliFailure("page " + std::to_string(section) + " could not be read: " +
                      configcalls::ErrorText(target_, lists.Error) + " (" + std::to_string(lists.Error) + ")");
  page_.Load(lists.Elements, lists.Options, false, lists.Ranges, lists.Data);
  // section_ changes only after a successful read, so a thrown error leaves Section() at the page
  // loaded before.
  section_ = section;
  return page_;
}

std::vector<int> TConfigDialog::Sections() {
  std::vector<int> found{0};
  std::deque<int> pending{0};
  while (!pending.empty()) {
    const int section = pending.front();
    pending.pop_front();
    Load(section);
    for (int k = 0; k < page_.Count(); ++k) {
      const auto& element = page_.Element(k);
      // Only link and send-link elements lead to another page, and their FAddInfo holds that
      // page's number.
      if (element.FElType != dkLink && element.FElType != dkSendLink) continue;
      const int next = element.FAddInfo;
      // Numbers of 256 and above are skipped, and a page is queued only once however many buttons
      // point to it, so link cycles end.
      if (next >= kSectionCount || std::find(found.begin(), found.end(), next) != found.end()) continue;
      found.push_back(next);
      pending.push_back(next);
    }
  }
  return found;
}

int TConfigDialog::Write(const std::string& dataText) {
  const auto answer = configcalls::WriteDialogData(target_, section_, dataText);
  if (answer.Error != 0)
    throw TCliFailure("the page could not be written: " + configcalls::ErrorText(target_, answer.Error) + " (" +
                      std::to_string(answer.Error) + ")");
  return answer.Value;
}

}  // namespace quorta::cli
