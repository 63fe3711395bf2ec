#pragma once
// What the merge window decides, without the window: the file masks of its
// type choices, the files of a folder that match one, the proposed target
// name, the list of chosen files, and the checks of its Next button.

#include "platform/DateTime.h"

#include <functional>
#include <string>
#include <vector>

namespace quorta::inline settings {
class TProgSettings;
}  // namespace quorta::settings

namespace quorta::inline core {


// The ';'-separated masks of a file type choice: 0 every readable kind, 1
// own data files, 2 logging-unit CSV files, 3 sensor log recordings, other
// choices every file.
std::string MergeFileMask(int choice);
// The regular files of `folder` whose names match one of the masks (without
// regard to case), sorted by name; full paths.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& mask);
// folder/Merged_yymmdd_hhnn.dat, with "_1", "_2" ... before ".dat" when that
// file exists.
std::string ProposeMergeTarget(const std::string& folder, TDateTime now);
// Appends each file not listed yet (compared without regard to case), then
// drops listed files that no longer exist.
void AddChosenFiles(std::vector<std::string>& chosen, const std::vector<std::string>& files);

enum class TMergeNext {
  Stay,          // the window stays open (a message may have been shown)
  TimeOrdered,   // the files carry time stamps: on to the merge
  NeedsOrder,    // no time stamps: the user orders the files first
};

// The Next button: the target (an existing one is deleted after the user
// agrees), the existing chosen files into the settings' MergeFiles, files
// open in a page refused, the first file's header read. Messages go through
// the settings' message box.
TMergeNext CheckMergeChoice(TProgSettings& settings, const std::vector<std::string>& chosen,
                            const std::string& target, const std::function<bool(const std::string&)>& isFileOpen);

}  // namespace quorta::core
