// The lobby's launch on the real network and chat windows.
#pragma once

#include "app/core/LobbyLaunch.h"

#include <functional>

namespace velmora {

class TChatWindow;
class TNetWindow;

class TNetWindowLaunchView final : public ILobbyLaunchView {
public:
    TNetWindowLaunchView(TNetWindow& net, TChatWindow& chat) : FNet(net), FChat(chat) {}

    void ShowNetWindow() override;
    void HideNetWindow() override;
    void ShowChatWindow() override;
    void SetEdit(TLobbyEdit edit, const std::string& text) override;
    void SetSpin(TLobbySpin spin, int32_t value) override;
    void StartServer() override;
    void StartClient() override;

private:
    TNetWindow& FNet;
    TChatWindow& FChat;
};

// The launch rules with their windows, as the main window runs them.
class TLobbyLauncher {
public:
    TLobbyLauncher(const ISettings& settings, IMessageBoxes& boxes, TNetWindow& net,
                   TChatWindow& chat, std::function<bool()> anyNetworked)
        : FView(net, chat), FRules(settings, boxes, FView, std::move(anyNetworked)) {}

    TLobbyLaunch::TResult WMLobbyLaunch() { return FRules.WMLobbyLaunch(); }

private:
    TNetWindowLaunchView FView;
    TLobbyLaunch FRules;
};

} // namespace velmora
