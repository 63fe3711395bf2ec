/*
 * Runs `quorta-cli merge`: checks the sources, then runs a TMergeFileThread while the main thread
 * processes dispatcher messages every 100 ms. A stop request is passed to the thread once as
 * mrCancelled, and the loop keeps waiting until the thread finishes. Load notes go to stderr, and
 * any result other than mrMerged becomes a failure carrying the thread's message.
 */
#include "cli/MergeCommand.h"

#include "cli/CliSession.h"
#include "datafiles/MergeFileThread.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace quorta::cli {
namespace {

using namespace std::chrono_literals;

struct TMergeOptions {
  std::vector<std::string> files;
  std::string out;
  std::string order = "time";
};

int Merge(const TMergeOptions& options) {
  // A merge needs at least two inputs, so a single file is a usage error.
  if (options.files.size() < 2) throw TCliFailure("merge needs at least two files", exitUsage);
  for (const std::string& file : options.files) {
    if (!std::filesystem::is_regular_file(file)) throw TCliFailure("no such file: " + file);
    // The merged file replaces the target only when it is complete; a
    // source as target would be replaced while it is being read.
    std::error_code error;
    // The error_code form keeps a --out that does not exist yet from throwing; only an existing
    // file that is one of the sources is refused.
    if (std::filesystem::equivalent(file, options.out, error))
      throw TCliFailure("the merged file must not be one of the files to merge: " + options.out, exitUsage);
  }
  TCliSession session;
  // Anything other than "given" means time order; the option check limits the values to these two.
  const auto order = options.order == "given" ? TMergeFileThread::TOrder::Given : TMergeFileThread::TOrder::Time;
  TMergeFileThread thread(session.Settings(), options.files, options.out, order, &session.Dispatcher());
  thread.Start();
  bool cancelled = false;
  while (!thread.Finished()) {
    // The cancel result is set only once; the loop still waits for the thread to finish on its
    // own.
    if (!cancelled && TCliSession::StopRequested()) {
      thread.SetResult(mrCancelled);
      cancelled = true;
    }
    session.Dispatcher().WaitAndProcessMessages(100ms);
  }
  // The thread has already reported Finished; this joins it, and the remaining queued messages are
  // handled before its results are read.
  thread.WaitFor(std::chrono::hours(1));
  session.Dispatcher().ProcessMessages();
  if (!thread.LoadNotes().empty()) std::fprintf(stderr, "%s", thread.LoadNotes().c_str());
  if (thread.Result() != mrMerged) throw TCliFailure(thread.MessageText());
  std::printf("merged %zu files into %s (%zu rows)\n", options.files.size(), thread.MergedFileName().c_str(),
              thread.MergedRows());
  return exitSuccess;
}

}  // namespace

// The options are shared with the run callback so that the bound fields stay alive after
// registration.
TCommandRegistration AddMergeCommand(CLI::App& app) {
  auto options = std::make_shared<TMergeOptions>();
  auto* command = app.add_subcommand("merge", "Join data files of the same devices into one new data file");
  command->add_option("files", options->files, "the files to merge (own data files, sibling program files, "
                                                  "logging-unit CSV files, sensor log recordings)")
      ->required();
  command->add_option("--out", options->out, "the merged data file")->required();
  command->add_option("--order", options->order,
                      "time: files with time stamps in the order of their first rows (others as given); "
                      "given: as listed")
      ->check(CLI::IsMember({"given", "time"}));
  return {command, [options] { return Merge(*options); }};
}

}  // namespace quorta::cli
