/*
 * Checks that an edit made through a document session can be rebuilt from its recorded bytes
 * alone. The table test runs each edit on one prepared paper, compares the bytes, repaint box and
 * pixels, then replays the recorder into a second paper prepared the same way and compares the
 * layers. The other tests put a session into a state where edits are refused and check that
 * neither recorders nor layers change. The eyedropper stands apart: it reads a colour into the
 * brush, records nothing and follows its own rules about when it may run.
 */
#include "app/core/DocSession.h"

#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "platform/FakePaintTarget.h"

#include "SameLayers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int32_t W = 48;
constexpr int32_t H = 44;
constexpr uint32_t Colour = 0x123456;

// Two layers over white paper, each with something to erase; layer 1 active.
void Prepare(TPaper& paper) {
    // Both papers of a comparison must start from exactly these steps, because a packet holds only
    // the edits and not the picture they were made on.
    paper.NewCanvas("NONAME", W, H);
    paper.Layers->FillRect(0, 0, 0, W, H / 2, 0xFF8000);
    paper.Layers->AddLayer(ModeMultiply);
    paper.Layers->FillRect(1, 4, 4, 36, 36, 0x4060A0);
    paper.Layers->SetActive(1);
    // The eyedropper reads the composite, which has to be rebuilt after the layers were filled
    // directly.
    paper.Recomposite();
}

TStroke Pen() {
    TStroke s;
    s.SetKind(bkPen);
    // Differs from Colour and from both layer fills, so a stroke or a picked colour cannot be
    // mistaken for what was there before.
    s.SetColor(0x2040C0);
    s.SetWidth(3.0f);
    s.SetMin(50.0f);
    s.SetGamma(1.0f);
    s.SetIfSize(1);
    return s;
}

// Replays the packet into the document with the engine's replay step until
// every byte is consumed.
void ReplayAll(TPaper& paper, TEventPacket& packet) {
    // A fresh brush on purpose: what the replay needs to know about the pen has to come out of the
    // packet.
    TStroke brush;
    bool refresh = false;
    uint16_t code = 0;
    // The call limit ends the loop if a step stops consuming bytes; the check after it then fails
    // instead of the test hanging.
    for (int calls = 0; packet.Stream.ReadPos < packet.Stream.Size && calls < 10000; ++calls) {
        // A failed ASSERT returns from this helper only, so the calling test still goes on to
        // compare the layers.
        ASSERT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code));
        if (refresh) paper.Recomposite();
    }
    EXPECT_EQ(packet.Stream.ReadPos, packet.Stream.Size);
    EXPECT_FALSE(packet.StrokeOpen);
}

Bytes S16(int32_t v) {
    // Low byte first, as in the packets: -3 gives FD FF. The cast to unsigned makes the shift of a
    // negative value well defined.
    return {uint8_t(v), uint8_t(uint32_t(v) >> 8)};
}

struct Edit {
    std::string name;
    // Runs the commands on the session; false when one was refused.
    std::function<bool(TDocSession&, TStroke&)> run;
    Bytes bytes;              // the own recorder afterwards; empty: not checked here
    // Empty for commands that report no box, which is different from a box of size zero.
    std::optional<TRect> box; // what the last command gives to repaint
    // The default does nothing, so a table entry may leave the check out.
    std::function<void(const TDocSession&)> check = [](const TDocSession&) {};
};

// Carries the box out of an edit's run function, which can return only a bool. It outlives each
// table entry, so an entry that gives no box must reset it or the previous one would be compared.
std::optional<TRect> LastBox;

// An edit returns no box when it is refused, so having a value also means that it was carried out.
bool Keep(const std::optional<TRect>& r) {
    LastBox = r;
    return r.has_value();
}

const std::vector<TPoint> Triangle = {{10, 10}, {20, 10}, {15, 30}};

// Drops the alpha byte so that results compare directly with 24-bit colours.
uint32_t Pixel(const TDocSession& s, int32_t layer, int32_t x, int32_t y) {
    return s.FPaper.Layers->GetLayer(layer)->Image.GetPixel(x, y) & 0xFFFFFF;
}

