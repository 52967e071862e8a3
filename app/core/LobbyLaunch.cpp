/*
 * Fills the network window from the lobby's settings and then starts a server or a client. The
 * values are copied one at a time, so a missing number stops the launch with an error box after
 * earlier fields have been set. Only a finished launch hides the network window and shows the chat
 * window.
 */
#include "app/core/LobbyLaunch.h"

#include "app/core/MessageBoxes.h"

namespace velmora {

std::string InvalidLobbyValueText(const std::string& name) {
    return "Invalid data type for '" + name + "'";
}

std::string ShownLobbyText(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Through unsigned char, bytes from 0x80 up are not taken for negative values below 0x20,
        // so multibyte text stays whole while a tab becomes a question mark.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return out;
}

TLobbyLaunch::TLobbyLaunch(const ISettings& settings, IMessageBoxes& boxes, ILobbyLaunchView& view,
                           std::function<bool()> anyNetworked)
    : FConfig(settings), FBoxes(boxes), FView(view), FAnyNetworked(std::move(anyNetworked)) {}

// False means the user has been told already; the caller only has to stop.
bool TLobbyLaunch::CopyInt(TLobbyInt key, TLobbySpin spin) {
    const std::optional<int32_t> value = FConfig.Find(key);
    if (!value) {
        FBoxes.Error(InvalidLobbyValueText(SettingName(SettingRow(key))));
        return false;
    }
    FView.SetSpin(spin, *value);
    return true;
}

// With shown false the value is passed on unaltered, as a replaced character would change a
// password.
void TLobbyLaunch::CopyString(TLobbyString key, TLobbyEdit edit, bool shown) {
    const std::string value = FConfig.Get(key);
    FView.SetEdit(edit, shown ? ShownLobbyText(value) : value);
}

TLobbyLaunch::TResult TLobbyLaunch::WMLobbyLaunch() {
    if (FAnyNetworked && FAnyNetworked()) return TResult::Ignored;
    // The key is only read: nothing is created for it.
    FView.ShowNetWindow();
    // An absent value is told apart from false, so a missing key does not start a client.
    const std::optional<bool> isServer = FConfig.Find(setting::IsServer);
    if (!isServer) {
        FBoxes.Error(InvalidLobbyValueText(SettingName(SettingRow(setting::IsServer))));
        return TResult::Stopped;
    }
    if (*isServer) {
        CopyString(setting::User, TLobbyEdit::EditServerUser, true);
        CopyString(setting::Password, TLobbyEdit::EditServerPassword, false);
        // The chain stops at the first value not found, so one error box appears at most, and the
        // network window stays open.
        if (!CopyInt(setting::X, TLobbySpin::SpinEditNetWidth) ||
            !CopyInt(setting::Y, TLobbySpin::SpinEditNetHeight) ||
            !CopyInt(setting::Port, TLobbySpin::SpinEditPort) ||
            !CopyInt(setting::MaxConnections, TLobbySpin::SpinEditMaxMember) ||
            !CopyInt(setting::Layer, TLobbySpin::SpinEditLayer)) {
            return TResult::Stopped;
        }
        FView.StartServer();
    } else {
        CopyString(setting::User, TLobbyEdit::EditClientUser, true);
        CopyString(setting::Password, TLobbyEdit::EditClientPassword, false);
        if (!CopyInt(setting::Port, TLobbySpin::SpinEditPort)) return TResult::Stopped;
        CopyString(setting::IPAddress, TLobbyEdit::EditIP, true);
        FView.StartClient();
    }
    FView.HideNetWindow();
    FView.ShowChatWindow();
    return *isServer ? TResult::Host : TResult::Member;
}

} // namespace velmora
