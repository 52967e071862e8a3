// A document window and an application that only keep what the network
// session does to them, for tests. The document is a real one.
#pragma once

#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "net/JoinController.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// Backs the join code's document, application and view interfaces with public fields: calls from
// the session land in vectors, counters and flags that a test reads afterwards, while RefuseChild
// and Replaying let it force a refusal. The application owns the documents it creates and picks
// the network one by its paper's NetState, so a document counts as shared once the session has set
// that state. The view keeps message lines in order until they are cleared.
class TFakeNetDocument final : public INetDocument {
public:
    TPaper& Paper() override { return Document; }
    TEventPacket& Recorder(int32_t member) override { return Recorders[size_t(member)]; }
    TEventPacket& SessionLog() override { return Log; }
    // The own index is checked against the array before it is used as a subscript, so a
    // MemberIndex of -1 gives false.
    bool MayRecordEdit() const override {
        const int32_t own = Document.MemberIndex;
        return Document.HasCanvas() && own >= 0 && own < RecorderCount &&
               Recorders[size_t(own)].MayRecord() && !Replaying;
    }
    // Callers keep members within RecorderCount. On a new document, 3 members leave the first four
    // positions at 0, 0, 0, -1.
    void ResetExchange(int32_t members, uint32_t now) override {
        for (int32_t m = 0; m < members; ++m) LogPos[size_t(m)] = 0;
        LastReplayTime = now;
    }
    void Present() override { ++Presented; }

    TPaper Document;
    std::array<TEventPacket, RecorderCount> Recorders;
    TEventPacket Log;
    std::array<int32_t, RecorderCount> LogPos{-1, -1, -1, -1};
    uint32_t LastReplayTime = 0;
    int Presented = 0;
    bool Replaying = false;
};

class TFakeNetApplication final : public INetApplication {
public:
    INetDocument* CreateChild() override {
        if (RefuseChild) return nullptr;
        Documents.push_back(std::make_unique<TFakeNetDocument>());
        return Documents.back().get();
    }
    INetDocument* NetworkDocument() override {
        for (auto& d : Documents) {
            if (d->Document.NetState == nsNetworking) return d.get();
        }
        return nullptr;
    }
    void SetUpdateMode(bool on) override { UpdateModes.push_back(on); }
    void PostLobbyNotice(uint32_t message) override { Notices.push_back(message); }

    TFakeNetDocument* Last() { return Documents.empty() ? nullptr : Documents.back().get(); }

    bool RefuseChild = false;
    // Held by pointer, so a document given out by CreateChild stays at its address when the vector
    // grows.
    std::vector<std::unique_ptr<TFakeNetDocument>> Documents;
    std::vector<bool> UpdateModes;
    std::vector<uint32_t> Notices;
};

// The network and chat windows as lines and flags.
class TFakeNetView final : public INetView {
public:
    void AddMessage(const std::string& line) override { Messages.push_back(line); }
    void ClearMessages() override {
        Messages.clear();
        ++Clears;
    }
    void ShowMemberList(const std::vector<std::string>& names) override { Members = names; }
    void LockControls(bool locked) override { Locked = locked; }
    void HideNetWindow() override { Hidden = true; }

    std::vector<std::string> Messages;
    std::vector<std::string> Members;
    int Clears = 0;
    bool Locked = false;
    bool Hidden = false;
};

} // namespace velmora
