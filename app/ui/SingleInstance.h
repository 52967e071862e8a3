// One running copy per user. The running copy holds a lock file in the runtime
// folder and listens on a local socket beside it; a later copy hands its file
// over through that socket and ends.
#pragma once

#include "app/core/HandOver.h"

#include <QLockFile>
#include <QObject>
#include <memory>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace velmora {

// The lock's file name and the socket's, in the runtime folder.
std::string InstanceLockPath(const std::string& runtimeFolder);
std::string HandOverSocketPath(const std::string& runtimeFolder);

enum class THandOverResult {
    Delivered,  // the running copy has the message
    NoListener, // nobody listens (yet)
    Refused,    // someone listens but did not take the message
};

// True when the other end of the connected local socket runs as this user.
bool PeerIsThisUser(int fd);

// Sends one message to the socket and waits up to timeoutMs for the answer.
// Plain sockets, so a second copy needs no application object.
THandOverResult SendHandOver(const std::string& socketPath, const std::string& path, int timeoutMs);
// The lobby's launch message, sent the same way.
THandOverResult SendLobbyLaunch(const std::string& socketPath, int timeoutMs);

enum class TLockState {
    Taken,      // this copy holds the lock
    Held,       // a running copy holds it
    Unavailable // the lock file cannot be made at all
};

// The per-user lock. A lock left behind by a copy that died is taken over.
class TInstanceLock {
public:
    explicit TInstanceLock(const std::string& runtimeFolder);
    TLockState TryLock();
    bool IsLocked() const { return FLock.isLocked(); }

private:
    QLockFile FLock;
};

enum class TStartRole {
    First,      // this copy holds the lock: it is the running copy
    Unguarded,  // no lock can be had: this copy runs on its own
    HandedOver, // another copy runs and has the message
    NoAnswer,   // another copy holds the lock but never took the message
};

// Takes the lock, or hands the path to the copy that holds it. A copy that holds
// the lock but does not listen yet is retried for up to retryMs.
TStartRole ClaimOrHandOver(TInstanceLock& lock, const std::string& socketPath,
                           const std::string& path, int retryMs = 3000);

// The running copy's end of the socket: only the same user's copies are
// heard, each message within a length bound, and answered at once.
class THandOverServer : public QObject {
    Q_OBJECT
public:
    explicit THandOverServer(QObject* parent = nullptr);
    ~THandOverServer() override;

    // Replaces a socket left behind by a copy that died; needs the lock held.
    bool Listen(const std::string& socketPath);

signals:
    // A message: an absolute path, or empty to only bring the window forward.
    void Received(const std::string& path);
    // The lobby's launch message.
    void LaunchReceived();

private:
    void Accept();

    std::unique_ptr<QLocalServer> FServer;
};

} // namespace velmora
