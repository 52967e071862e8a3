// A copy of the program's network side without windows, on real sockets: its
// session, join controller and fakes of the application and the view.
#pragma once

#include "net/FakeNetDocument.h"
#include "net/JoinController.h"
#include "net/QtNetDriver.h"
#include "platform/Clock.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

struct TNetPeer {
    TNetPeer()
        : Controller(
              Session, App, View, [] { return std::make_unique<TQtNetDriver>(2000); },
              SystemClock(), [] { return std::vector<std::string>{}; }) {}

    bool Said(const std::string& line) const {
        return std::find(View.Messages.begin(), View.Messages.end(), line) != View.Messages.end();
    }

    TNetSession Session;
    TFakeNetApplication App;
    TFakeNetView View;
    TJoinController Controller;
};

} // namespace velmora::test
