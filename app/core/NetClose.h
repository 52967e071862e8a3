// The network branch of a document window's destruction: the lost host told,
// the host's close told to the chat and the lobby, the session log offered for
// saving, and the network session ended.
#pragma once

#include "app/core/DocSession.h"
#include "app/core/MessageBoxes.h"
#include "app/core/NetExchange.h"
#include "net/JoinController.h"

#include <functional>
#include <optional>
#include <string>

namespace velmora {

inline constexpr char MsgHostLost[] = "サーバが落ちたので切断します。";
inline constexpr char MsgHostClosed[] = "<サーバ切断>";
inline constexpr char MsgSessionLogSaved[] = "イベントデータを保存しました。";

// The boxes and the dialog the branch shows.
struct TNetCloseUi {
    IMessageBoxes& Boxes;
    // The main window's event-file save dialog; none when it was cancelled.
    std::function<std::optional<std::string>()> ChooseEventFile;
    // The error box's text for a failed write (MsgWriteFailed).
    std::string WriteFailedText;
};

// Runs for the document that is networked, or whose session lost its host
// (Phase 3), and returns whether it ran: the exchange lets go of the document
// (its last replayed events logged first); in Phase 3 the information box
// MsgHostLost; on the host MsgHostClosed in the chat window and the lobby's
// LobbyClosedMessage; the save dialog, and for a chosen file the log with an
// end mark exported plainly (the information box MsgSessionLogSaved, or the
// error box of the failed write); then EndSession, and the document is
// offline.
//
// The caller guarantees: the call comes from a queued call of the document
// window, never inside the update tick or a transport notification (EndSession
// frees the transport); the update tick is not run while its boxes and the
// dialog are up; the document still exists during the call.
bool CloseNetworkDocument(TDocSession& document, TNetSession& session, TNetExchange& exchange,
                          TJoinController& controller, INetView& chat, INetApplication& application,
                          const TNetCloseUi& ui);

} // namespace velmora
