// A document window and a main window for the preview and layer list tests:
// a real document session behind a fake window, with a log of the calls.
#pragma once

#include "app/core/PanelHost.h"

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// Lets preview and layer list code work on a real document without real windows. The document fake
// logs the calls it gets and carries out those that change the paper or the scroll positions. The
// host fake hands out whichever document the test put in Active, without owning it, and counts or
// records what is asked of it.
class TFakePanelDocument final : public IPanelDocument {
public:
    TFakePanelDocument(int32_t width, int32_t height, int32_t clientWidth = 400,
                       int32_t clientHeight = 300)
        : Client{clientWidth, clientHeight} {
        Doc.FPaper.NewCanvas("test", width, height);
        // Done directly rather than through RecompositeAll, so Calls starts out empty.
        Doc.FPaper.Recomposite();
    }

    TDocSession& Session() override { return Doc; }
    const TWindowIdentity& Identity() const override { return Id; }
    TPaintSize ViewClientSize() const override { return Client; }
    void SetScrollPositions(int32_t horizontal, int32_t vertical) override {
        Calls.push_back("SetScrollPositions");
        Horizontal = horizontal;
        Vertical = vertical;
    }
    void RefreshView() override { Calls.push_back("RefreshView"); }
    void ResetRotation() override {
        Calls.push_back("ResetRotation");
        Doc.FPaper.View.SetAngle(0);
    }
    void RecompositeAll() override {
        Calls.push_back("RecompositeAll");
        Doc.FPaper.Recomposite();
        Doc.FPaper.UpdateThumbnail();
    }

    int Count(const std::string& call) const {
        int n = 0;
        for (const auto& c : Calls) n += c == call;
        return n;
    }

    TDocSession Doc;
    TWindowIdentity Id;
    TPaintSize Client;
    int32_t Horizontal = 0;
    int32_t Vertical = 0;
    std::vector<std::string> Calls;
};

class TFakePanelHost final : public IPanelHost {
public:
    IPanelDocument* ActiveDocument() override { return Active; }
    // Recomposites before OnRefresh runs, so the callback sees the current picture. It goes
    // straight to the paper, so the document's Calls shows no "RecompositeAll". Without an active
    // document it still counts and calls back.
    void RefreshDocument() override {
        ++RefreshCount;
        if (Active != nullptr) Active->Session().FPaper.Recomposite();
        if (OnRefresh) OnRefresh();
    }
    void ActivateMainWindow() override { ++ActivateCount; }
    // Keeps the order of the calls: one busy span reads true, then false.
    void SetBusy(bool busy) override { BusyCalls.push_back(busy); }
    int32_t LayersPerMember() const override { return PerMember; }

    IPanelDocument* Active = nullptr;
    // What the main window's refresh does besides recompositing: the list redrawn.
    std::function<void()> OnRefresh;
    int RefreshCount = 0;
    int ActivateCount = 0;
    std::vector<bool> BusyCalls;
    int32_t PerMember = 1;
};

} // namespace velmora::test
