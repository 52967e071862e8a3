// What the network windows need of the application: the shared document
// window, its recorders and session log, the update loop and the lobby.
#pragma once

#include <cstdint>

namespace velmora {

class TPaper;
class TEventPacket;

// Notices to the lobby program.
constexpr uint32_t LobbyClosedMessage = 0x602;
constexpr uint32_t LobbyFullMessage = 0x603;
constexpr uint32_t LobbyLeftMessage = 0x604;

// The document window that holds the shared document.
class INetDocument {
public:
    // Recorders of the members, one per member id.
    static constexpr int32_t RecorderCount = 4;

    virtual ~INetDocument() = default;
    virtual TPaper& Paper() = 0;
    // The recorder of member id 0..RecorderCount-1.
    virtual TEventPacket& Recorder(int32_t member) = 0;
    virtual TEventPacket& SessionLog() = 0;
    // The window's one answer to "may an edit be recorded now".
    virtual bool MayRecordEdit() const = 0;
    // Nothing of the first members' recorders is in the session log yet, and
    // the last remote replay step was at now.
    virtual void ResetExchange(int32_t members, uint32_t now) = 0;
    // Places the window by the number of document windows, fits it to the
    // image, repaints it, centres its scroll bars, sets its caption to the
    // document title and shows the document in the layer window.
    virtual void Present() = 0;
};

class INetApplication {
public:
    virtual ~INetApplication() = default;
    // A new document window with an empty caption, made the active one; its
    // document has no canvas yet. None when it cannot be made.
    virtual INetDocument* CreateChild() = 0;
    // The document window whose document is in the network session, or none.
    virtual INetDocument* NetworkDocument() = 0;
    virtual void SetUpdateMode(bool on) = 0;
    virtual void PostLobbyNotice(uint32_t message) = 0;
};

} // namespace velmora
