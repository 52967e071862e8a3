/*
 * Carries out the lobby launch on the real network and chat windows: it shows or hides them, fills
 * in the server and client fields and starts either side. Nothing is decided here; the launch
 * rules call in through the interface and settle which calls come and in what order.
 */
#include "app/ui/LobbyLaunchView.h"

#include "net/ui/ChatWin.h"
#include "net/ui/NetControls.h"
#include "net/ui/NetWin.h"

#include <QLineEdit>

namespace velmora {

void TNetWindowLaunchView::ShowNetWindow() {
    FNet.show();
}

void TNetWindowLaunchView::HideNetWindow() {
    FNet.hide();
}

void TNetWindowLaunchView::ShowChatWindow() {
    FChat.show();
}

void TNetWindowLaunchView::SetEdit(TLobbyEdit edit, const std::string& text) {
    // The enum value picks one of the network window's edits, so the rules need not know the
    // widgets: EditIP ends as setText on FNet.EditIP.
    QLineEdit* target = nullptr;
    switch (edit) {
    case TLobbyEdit::EditServerUser:
        target = FNet.EditServerUser;
        break;
    case TLobbyEdit::EditServerPassword:
        target = FNet.EditServerPassword;
        break;
    case TLobbyEdit::EditClientUser:
        target = FNet.EditClientUser;
        break;
    case TLobbyEdit::EditClientPassword:
        target = FNet.EditClientPassword;
        break;
    case TLobbyEdit::EditIP:
        target = FNet.EditIP;
        break;
    }
    // Set by the program, so the typing limits do not apply.
    target->setText(QString::fromStdString(text));
}

void TNetWindowLaunchView::SetSpin(TLobbySpin spin, int32_t value) {
    // Chosen as in SetEdit, but among the number fields.
    TSpinEdit* target = nullptr;
    switch (spin) {
    case TLobbySpin::SpinEditNetWidth:
        target = FNet.SpinEditNetWidth;
        break;
    case TLobbySpin::SpinEditNetHeight:
        target = FNet.SpinEditNetHeight;
        break;
    case TLobbySpin::SpinEditPort:
        target = FNet.SpinEditPort;
        break;
    case TLobbySpin::SpinEditMaxMember:
        target = FNet.SpinEditMaxMember;
        break;
    case TLobbySpin::SpinEditLayer:
        target = FNet.SpinEditLayer;
        break;
    }
    target->setValue(value);
}

void TNetWindowLaunchView::StartServer() {
    FNet.StartServer();
}

void TNetWindowLaunchView::StartClient() {
    FNet.StartClient();
}

} // namespace velmora