std::vector<Edit> Edits() {
    // After the three leading bytes come x 10, y 20, width 20 and height 20, each 16 bits with the
    // low byte first, then the colour from its high byte down. Both drag directions must give
    // these same bytes, so the corners are put in order before recording.
    const Bytes rectFill = {0x28, 0x01, 0x01, 0x0A, 0x00, 0x14, 0x00,
                            0x14, 0x00, 0x14, 0x00, 0x12, 0x34, 0x56};
    const Bytes rectErase = {0x27, 0x01, 0x01, 0x0A, 0x00, 0x14, 0x00, 0x14, 0x00, 0x14, 0x00};
    // The number of points as 16 bits, then x and y of each point.
    const Bytes triangle = {0x03, 0x00, 0x0A, 0x00, 0x0A, 0x00, 0x14,
                            0x00, 0x0A, 0x00, 0x0F, 0x00, 0x1E, 0x00};
    // The repaint box is the edited area with 2 pixels added on each side: 10 - 2, 20 - 2, and 20
    // + 4 both ways.
    const TRect rectBox{8, 18, 24, 24};
    return {
        {"rectangle fill dragged up and left",
         [](TDocSession& s, TStroke&) { return Keep(s.FillRect(30, 40, 10, 20, Colour)); },
         rectFill, rectBox,
         [](const TDocSession& s) {
             EXPECT_EQ(Pixel(s, 1, 10, 20), Colour);
             EXPECT_EQ(Pixel(s, 1, 29, 39), Colour);
             // The right and bottom edges do not belong to the rectangle; (29, 39) is its last
             // pixel.
             EXPECT_NE(Pixel(s, 1, 30, 40), Colour);
         }},
        {"rectangle fill dragged down and right",
         [](TDocSession& s, TStroke&) { return Keep(s.FillRect(10, 20, 30, 40, Colour)); },
         rectFill, rectBox},
        {"rectangle erase dragged up and left",
         [](TDocSession& s, TStroke&) { return Keep(s.EraseRect(30, 40, 10, 20)); }, rectErase,
         rectBox, [](const TDocSession& s) { EXPECT_EQ(Pixel(s, 1, 10, 20), 0xFFFFFFu); }},
        {"rectangle erase dragged down and left",
         [](TDocSession& s, TStroke&) { return Keep(s.EraseRect(30, 20, 10, 40)); }, rectErase,
         rectBox},
        {"rectangle of width 0",
         [](TDocSession& s, TStroke&) { return Keep(s.FillRect(12, 30, 12, 5, Colour)); },
         {0x28, 0x01, 0x01, 0x0C, 0x00, 0x05, 0x00, 0x00, 0x00, 0x19, 0x00, 0x12, 0x34, 0x56},
         TRect{10, 3, 4, 29},
         [](const TDocSession& s) {
             // A rectangle without area changes no pixel but is still recorded and still takes an
             // undo entry.
             EXPECT_EQ(s.FPaper.Layers->GetLayer(1)->GetUndoCount(), 1);
             EXPECT_NE(Pixel(s, 1, 12, 10), Colour);
         }},
        {"rectangle colour without alpha",
         [](TDocSession& s, TStroke&) { return Keep(s.FillRect(1, 2, 3, 4, 0xFF123456)); },
         {0x28, 0x01, 0x01, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x02, 0x00, 0x12, 0x34, 0x56},
         TRect{-1, 0, 6, 6}},
        {"rectangle corners far off the canvas",
         [](TDocSession& s, TStroke&) { return Keep(s.FillRect(-20000, 5, 40000, 9, Colour)); },
         Cat({{0x28, 0x01, 0x01}, S16(-16383), S16(5), S16(32766), S16(4), {0x12, 0x34, 0x56}}),
         TRect{-16385, 3, 32770, 8},
         [](const TDocSession& s) {
             // The corners were limited to -16383 and 16383, so the width of 32766 still fits a
             // signed 16-bit field. The part on the canvas is filled as if nothing had been cut.
             EXPECT_EQ(Pixel(s, 1, 0, 6), Colour);
             EXPECT_EQ(Pixel(s, 1, W - 1, 8), Colour);
         }},
        {"polygon fill",
         [](TDocSession& s, TStroke&) { return Keep(s.FillPolygon(Triangle.data(), 3, Colour)); },
         Cat({{0x30, 0x01, 0x01, 0x12, 0x34, 0x56}, triangle}), TRect{8, 8, 14, 24},
         [](const TDocSession& s) { EXPECT_EQ(Pixel(s, 1, 15, 15), Colour); }},
        {"polygon erase",
         [](TDocSession& s, TStroke&) { return Keep(s.ErasePolygon(Triangle.data(), 3)); },
         Cat({{0x29, 0x01, 0x01}, triangle}), TRect{8, 8, 14, 24},
         [](const TDocSession& s) { EXPECT_NE(Pixel(s, 1, 15, 15), 0x4060A0u); }},
        {"polygon with a point beyond the 16-bit range",
         [](TDocSession& s, TStroke&) {
             // Each coordinate is limited on its own, so 50000 becomes 32767 while the other
             // points stay. The box follows the limited points: 32767 - 2 + 4 = 32769 wide.
             const TPoint far[] = {{2, 2}, {50000, 2}, {2, 40}};
             return Keep(s.FillPolygon(far, 3, Colour));
         },
         Cat({{0x30, 0x01, 0x01, 0x12, 0x34, 0x56, 0x03, 0x00},
              S16(2),
              S16(2),
              S16(32767),
              S16(2),
              S16(2),
              S16(40)}),
         TRect{0, 0, 32769, 42}},
        {"line",
         [](TDocSession& s, TStroke& brush) {
             // DrawLine reports only success, so the box of the entry before has to be cleared
             // here.
             LastBox.reset();
             return s.DrawLine(brush, nullptr, 5, 6, 30, 25);
         },
         {},
         std::nullopt,
         [](const TDocSession& s) {
             const Bytes b = Content(s.FPackets[0]);
             // The pen's settings make up most of the packet, so only its size, its first three
             // bytes and the two end points in the last 8 bytes are compared.
             ASSERT_EQ(b.size(), 2u + BrushHeaderSize + 2 + 8);
             EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{0x31, 0x01, 0x01}));
             EXPECT_EQ(Bytes(b.end() - 8, b.end()), Cat({S16(5), S16(6), S16(30), S16(25)}));
             EXPECT_EQ(s.FPaper.Layers->GetLayer(1)->GetUndoCount(), 1);
             // A line is a whole stroke in one call; left open, it would block the edits that
             // follow.
             EXPECT_FALSE(s.FPaper.AnyStrokeOpen());
         }},
        {"line beyond the 16-bit range",
         [](TDocSession& s, TStroke& brush) {
             LastBox.reset();
             return s.DrawLine(brush, nullptr, 20, 20, 40000, -40000);
         },
         {},
         std::nullopt,
         [](const TDocSession& s) {
             const Bytes b = Content(s.FPackets[0]);
             EXPECT_EQ(Bytes(b.end() - 8, b.end()),
                       Cat({S16(20), S16(20), S16(32767), S16(-32768)}));
         }},
        {"layer move",
         [](TDocSession& s, TStroke&) { return Keep(s.OffsetLayer(-3, 2)); },
         {0x26, 0x01, 0x01, 0xFD, 0xFF, 0x02, 0x00},
         TRect{0, 0, W, H},
         [](const TDocSession& s) {
             // This pixel was the fill's top left corner at (4, 4), moved by (-3, 2).
             EXPECT_EQ(Pixel(s, 1, 1, 6), 0x4060A0u);
             EXPECT_EQ(s.FPaper.Layers->GetLayer(1)->GetUndoCount(), 1);
         }},
        {"layer move beyond the 16-bit range",
         [](TDocSession& s, TStroke&) { return Keep(s.OffsetLayer(70000, -70000)); },
         Cat({{0x26, 0x01, 0x01}, S16(32767), S16(-32768)}), TRect{0, 0, W, H}},
        {"undo with an entry",
         [](TDocSession& s, TStroke&) {
             // Only the undo goes through Keep, so the expected box is the undo's. It is the exact
             // rectangle, without the 2 pixels around it that the fill reports.
             return s.FillRect(10, 20, 30, 40, Colour) && Keep(s.UndoActiveLayer());
         },
         Cat({rectFill, {0x10, 0x01, 0x01}}), TRect{10, 20, 20, 20},
         [](const TDocSession& s) {
             EXPECT_EQ(Pixel(s, 1, 10, 20), 0x4060A0u);
             EXPECT_EQ(s.FPaper.Layers->GetLayer(1)->GetUndoCount(), 0);
         }},
        {"undo without an entry",
         [](TDocSession& s, TStroke&) { return Keep(s.UndoActiveLayer()); },
         {0x10, 0x01, 0x01},
         TRect{}},
        {"eyedropper on the composite",
         [](TDocSession& s, TStroke& brush) {
             LastBox.reset();
             // At (2, 2) layer 1 is still white, and multiplying by white leaves the orange of
             // layer 0. The active layer alone gives white there, which tells the two modes apart.
             return s.PickColor(brush, 2, 2, false) && brush.Color == 0xFF8000;
         },
         {},
         std::nullopt,
         [](const TDocSession& s) { EXPECT_EQ(s.FPackets[0].Stream.Size, 0); }},
        {"eyedropper on the active layer",
         [](TDocSession& s, TStroke& brush) {
             LastBox.reset();
             return s.PickColor(brush, 2, 2, true) && brush.Color == 0xFFFFFF;
         },
         {},
         std::nullopt,
         [](const TDocSession& s) { EXPECT_EQ(s.FPackets[0].Stream.Size, 0); }},
    };
}

} // namespace

