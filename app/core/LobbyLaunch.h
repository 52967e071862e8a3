// The lobby's launch: its values copied into the network window's fields,
// then hosting or joining started as the window's buttons start them.
#pragma once

#include "app/core/SettingsSchema.h"

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class IMessageBoxes;

// The box of a launch value that is missing or of another type.
std::string InvalidLobbyValueText(const std::string& name);

// A lobby text as an edit may show it: control characters become '?'.
std::string ShownLobbyText(const std::string& text);

enum class TLobbyEdit {
    EditServerUser,
    EditServerPassword,
    EditClientUser,
    EditClientPassword,
    EditIP
};
enum class TLobbySpin {
    SpinEditNetWidth,
    SpinEditNetHeight,
    SpinEditPort,
    SpinEditMaxMember,
    SpinEditLayer
};

// The network and chat windows as the launch drives them.
class ILobbyLaunchView {
public:
    virtual ~ILobbyLaunchView() = default;
    virtual void ShowNetWindow() = 0;
    virtual void HideNetWindow() = 0;
    virtual void ShowChatWindow() = 0;
    // The text goes in whole, past the edit's typing limits.
    virtual void SetEdit(TLobbyEdit edit, const std::string& text) = 0;
    // The spin edit clamps the value to its range.
    virtual void SetSpin(TLobbySpin spin, int32_t value) = 0;
    // The network window's own starts, from its fields.
    virtual void StartServer() = 0;
    virtual void StartClient() = 0;
};

class TLobbyLaunch {
public:
    enum class TResult { Ignored, Stopped, Host, Member };

    // anyNetworked: whether a document window holds a networked document.
    TLobbyLaunch(const ISettings& settings, IMessageBoxes& boxes, ILobbyLaunchView& view,
                 std::function<bool()> anyNetworked);

    // The handler of the launch message.
    TResult WMLobbyLaunch();

private:
    // False when the launch stops at the value (its box shown).
    bool CopyInt(TLobbyInt key, TLobbySpin spin);
    void CopyString(TLobbyString key, TLobbyEdit edit, bool shown);

    TLobbyConfig FConfig;
    IMessageBoxes& FBoxes;
    ILobbyLaunchView& FView;
    std::function<bool()> FAnyNetworked;
};

} // namespace velmora
