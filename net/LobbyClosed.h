// The lobby's notice that the session ended on the host.
#pragma once

#include "net/NetDocument.h"
#include "net/NetSession.h"

namespace velmora {

// For the destruction of the networked document window, right after its
// "<サーバ切断>" line: on the host the lobby hears that the session ended.
inline void PostLobbyClosed(const TNetSession& session, INetApplication& application) {
    if (session.IsServer) application.PostLobbyNotice(LobbyClosedMessage);
}

} // namespace velmora
