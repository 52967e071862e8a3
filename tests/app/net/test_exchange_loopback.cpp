/*
 * Runs a host and two joined copies in one process over loopback sockets and checks that all three
 * end with the same picture. A TDrawer for each copy draws a fixed script on that copy's session,
 * a pen point per pass, so the strokes of the three overlap in time. The edits travel as event
 * streams in the sessions' packets, and the pictures are compared once those streams are sent,
 * read and equal to their author's. Then the copies close, host last, and each saved log is
 * replayed offline to the same picture.
 */
#include "app/core/NetExchange.h"

#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include "ExchangeCopy.h"
#include "LoopbackRig.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int32_t W = 160;
constexpr int32_t H = 120;
constexpr int32_t L = 2;
constexpr int StrokesEach = 15;

std::vector<uint32_t> Shown(const TPaper& paper) {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < paper.Composite.Height; ++y)
        for (int32_t x = 0; x < paper.Composite.Width; ++x)
            all.push_back(paper.Composite.GetPixel(x, y));
    return all;
}

// One copy's scripted drawing on its own layers, a pen point at a time: strokes
// of every brush kind, with fills, clears, undos, layer settings and selects.
class TDrawer {
public:
    TDrawer(TDocSession& doc, int32_t seed) : FDoc(doc), FSeed(seed) {}

    bool Done() const { return FStroke >= StrokesEach; }

    // Sixteen passes make one stroke: point 0 begins it, points 1 to 15 extend it, and the last of
    // them also ends it. MayRecordEdit is asked just at a stroke's start, so a refusal puts the
    // whole stroke off to a later call, while a stroke already begun runs to its end.
    void Step() {
        if (Done() || (FPoint == 0 && !FDoc.MayRecordEdit())) return;
        TPaper& paper = FDoc.FPaper;
        const int32_t base = paper.MemberIndex * L;
        const int32_t s = FStroke;
        if (FPoint == 0) {
            const int32_t layer = base + s % L;
            if (paper.Layers->GetActiveIndex() != layer) {
                FDoc.OwnPacket().RecordSelectLayer(layer);
                paper.Layers->SetActive(layer);
            }
            FBrush = TestBrush(layer, 0x1F2F3Fu * uint32_t(FSeed + 1) + uint32_t(s) * 0x0A0C0E,
                               uint8_t(s % BrushKindCount), 3.0f + float(s % 4));
            FBrush.SetGamma(1.0f);
            FBrush.SetEffect(0.5f);
            BeginOwnStroke(FDoc, FBrush, At(0));
        } else {
            OwnStrokeTo(FDoc, FBrush, At(FPoint));
        }
        if (++FPoint < 16) return;
        EndOwnStroke(FDoc, FBrush);
        FPoint = 0;
        // Extras works from the number of the stroke just ended, so it runs after EndOwnStroke and
        // before FStroke moves on. Its edits thus fall between this copy's strokes.
        Extras(s, base + s % L);
        ++FStroke;
    }

private:
    TDocSession& FDoc;
    int32_t FSeed;
    int FStroke = 0;
    int FPoint = 0;
    TStroke FBrush;

    // The remainders keep x within 5 to 154 and y within 5 to 114, inside the canvas, and let a
    // stroke jump across it: with seed 0, point 12 of stroke 2 has x 146 and point 13 has x 5. The
    // third value cycles through 1, 0.25, 0.5 and 0.75.
    TPenPoint At(int i) const {
        const int32_t s = FStroke;
        const float x = float((7 + 13 * s + 9 * i + 31 * FSeed) % (W - 10) + 5);
        const float y = float((11 + 7 * s + 5 * i * (s % 3 + 1) + 17 * FSeed) % (H - 10) + 5);
        return {x, y, (i + s) % 4 == 0 ? 1.0f : 0.25f * float((i + s) % 4)};
    }

    // Strokes 1, 4, 7, 10 and 13 add a fill, strokes 3, 7 and 11 an undo, stroke 7 a clear, and
    // strokes 4, 9 and 14 a new opacity and mode. Stroke 7 therefore gets a fill, an undo and a
    // clear, in that order.
    void Extras(int32_t s, int32_t layer) {
        TPaper& paper = FDoc.FPaper;
        TEventPacket& own = FDoc.OwnPacket();
        if (s % 3 == 1) {
            const int32_t x = (s * 17 + FSeed * 29) % (W - 30);
            if (const auto box = FDoc.FillRect(x, 10 + s, x + 25, 40 + s, 0x306090u + uint32_t(s)))
                paper.RecompositeRect(box->X, box->Y, box->W, box->H);
        }
        if (s % 4 == 3) {
            if (const auto box = FDoc.UndoActiveLayer())
                paper.RecompositeRect(box->X, box->Y, box->W, box->H);
        }
        if (s == 7) {
            own.RecordClearLayer(layer);
            paper.Layers->PushUndo(layer);
            paper.Layers->ClearLayer(layer);
            paper.Recomposite();
        }
        if (s % 5 == 4) {
            own.RecordLayerOpacity(layer, uint8_t(120 + s));
            paper.Layers->SetOpacity(layer, uint8_t(120 + s));
            own.RecordLayerMode(layer, uint8_t(s % 3));
            paper.Layers->SetMode(layer, uint8_t(s % 3));
            paper.Recomposite();
        }
    }
};

} // namespace

