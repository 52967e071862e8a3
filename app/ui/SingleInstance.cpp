/*
 * Lets one copy run for a user: a lock file decides which copy is first, and a Unix socket carries
 * a path or a lobby launch from a later copy to it. ClaimOrHandOver goes back and forth between
 * lock and socket; SendMessage is the blocking sender, built on plain system calls so that it
 * needs no event loop, while THandOverServer reads and answers inside Qt's. Both ends compare the
 * other's user id with their own. The answer byte is written only after a whole message was read,
 * so the sender takes it as proof of delivery.
 */
#include "app/ui/SingleInstance.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {

// A message must arrive whole within this time, or its connection is dropped.
constexpr int MessageTimeoutMs = 5000;
// How long a second copy waits for the running copy to answer.
constexpr int AnswerTimeoutMs = 10000;
constexpr int RetryPauseMs = 50;

// Owns a descriptor and closes it on whichever return SendMessage takes. It cannot be copied,
// since two owners would close the same number twice.
class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() {
        if (FFd >= 0) close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only a part: of 100 bytes perhaps 60, and the next turn sends the other
        // 40. MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE that ends the
        // program.
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

THandOverResult SendMessage(const std::string& socketPath, const std::vector<uint8_t>& message,
                            int timeoutMs) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The closing zero needs room too: with the 108 bytes Linux gives sun_path, the longest path
    // is 107 bytes.
    if (socketPath.size() >= sizeof addr.sun_path) return THandOverResult::Refused;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    TFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.Get() < 0) return THandOverResult::Refused;
    // Only a failed connect gives NoListener, which ClaimOrHandOver tries again; the other
    // failures give Refused, which it takes as final.
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return THandOverResult::NoListener;
    if (!PeerIsThisUser(fd.Get()) || !SendAll(fd.Get(), message)) return THandOverResult::Refused;
    pollfd p{fd.Get(), POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    char answer = 0;
    if (ready == 1 && recv(fd.Get(), &answer, 1, 0) == 1 && answer == HandOverAnswer)
        return THandOverResult::Delivered;
    return THandOverResult::Refused;
}

} // namespace

bool PeerIsThisUser(int fd) {
    // The kernel supplies these credentials, not the peer's message; a failed query counts as
    // another user.
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

std::string InstanceLockPath(const std::string& runtimeFolder) {
    return runtimeFolder + "/VeryRareString.lock";
}

std::string HandOverSocketPath(const std::string& runtimeFolder) {
    return runtimeFolder + "/TVLMain-" + std::to_string(geteuid());
}

THandOverResult SendHandOver(const std::string& socketPath, const std::string& path,
                             int timeoutMs) {
    if (!IsAcceptableHandOverPath(path)) return THandOverResult::Refused;
    return SendMessage(socketPath, EncodeHandOver(path), timeoutMs);
}

THandOverResult SendLobbyLaunch(const std::string& socketPath, int timeoutMs) {
    return SendMessage(socketPath, EncodeLobbyLaunch(), timeoutMs);
}

TInstanceLock::TInstanceLock(const std::string& runtimeFolder)
    : FLock(QString::fromStdString(InstanceLockPath(runtimeFolder))) {
    // Only a dead owner makes the lock stale, never its age.
    FLock.setStaleLockTime(0);
}

TLockState TInstanceLock::TryLock() {
    // Asking isLocked first lets the holder call this again and still get Taken. The 0 means no
    // waiting.
    if (FLock.isLocked() || FLock.tryLock(0)) return TLockState::Taken;
    return FLock.error() == QLockFile::LockFailedError ? TLockState::Held : TLockState::Unavailable;
}

// Retrying bridges the time between the first copy taking the lock and its listening. The lock is
// tried again each turn, so this copy becomes First if the holder ends meanwhile. retryMs limits
// the retries, not the wait for an answer; with 200 and pauses of 50 there are about five
// attempts.
TStartRole ClaimOrHandOver(TInstanceLock& lock, const std::string& socketPath,
                           const std::string& path, int retryMs) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        switch (lock.TryLock()) {
        case TLockState::Taken:
            return TStartRole::First;
        case TLockState::Unavailable:
            return TStartRole::Unguarded;
        case TLockState::Held:
            break;
        }
        switch (SendHandOver(socketPath, path, AnswerTimeoutMs)) {
        case THandOverResult::Delivered:
            return TStartRole::HandedOver;
        case THandOverResult::Refused:
            return TStartRole::NoAnswer;
        case THandOverResult::NoListener:
            break;
        }
        if (waited.elapsed() >= retryMs) return TStartRole::NoAnswer;
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryPauseMs));
    }
}

THandOverServer::THandOverServer(QObject* parent)
    : QObject(parent), FServer(std::make_unique<QLocalServer>()) {
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer.get(), &QLocalServer::newConnection, this, &THandOverServer::Accept);
}

THandOverServer::~THandOverServer() = default;

bool THandOverServer::Listen(const std::string& socketPath) {
    const QString name = QString::fromStdString(socketPath);
    // A socket file left by a copy that crashed would make listen fail. A live one would be
    // removed as well, so the caller must hold the lock.
    QLocalServer::removeServer(name);
    return FServer->listen(name);
}

void THandOverServer::Accept() {
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(int(socket->socketDescriptor()))) {
            socket->abort();
            continue;
        }
        // One reader per connection, shared by the read handler and the timeout, so it lives as
        // long as either needs it.
        auto reader = std::make_shared<THandOverReader>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] {
            if (reader->State() != THandOverReader::TState::NeedMore) return;
            char buffer[1024];
            while (reader->State() == THandOverReader::TState::NeedMore) {
                const qint64 n = socket->read(buffer, sizeof buffer);
                // Nothing more has arrived yet; the next readyRead goes on with the same reader.
                if (n <= 0) return;
                reader->Feed(reinterpret_cast<const uint8_t*>(buffer), size_t(n));
            }
            if (reader->State() != THandOverReader::TState::Done) {
                // A malformed message is dropped without the answer byte, which the sender sees as
                // Refused.
                socket->abort();
                return;
            }
            // The answer goes out before the signals, so the waiting sender is not held up by what
            // their receivers do.
            socket->write(&HandOverAnswer, 1);
            socket->flush();
            socket->disconnectFromServer();
            if (reader->Kind() == THandOverKind::LobbyLaunch) {
                emit LaunchReceived();
            } else {
                emit Received(reader->Path());
            }
        });
        // With the socket as context, the timer lapses if the socket is deleted first.
        QTimer::singleShot(MessageTimeoutMs, socket, [socket, reader] {
            if (reader->State() != THandOverReader::TState::Done) socket->abort();
        });
    }
}

} // namespace velmora
