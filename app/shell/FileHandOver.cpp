/*
 * Carries file names from a second start of the program to the copy that is already running, over
 * a local socket. HandOverFiles builds the message, connects, writes and waits for the answer,
 * with all three waits sharing one deadline. TFileHandOverServer takes each connection and peeks
 * at its bytes until WholeMessage finds the empty line that ends the message. It then answers and
 * passes the names to OnFiles from the event loop.
 */
#include "shell/FileHandOver.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

namespace quorta::inline gui {
namespace {

constexpr char kEnd = '\n';
const QByteArray kAnswer = QByteArrayLiteral("OK\n");

// The file names of a whole message, or nothing while it is incomplete.
std::optional<std::vector<std::string>> WholeMessage(const QByteArray& bytes) {
  // Example: in "/a\n/b\n\n" the double line end starts at 5, so the names before it are "/a" and
  // "/b".
  const qsizetype end = bytes.indexOf(QByteArrayLiteral("\n\n"));
  // An empty list arrives as a single line end, which contains no double line end.
  const bool onlyEnd = bytes.startsWith(kEnd);
  if (end < 0 && !onlyEnd) return std::nullopt;
  std::vector<std::string> files;
  if (onlyEnd) return files;
  for (const QByteArray& line : bytes.left(end).split(kEnd)) {
    if (!line.isEmpty()) files.push_back(line.toStdString());
  }
  return files;
}

}  // namespace

// Index 0 is the program's own name. Relative names are made absolute against this process's
// current folder, so the running copy gets the same file.
std::vector<std::string> FileArguments(const QStringList& arguments) {
  std::vector<std::string> files;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument.isEmpty() || argument.startsWith(QLatin1Char('-'))) continue;
    files.push_back(QFileInfo(argument).absoluteFilePath().toStdString());
  }
  return files;
}

bool HandOverFiles(const std::string& serverName, const std::vector<std::string>& files,
                   std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + timeout;
  // The milliseconds left until the one deadline, never below zero, so a slow connect shortens the
  // wait for the answer.
  const auto remaining = [&deadline] {
    return static_cast<int>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
  };
  QByteArray message;
  for (const std::string& file : files) {
    // A line end inside a name would split it; such a name cannot be handed over.
    if (file.find(kEnd) != std::string::npos) continue;
    message += QByteArray::fromStdString(file) + kEnd;
  }
  // The empty line that ends the message; with no files the message is just this line end.
  message += kEnd;

  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(serverName));
  if (!socket.waitForConnected(remaining())) return false;
  socket.write(message);
  if (!socket.waitForBytesWritten(remaining())) return false;
  QByteArray answer;
  // The answer may arrive in pieces, so reading goes on until it is at least as long as "OK\n".
  while (answer.size() < kAnswer.size()) {
    if (!socket.waitForReadyRead(remaining())) return false;
    answer += socket.readAll();
  }
  socket.disconnectFromServer();
  return answer.startsWith(kAnswer);
}

TFileHandOverServer::TFileHandOverServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
  // Only the same user may connect.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
}

TFileHandOverServer::~TFileHandOverServer() = default;

bool TFileHandOverServer::Listen(const std::string& serverName) {
  const QString name = QString::fromStdString(serverName);
  // Removes a socket file left behind by an ended copy, on which listen would fail.
  QLocalServer::removeServer(name);
  return server_->listen(name);
}

bool TFileHandOverServer::Listening() const { return server_->isListening(); }

void TFileHandOverServer::Accept() {
  // Takes every pending connection. The abort timer belongs to the client and goes away with it.
  // Bytes already buffered are read now instead of waiting for another readyRead.
  while (QLocalSocket* client = server_->nextPendingConnection()) {
    connect(client, &QLocalSocket::readyRead, this, [this, client] { Read(client); });
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    QTimer::singleShot(kClientTimeoutMs, client, [client] { client->abort(); });
    if (client->bytesAvailable() > 0) Read(client);
  }
}

void TFileHandOverServer::Read(QLocalSocket* client) {
  // The message stays in the socket until it is whole.
  const qint64 available = client->bytesAvailable();
  if (available > kMaxMessageBytes) {
    client->abort();
    return;
  }
  const auto files = WholeMessage(client->peek(available));
  if (!files) return;
  // The peeked message is taken out of the socket before the answer goes back.
  client->readAll();
  client->write(kAnswer);
  client->flush();
  client->disconnectFromServer();
  // Opening files may run the event loop: not inside this socket's signal.
  QTimer::singleShot(0, this, [this, names = *files] {
    if (OnFiles) OnFiles(names);
  });
}

}  // namespace quorta::gui
