// Starting and ending a network session and the join handshake on both
// sides, run by the network window's timer.
#pragma once

#include "net/NetDocument.h"
#include "net/NetSession.h"
#include "platform/Clock.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The network and chat windows as the session drives them.
class INetView {
public:
    virtual ~INetView() = default;
    // One line of the chat window's message memo.
    virtual void AddMessage(const std::string& line) = 0;
    virtual void ClearMessages() = 0;
    // The chat window's member list, one name per line; empty clears it.
    virtual void ShowMemberList(const std::vector<std::string>& names) = 0;
    // Locked: buttons and edits disabled and the join timer running.
    virtual void LockControls(bool locked) = 0;
    virtual void HideNetWindow() = 0;
};

struct TServerStart {
    std::string UserName;
    std::string Password;
    int32_t Port = 9001;
    int32_t Width = 600;
    int32_t Height = 600;
    int32_t MaxMembers = 3;
    int32_t LayersPerMember = 2;
};

struct TClientStart {
    std::string Address;
    std::string UserName;
    std::string Password;
    int32_t Port = 9001;
};

// Names a page gives an empty user name, so that peers never see a nameless member.
inline constexpr char DefaultServerUser[] = "HOST";
inline constexpr char DefaultClientUser[] = "GUEST";

class TJoinController final {
public:
    using TDriverFactory = std::function<std::unique_ptr<INetDriver>()>;
    using TIdentitySource = std::function<std::vector<std::string>()>;

    // A joiner whose login has not come by then is given up.
    static constexpr uint32_t LoginDeadlineMs = 10000;
    // Slots of the working-image cache in a network document.
    static constexpr int32_t NetFlowSlots = 4;

    TJoinController(TNetSession& session, INetApplication& application, INetView& view,
                    TDriverFactory drivers, const IClock& clock,
                    TIdentitySource identity = HostIdentityLines);
    TJoinController(const TJoinController&) = delete;
    TJoinController& operator=(const TJoinController&) = delete;

    // False when nothing could be opened; the session is ended then.
    bool StartServer(const TServerStart& start);
    void StartClient(const TClientStart& start);
    void EndSession();
    // Every 250 ms while a session is starting or running.
    void Timer1Timer();
    // The transport's callbacks.
    void ShowChat();
    void ShowMembers();

private:
    TNetSession& FSession;
    INetApplication& FApplication;
    INetView& FView;
    TDriverFactory FDrivers;
    const IClock& FClock;
    TIdentitySource FIdentity;

    // host: the member whose join is in progress and its slot's generation then
    int32_t FJoiner = 0;
    uint32_t FJoinerGeneration = 0;
    // host: names of the leavers not yet announced, as they were at their close
    std::deque<std::string> FLeavers;

    void NewSocket();
    void HookSocket();
    void StateChanged();
    void HostTick();
    void TakeUpJoin();
    void AnnounceLeave();
    void HostJoinStep();
    bool JoinerGone() const;
    void AbandonJoin();
    void SendJoinReply();
    void RecordSnapshot(INetDocument& document);
    void MemberTick();
    // Reads the join reply; false when it refused the join and ended the session.
    bool ReadJoinReply();
    void OpenMemberDocument();
    // The shared document up to its network state; none when no window came.
    INetDocument* BuildSharedDocument(int32_t ownId);
};

// Sends a chat line when the session allows it and returns the line the
// sender shows; nothing when it was not sent.
std::optional<std::string> SendChatLine(TNetSession& session, const std::string& text);

} // namespace velmora
