/*
 * Checks that a host ends up without the misbehaving connections while it goes on drawing with one
 * honest member. The tool named by HOSTILE_CLIENT runs as a separate process and plays seven cases
 * against the host's port, while both copies draw a point per pass in this process. Its output
 * lines are then matched in case order. Once the host is back to two members and their streams are
 * read, the layers are compared between the copies, with a fresh paper that replays just the two
 * recorded streams, and with a replay of each copy's log.
 */
#include "app/core/NetExchange.h"

#include "engine/Paper.h"

#include "ExchangeCopy.h"
#include "LoopbackRig.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// A layer counts as blank when its pixels are white in their low 24 bits and it has no undo
// states; the second test catches drawing that left the layer white again.
bool LayerIsBlank(const TPaper& paper, int32_t layer) {
    const TBlockImage& image = paper.Layers->GetLayer(layer)->Image;
    for (int32_t y = 0; y < paper.GetHeight(); ++y)
        for (int32_t x = 0; x < paper.GetWidth(); ++x)
            if ((image.GetPixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu) return false;
    return paper.Layers->GetLayer(layer)->GetUndoCount() == 0;
}

} // namespace

TEST(HostileClient, HostClosesBadConnectionsAndHonestLayersStayAlike) {
    int argc = 1;
    char name[] = "test_hostile_client";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TLoopbackRig rig;
    std::vector<std::unique_ptr<TCopy>>& copies = rig.Copies;
    const TServerStart server = rig.StartHost(120, 90, 4, 2);
    ASSERT_GT(server.Port, 0);
    ASSERT_TRUE(rig.Join(1, "HONEST"));
    TCopy& host = *copies[0];
    TCopy& member = *copies[1];
    auto round = [&] { rig.Round(); };
    auto waitFor = [&](const std::function<bool()>& condition, int ms) {
        return rig.WaitFor(condition, ms);
    };

    QProcess tool;
    // A refused joiner keeps the host from taking another for 30 s: that one goes last.
    tool.start(HOSTILE_CLIENT,
               {"127.0.0.1", QString::number(server.Port), "pw", "2", "length-1", "length4081",
                "length7fffffff", "spoof", "early", "admitted", "badpassword"});
    ASSERT_TRUE(tool.waitForStarted(5000));
    // The honest copies draw meanwhile, a point per round.
    int stroke = 0, point = 0;
    TStroke pens[2];
    // Both copies share the stroke and point counters, so they begin and end strokes together. A
    // stroke has 15 points, and after 12 strokes further calls do nothing. The largest x is 5 + 88
    // + 14 = 107 and the largest y is 5 + 56 + 9 = 70, inside the 120 by 90 canvas.
    auto draw = [&] {
        if (stroke >= 12) return;
        for (size_t c = 0; c < 2; ++c) {
            TDocSession& doc = *copies[c]->Doc();
            if (point == 0) {
                pens[c] = TestBrush(doc.FPaper.Layers->GetActiveIndex(), 0x305070u + uint32_t(c),
                                    uint8_t(stroke % BrushKindCount));
                pens[c].SetGamma(1.0f);
                BeginOwnStroke(doc, pens[c], {float(5 + 8 * stroke), 5, 1});
            } else {
                OwnStrokeTo(doc, pens[c],
                            {float(5 + 8 * stroke + point), float(5 + 4 * point + 9 * int(c)), 1});
            }
        }
        if (++point < 15) return;
        for (size_t c = 0; c < 2; ++c) EndOwnStroke(*copies[c]->Doc(), pens[c]);
        point = 0;
        ++stroke;
    };
    ASSERT_TRUE(waitFor(
        [&] {
            draw();
            return tool.state() == QProcess::NotRunning && stroke >= 12;
        },
        120000));
    // Read after the tool has ended. Skipping empty parts drops the piece behind the final
    // newline, which leaves one line per case.
    const QStringList lines =
        QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << tool.readAllStandardError().toStdString();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].contains(": closed after")) << lines[i].toStdString();
    EXPECT_EQ(lines[4], "early: open (reply status 0)");
    EXPECT_TRUE(lines[5].startsWith("admitted: open (id ")) << lines[5].toStdString();
    EXPECT_TRUE(lines[6].startsWith("badpassword: closed after")) << lines[6].toStdString();
    EXPECT_TRUE(lines[6].endsWith("(reply status -2)"));

    // Every hostile connection is gone; the honest ones run on.
    ASSERT_TRUE(waitFor(
        [&] {
            const TMySocket& socket = *host.Socket();
            // The count includes the host, so two means that just the honest member is left beside
            // it.
            if (socket.MemberCount != 2 || host.Session.Phase != npRunning) return false;
            for (int32_t i = 0; i < 2; ++i) {
                const TDocSession& doc = *copies[size_t(i)]->Doc();
                const TEventPacket& other = doc.FPackets[size_t(1 - i)];
                if (other.Stream.ReadPos != other.Stream.Size || other.StrokeOpen ||
                    copies[size_t(i)]->Session.SentBytes != doc.OwnPacket().Stream.Size ||
                    copies[size_t(i)]->Socket()->MemberDataSize(1 - i) > 0)
                    return false;
            }
            return true;
        },
        20000));
    round();
    TPaper& hostPaper = host.Doc()->FPaper;
    TPaper& memberPaper = member.Doc()->FPaper;
    ExpectSameLayerContents(hostPaper, memberPaper);
    EXPECT_EQ(CompositePixels(hostPaper), CompositePixels(memberPaper));
    EXPECT_EQ(hostPaper.Layers->GetCount(), 8);
    // Layers 4 to 7 belong to member places 2 and 3, which neither honest copy holds.
    for (int32_t layer = 4; layer < 8; ++layer)
        EXPECT_TRUE(LayerIsBlank(hostPaper, layer)) << layer;
    EXPECT_FALSE(LayerIsBlank(hostPaper, 0));
    EXPECT_FALSE(LayerIsBlank(hostPaper, 2));
    // The layers hold the honest members' events and nothing else.
    TPaper honest;
    honest.NewCanvas("NONAME", server.Width, server.Height);
    for (int32_t i = 1; i < 8; ++i) honest.Layers->AddLayer(0);
    honest.Layers->GetWorkCache().SetSlotCount(4);
    honest.SetNetState(nsNetworking);
    for (int32_t m = 0; m < 2; ++m) {
        const TEventPacket& recorded = host.Doc()->FPackets[size_t(m)];
        TEventPacket stream;
        // The bytes go into a fresh packet, so the replay starts at the first event and leaves the
        // host's own read position alone.
        stream.Stream.WriteBuf(recorded.Stream.GetData(), recorded.Stream.Size);
        TStroke brush;
        bool refresh = false;
        uint16_t code = 0;
        const TLayerRange range{2 * m, 2 * m + 1, m == 0};
        // The two streams are replayed one after the other although they were drawn together. That
        // gives equal layers because each member keeps to its own pair, 0 and 1 or 2 and 3. An
        // open stroke keeps the loop going even after the last byte is read.
        while (stream.Stream.ReadPos < stream.Stream.Size || stream.StrokeOpen)
            honest.ReplayStep(stream, brush, nullptr, refresh, code, range);
    }
    ExpectSameLayerContents(honest, hostPaper);
    for (auto& c : copies)
        ExpectSameLayerContents(*ReplayLogOffline(c->Doc()->FSessionLog), c->Doc()->FPaper);
    copies.clear();
    QCoreApplication::processEvents();
}
