/*
 * Checks the layer list from its plain helpers up to mouse drags on a whole list. The fixture's
 * list draws the active document's layers on its own canvas and passes the result to a fake face,
 * and a refresh asked of the host comes back as a redraw. Mouse calls change the layers and record
 * events in the session's packet, so tests compare pixels, layer values and recorded bytes. A drag
 * lasts from ButtonDown to ButtonUp or CancelDrags and belongs to the document it began in. The
 * last tests use the recording edits without a list.
 */
#include "app/core/LayerList.h"

#include "app/core/FakeMessageBoxes.h"
#include "app/core/Localize.h"
#include "app/core/SettingsSchema.h"
#include "platform/FakeClock.h"
#include "platform/FakePaintTarget.h"
#include "platform/FakeSettings.h"

#include "FakePanel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace velmora;
using namespace velmora::test;

namespace {

// Rows are 50 high with the highest layer on top, and a hit gives layer, x and the y inside the
// row. With scroll 25 and y 124 the content y is 149, so it is the third row, layer 0, at 49.
TEST(LayerListHits, RowsFromTheTopLayerDown) {
    struct Case {
        int32_t scroll, y;
        TLayerHit hit;
    };
    const Case cases[] = {
        {0, 0, {2, 7, 0}},    {0, 49, {2, 7, 49}}, {0, 50, {1, 7, 0}},
        {0, 149, {0, 7, 49}}, {0, 150, {}},        {0, -1, {}},
        {25, 0, {2, 7, 25}},  {25, 125, {}},       {25, 124, {0, 7, 49}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scroll " << c.scroll << " y " << c.y);
        EXPECT_EQ(LayerHitTest(3, c.scroll, 7, c.y), c.hit);
    }
}

// The values fit (x - 116) * 255 / 50 cut to whole numbers: 141 gives 127 and 164 gives 244. At
// 165 that would be 249, so the end of the ramp has to be set to 255. The marker goes back with
// 114 + opacity * 50 / 255.
TEST(LayerOpacity, FromTheCursorAndToTheMarker) {
    const std::pair<int32_t, int32_t> fromX[] = {{100, 0},   {116, 0},   {141, 127},
                                                 {164, 244}, {165, 255}, {200, 255}};
    for (const auto& [x, opacity] : fromX) EXPECT_EQ(OpacityFromX(x), opacity) << x;
    const std::pair<int32_t, int32_t> marker[] = {{0, 114}, {128, 139}, {255, 164}};
    for (const auto& [opacity, x] : marker) EXPECT_EQ(OpacityMarkerX(uint8_t(opacity)), x);
}

TEST(LayerRowTemplate, FaceBorderAndRamp) {
    TTC t;
    MakeRowTemplate(t);
    // The template covers the row from x 50 on, hence the - 50 in the checks below: row x 115 is
    // template column 65.
    ASSERT_EQ(t.Width, 125);
    ASSERT_EQ(t.Height, 50);
    constexpr uint32_t Black = 0xFF000000;
    EXPECT_EQ(t.GetPixel(0, 20), Black);
    EXPECT_EQ(t.GetPixel(124, 20), Black);
    EXPECT_EQ(t.GetPixel(30, 0), Black);
    EXPECT_EQ(t.GetPixel(30, 49), Black);
    EXPECT_EQ(t.GetPixel(30, 20), RowFaceColor);
    // Row x 115 is clear, row x 165 solid black from y 15 to 29.
    EXPECT_EQ(t.GetPixel(115 - 50, 20), RowFaceColor);
    EXPECT_EQ(t.GetPixel(165 - 50, 15), Black);
    EXPECT_EQ(t.GetPixel(165 - 50, 29), Black);
    EXPECT_EQ(t.GetPixel(165 - 50, 30), RowFaceColor);
    EXPECT_EQ(t.GetPixel(165 - 50, 14), RowFaceColor);
    // Halfway: half strength, 20 pixels high.
    const uint32_t mid = t.GetPixel(140 - 50, 34);
    // Only a range is checked, so the exact blend may change as long as the middle lies between
    // black and the face colour.
    EXPECT_LT(mid & 0xFF, RowFaceColor & 0xFF);
    EXPECT_GT(mid & 0xFF, 0u);
    EXPECT_EQ(t.GetPixel(140 - 50, 35), RowFaceColor);
}

TEST(LayerIcons, FiveDistinctOpaquePictures) {
    const TLayerIcons icons = MakeLayerIcons();
    std::set<std::vector<uint32_t>> distinct;
    for (const TTC& icon : icons) {
        ASSERT_EQ(icon.Width, LayerIconWidth);
        ASSERT_EQ(icon.Height, LayerRowHeight);
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < icon.Height; ++y)
            for (int32_t x = 0; x < icon.Width; ++x) {
                EXPECT_EQ(icon.GetPixel(x, y) >> 24, 0xFFu);
                pixels.push_back(icon.GetPixel(x, y));
            }
        // Equal pictures would fall together in the set and make it smaller than the number of
        // icons.
        distinct.insert(pixels);
    }
    EXPECT_EQ(distinct.size(), icons.size());
}

TEST(LayerTexts, CaptionAndStatus) {
    TLocalize texts;
    texts.ApplyLanguage(LangEnglish);
    // Sizes are cut down to whole kilobytes, so 6143 bytes show as 5.
    EXPECT_EQ(LayerMemoryCaption(texts, 5 * 1024 + 1023), "Layer/ used memory 5KB");
    EXPECT_EQ(LayerStatusText(2047, 1024), "Layer: 1[KB] / Undo: 1[KB]");
}

TEST(LayerPlace, DefaultAtTheBottomLeftThenStoredValues) {
    TFakeSettings raw;
    TSettingsStore store(raw);
    // 831 is the given height of 1000 less the window's 169.
    EXPECT_EQ(ReadLayerPlace(store, 1000), (TWindowPlace{0, 831, 210, 169}));
    WriteLayerPlace(store, {12, 34, 300, 90});
    // The width is fixed and the height has its minimum.
    EXPECT_EQ(ReadLayerPlace(store, 1000), (TWindowPlace{12, 34, 210, 120}));
}

// Stands in for the window around the list. It keeps each scroll-bar state, so the last one tells
// what the user would see, and its target shows what was copied from the list's canvas.
class TFakeListFace final : public ILayerListFace {
public:
    IPaintTarget& ListSurface() override { return Target; }
    void ShowScrollBar(const TLayerListBar& bar) override { Bars.push_back(bar); }

