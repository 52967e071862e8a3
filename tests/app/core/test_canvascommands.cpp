/*
 * Tests the session commands that create a canvas, change its size or change its resolution. Each
 * accepted command must do two things that agree: change the paper, and append an event to the
 * recorder from which a replay rebuilds the same layers. Refused commands must leave both alone.
 * Most tests start from Prepare and then compare the recorded bytes, the paper's size or the
 * replayed layers.
 */
#include "app/core/DocSession.h"

#include "engine/EventPacket.h"
#include "engine/Paper.h"

#include "ReplayRecord.h"
#include "SameLayers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace velmora;
using namespace velmora::test;

namespace {

// A 480 x 320 canvas made through the session, with a recorded rectangle on
// its layer and an undo entry.
void Prepare(TDocSession& s) {
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_TRUE(s.NewCanvas(480, 320));
    ASSERT_TRUE(s.FillRect(10, 20, 200, 120, 0x336699).has_value());
    // The later checks that undo is gone would prove nothing unless an entry existed first.
    ASSERT_TRUE(s.FPaper.Layers->CanUndo(0));
}

const Bytes NewCanvas480 = {0x00, 0x02, 0xE0, 0x01, 0x40, 0x01};

// The offset must not exceed the content's length. Callers take it from the same packet's size
// before running a command, so the result is what that command added.
Bytes Tail(const TEventPacket& p, std::size_t from) {
    const Bytes all = Content(p);
    return Bytes(all.begin() + std::ptrdiff_t(from), all.end());
}

bool AnyUndo(const TPaper& paper) {
    // GetLastIndex is itself a valid layer, hence the inclusive bound.
    for (int32_t i = 0; i <= paper.Layers->GetLastIndex(); ++i)
        if (paper.Layers->CanUndo(i)) return true;
    return false;
}

TEST(CanvasCommands, NewCanvasRecordsItsSizeFirst) {
    TDocSession s;
    ASSERT_TRUE(s.NewCanvas(800, 600));
    // The sides are stored low byte first: 0x20, 0x03 is 0x0320 = 800 and 0x58, 0x02 is 0x0258 =
    // 600.
    EXPECT_EQ(Content(s.FPackets[0]), (Bytes{0x00, 0x02, 0x20, 0x03, 0x58, 0x02}));
    EXPECT_EQ(s.FPaper.GetWidth(), 800);
    EXPECT_EQ(s.FPaper.GetHeight(), 600);
    EXPECT_EQ(s.FPaper.Name, "NONAME");
    TPaper replayed;
    ReplayRecord(s.FPackets[0], replayed);
    ExpectSameLayers(s.FPaper, replayed);
}

TEST(CanvasCommands, NewCanvasSidesKeptInRange) {
    TDocSession s;
    ASSERT_TRUE(s.NewCanvas(0, 9000));
    // The record holds the bounded sides, not the requested ones: 0 becomes 1, and 9000 becomes
    // 5000 = 0x1388, stored as 0x88, 0x13. A replay then needs no correction to match.
    EXPECT_EQ(Content(s.FPackets[0]), (Bytes{0x00, 0x02, 0x01, 0x00, 0x88, 0x13}));
    EXPECT_EQ(s.FPaper.GetWidth(), 1);
    EXPECT_EQ(s.FPaper.GetHeight(), 5000);
}

TEST(CanvasCommands, NewCanvasOnlyForASessionWithoutOne) {
    TDocSession has;
    ASSERT_TRUE(has.NewCanvas(20, 20));
    EXPECT_FALSE(has.NewCanvas(30, 30));
    EXPECT_EQ(has.FPaper.GetWidth(), 20);
    // Still the six bytes of the first call, so the refused one added nothing.
    EXPECT_EQ(has.FPackets[0].Stream.Size, 6);

    TDocSession replaying;
    replaying.FReplaying = true;
    EXPECT_FALSE(replaying.NewCanvas(20, 20));
    EXPECT_FALSE(replaying.FPaper.HasCanvas());
    EXPECT_EQ(replaying.FPackets[0].Stream.Size, 0);
}

TEST(CanvasCommands, SizeRecordsItsEventThenTheUndoReset) {
    TDocSession s;
    Prepare(s);
    const std::size_t before = std::size_t(s.FPackets[0].Stream.Size);
    ASSERT_TRUE(s.ChangeCanvasSize(800, 600, 4));
    // The new size is followed by the anchor, 4, and then the two bytes of the undo reset. That
    // order matters to a replay, which runs the events as recorded.
    EXPECT_EQ(Tail(s.FPackets[0], before),
              (Bytes{0x02, 0x02, 0x20, 0x03, 0x58, 0x02, 0x04, 0x06, 0x02}));
    EXPECT_EQ(s.FPaper.GetWidth(), 800);
    EXPECT_EQ(s.FPaper.GetHeight(), 600);
    EXPECT_FALSE(AnyUndo(s.FPaper));
    // The old picture sits in the middle: (400 - 240, 300 - 160).
    EXPECT_EQ(s.FPaper.Layers->GetImage(0)->GetPixel(160 + 10, 140 + 20) & 0xFFFFFF, 0x336699u);
}

TEST(CanvasCommands, ResolutionRecordsItsEventThenTheUndoReset) {
    TDocSession s;
    Prepare(s);
    const std::size_t before = std::size_t(s.FPackets[0].Stream.Size);
    ASSERT_TRUE(s.ChangeResolution(240, 160));
    // Here 240 is 0xF0, 0x00 and 160 is 0xA0, 0x00. No anchor is recorded, since the whole picture
    // is scaled; the same undo reset closes the record.
    EXPECT_EQ(Tail(s.FPackets[0], before), (Bytes{0x03, 0x02, 0xF0, 0x00, 0xA0, 0x00, 0x06, 0x02}));
    EXPECT_EQ(s.FPaper.GetWidth(), 240);
    EXPECT_FALSE(AnyUndo(s.FPaper));
}

// Width and Height are the sizes expected after Run, which differ from those asked for when a side
// is bounded.
struct TReplayCase {
    const char* Name;
    std::function<bool(TDocSession&)> Run;
    int32_t Width, Height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; otherwise a failure prints the raw bytes of the struct.
void PrintTo(const TReplayCase& c, std::ostream* os) {
    *os << c.Name;
}

class CanvasReplay : public testing::TestWithParam<TReplayCase> {};

// Whatever the command is given, its record replays into the same layers.
TEST_P(CanvasReplay, GivesTheSameLayers) {
    TDocSession s;
    Prepare(s);
    ASSERT_TRUE(GetParam().Run(s));
    EXPECT_EQ(s.FPaper.GetWidth(), GetParam().Width);
    EXPECT_EQ(s.FPaper.GetHeight(), GetParam().Height);
    TPaper replayed;
    // The record holds the canvas, the rectangle and the command, so the replay starts from an
    // empty paper.
    ReplayRecord(s.FPackets[0], replayed);
    ExpectSameLayers(s.FPaper, replayed);
}

// The two TooLarge cases and ResolutionZero ask for sides outside 1 to 5000: 6000 by 0 must end as
// 5000 by 1. The last argument names the tests, so the names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Commands, CanvasReplay,
    testing::Values(
        TReplayCase{"SizeCentre", [](TDocSession& s) { return s.ChangeCanvasSize(800, 600, 4); },
                    800, 600},
        TReplayCase{"SizeBottomRightShrink",
                    [](TDocSession& s) { return s.ChangeCanvasSize(101, 77, 8); }, 101, 77},
        TReplayCase{"SizeTooLarge", [](TDocSession& s) { return s.ChangeCanvasSize(6000, 0, 2); },
                    5000, 1},
        TReplayCase{"Resolution", [](TDocSession& s) { return s.ChangeResolution(123, 45); }, 123,
                    45},
        TReplayCase{"ResolutionZero", [](TDocSession& s) { return s.ChangeResolution(0, 0); }, 1,
                    1},
        TReplayCase{"ResolutionTooLarge",
                    [](TDocSession& s) { return s.ChangeResolution(10, 8000); }, 10, 5000}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TRefusal {
    const char* Name;
    std::function<void(TDocSession&)> Setup;
};

void PrintTo(const TRefusal& c, std::ostream* os) {
    *os << c.Name;
}

class CanvasRefusal : public testing::TestWithParam<TRefusal> {};

TEST_P(CanvasRefusal, NothingRecordedOrChanged) {
    TDocSession s;
    Prepare(s);
    GetParam().Setup(s);
    // Taken after Setup, because a setup such as the open stroke may itself write to the recorder.
    const Bytes before = Content(s.FPackets[0]);
    EXPECT_FALSE(s.MayChangeCanvas());
    EXPECT_FALSE(s.ChangeCanvasSize(800, 600, 4));
    EXPECT_FALSE(s.ChangeResolution(100, 100));
    EXPECT_EQ(Content(s.FPackets[0]), before);
    EXPECT_EQ(s.FPaper.GetWidth(), 480);
    EXPECT_EQ(s.FPaper.GetHeight(), 320);
}

// Each case sets up one obstacle on a session that would otherwise accept both commands, so a
// failure points to the guard concerned.
INSTANTIATE_TEST_SUITE_P(
    Guards, CanvasRefusal,
    testing::Values(TRefusal{"Replaying", [](TDocSession& s) { s.FReplaying = true; }},
                    TRefusal{"Networked",
                             [](TDocSession& s) { s.FPaper.SetNetState(nsNetworking); }},
                    TRefusal{"OwnStrokeOpen",
                             [](TDocSession& s) {
                                 // The stroke is begun and not ended, so it is still open when the
                                 // commands are tried.
                                 TStroke pen;
                                 pen.SetKind(bkPen);
                                 s.FPackets[0].BeginStroke(pen, 5, 5, 1);
                             }},
                    TRefusal{"MemberIndexOutside",
                             [](TDocSession& s) { s.FPaper.SetMemberIndex(RecorderCount); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CanvasCommands, AnchorOutsideTheNineRefused) {
    TDocSession s;
    Prepare(s);
    const Bytes before = Content(s.FPackets[0]);
    // Anchors run from 0 to 8. One outside is refused, unlike a side, which is bounded.
    EXPECT_FALSE(s.ChangeCanvasSize(800, 600, 9));
    EXPECT_FALSE(s.ChangeCanvasSize(800, 600, -1));
    EXPECT_EQ(Content(s.FPackets[0]), before);
}

TEST(CanvasCommands, NoCanvasNoChange) {
    TDocSession s;
    EXPECT_FALSE(s.MayChangeCanvas());
    EXPECT_FALSE(s.ChangeCanvasSize(10, 10, 4));
    EXPECT_FALSE(s.ChangeResolution(10, 10));
    EXPECT_EQ(s.FPackets[0].Stream.Size, 0);
}

} // namespace
