/*
 * Builds the lobby's socket path and sends the queued notices through one QLocalSocket at a time.
 * Post queues a notice and schedules Next, which opens the connection; the first of write done,
 * error or timeout calls Finish, which reports the result and schedules the next notice. A
 * non-null FSocket marks a notice in flight.
 */
#include "app/ui/LobbyNotices.h"

#include "app/core/LobbyNotice.h"
#include "app/ui/SingleInstance.h"

#include <QLocalSocket>
#include <QTimer>
#include <unistd.h>

namespace velmora {

std::string LobbySocketPath(const std::string& runtimeFolder) {
    if (runtimeFolder.empty()) return {};
    return runtimeFolder + "/" + LobbyWindowClass + "-" + std::to_string(geteuid());
}

TLobbyNoticePoster::TLobbyNoticePoster(std::string socketPath, QObject* parent)
    : QObject(parent), FPath(std::move(socketPath)) {}

TLobbyNoticePoster::~TLobbyNoticePoster() {
    if (FSocket) {
        FSocket->disconnect(this);
        FSocket->abort();
        delete FSocket;
    }
}

void TLobbyNoticePoster::Post(uint32_t message) {
    if (FPath.empty() || Pending() >= MaxPending) {
        emit Settled(message, false);
        return;
    }
    FQueue.push_back(message);
    if (!FSocket) QTimer::singleShot(0, this, &TLobbyNoticePoster::Next);
}

void TLobbyNoticePoster::Next() {
    // Several Posts, or a slot of Settled that posts, can schedule more than one Next; the extra
    // ones end here.
    if (FSocket || FQueue.empty()) return;
    FCurrent = FQueue.front();
    FQueue.pop_front();
    QLocalSocket* socket = new QLocalSocket(this);
    FSocket = socket;
    const std::vector<uint8_t> bytes = EncodeLobbyNotice(FCurrent);
    connect(socket, &QLocalSocket::connected, this, [this, socket, bytes] {
        if (socket != FSocket) return;
        // Only a lobby of the same user hears of the session.
        if (!PeerIsThisUser(int(socket->socketDescriptor()))) {
            Finish(false);
            return;
        }
        socket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    });
    connect(socket, &QLocalSocket::bytesWritten, this, [this, socket] {
        if (socket == FSocket && socket->bytesToWrite() == 0) Finish(true);
    });
    connect(socket, &QLocalSocket::errorOccurred, this, [this, socket] {
        if (socket == FSocket) Finish(false);
    });
    // The timer belongs to the socket and can still fire between Finish and the deletion; the
    // comparison with FSocket stops it then.
    QTimer::singleShot(NoticeTimeoutMs, socket, [this, socket] {
        if (socket == FSocket) Finish(false);
    });
    socket->connectToServer(QString::fromStdString(FPath));
}

void TLobbyNoticePoster::Finish(bool delivered) {
    QLocalSocket* socket = FSocket;
    // Cleared before Settled is emitted, so its slots no longer count this notice in Pending.
    FSocket = nullptr;
    socket->disconnect(this);
    if (delivered) {
        socket->disconnectFromServer();
    } else {
        socket->abort();
    }
    // Never deleted inside its own signal.
    socket->deleteLater();
    emit Settled(FCurrent, delivered);
    if (!FQueue.empty()) QTimer::singleShot(0, this, &TLobbyNoticePoster::Next);
}

} // namespace velmora
