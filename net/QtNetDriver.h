// The transport's sockets on Qt: QTcpServer on IPv4 for the host, QTcpSocket
// for a member, with a connect timeout and a ticking timer.
#pragma once

#include "net/NetConnection.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace velmora {

class TQtConnection;

class TQtNetDriver final : public QObject, public INetDriver {
public:
    static constexpr int DefaultConnectTimeoutMs = 10000;
    static constexpr int TickMs = 50;

    explicit TQtNetDriver(int connectTimeoutMs = DefaultConnectTimeoutMs);
    ~TQtNetDriver() override;

    void Bind(TMySocket* socket) override;
    bool Listen(int port) override;
    int ListenPort() const override;
    bool Connect(const std::string& address, int port) override;
    void CloseAll() override;

    // Accepted connections not yet released.
    std::size_t AcceptedCount() const { return FConnections.size(); }

private:
    friend class TQtConnection;

    TMySocket* FSocket = nullptr;
    QPointer<QTcpServer> FServer;
    QPointer<TQtConnection> FClient;
    std::vector<QPointer<TQtConnection>> FConnections;
    QTimer FTicker;
    QTimer FConnectTimer;
    int FConnectTimeoutMs;

    void Accept();
    // A released connection is forgotten.
    void Forget(const TQtConnection* connection);
};

// One socket; it deletes itself later, never inside one of its own signals.
class TQtConnection final : public QObject, public INetConnection {
public:
    // Unsent bytes above which the socket counts as blocked.
    static constexpr qint64 SendCap = 256 * 1024;
    // Bytes read from the socket per event; more wait for a later turn of the loop, so
    // that one busy peer cannot hold it.
    static constexpr qint64 ReadBudget = 256 * 1024;
    // Bytes the socket takes from the system before the peer is made to wait.
    static constexpr qint64 ReadBufferCap = 1024 * 1024;
    // How long a closing connection may take to hand over what it still holds.
    static constexpr int CloseLingerMs = 5000;

    TQtConnection(TQtNetDriver* driver, QTcpSocket* socket, bool host);
    ~TQtConnection() override;

    int64_t Send(const uint8_t* data, int64_t count) override;
    void Close() override;
    std::string RemoteAddress() const override;

    bool IsConnected() const { return FConnected; }
    // Ends a client connection whose attempt failed or timed out.
    void Fail();

private:
    QPointer<TQtNetDriver> FDriver;
    QTcpSocket* FSocket;
    bool FHost;
    bool FConnected;
    bool FClosed = false;
    bool FReadQueued = false;

    // Reads up to ReadBudget bytes and queues the rest for a later event.
    void ReadSome();
    void ReadAll();
    void Finish(bool error);
    void Release();
};

} // namespace velmora
