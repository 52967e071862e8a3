#include "app/core/NetClose.h"

#include "net/LobbyClosed.h"

#include <algorithm>

namespace velmora {

bool CloseNetworkDocument(TDocSession& document, TNetSession& session, TNetExchange& exchange,
                          TJoinController& controller, INetView& chat, INetApplication& application,
                          const TNetCloseUi& ui) {
    const bool networked = document.FPaper.NetState == nsNetworking;
    // A lost host took the document out of the network; another window is no concern.
    const bool lost = session.Phase == npHostLost && exchange.IsAttached(document);
    if (!networked && !lost) return false;
    if (exchange.IsAttached(document)) {
        exchange.MergeSessionLog(std::max(document.OwnIndex(), 0));
        exchange.Detach();
    }
    if (session.Phase == npHostLost) ui.Boxes.Information(MsgHostLost);
    if (session.IsServer) chat.AddMessage(MsgHostClosed);
    PostLobbyClosed(session, application);
    const std::optional<std::string> path =
        ui.ChooseEventFile ? ui.ChooseEventFile() : std::nullopt;
    if (path) {
        TEventPacket& log = document.FSessionLog;
        if (log.AddEndMark()) {
            const TExportStatus status = log.ExportFile(*path, false);
            log.DropEndMark();
            if (status == TExportStatus::Exported) {
                ui.Boxes.Information(MsgSessionLogSaved);
            } else {
                ui.Boxes.Error(ui.WriteFailedText);
            }
        } else {
            ui.Boxes.Error(ui.WriteFailedText);
        }
    }
    controller.EndSession();
    // The session is over; the document, about to go, is no longer part of it.
    document.FPaper.SetNetState(nsOffline);
    return true;
}

} // namespace velmora