    TFakePaintTarget Target{200, 120};
    std::vector<TLayerListBar> Bars;
};

class LayerList : public testing::Test {
protected:
    TFakeClock Clock;
    TFakeMessageBoxes Boxes;
    TLocalize Texts;
    TFakePanelHost Host;
    TFakeListFace Face;
    TLayerList List{Face, Host, Boxes, Texts, Clock};
    // Held by pointer so that a test can destroy the document in the middle of a drag.
    std::unique_ptr<TFakePanelDocument> Doc = std::make_unique<TFakePanelDocument>(40, 30);

    void SetUp() override {
        Texts.ApplyLanguage(LangJapanese);
        List.Resize(200, 120);
        Host.Active = Doc.get();
        // An edit that asks the host for a refresh thus repaints the list, as it would in the
        // program.
        Host.OnRefresh = [this] { List.Redraw(); };
    }
    TLayerMng& Layers() { return *Doc->Doc.FPaper.Layers; }
    TDocSession& Session() { return Doc->Doc; }
    // Layers 0..count-1, the top one active.
    void MakeLayers(int32_t count) {
        // Starts at 1 because a new document already has a layer. A second call adds count - 1
        // more, so MakeLayers(2) twice gives three layers.
        for (int32_t i = 1; i < count; ++i) Layers().AddLayer(ModeMultiply);
    }
    uint32_t At(int32_t x, int32_t y) const { return List.ListCanvas().GetPixel(x, y); }
};

TEST_F(LayerList, ScrollBarFollowsTheLayerCount) {
    MakeLayers(2);
    List.Redraw();
    // Two rows take 100 of 120 pixels, so there is nothing to scroll. Three take 150, which leaves
    // 30 as the last position, and a request for 500 is held there.
    EXPECT_EQ(Face.Bars.back(), (TLayerListBar{false, 100, 120, 0}));
    MakeLayers(2); // three now
    List.ScrollTo(500);
    EXPECT_EQ(Face.Bars.back(), (TLayerListBar{true, 150, 120, 30}));
    EXPECT_EQ(List.ScrollPosition(), 30);
    // Without a document the old position must not survive, or the next one would open scrolled.
    Host.Active = nullptr;
    List.Redraw();
    EXPECT_EQ(List.ScrollPosition(), 0);
    EXPECT_FALSE(Face.Bars.back().Enabled);
    EXPECT_EQ(Face.Target.Pixel(100, 100), LayerListGrey);
}

TEST_F(LayerList, RowsShowActiveTintMarkerAndThumbnail) {
    MakeLayers(2);
    Layers().SetOpacity(0, 128);
    List.Redraw();
    // Top row: layer 1, active, tinted blue; bottom row: layer 0.
    const uint32_t activeFace = At(60, 45);
    // This y is 45 within the row and lies below the thumbnail, so the bare face is read.
    const uint32_t plainFace = At(60, 95);
    EXPECT_EQ(plainFace, RowFaceColor);
    EXPECT_GT(activeFace & 0xFF, plainFace & 0xFF);
    EXPECT_LT((activeFace >> 16) & 0xFF, (plainFace >> 16) & 0xFF);
    EXPECT_EQ(At(164, 11), 0xFFFF0000u);      // layer 1 at 255
    EXPECT_EQ(At(139, 50 + 11), 0xFFFF0000u); // layer 0 at 128
    // The marker for 128 starts at x 139 and is still red at 141, but not at 142.
    EXPECT_EQ(At(141, 50 + 13), 0xFFFF0000u);
    EXPECT_NE(At(142, 50 + 11), 0xFFFF0000u);
    // Thumbnail of 40 x 30 shown 46 x 34 around (81, 75), framed.
    const TTC& thumb = *Layers().GetThumbnail(0);
    EXPECT_EQ(At(81 - thumb.Width / 2, 75 - thumb.Height / 2), ThumbnailFrameColor);
    EXPECT_EQ(At(81, 75), thumb.GetPixel(thumb.Width / 2, thumb.Height / 2));
    // Beyond the rows the list is grey.
    EXPECT_EQ(At(60, 110), LayerListGrey);
    EXPECT_EQ(Face.Target.Pixel(60, 95), plainFace);
}

TEST_F(LayerList, OtherMembersRowsAreDimmed) {
    MakeLayers(4);
    Session().FPaper.SetNetState(nsNetworking);
    Session().FPaper.SetMemberIndex(1);
    // With two layers per member, member 1 owns layers 2 and 3, and layers 0 and 1 belong to
    // member 0. The top row is left out of the checks because the active tint changes it.
    Host.PerMember = 2;
    List.Resize(200, 200);
    List.Redraw();
    // Rows top down: layers 3, 2 (own), 1, 0 (member 0).
    EXPECT_EQ(At(60, 50 + 45), RowFaceColor);
    EXPECT_LT(At(60, 100 + 45) & 0xFF, RowFaceColor & 0xFF);
    EXPECT_LT(At(60, 150 + 45) & 0xFF, RowFaceColor & 0xFF);
}

TEST_F(LayerList, ARowDragOpensAGapAndShowsTheGhost) {
    MakeLayers(3);
    // The pressed layer is already active, so the press records no selection and the stream can be
    // expected to stay empty.
    Layers().SetActive(0);
    // Three rows need 150, so there is room below for the gap and for a drop outside the rows.
    List.Resize(200, 200);
    List.ButtonDown(60, 120, false); // layer 0's body: the row drag starts
    ASSERT_TRUE(List.RowDragging());
    List.MouseMove(100, 20); // over layer 2
    // Layers 0..2 move down by 20: layer 2's row starts at 20. The ghost lies
    // at (13, -5) .. (187, 44).
    EXPECT_EQ(At(2, 19), LayerListGrey);
    EXPECT_EQ(At(2, 20), 0xFF000000u);
    EXPECT_EQ(At(190, 30), LayerListGrey);
    const uint32_t ghost = At(100, 40);
    EXPECT_GT((ghost >> 16) & 0xFF, ghost & 0xFF); // tinted red
    List.ButtonUp(100, 300);                       // below the rows: nothing
    EXPECT_TRUE(Content(Session().FPackets[0]).empty());
    EXPECT_FALSE(List.RowDragging());
    EXPECT_EQ(At(2, 19), RowFaceColor);
}

// While the cursor is outside, the list moves 10 pixels for each 100 ms that have passed, down
// below it and up above it. It stops at 250 - 120 = 130.
TEST_F(LayerList, ARowDraggedOutsideScrollsEveryHundredMilliseconds) {
    MakeLayers(5); // 250 pixels in 120
    ASSERT_EQ(Layers().GetActiveIndex(), 4);
    List.Redraw();
    List.ButtonDown(60, 10, false);
    ASSERT_TRUE(List.RowDragging());
    List.MouseMove(60, 130);
    Clock.Advance(99);
    // At 99 ms the tick must do nothing; the hundredth makes the first step.
    List.AutoScrollTick();
    EXPECT_EQ(List.ScrollPosition(), 0);
    Clock.Advance(1);
    List.AutoScrollTick();
    EXPECT_EQ(List.ScrollPosition(), 10);
    for (int i = 0; i < 20; ++i) {
        Clock.Advance(100);
        List.AutoScrollTick();
    }
    EXPECT_EQ(List.ScrollPosition(), 130); // the end of the list
    List.MouseMove(60, -4);
    Clock.Advance(100);
    List.AutoScrollTick();
    EXPECT_EQ(List.ScrollPosition(), 120);
    // After the release the ticks must no longer scroll, even though the cursor was last seen
    // outside.
    List.ButtonUp(60, -4);
    Clock.Advance(100);
    List.AutoScrollTick();
    EXPECT_EQ(List.ScrollPosition(), 120);
    EXPECT_TRUE(Content(Session().FPackets[0]).empty());
}

TEST_F(LayerList, AnOpacityDragWithoutButtonUpEndsAsOne) {
    List.Redraw();
    List.ButtonDown(120, 10, false);
    ASSERT_TRUE(List.OpacityDragging());
    List.MouseMove(141, 10);
    // The opacity follows the cursor at once, but the event is recorded only when the drag ends. A
    // long drag thus leaves one event with the final value, 0x7F for 127.
    EXPECT_EQ(Layers().GetOpacity(0), 127);
    EXPECT_TRUE(Content(Session().FPackets[0]).empty());
    List.CancelDrags();
    EXPECT_EQ(Content(Session().FPackets[0]), (Bytes{0x13, 0x01, 0x00, 0x7F}));
    EXPECT_EQ(Doc->Count("RecompositeAll"), 1);
    // The drag is over, so a late button-up or a second cancel must not record the opacity again.
    List.ButtonUp(141, 10);
    List.CancelDrags();
    EXPECT_EQ(Session().FPackets[0].Stream.Size, 4);
}

TEST_F(LayerList, AnOpacityThatCannotBeRecordedIsNotKept) {
    List.ButtonDown(120, 10, false);
    List.MouseMove(116, 10);
    EXPECT_EQ(Layers().GetOpacity(0), 0);
    // A replaying session accepts no new events. The drag then has to put back the 255 from before
    // the press, or the layer would differ from its record.
    Session().FReplaying = true;
    List.ButtonUp(116, 10);
    EXPECT_FALSE(List.OpacityDragging());
    EXPECT_EQ(Layers().GetOpacity(0), 255);
    EXPECT_TRUE(Content(Session().FPackets[0]).empty());
}

TEST_F(LayerList, ADragEndsQuietlyWhenItsWindowIsGone) {
    List.ButtonDown(120, 10, false);
    // Made while the old document still exists, so the two cannot share an address and the list
    // cannot take one for the other.
    auto other = std::make_unique<TFakePanelDocument>(40, 30);
    Doc.reset();
    Host.Active = other.get();
    List.ButtonUp(141, 10);
    EXPECT_FALSE(List.OpacityDragging());
    EXPECT_TRUE(Content(other->Doc.FPackets[0]).empty());
    EXPECT_EQ(other->Count("RecompositeAll"), 0);
}

TEST_F(LayerList, ADragDoesNotFollowIntoAnotherWindow) {
    List.ButtonDown(120, 10, false);
    TFakePanelDocument other(40, 30);
    Host.Active = &other;
    List.MouseMove(141, 10);
    // Ended in its own window as at a button-up; the other one is untouched.
    EXPECT_FALSE(List.OpacityDragging());
    // The value is still 0xFF: the press at x 120 sets nothing by itself, and the move went to
    // another window.
    EXPECT_EQ(Content(Session().FPackets[0]), (Bytes{0x13, 0x01, 0x00, 0xFF}));
    EXPECT_EQ(other.Doc.FPaper.Layers->GetOpacity(0), 255);
    EXPECT_TRUE(Content(other.Doc.FPackets[0]).empty());
}

TEST_F(LayerList, NothingIsRecordedWhileAStrokeIsOpen) {
    MakeLayers(2);
    Session().FPackets[0].StrokeOpen = true;
    List.ButtonDown(10, 10, false);  // eye
    List.ButtonDown(30, 10, false);  // mode
    List.ButtonDown(60, 60, false);  // select
    List.ButtonDown(120, 10, false); // opacity
    EXPECT_FALSE(List.OpacityDragging());
    // Runs up to Count, so a command added later is covered too. Run is called although Enabled
    // said no, because it has to refuse by itself.
    for (uint8_t c = 0; c < uint8_t(TLayerCommand::Count); ++c) {
        EXPECT_FALSE(List.Enabled(TLayerCommand(c)));
        List.Run(TLayerCommand(c));
    }
    EXPECT_EQ(Session().FPackets[0].Stream.Size, 0);
    EXPECT_EQ(Layers().GetCount(), 2);
    EXPECT_TRUE(Boxes.Shown.empty());
}

TEST(LayerEdits, StructuralEditsAreOfflineAndOnRecorderZero) {
    TDocSession s;
    s.FPaper.NewCanvas("t", 20, 20);
    s.FPaper.Layers->AddLayer(ModeMultiply);
    s.FPaper.SetNetState(nsNetworking);
    s.FPaper.SetMemberIndex(1);
    // With one layer per member, member 1 owns layer 1 alone and may select just that. Adding,
    // moving or showing one layer alone changes the whole stack and is refused on the network.
    TLayerEdits edits(s, 1);
    EXPECT_FALSE(edits.MayRecordStructural());
    EXPECT_FALSE(edits.Add(ModeAdd));
    EXPECT_FALSE(edits.Move(0, 1));
    EXPECT_FALSE(edits.SoloVisible(1));
    EXPECT_FALSE(edits.Select(0)); // member 0's layer
    EXPECT_TRUE(edits.Select(1));
    // A member's own edits go to the packet with its index, not to packet 0.
    EXPECT_EQ(Content(s.FPackets[1]), (Bytes{0x11, 0x01, 0x01}));

    // Offline with recorder 0 holding an end mark (a member index left over).
    s.FPaper.SetNetState(nsOffline);
    s.FPackets[0].AddEndMark();
    EXPECT_FALSE(edits.MayRecordStructural());
    EXPECT_FALSE(edits.DeleteActive());
    EXPECT_EQ(s.FPaper.Layers->GetCount(), 2);
}

TEST(LayerEdits, RefusedWhereTheStackWouldRefuse) {
    // With a single layer there is nothing to delete or merge into, and layer 1 does not exist.
    TDocSession s;
    s.FPaper.NewCanvas("t", 20, 20);
    TLayerEdits edits(s);
    EXPECT_FALSE(edits.DeleteActive());
    EXPECT_FALSE(edits.MergeActiveDown());
    EXPECT_FALSE(edits.Move(0, 0));
    EXPECT_FALSE(edits.Add(3));
    EXPECT_FALSE(edits.ToggleVisible(1));
    for (int32_t i = 1; i < MaxLayers; ++i) ASSERT_TRUE(edits.Add(ModeMultiply));
    const int32_t size = s.FPackets[0].Stream.Size;
    EXPECT_FALSE(edits.Add(ModeMultiply));
    EXPECT_FALSE(edits.DuplicateActive());
    // A refused edit must leave no event behind, or a replay would do what the document did not.
    EXPECT_EQ(s.FPackets[0].Stream.Size, size);
}

} // namespace
