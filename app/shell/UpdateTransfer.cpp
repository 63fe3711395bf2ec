/*
 * Runs one HTTP GET at a time. FetchText and FetchFile call Start, collect each readyRead chunk
 * into text_ or file_, and store a finished_ closure. When the reply ends, Finish drains the last
 * bytes, classifies the transfer with Outcome, clears reply_ and runs the closure. The flags
 * cancelled_, tooLarge_ and writeFailed_ record why this code aborted a reply, because an abort by
 * itself only reports a generic error. A fetch started while another runs is ignored, and its done
 * is never called.
 */
#include "shell/UpdateTransfer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace quorta::inline gui {

TUpdateTransfer::TUpdateTransfer(int timeoutMs, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), timeoutMs_(timeoutMs) {}

TUpdateTransfer::~TUpdateTransfer() {
  // Nothing may call back into an owner that is going away.
  finished_ = nullptr;
  if (reply_) {
    // The signals are cut before abort, so the finished signal that abort emits cannot reach
    // Finish on an object being destroyed.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
  }
  // A file that is still held belongs to an unfinished download, so the partial file is deleted.
  if (file_) {
    file_->remove();
    delete file_;
  }
}

QNetworkReply* TUpdateTransfer::Start(const QUrl& url) {
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs_);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // Byte counts must be those of the file, not of a compressed transfer.
  request.setRawHeader("Accept-Encoding", "identity");
  received_ = 0;
  // The flags and the count belong to one transfer and are reset for each new one.
  cancelled_ = tooLarge_ = writeFailed_ = false;
  reply_ = manager_->get(request);
  return reply_;
}

void TUpdateTransfer::FetchText(const QUrl& url, std::function<void(const TTransferOutcome&, const QByteArray&)> done) {
  if (reply_) return;
  text_.clear();
  QNetworkReply* reply = Start(url);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    const QByteArray bytes = reply->readAll();
    received_ += bytes.size();
    // The sum is checked before appending. With a limit of 1,048,576 and 1,048,000 bytes held, a
    // chunk of 1,000 makes 1,049,000, so the reply is aborted and that chunk is dropped.
    if (text_.size() + bytes.size() > kControlFileLimit) {
      tooLarge_ = true;
      reply->abort();
      return;
    }
    text_ += bytes;
  });
  finished_ = [this, done = std::move(done)](const TTransferOutcome& outcome) {
    done(outcome, outcome.Result == TTransferResult::Ok ? text_ : QByteArray());
  };
  connect(reply, &QNetworkReply::finished, this, [this] { Finish(); });
}

void TUpdateTransfer::FetchFile(const QUrl& url, const QString& path,
                                std::function<void(qint64 received, qint64 total)> progress,
                                std::function<void(const TTransferOutcome&)> done) {
  if (reply_) return;
  file_ = new QFile(path);
  // When the file cannot be opened, no request is sent and done reports Failed before FetchFile
  // returns.
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    TTransferOutcome outcome{TTransferResult::Failed, file_->errorString()};
    delete file_;
    file_ = nullptr;
    done(outcome);
    return;
  }
  QNetworkReply* reply = Start(url);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
    const QByteArray bytes = reply->readAll();
    received_ += bytes.size();
    if (file_->write(bytes) != bytes.size()) {
      writeFailed_ = true;
      reply->abort();
    }
  });
  connect(reply, &QNetworkReply::downloadProgress, this,
          [progress = std::move(progress)](qint64 received, qint64 total) {
            if (progress) progress(received, total);
          });
  finished_ = [this, done = std::move(done)](const TTransferOutcome& outcome) {
    file_->close();
    if (outcome.Result != TTransferResult::Ok) file_->remove();
    delete file_;
    file_ = nullptr;
    done(outcome);
  };
  connect(reply, &QNetworkReply::finished, this, [this] { Finish(); });
}

void TUpdateTransfer::Cancel() {
  if (!reply_) return;
  cancelled_ = true;
  reply_->abort();
}

TTransferOutcome TUpdateTransfer::Outcome(qint64 received) const {
  // The flags are tested first: an abort by this code leaves OperationCanceledError on the reply,
  // which the switch would otherwise report as Stalled.
  if (cancelled_) return {TTransferResult::Cancelled, QString()};
  if (tooLarge_) return {TTransferResult::Failed, QStringLiteral("the answer is larger than expected")};
  if (writeFailed_) return {TTransferResult::Failed, file_ ? file_->errorString() : QString()};
  const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
  // The body is short only when the server announced a length. For example, 3,000 bytes received
  // of an announced 5,000 gives Incomplete.
  const bool shorter = announced.isValid() && received < announced.toLongLong();
  switch (reply_->error()) {
    case QNetworkReply::NoError: break;
    // The transfer time-out ends a request this way.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
      return {TTransferResult::Stalled, reply_->errorString()};
    default:
      if (shorter) return {TTransferResult::Incomplete, reply_->errorString()};
      return {TTransferResult::Failed, reply_->errorString()};
  }
  const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A reply without an HTTP status reads as 0 and passes.
  if (status != 0 && status != 200)
    return {TTransferResult::Failed, QStringLiteral("HTTP status %1").arg(status)};
  if (shorter)
    return {TTransferResult::Incomplete,
            QStringLiteral("%1 of %2 bytes received").arg(received).arg(announced.toLongLong())};
  return {TTransferResult::Ok, QString()};
}

void TUpdateTransfer::Finish() {
  if (!reply_) return;
  // Whatever arrived with the end still counts.
  const QByteArray rest = reply_->isOpen() ? reply_->readAll() : QByteArray();
  if (!rest.isEmpty()) {
    received_ += rest.size();
    if (file_) {
      if (file_->write(rest) != rest.size()) writeFailed_ = true;
    } else if (text_.size() + rest.size() > kControlFileLimit) {
      tooLarge_ = true;
    } else {
      text_ += rest;
    }
  }
  const TTransferOutcome outcome = Outcome(received_);
  QNetworkReply* reply = reply_;
  // reply_ is cleared before the callback, so Running is false and done may start the next fetch.
  reply_ = nullptr;
  reply->deleteLater();
  // The closure is moved out first, so a fetch started inside it can store its own finished_
  // without this one overwriting it.
  auto finished = std::move(finished_);
  finished_ = nullptr;
  if (finished) finished(outcome);
}

}  // namespace quorta::gui