TEST(DocSession, RecordedEditsReplayToTheSameLayers) {
    for (const Edit& e : Edits()) {
        SCOPED_TRACE(e.name);
        TDocSession a;
        Prepare(a.FPaper);
        TStroke brush = Pen();
        ASSERT_TRUE(e.run(a, brush));
        // Empty bytes mean that the entry looks at the recorder in its own check.
        if (!e.bytes.empty()) {
            EXPECT_EQ(Content(a.FPackets[0]), e.bytes);
        }
        EXPECT_EQ(LastBox, e.box);
        e.check(a);
        // A new session records as member 0, so the remaining recorders must stay empty.
        for (int32_t i = 1; i < RecorderCount; ++i) EXPECT_EQ(a.FPackets[i].Stream.Size, 0);

        TPaper b;
        Prepare(b);
        ReplayAll(b, a.FPackets[0]);
        ExpectSameLayers(a.FPaper, b);
    }
}

namespace {

// Every recorded edit; true when it was carried out.
std::vector<std::pair<std::string, std::function<bool(TDocSession&, TStroke&)>>> Commands() {
    // The arguments would be accepted on a prepared paper, so a refusal can come only from the
    // session's state. The eyedropper is left out because it records nothing.
    return {
        {"fill rect",
         [](TDocSession& s, TStroke&) { return s.FillRect(1, 1, 9, 9, Colour).has_value(); }},
        {"erase rect",
         [](TDocSession& s, TStroke&) { return s.EraseRect(1, 1, 9, 9).has_value(); }},
        {"fill polygon",
         [](TDocSession& s, TStroke&) {
             return s.FillPolygon(Triangle.data(), 3, Colour).has_value();
         }},
        {"erase polygon",
         [](TDocSession& s, TStroke&) { return s.ErasePolygon(Triangle.data(), 3).has_value(); }},
        {"line", [](TDocSession& s, TStroke& b) { return s.DrawLine(b, nullptr, 1, 1, 20, 20); }},
        {"layer move", [](TDocSession& s, TStroke&) { return s.OffsetLayer(4, 4).has_value(); }},
        {"undo", [](TDocSession& s, TStroke&) { return s.UndoActiveLayer().has_value(); }},
    };
}

// Runs every command on a prepared session put in a state by block; each must
// be refused and leave the recorders and the layers untouched.
void ExpectAllRefused(const std::function<void(TDocSession&)>& block) {
    for (const auto& [name, run] : Commands()) {
        SCOPED_TRACE(name);
        // A fresh session for each command, so that one wrongly carried out cannot affect the
        // next.
        TDocSession s;
        Prepare(s.FPaper);
        s.FPaper.Layers->PushUndoRect(1, 0, 0, 10, 10); // something an undo could restore
        block(s);
        EXPECT_FALSE(s.MayRecordEdit());
        // Taken after block has run, because block may itself write to a recorder, as an opened
        // stroke or an end mark can.
        std::vector<Bytes> before;
        for (const TEventPacket& p : s.FPackets) before.push_back(Content(p));
        TStroke brush = Pen();
        EXPECT_FALSE(run(s, brush));
        for (int32_t i = 0; i < RecorderCount; ++i)
            EXPECT_EQ(Content(s.FPackets[std::size_t(i)]), before[std::size_t(i)]);
        TPaper untouched;
        Prepare(untouched);
        // The same undo entry as above, since the two papers have to match in every step except
        // the refused command.
        untouched.Layers->PushUndoRect(1, 0, 0, 10, 10);
        ExpectSameLayers(s.FPaper, untouched);
    }
}

} // namespace

