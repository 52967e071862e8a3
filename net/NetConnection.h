// What the transport needs from the sockets below it, kept free of any toolkit
// so that tests can drive it with fake connections.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

class TMySocket;

// One open TCP connection.
class INetConnection {
public:
    static constexpr int64_t WouldBlock = -1;

    virtual ~INetConnection() = default;
    // Hands bytes to the connection; returns how many it took (possibly fewer than
    // count), or WouldBlock when it takes none now.
    virtual int64_t Send(const uint8_t* data, int64_t count) = 0;
    // Closes the connection once what it took has gone out. After Close the
    // transport hears nothing more about this connection and forgets it.
    virtual void Close() = 0;
    // Dotted IPv4 address of the other end.
    virtual std::string RemoteAddress() const = 0;
};

// Opens the listening or client socket of one TMySocket and delivers its
// notifications to it: on the host ServerClientConnect, ServerClientRead,
// ServerClientDisconnect and ServerClientWritable; on a member ClientConnect,
// ClientRead, ClientDisconnect, ClientWritable and SocketError; on both OnTimer
// every few tens of milliseconds while a socket is open.
class INetDriver {
public:
    virtual ~INetDriver() = default;
    // Called once by the TMySocket that owns the driver.
    virtual void Bind(TMySocket* socket) = 0;
    // Listens on every IPv4 interface; false when the port cannot be bound.
    virtual bool Listen(int port) = 0;
    // The port being listened on (the chosen one when 0 was asked), or -1.
    virtual int ListenPort() const = 0;
    // Starts connecting in the background; false when it cannot even start.
    virtual bool Connect(const std::string& address, int port) = 0;
    // Closes the listening socket, the client socket and every connection,
    // without notifying anything.
    virtual void CloseAll() = 0;
};

} // namespace velmora
