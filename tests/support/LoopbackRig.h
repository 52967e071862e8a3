// Copies of the program's network side in one test process on loopback
// sockets: a host and its members, each with its own session, join controller
// and exchange, run by rounds of the event loop and the update ticks.
#pragma once

#include "ExchangeCopy.h"
#include "LoopbackPort.h"
#include "net/QtNetDriver.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

class TLoopbackRig {
public:
    // The network windows' timers run this often.
    static constexpr int TimerMs = 250;

    TLoopbackRig() { FSinceTimer.start(); }
    ~TLoopbackRig() { Copies.clear(); }

    TCopy& NewCopy() {
        Copies.push_back(std::make_unique<TCopy>(
            [] { return std::make_unique<TQtNetDriver>(2000); }, SystemClock()));
        return *Copies.back();
    }
    TCopy& Host() { return *Copies.front(); }

    // A round of the program's loops: events, then every copy's update tick,
    // the network windows' timers every TimerMs.
    void Round() {
        QTest::qWait(1);
        const bool timers = FSinceTimer.elapsed() >= TimerMs;
        if (timers) FSinceTimer.restart();
        for (auto& c : Copies) {
            if (timers) c->Controller.Timer1Timer();
            c->Tick();
        }
    }

    // Rounds until the condition holds; false when ms passed first.
    bool WaitFor(const std::function<bool()>& condition, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > ms) return false;
            Round();
        }
        return true;
    }

    // The first copy hosts on a free port with the password "pw".
    TServerStart StartHost(int32_t width, int32_t height, int32_t members, int32_t layers) {
        Server.UserName = "HOST";
        Server.Password = "pw";
        Server.Port = FreePort();
        Server.Width = width;
        Server.Height = height;
        Server.MaxMembers = members;
        Server.LayersPerMember = layers;
        EXPECT_GT(Server.Port, 0);
        TCopy& host = NewCopy();
        EXPECT_TRUE(host.Controller.StartServer(Server));
        return Server;
    }

    // A new copy joins as the member id the host gives next; false when it
    // did not run within the time.
    bool Join(int32_t id, const std::string& name) {
        TCopy& member = NewCopy();
        TClientStart client;
        client.Address = "127.0.0.1";
        client.Port = Server.Port;
        client.UserName = name;
        client.Password = Server.Password;
        member.Controller.StartClient(client);
        return WaitFor(
            [&] {
                return member.Session.Phase == npRunning && Host().Session.Phase == npRunning &&
                       Host().Socket()->IsMemberAdmitted(id);
            },
            8000);
    }

    TServerStart Server;
    std::vector<std::unique_ptr<TCopy>> Copies;

private:
    QElapsedTimer FSinceTimer;
};

} // namespace velmora::test