TEST(DocSession, AWindowThatReplaysRecordsNothing) {
    ExpectAllRefused([](TDocSession& s) { s.FReplaying = true; });
}

TEST(DocSession, AnOpenStrokeInTheOwnRecorderBlocksEveryEdit) {
    ExpectAllRefused([](TDocSession& s) { s.OwnPacket().BeginStroke(Pen(), 5, 5, 1); });
}

TEST(DocSession, AHeldEndMarkBlocksEveryEdit) {
    ExpectAllRefused([](TDocSession& s) { s.OwnPacket().AddEndMark(); });
}

TEST(DocSession, AMemberIndexWithoutARecorderBlocksEveryEdit) {
    // Valid indexes run from 0 to RecorderCount - 1, so this is the first one past the end; the
    // next call tries the one before the start.
    ExpectAllRefused([](TDocSession& s) { s.FPaper.SetMemberIndex(RecorderCount); });
    ExpectAllRefused([](TDocSession& s) { s.FPaper.SetMemberIndex(-1); });
}

TEST(DocSession, NothingIsRecordedWithoutACanvas) {
    TDocSession s;
    TStroke brush = Pen();
    // No canvas was created, so there is nothing to edit; the eyedropper below must refuse as
    // well.
    EXPECT_FALSE(s.MayRecordEdit());
    for (const auto& [name, run] : Commands()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(run(s, brush));
    }
    EXPECT_FALSE(s.PickColor(brush, 0, 0, false));
    EXPECT_EQ(s.FPackets[0].Stream.Size, 0);
}

