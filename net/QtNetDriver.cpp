/*
 * Carries bytes and events between Qt's TCP sockets and the bound TMySocket. The driver owns the
 * listening server and the two timers, and wraps each accepted or connecting socket in a
 * TQtConnection, which turns the socket's signals into calls on TMySocket. A connection ends
 * either through Close, which notifies nobody, or through Finish, which delivers the remaining
 * bytes and then one notice; both set FClosed and end in Release. Calls into TMySocket may close
 * or destroy these objects, so QPointer guards and FClosed are tested again after them.
 */
#include "net/QtNetDriver.h"

#include "net/MySocket.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace velmora {

TQtNetDriver::TQtNetDriver(int connectTimeoutMs) : FConnectTimeoutMs(connectTimeoutMs) {
    FTicker.setInterval(TickMs);
    QObject::connect(&FTicker, &QTimer::timeout, this, [this] {
        if (FSocket != nullptr) FSocket->OnTimer();
    });
    FConnectTimer.setSingleShot(true);
    QObject::connect(&FConnectTimer, &QTimer::timeout, this, [this] {
        if (FClient && !FClient->IsConnected()) FClient->Fail();
    });
}

TQtNetDriver::~TQtNetDriver() {
    // Cleared first so that nothing during the teardown can call back into the owner.
    FSocket = nullptr;
    CloseAll();
}

void TQtNetDriver::Bind(TMySocket* socket) {
    FSocket = socket;
}

bool TQtNetDriver::Listen(int port) {
    // Whatever was open goes first, so a failed listen leaves no socket open and the ticker
    // stopped.
    CloseAll();
    auto* server = new QTcpServer();
    if (!server->listen(QHostAddress::AnyIPv4, quint16(port))) {
        delete server;
        return false;
    }
    FServer = server;
    QObject::connect(server, &QTcpServer::newConnection, this, [this] { Accept(); });
    FTicker.start();
    return true;
}

int TQtNetDriver::ListenPort() const {
    return FServer ? int(FServer->serverPort()) : -1;
}

void TQtNetDriver::Forget(const TQtConnection* connection) {
    std::erase_if(FConnections, [connection](const QPointer<TQtConnection>& c) {
        return c.isNull() || c.data() == connection;
    });
}

void TQtNetDriver::Accept() {
    while (FServer && FServer->hasPendingConnections()) {
        QTcpSocket* socket = FServer->nextPendingConnection();
        if (socket == nullptr) break;
        // Qt makes an accepted socket a child of the server; detached, it outlives the server's
        // deletion until its TQtConnection adopts it.
        socket->setParent(nullptr);
        auto* connection = new TQtConnection(this, socket, true);
        FConnections.emplace_back(connection);
        const QPointer<TQtNetDriver> self(this);
        if (FSocket != nullptr) FSocket->ServerClientConnect(connection);
        // The owner may have destroyed the driver during the call, and the loop condition would
        // then read a dead object.
        if (!self) return;
    }
}

bool TQtNetDriver::Connect(const std::string& address, int port) {
    CloseAll();
    auto* socket = new QTcpSocket();
    auto* connection = new TQtConnection(this, socket, false);
    FClient = connection;
    FTicker.start();
    FConnectTimer.start(FConnectTimeoutMs);
    socket->connectToHost(QString::fromStdString(address), quint16(port), QIODevice::ReadWrite,
                          QAbstractSocket::IPv4Protocol);
    return true;
}

void TQtNetDriver::CloseAll() {
    FTicker.stop();
    FConnectTimer.stop();
    if (FServer) {
        FServer->disconnect(this);
        FServer->close();
        // Deleted later because CloseAll can run inside the server's own newConnection signal.
        FServer->deleteLater();
        FServer = nullptr;
    }
    if (FClient) FClient->Close();
    FClient = nullptr;
    std::vector<QPointer<TQtConnection>> connections;
    // Close can reach Forget, which erases from FConnections; walking a swapped-out list keeps the
    // iteration valid.
    connections.swap(FConnections);
    for (const auto& connection : connections) {
        if (connection) connection->Close();
    }
}

// An accepted socket is already connected, so FConnected starts as true on the host; a client sets
// it in the connected signal.
TQtConnection::TQtConnection(TQtNetDriver* driver, QTcpSocket* socket, bool host)
    : FDriver(driver), FSocket(socket), FHost(host), FConnected(host) {
    socket->setParent(this);
    // A full buffer stops Qt from reading the system socket, so TCP flow control slows the peer
    // instead of memory growing.
    socket->setReadBufferSize(ReadBufferCap);
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { ReadSome(); });
    QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this] {
        if (FClosed || !FDriver || FDriver->FSocket == nullptr) return;
        if (FHost) {
            FDriver->FSocket->ServerClientWritable(this);
        } else {
            FDriver->FSocket->ClientWritable();
        }
    });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { Finish(false); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError) { Finish(true); });
    if (!host) {
        QObject::connect(socket, &QTcpSocket::connected, this, [this] {
            if (FClosed) return;
            FConnected = true;
            if (FDriver) FDriver->FConnectTimer.stop();
            if (FDriver && FDriver->FSocket != nullptr) FDriver->FSocket->ClientConnect(this);
        });
    }
}

