// One copy of the program as far as a network session goes: its session, join
// controller, chat window, document sessions and the event exchange, with the
// network steps of the update tick run in their order.
#pragma once

#include "app/core/DocSession.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/NetClose.h"
#include "app/core/NetDocument.h"
#include "app/core/NetExchange.h"
#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "net/FakeNetDocument.h"
#include "net/JoinController.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class TExchangeView final : public INetExchangeView {
public:
    IPaintTarget* DocumentWindow() override { return Window; }
    void RefreshDocument() override {
        ++Refreshes;
        if (Paper != nullptr) Paper->Recomposite();
    }
    void SetNetCaption(const std::string& caption) override { Captions.push_back(caption); }
    void DestroyDocumentWindow() override { Calls.push_back("destroy"); }
    void EnableConnectButton() override { Calls.push_back("connect"); }
    void StopNetTimer() override { Calls.push_back("timer"); }

    IPaintTarget* Window = nullptr;
    // the attached document, recomposited by RefreshDocument
    TPaper* Paper = nullptr;
    int Refreshes = 0;
    std::vector<std::string> Captions;
    std::vector<std::string> Calls;
};

// The boxes and the save dialog of a document window's close.
struct TCloseView {
    TFakeMessageBoxes Boxes;
    std::optional<std::string> Path;
    int Offers = 0;

    TNetCloseUi Ui() {
        return {Boxes,
                [this] {
                    ++Offers;
                    return Path;
                },
                "write failed"};
    }
    // The texts of the boxes shown, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TMessageBox& b : Boxes.Shown) texts.push_back(b.Text);
        return texts;
    }
};

// Document windows that are document sessions whose exchange attaches.
class TSessionApp final : public INetApplication {
public:
    TSessionApp(TNetExchange& exchange, TExchangeView& view) : FExchange(exchange), FView(view) {}

    INetDocument* CreateChild() override {
        Sessions.push_back(std::make_unique<TDocSession>());
        TDocSession& session = *Sessions.back();
        Documents.push_back(std::make_unique<TNetDocument>(
            session, [] {},
            [this, &session] {
                FView.Paper = &session.FPaper;
                FExchange.Attach(session, FView);
            }));
        return Documents.back().get();
    }
    INetDocument* NetworkDocument() override {
        for (size_t i = 0; i < Sessions.size(); ++i) {
            if (Sessions[i]->FPaper.NetState == nsNetworking) return Documents[i].get();
        }
        return nullptr;
    }
    void SetUpdateMode(bool) override {}
    void PostLobbyNotice(uint32_t message) override { Notices.push_back(message); }

    std::vector<std::unique_ptr<TDocSession>> Sessions;
    std::vector<std::unique_ptr<TNetDocument>> Documents;
    std::vector<uint32_t> Notices;

private:
    TNetExchange& FExchange;
    TExchangeView& FView;
};

struct TCopy {
    TCopy(TJoinController::TDriverFactory drivers, const IClock& clock)
        : Clock(clock), Exchange(Session, clock), App(Exchange, View),
          Controller(Session, App, Chat, std::move(drivers), clock,
                     [] { return std::vector<std::string>{}; }) {}

    TDocSession* Doc() { return App.Sessions.empty() ? nullptr : App.Sessions.back().get(); }
    TMySocket* Socket() { return Session.Socket.get(); }

    // The network steps of one update tick for the document, in their order;
    // false when the tick ended early.
    bool Tick() {
        TDocSession* doc = Doc();
        if (doc == nullptr) return false;
        const bool networked = doc->FPaper.NetState == nsNetworking;
        const int32_t own = Exchange.OwnIndex(*doc);
        if (networked && !Exchange.Receive(*doc, own)) return false;
        if (TNetExchange::OwnStrokeGate(*doc, own)) return false;
        if (networked) Exchange.MergeAndShow(*doc, own);
        if (networked && Session.Phase == npRunning) Exchange.Send(*doc);
        return true;
    }

    bool Close(TCloseView& view) {
        return CloseNetworkDocument(*Doc(), Session, Exchange, Controller, Chat, App, view.Ui());
    }