TEST(DocSession, AStrokeOfAnotherMemberBlocksNothing) {
    TDocSession s;
    Prepare(s.FPaper);
    s.FPaper.SetNetState(nsNetworking);
    s.FPaper.SetMemberIndex(2);
    // The stroke is left open in recorder 0 while this session owns recorder 2. Only the session's
    // own recorder decides whether it may edit.
    s.FPackets[0].BeginStroke(Pen(), 1, 1, 1);
    EXPECT_TRUE(s.MayRecordEdit());
    EXPECT_EQ(&s.OwnPacket(), &s.FPackets[2]);
    // There is nothing to undo here, yet the command succeeds and is recorded, which shows which
    // recorder was used.
    ASSERT_TRUE(s.UndoActiveLayer().has_value());
    EXPECT_EQ(Content(s.FPackets[2]), (Bytes{0x10, 0x01, 0x01}));
    EXPECT_EQ(s.FPackets[1].Stream.Size, 0);
    EXPECT_EQ(s.FPackets[3].Stream.Size, 0);
}

TEST(DocSession, APolygonNeedsThreePoints) {
    TDocSession s;
    Prepare(s.FPaper);
    // Too few points and a null pointer are both turned down before anything is recorded or an
    // undo entry is made.
    EXPECT_FALSE(s.FillPolygon(Triangle.data(), 2, Colour).has_value());
    EXPECT_FALSE(s.ErasePolygon(Triangle.data(), 0).has_value());
    EXPECT_FALSE(s.FillPolygon(nullptr, 3, Colour).has_value());
    EXPECT_EQ(s.FPackets[0].Stream.Size, 0);
    EXPECT_EQ(s.FPaper.Layers->GetLayer(1)->GetUndoCount(), 0);
}

TEST(DocSession, TheEyedropperMasksTheAlphaAndKeepsAnEqualColour) {
    TDocSession s;
    Prepare(s.FPaper);
    ASSERT_EQ(s.FPaper.Composite.GetPixel(2, 2) >> 24, 0xFFu);
    TStroke brush = Pen();
    brush.SetColor(0xFF8000);
    brush.SetModified(0);
    // False here means no change, not a refusal. The composite's pixel carries alpha FF, so
    // without the mask it would not equal the brush colour.
    EXPECT_FALSE(s.PickColor(brush, 2, 2, false));
    EXPECT_EQ(brush.Modified, 0);
    EXPECT_TRUE(s.PickColor(brush, 10, 10, false));
    EXPECT_EQ(brush.Color, s.FPaper.Composite.GetPixel(10, 10) & 0xFFFFFFu);
}

TEST(DocSession, TheEyedropperWithCtrlTakesTheActiveLayerEvenHidden) {
    TDocSession s;
    Prepare(s.FPaper);
    s.FPaper.Layers->SetVisible(1, 0);
    // Brings the composite up to date with the hidden layer, so the two picks below read different
    // colours at the same point.
    s.FPaper.Recomposite();
    TStroke brush = Pen();
    ASSERT_TRUE(s.PickColor(brush, 10, 10, true));
    EXPECT_EQ(brush.Color, 0x4060A0u);
    ASSERT_TRUE(s.PickColor(brush, 10, 10, false));
    EXPECT_EQ(brush.Color, 0xFF8000u);
}

TEST(DocSession, TheEyedropperWorksWhileReplayingButNotInAStroke) {
    TDocSession s;
    Prepare(s.FPaper);
    TStroke brush = Pen();
    // Replaying blocks edits because they would be recorded; picking a colour writes nothing to a
    // recorder.
    s.FReplaying = true;
    EXPECT_TRUE(s.PickColor(brush, 2, 2, false));
    s.FReplaying = false;
    s.OwnPacket().BeginStroke(Pen(), 5, 5, 1);
    EXPECT_FALSE(s.PickColor(brush, 10, 10, false));
    // Still the colour from the first pick, so the refused one left the brush alone.
    EXPECT_EQ(brush.Color, 0xFF8000u);
}