TQtConnection::~TQtConnection() = default;

int64_t TQtConnection::Send(const uint8_t* data, int64_t count) {
    if (FClosed || FSocket->state() != QAbstractSocket::ConnectedState) return WouldBlock;
    const qint64 pending = FSocket->bytesToWrite();
    if (pending >= SendCap || count <= 0) return WouldBlock;
    // Only the room left under SendCap is taken: with 200 KiB pending and 100 KiB offered, 56 KiB
    // go in and the caller keeps the rest.
    const qint64 take = std::min<qint64>(count, SendCap - pending);
    const qint64 written = FSocket->write(reinterpret_cast<const char*>(data), take);
    return written > 0 ? written : WouldBlock;
}

void TQtConnection::Close() {
    if (FClosed) return;
    FClosed = true;
    // Cuts every handler of the constructor, so the owner hears nothing while the remaining bytes
    // drain.
    FSocket->disconnect(this);
    if (FSocket->state() == QAbstractSocket::ConnectedState && FSocket->bytesToWrite() > 0) {
        // Let what was taken go out, but never wait long for a peer that reads nothing.
        QObject::connect(FSocket, &QTcpSocket::disconnected, this, [this] { Release(); });
        // Whichever comes first, the disconnect or this timer, runs Release; until then an
        // accepted connection closed on its own still counts in AcceptedCount.
        QTimer::singleShot(CloseLingerMs, this, [this] { Release(); });
        FSocket->disconnectFromHost();
        return;
    }
    Release();
}

void TQtConnection::Release() {
    if (FDriver) FDriver->Forget(this);
    // Must precede abort, which can emit disconnected and would enter Release a second time.
    FSocket->disconnect(this);
    FSocket->abort();
    // Deferred because the call often comes from a signal of the socket, which is a child of this
    // object.
    deleteLater();
}

std::string TQtConnection::RemoteAddress() const {
    const QHostAddress address = FSocket->peerAddress();
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return (ok ? QHostAddress(v4).toString() : address.toString()).toStdString();
}

void TQtConnection::ReadSome() {
    FReadQueued = false;
    const QPointer<TQtConnection> self(this);
    qint64 budget = ReadBudget;
    // Each chunk goes to the owner, which may close or delete this connection, so both are checked
    // before every read. Full chunks of 65536 bytes use up the budget after four rounds.
    while (self && !FClosed && FSocket->bytesAvailable() > 0 && budget > 0) {
        const QByteArray chunk = FSocket->read(std::min<qint64>(65536, budget));
        if (chunk.isEmpty() || !FDriver || FDriver->FSocket == nullptr) return;
        budget -= chunk.size();
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.constData());
        if (FHost) {
            FDriver->FSocket->ServerClientRead(this, bytes, chunk.size());
        } else {
            FDriver->FSocket->ClientRead(bytes, chunk.size());
        }
    }
    // The socket signals no more for bytes it holds already.
    if (self && !FClosed && !FReadQueued && FSocket->bytesAvailable() > 0) {
        // The flag keeps one pass from queuing a second call; the queued ReadSome clears it on
        // entry.
        FReadQueued = true;
        QMetaObject::invokeMethod(
            this, [this] { ReadSome(); }, Qt::QueuedConnection);
    }
}

// Has no budget, unlike ReadSome, because it is the last chance to deliver what the socket still
// holds.
void TQtConnection::ReadAll() {
    const QPointer<TQtConnection> self(this);
    while (self && !FClosed && FSocket->bytesAvailable() > 0) {
        const QByteArray chunk = FSocket->read(65536);
        if (chunk.isEmpty() || !FDriver || FDriver->FSocket == nullptr) break;
        const auto* bytes = reinterpret_cast<const uint8_t*>(chunk.constData());
        if (FHost) {
            FDriver->FSocket->ServerClientRead(this, bytes, chunk.size());
        } else {
            FDriver->FSocket->ClientRead(bytes, chunk.size());
        }
    }
}

void TQtConnection::Fail() {
    Finish(true);
}

void TQtConnection::Finish(bool error) {
    if (FClosed) return;
    const QPointer<TQtConnection> self(this);
    // Buffered data is handed over before the notice of the end, so the owner sees the peer's last
    // bytes first.
    if (FConnected) ReadAll();
    if (!self || FClosed) return;
    // Set before the notice, so a Close from inside the handler, or the second of errorOccurred
    // and disconnected, returns at once and the owner is told only once.
    FClosed = true;
    FSocket->disconnect(this);
    TMySocket* socket = FDriver ? FDriver->FSocket : nullptr;
    if (socket != nullptr) {
        if (FHost) {
            socket->ServerClientDisconnect(this);
        } else if (error) {
            socket->SocketError();
        } else {
            socket->ClientDisconnect();
        }
    }
    Release();
}

} // namespace velmora
