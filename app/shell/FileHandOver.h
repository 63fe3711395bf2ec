#pragma once
// Hands the files of a second start to the copy of the program that runs
// already: the running copy listens on a local socket named after its lock
// file; a second copy connects, sends the absolute file names and ends once
// they were taken. The message is UTF-8: one file name per line, then an
// empty line; the running copy answers "OK" and a line end.

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace quorta::inline gui {

// The files named on a command line (the program's own name left out):
// each as an absolute path; options (beginning with "-") are skipped.
std::vector<std::string> FileArguments(const QStringList& arguments);

// Sends the files to the copy listening on `serverName`; true once that copy
// confirmed them. False when none listens or it does not answer in time.
bool HandOverFiles(const std::string& serverName, const std::vector<std::string>& files,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

class TFileHandOverServer final : public QObject {
 public:
  // A message larger than this is no list of file names: the connection is dropped.
  static constexpr qint64 kMaxMessageBytes = 1 << 20;
  // A connection that sends no whole message in this time is dropped.
  static constexpr int kClientTimeoutMs = 10000;

  explicit TFileHandOverServer(QObject* parent = nullptr);
  ~TFileHandOverServer() override;

  // Starts listening, replacing a socket left behind by a copy that ended
  // without removing it (only the holder of the lock listens). False when the
  // socket cannot be made.
  bool Listen(const std::string& serverName);
  bool Listening() const;

  // Called on the main thread with the files of each whole message.
  std::function<void(const std::vector<std::string>&)> OnFiles;

 private:
  void Accept();
  void Read(QLocalSocket* client);

  QLocalServer* server_ = nullptr;
};

}  // namespace quorta::gui