    const IClock& Clock;
    TNetSession Session;
    TExchangeView View;
    TNetExchange Exchange;
    TSessionApp App;
    TFakeNetView Chat;
    TJoinController Controller;
};

// The brush of a test stroke on a layer.
inline TStroke TestBrush(int32_t layer, uint32_t colour, uint8_t kind = bkPen, float width = 4.0f) {
    TStroke s;
    s.SetKind(kind);
    s.SetLayer(layer);
    s.SetColor(colour);
    s.SetWidth(width);
    s.SetMin(50.0f);
    s.SetIfSize(1);
    return s;
}

struct TPenPoint {
    float X, Y, P;
};

// A pen stroke as the pen input draws one: recorded into the own recorder and
// painted on the document, point by point. open leaves it before its pen-up.
inline void BeginOwnStroke(TDocSession& doc, TStroke& brush, TPenPoint first) {
    ASSERT_TRUE(doc.OwnPacket().BeginStroke(brush, first.X, first.Y, first.P));
    doc.FPaper.BeginStroke(brush, first.X, first.Y, first.P);
}

inline void OwnStrokeTo(TDocSession& doc, TStroke& brush, TPenPoint point) {
    ASSERT_TRUE(doc.OwnPacket().AddStrokePoint(point.X, point.Y, point.P));
    doc.FPaper.StrokeTo(brush, nullptr, point.X, point.Y, point.P);
}

inline void EndOwnStroke(TDocSession& doc, TStroke& brush) {
    ASSERT_TRUE(doc.OwnPacket().EndStroke());
    doc.FPaper.EndStroke(brush, nullptr);
}

inline void DrawOwnStroke(TDocSession& doc, TStroke& brush, const std::vector<TPenPoint>& points) {
    BeginOwnStroke(doc, brush, points.front());
    for (size_t i = 1; i < points.size(); ++i) OwnStrokeTo(doc, brush, points[i]);
    EndOwnStroke(doc, brush);
}

// The session log, with an end mark, replayed offline into a new document.
inline std::unique_ptr<TPaper> ReplayLogOffline(const TEventPacket& log) {
    auto paper = std::make_unique<TPaper>();
    TEventPacket stream;
    stream.Stream.WriteBuf(log.Stream.GetData(), log.Stream.Size);
    stream.Stream.WriteWord(EndMark);
    TStroke brush;
    bool refresh = false;
    uint16_t code = 0;
    int32_t steps = 0;
    while (paper->ReplayStep(stream, brush, nullptr, refresh, code) && steps < 10000000) ++steps;
    EXPECT_EQ(stream.Stream.ReadPos, stream.Stream.Size) << "the log ends early";
    paper->Recomposite();
    return paper;
}

// Two documents hold the same layers: settings, pixels and undo entries (the
// active layer and the working-image cache aside).
inline void ExpectSameLayerContents(const TPaper& a, const TPaper& b) {
    ASSERT_TRUE(a.HasCanvas());
    ASSERT_TRUE(b.HasCanvas());
    ASSERT_EQ(a.Layers->GetCount(), b.Layers->GetCount());
    for (int32_t i = 0; i < a.Layers->GetCount(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        const TLayer& la = *a.Layers->GetLayer(i);
        const TLayer& lb = *b.Layers->GetLayer(i);
        EXPECT_EQ(la.GetMode(), lb.GetMode());
        EXPECT_EQ(la.GetOpacity(), lb.GetOpacity());
        EXPECT_EQ(la.GetVisible(), lb.GetVisible());
        EXPECT_EQ(la.GetUndoCount(), lb.GetUndoCount());
        int32_t differ = 0;
        for (int32_t y = 0; y < la.Image.GridHeight(); ++y)
            for (int32_t x = 0; x < la.Image.GridWidth(); ++x)
                differ += la.Image.GetPixel(x, y) != lb.Image.GetPixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

inline std::vector<uint32_t> CompositePixels(TPaper& paper) {
    paper.Recomposite();
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < paper.Composite.Height; ++y)
        for (int32_t x = 0; x < paper.Composite.Width; ++x)
            all.push_back(paper.Composite.GetPixel(x, y));
    return all;
}

} // namespace velmora::test
