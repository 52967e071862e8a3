// Connections and a driver that only record what the transport does, for tests.
#pragma once

#include "net/MySocket.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// Lets a test play the network by hand: the connection collects the bytes it accepts in Sent and
// blocks when closed or out of Budget, while the driver answers Listen and Connect from preset
// flags. The driver keeps the bound socket's pointer without owning it, and opens no real port.
class TFakeConnection final : public INetConnection {
public:
    explicit TFakeConnection(std::string address = "10.0.0.1") : Address(std::move(address)) {}

    int64_t Send(const uint8_t* data, int64_t count) override {
        if (Closed) return WouldBlock;
        // With a Budget of 5, a Send of 8 bytes takes 5 and leaves 0, so the next call returns
        // WouldBlock.
        const int64_t take = Budget < 0 ? count : std::min(count, Budget);
        if (take <= 0) return WouldBlock;
        if (Budget >= 0) Budget -= take;
        Sent.insert(Sent.end(), data, data + take);
        return take;
    }
    void Close() override { Closed = true; }
    std::string RemoteAddress() const override { return Address; }

    std::string Address;
    std::vector<uint8_t> Sent;
    // Bytes it takes before it blocks; negative takes everything.
    int64_t Budget = -1;
    bool Closed = false;
};

class TFakeNetDriver final : public INetDriver {
public:
    void Bind(TMySocket* socket) override { Socket = socket; }
    bool Listen(int port) override {
        if (!ListenOk) return false;
        Listening = true;
        // Port 0 is replaced by a fixed number, so ListenPort gives a predictable answer.
        Port = port == 0 ? 40000 : port;
        return true;
    }
    int ListenPort() const override { return Listening ? Port : -1; }
    bool Connect(const std::string& address, int port) override {
        ConnectAddress = address;
        ConnectPort = port;
        return ConnectOk;
    }
    void CloseAll() override {
        Listening = false;
        ++CloseAllCount;
    }

    TMySocket* Socket = nullptr;
    bool ListenOk = true;
    bool ConnectOk = true;
    bool Listening = false;
    int Port = -1;
    std::string ConnectAddress;
    int ConnectPort = 0;
    int CloseAllCount = 0;
};

} // namespace velmora
