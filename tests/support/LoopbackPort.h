// A free port on the loopback address for tests that listen.
#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace velmora::test {

// A port on the loopback address that nothing listens on just now; 0 when
// none could be had.
inline int FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return int(probe.serverPort());
}

} // namespace velmora::test
