// A document window and a main window for the tests of the commands that
// work on the active document: real sessions, the window's state as fields,
// and counts of what was asked of them.
#pragma once

#include "app/core/FileCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

class TFakeDocWindow final : public IFileDocWindow {
public:
    explicit TFakeDocWindow(std::unique_ptr<TDocSession> session) : FSession(std::move(session)) {}
    TDocSession& Session() override { return *FSession; }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    bool IsMaximized() const override { return Maximized; }
    bool IsNormalState() const override { return !Maximized; }
    void ShowNormal() override { Maximized = false; }
    void SetClientSize(int32_t w, int32_t h) override {
        ClientW = w;
        ClientH = h;
    }
    void MoveTo(int32_t left, int32_t top) override {
        Left = left;
        Top = top;
    }
    int32_t HBarMaximum() const override { return 1000; }
    int32_t VBarMaximum() const override { return 600; }
    void SetBarPositions(int32_t h, int32_t v) override {
        HBar = h;
        VBar = v;
    }
    void RefreshView() override { ++Refreshes; }
    void RecompositeAll() override { ++Recomposites; }

    std::string Caption;
    bool Maximized = false;
    int32_t ClientW = 0, ClientH = 0, Left = -1, Top = -1, HBar = 0, VBar = 0;
    int Refreshes = 0, Recomposites = 0;

private:
    std::unique_ptr<TDocSession> FSession;
};

class TFakeDocumentHost final : public IDocumentHost {
public:
    IFileDocWindow* ActiveDocument() override { return Active; }
    int DocumentWindowCount() const override { return int(Windows.size()); }
    IFileDocWindow& CreateChild(std::unique_ptr<TDocSession> session,
                                const std::string& caption) override {
        // The document is read before its window exists.
        EXPECT_TRUE(!RequireCanvas || session->FPaper.HasCanvas());
        Windows.push_back(std::make_unique<TFakeDocWindow>(std::move(session)));
        Windows.back()->Caption = caption;
        Active = Windows.back().get();
        return *Active;
    }
    void UpdatePreview() override { ++Previews; }
    void DrawLayerList() override { ++LayerLists; }
    void SetBusy(bool busy) override { Busy.push_back(busy); }
    void ReplayStarted() override { ++Replays; }
    int32_t JpegQuality() const override { return Quality; }

    TFakeDocWindow& Window(size_t i) { return *Windows.at(i); }

    std::vector<std::unique_ptr<TFakeDocWindow>> Windows;
    TFakeDocWindow* Active = nullptr;
    int Previews = 0, LayerLists = 0, Replays = 0;
    std::vector<bool> Busy;
    int32_t Quality = 80;
    // Every new window's document has its canvas already.
    bool RequireCanvas = true;
};

} // namespace velmora::test
