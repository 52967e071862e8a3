// The host's notices to the lobby. Each goes on its own connection to the
// lobby's local socket, connected and written in the background, one after the
// other so that they arrive in order; with no lobby listening it is dropped.
// Nothing here ever waits.
#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <string>

class QLocalSocket;

namespace velmora {

// The lobby's socket in the runtime folder: its window class and the user id.
std::string LobbySocketPath(const std::string& runtimeFolder);

class TLobbyNoticePoster : public QObject {
    Q_OBJECT
public:
    // Notices waiting beyond this many are dropped.
    static constexpr size_t MaxPending = 32;
    // A notice not written by then is given up.
    static constexpr int NoticeTimeoutMs = 3000;

    // An empty path drops every notice.
    explicit TLobbyNoticePoster(std::string socketPath, QObject* parent = nullptr);
    ~TLobbyNoticePoster() override;

    void Post(uint32_t message);
    // Notices queued or on their way.
    size_t Pending() const { return FQueue.size() + (FSocket ? 1 : 0); }

signals:
    // A notice is done with: written to the lobby, or dropped.
    void Settled(uint32_t message, bool delivered);

private:
    void Next();
    void Finish(bool delivered);

    std::string FPath;
    std::deque<uint32_t> FQueue;
    QLocalSocket* FSocket = nullptr;
    uint32_t FCurrent = 0;
};

} // namespace velmora