TEST(ExchangeLoopback, HostAndTwoMembersEndWithOnePicture) {
    int argc = 1;
    char name[] = "test_exchange_loopback";
    char* argv[] = {name, nullptr};
    // Qt keeps references to argc and argv, so they must outlive app. The rig is declared after
    // app, so it is destroyed first.
    QCoreApplication app(argc, argv);

    TLoopbackRig rig;
    std::vector<std::unique_ptr<TCopy>>& copies = rig.Copies;
    const TServerStart server = rig.StartHost(W, H, 3, L);
    ASSERT_GT(server.Port, 0);
    for (int i = 1; i <= 2; ++i) ASSERT_TRUE(rig.Join(i, "M" + std::to_string(i))) << i;
    std::vector<TDrawer> drawers;
    auto round = [&] { rig.Round(); };
    auto waitFor = [&](const std::function<bool()>& condition, int ms) {
        return rig.WaitFor(condition, ms);
    };

    // All draw at once, a point each per round.
    for (size_t c = 0; c < copies.size(); ++c) drawers.emplace_back(*copies[c]->Doc(), int32_t(c));
    auto allDrawn = [&] {
        for (const TDrawer& d : drawers)
            if (!d.Done()) return false;
        return true;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            // The condition does the drawing itself: each time it is evaluated, every drawer gets
            // one step.
            for (TDrawer& d : drawers) d.Step();
            return allDrawn();
        },
        60000));
    // Then until every copy has read every other member's recorder to its end.
    auto allRead = [&] {
        for (auto& c : copies) {
            const TDocSession& doc = *c->Doc();
            for (int32_t i = 0; i < server.MaxMembers; ++i) {
                const TEventPacket& p = doc.FPackets[size_t(i)];
                if (i == doc.FPaper.MemberIndex) {
                    if (c->Session.SentBytes != p.Stream.Size) return false;
                } else if (p.StrokeOpen || p.Stream.ReadPos != p.Stream.Size ||
                           c->Socket()->MemberDataSize(i) > 0) {
                    return false;
                }
            }
        }
        // every copy holds each member's stream as its author does, from the
        // point it joined on
        for (int32_t i = 0; i < server.MaxMembers; ++i) {
            const Bytes author = Content(copies[size_t(i)]->Doc()->FPackets[size_t(i)]);
            for (auto& c : copies) {
                const Bytes seen = Content(c->Doc()->FPackets[size_t(i)]);
                // A copy that joined later may lack the start of a stream, so the tail is
                // compared: 80 bytes seen of 100 are matched with the author's bytes 20 to 99. The
                // size test must come first, since a longer stream would put the start of that
                // range before the author's data.
                if (seen.size() > author.size() ||
                    !std::equal(seen.begin(), seen.end(), author.end() - long(seen.size())))
                    return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitFor(allRead, 30000));
    round(); // the last merge into the logs

    TPaper& reference = copies[0]->Doc()->FPaper;
    const std::vector<uint32_t> picture = Shown(reference);
    for (auto& c : copies) {
        TDocSession& doc = *c->Doc();
        SCOPED_TRACE("copy " + std::to_string(doc.FPaper.MemberIndex));
        EXPECT_FALSE(doc.FPaper.AnyStrokeOpen());
        EXPECT_GT(doc.FPackets[size_t(doc.FPaper.MemberIndex)].EventCount, StrokesEach);
        EXPECT_EQ(Shown(doc.FPaper), picture);
        ExpectSameLayerContents(doc.FPaper, reference);
        // the composite kept up as the session went equals a full recomposite
        const std::vector<uint32_t> kept = Shown(doc.FPaper);
        // The kept pixels have to be read before this call, which rebuilds the composite they are
        // compared with.
        doc.FPaper.Recomposite();
        EXPECT_EQ(Shown(doc.FPaper), kept);
    }
    // the picture is not trivial
    int32_t painted = 0;
    // Counts the pixels that are not white in their low 24 bits; more than 2400 of the 19200 must
    // be.
    for (uint32_t v : picture) painted += (v & 0xFFFFFFu) != 0xFFFFFFu;
    EXPECT_GT(painted, W * H / 8);

    // Each copy's window closes, members first; its saved log replays to its picture.
    for (size_t c = copies.size(); c-- > 0;) {
        TCopy& copy = *copies[c];
        SCOPED_TRACE("closing copy " + std::to_string(c));
        const std::string path = ::testing::TempDir() + "velmora-loopback-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(c) + ".vmk";
        TCloseView close;
        close.Path = path;
        ASSERT_TRUE(copy.Close(close));
        EXPECT_EQ(close.Texts(), (std::vector<std::string>{MsgSessionLogSaved}));
        TEventPacket saved;
        bool locked = true;
        ASSERT_TRUE(saved.ImportFile(path, locked));
        // The file is removed as soon as it is in memory, ahead of the checks that could end the
        // test early.
        std::remove(path.c_str());
        ASSERT_TRUE(saved.DropEndMark());
        const std::unique_ptr<TPaper> replayed = ReplayLogOffline(saved);
        EXPECT_EQ(CompositePixels(*replayed), picture);
        ExpectSameLayerContents(*replayed, copy.Doc()->FPaper);
        round();
    }
    rig.Copies.clear();
    QCoreApplication::processEvents();
}
