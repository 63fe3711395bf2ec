#pragma once
// One HTTP(S) transfer of the web update at a time, on Qt Network: the
// control file into memory, an update archive into a file. A transfer that
// receives nothing for the time-out fails as stalled; a body shorter than
// its announced length fails as incomplete. Main thread only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace quorta::inline gui {

enum class TTransferResult {
  Ok,
  Failed,      // no connection, an HTTP error status, a write error, too large
  Stalled,     // the server stopped answering for the time-out
  Incomplete,  // the connection ended before the announced length
  Cancelled,   // Cancel() was called
};

struct TTransferOutcome {
  TTransferResult Result = TTransferResult::Failed;
  QString Detail;  // what went wrong, for the message (English, from Qt)
};

class TUpdateTransfer final : public QObject {
 public:
  static constexpr qint64 kControlFileLimit = 1024 * 1024;

  explicit TUpdateTransfer(int timeoutMs, QObject* parent = nullptr);
  ~TUpdateTransfer() override;

  // The body of the address, at most kControlFileLimit bytes.
  void FetchText(const QUrl& url, std::function<void(const TTransferOutcome&, const QByteArray&)> done);
  // The body written to the file (replaced); on any failure the file is removed.
  void FetchFile(const QUrl& url, const QString& path, std::function<void(qint64 received, qint64 total)> progress,
                 std::function<void(const TTransferOutcome&)> done);
  // Ends the running transfer; its done callback reports Cancelled.
  void Cancel();
  bool Running() const { return reply_ != nullptr; }

 private:
  QNetworkReply* Start(const QUrl& url);
  TTransferOutcome Outcome(qint64 received) const;
  void Finish();

  QNetworkAccessManager* manager_;
  int timeoutMs_;
  QNetworkReply* reply_ = nullptr;
  QFile* file_ = nullptr;
  QByteArray text_;
  qint64 received_ = 0;
  bool cancelled_ = false;
  bool tooLarge_ = false;
  bool writeFailed_ = false;
  std::function<void(const TTransferOutcome&)> finished_;
};

}  // namespace quorta::gui
