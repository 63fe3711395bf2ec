#pragma once
// A device's settings dialog without a window: the pages the device
// describes, loaded through the dialog model with the texts in the program's
// language (texts with bit 15 read every time, the others once), and one
// page's data written back. quorta-cli config show and set use it.

#include <string>
#include <vector>

#include "acquisition/LinkDispatch.h"
#include "devicetasks/DialogSection.h"
#include "devicetasks/DialogTextCache.h"

namespace quorta::cli {

class TConfigDialog {
 public:
  TConfigDialog(TLinkTarget target, std::string sensorId, int language, bool validate);
  // The page's text reader refers to this object: it stays where it was made.
  TConfigDialog(const TConfigDialog&) = delete;
  TConfigDialog& operator=(const TConfigDialog&) = delete;

  // Loads page `section` into Page(); a link error throws TCliFailure with its text.
  TDlgSection& Load(int section);
  TDlgSection& Page() { return page_; }
  int Section() const { return section_; }
  // Every page reachable from page 0 through its link buttons, page 0 first.
  std::vector<int> Sections();
  // Writes the page's data list: 0 when the device took it, else the number
  // of the device text that says why not; a link error throws.
  int Write(const std::string& dataText);
  // A device text in the dialog's language (UTF-8).
  std::string Text(int number);

 private:
  TLinkTarget target_;
  std::string sensorId_;
  int language_;
  int section_ = -1;
  TDlgTextCache texts_;
  TDlgSection page_;
};

}  // namespace quorta::cli
