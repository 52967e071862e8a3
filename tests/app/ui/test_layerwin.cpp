/*
 * Drives the layer window with mouse clicks, drags and menu items on a fake document, and checks
 * the event bytes this appends to the document's packets. The parameterized cases also replay
 * those bytes on a second paper prepared in the same way and expect equal layers, so the record
 * must describe exactly what the window did. The other tests cover what must record nothing, the
 * limits of the menus, network and replaying documents, scrolling, texts and the stored place.
 * Fakes for boxes, settings, clock and screen keep everything inside the process.
 */
#include "app/ui/LayerWin.h"

#include "app/core/FakeMessageBoxes.h"
#include "app/core/SettingsSchema.h"
#include "platform/FakeClock.h"
#include "platform/FakeScreen.h"
#include "platform/FakeSettings.h"

#include "FakePanel.h"
#include "SameLayers.h"
#include "TestSupport.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int32_t W = 40;
constexpr int32_t H = 30;

// count layers, each with a rectangle of its own, active the given one; then
// changes of its own (settings the clicks start from).
void Prepare(TPaper& paper, int32_t count, int32_t active,
             const std::function<void(TLayerMng&)>& extra) {
    TLayerMng& layers = *paper.Layers;
    // Starts at 1 because a new canvas already has one layer.
    for (int32_t i = 1; i < count; ++i) layers.AddLayer(ModeMultiply);
    // The positions repeat only after 40 layers, more than MaxLayers, so no two layers look alike.
    // Layer 9, for example, gets x = 2 + 3 * 1 = 5 and y = 3 + 4 = 7. The largest x is 23, so all
    // rectangles fit on the canvas.
    for (int32_t i = 0; i < count; ++i)
        layers.FillRect(i, 2 + 3 * (i % 8), 3 + i % 5, 12, 9, 0x203040u * uint32_t(i + 1));
    layers.SetActive(active);
    if (extra) extra(layers);
    // The layers were changed directly, so the composite has to be brought up to date.
    paper.Recomposite();
}

// Runs a packet from its read position to its end. The limit of 1000 calls stops a step that reads
// nothing from looping forever, and the last check then reports the bytes left over.
void ReplayAll(TPaper& paper, TEventPacket& packet) {
    TStroke brush;
    bool refresh = false;
    uint16_t code = 0;
    for (int calls = 0; packet.Stream.ReadPos < packet.Stream.Size && calls < 1000; ++calls)
        ASSERT_TRUE(paper.ReplayStep(packet, brush, nullptr, refresh, code));
    EXPECT_EQ(packet.Stream.ReadPos, packet.Stream.Size);
}

// The members are public because the lambdas in Cases work on the fixture from outside the class.
class LayerWindow : public testing::Test {
public:
    TFakeClock Clock;
    TFakeMessageBoxes Boxes;
    TLocalize Texts;
    TFakeSettings Raw;
    TSettingsStore Settings{Raw};
    TFakeScreenMetrics Screen{1600, 1000};
    TFakePanelHost Host;
    TFakePanelDocument Doc{W, H};
    // Declared after the objects it is built on, so it is destroyed before them.
    std::unique_ptr<TLayerWindow> Window;
    std::vector<int> Keys;

    void SetUp() override {
        Texts.ApplyLanguage(LangJapanese);
        // The document is set before the window is made, so the window starts with one to show.
        Host.Active = &Doc;
        Window =
            std::make_unique<TLayerWindow>(Host, Boxes, Texts, Clock, Settings, Screen,
                                           [this](const QKeyEvent& e) { Keys.push_back(e.key()); });
        // Set once the window exists, as the callback goes through it.
        Host.OnRefresh = [this] { Window->List().Redraw(); };
        Window->resize(LayerWindowWidth, 400);
        Window->show();
        QCoreApplication::processEvents();
    }

    TPaper& Paper() { return Doc.Doc.FPaper; }
    // The bytes of one recorder. A single user's events go to 0, those of a network member to the
    // recorder of its index.
    Bytes Recorded(int32_t recorder = 0) const { return Content(Doc.Doc.FPackets[recorder]); }
    bool AnythingRecorded() const {
        for (const TEventPacket& p : Doc.Doc.FPackets)
            if (p.Stream.Size != 0) return true;
        return false;
    }
    QWidget* List() { return Window->ListArea; }
    // The middle of layer i's row, x given.
    QPoint Row(int32_t i, int32_t x) const {
        const int32_t n = Doc.Doc.FPaper.Layers->GetCount();
        // The highest layer is at the top. Of three layers, layer 2 has its middle at y 25 and
        // layer 0 at 2 * 50 + 25 = 125. Scrolling is not taken into account.
        return {x, (n - 1 - i) * LayerRowHeight + 25};
    }
    QMenu* MenuFor(TLayerCommand c) const {
        switch (MenuOf(c)) {
        case TLayerMenu::Layer:
            return Window->LayerItem;
        case TLayerMenu::Edit:
            return Window->EditItem;
        default:
            return Window->FilterItem;
        }
    }
    // Opens the item's menu, then chooses the item; whether it was enabled.
    bool Choose(TLayerCommand c) {
        // The items are enabled or disabled when their menu is about to open. The test shows no
        // menu, so it sends the signal itself; otherwise the state would be that of an earlier
        // opening.
        emit MenuFor(c)->aboutToShow();
        QAction* item = Window->Item(c);
        const bool enabled = item->isEnabled();
        if (enabled) item->trigger();
        return enabled;
    }
    bool EnabledWhenOpened(TLayerCommand c) {
        emit MenuFor(c)->aboutToShow();
        return Window->Item(c)->isEnabled();
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(List(), Qt::LeftButton, mods, p);
    }
    // Presses at the first point, moves through the others and releases at the last. The path
    // needs at least one point; a single one is a plain click.
    void Drag(std::initializer_list<QPoint> path) {
        auto it = path.begin();
        QTest::mousePress(List(), Qt::LeftButton, {}, *it);
        QPoint last = *it;
        for (++it; it != path.end(); ++it) {
            QTest::mouseMove(List(), *it);
            last = *it;
        }
        QTest::mouseRelease(List(), Qt::LeftButton, {}, last);
    }
};

// One command: the layers to start from, the action, and the bytes it must append to recorder 0.
struct Case {
    std::string name;
    int32_t layers;
    int32_t active;
    std::function<void(TLayerMng&)> extra;
    std::function<void(LayerWindow&)> act;
    Bytes bytes;
};

class LayerWindowCase : public LayerWindow, public testing::WithParamInterface<Case> {};

TEST_P(LayerWindowCase, AppendsItsBytesAndReplaysToTheSameLayers) {
    const Case& c = GetParam();
    Prepare(Paper(), c.layers, c.active, c.extra);
    // One Yes for the commands that ask. The others leave it unused, so the check below accepts a
    // remaining answer only if no box was shown.
    Boxes.Answers = {true};
    // Prepare changed the paper behind the window's back, so the list is drawn anew before it is
    // clicked.
    Window->List().Redraw();
    c.act(*this);
    EXPECT_EQ(Recorded(0), c.bytes);
    EXPECT_TRUE(Boxes.Answers.empty() || Boxes.Shown.empty());

    TPaper twin;
    twin.NewCanvas("twin", W, H);
    // The twin needs the same starting layers, as the packet holds only what the action added.
    Prepare(twin, c.layers, c.active, c.extra);
    ReplayAll(twin, Doc.Doc.FPackets[0]);
    ExpectSameLayers(Paper(), twin);
}

using C = TLayerCommand;

// The x of a click picks the zone of a row: 10 is the eye, 30 the mode, 60 the body and 120 the
// opacity. A click on the opacity without a move keeps the value and still records it, 128 as
// 0x80. For select, hide and opacity the third byte is the layer clicked.
const Case Cases[] = {
    {"SelectOnTheBody",
     2,
     0,
     {},
     [](LayerWindow& t) { t.Click(t.Row(1, 60)); },
     {0x11, 0x01, 0x01}},
    {"HideOnTheEye",
     3,
     0,
     {},
     [](LayerWindow& t) { t.Click(t.Row(2, 10)); },
     {0x12, 0x01, 0x02, 0x00}},
    {"OpacityClickOnTheActiveRow",
     2,
     1,
     [](TLayerMng& l) { l.SetOpacity(1, 128); },
     [](LayerWindow& t) { t.Click(t.Row(1, 120)); },
     {0x13, 0x01, 0x01, 0x80}},
    {"NextModeOnTheModeZone",
     2,
     0,
     [](TLayerMng& l) { l.SetMode(1, ModeAdd); },
     [](LayerWindow& t) { t.Click(t.Row(1, 30)); },
     {0x14, 0x01, 0x01, 0x02}},
    {"SoloWithCtrlOnTheEye",
     4,
     0,
     {},
     [](LayerWindow& t) { t.Click(t.Row(3, 10), Qt::ControlModifier); },
     {0x15, 0x01, 0x03}},
    {"RowDraggedUp",
     3,
     0,
     {},
     [](LayerWindow& t) {
         // Upwards in the list means a higher index: the row goes from y 125 over 75 to 25, and
         // the bytes end with layer 0 and its new place 2.
         t.Drag({t.Row(0, 60), t.Row(1, 60), t.Row(2, 60)});
     },
     {0x04, 0x01, 0x00, 0x02}},
    {"NewAddLayer", 1, 0, {}, [](LayerWindow& t) { t.Choose(C::NewAdd); }, {0x00, 0x01, 0x01}},
    {"DeleteAfterYes", 3, 2, {}, [](LayerWindow& t) { t.Choose(C::Delete); }, {0x01, 0x01, 0x02}},
    {"CombineAfterYes",
     2,
     0,
     {},
     [](LayerWindow& t) { t.Choose(C::Combine); },
     {0x02, 0x01, 0x06, 0x02}},
    {"Copy", 2, 0, {}, [](LayerWindow& t) { t.Choose(C::Copy); }, {0x03, 0x01, 0x00}},
    {"CombineLowerAfterYes",
     4,
     3,
     {},
     [](LayerWindow& t) { t.Choose(C::CombineLower); },
     {0x05, 0x01, 0x03, 0x06, 0x02}},
    {"FlipVertical",
     3,
     1,
     {},
     [](LayerWindow& t) { t.Choose(C::FlipVertical); },
     {0x20, 0x01, 0x01}},
    {"FlipHorizontal",
     3,
     1,
     {},
     [](LayerWindow& t) { t.Choose(C::FlipHorizontal); },
     {0x21, 0x01, 0x01}},
    {"Rotate180", 3, 1, {}, [](LayerWindow& t) { t.Choose(C::Rotate180); }, {0x22, 0x01, 0x01}},
    {"Negate", 3, 2, {}, [](LayerWindow& t) { t.Choose(C::Negate); }, {0x23, 0x01, 0x02}},
};

INSTANTIATE_TEST_SUITE_P(Commands, LayerWindowCase, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Layer 0 is active, so the press on row 1 selects it and starts no opacity drag; the move that
// follows leaves the opacity at 255.
TEST_F(LayerWindow, TheOpacityZoneOfAnotherRowOnlySelects) {
    Prepare(Paper(), 2, 0, {});
    Drag({Row(1, 120), Row(1, 141)});
    EXPECT_EQ(Recorded(), (Bytes{0x11, 0x01, 0x01}));
    EXPECT_EQ(Paper().Layers->GetOpacity(1), 255);
    EXPECT_FALSE(Window->List().OpacityDragging());
}

TEST_F(LayerWindow, AnOpacityDragRecordsOnceAtTheEnd) {
    QTest::mousePress(List(), Qt::LeftButton, {}, Row(0, 120));
    QTest::mouseMove(List(), Row(0, 130));
    QTest::mouseMove(List(), Row(0, 141));
    // The layer follows the mouse at once, but the record and the full recomposite wait for the
    // release. Two moves thus leave one event with the last value, 127 or 0x7F.
    EXPECT_EQ(Paper().Layers->GetOpacity(0), 127);
    EXPECT_FALSE(AnythingRecorded());
    EXPECT_EQ(Doc.Count("RecompositeAll"), 0);
    QTest::mouseRelease(List(), Qt::LeftButton, {}, Row(0, 141));
    EXPECT_EQ(Recorded(), (Bytes{0x13, 0x01, 0x00, 0x7F}));
    EXPECT_EQ(Doc.Count("RecompositeAll"), 1);
}

TEST_F(LayerWindow, AnOpacityDragWhoseButtonUpIsLostEndsOnce) {
    QTest::mousePress(List(), Qt::LeftButton, {}, Row(0, 120));
    QTest::mouseMove(List(), Row(0, 141));
    // Hiding the window takes the place of the lost release and ends the drag. The release that
    // comes afterwards must add nothing to the four bytes.
    Window->hide();
    EXPECT_EQ(Recorded(), (Bytes{0x13, 0x01, 0x00, 0x7F}));
    QTest::mouseRelease(List(), Qt::LeftButton, {}, Row(0, 141));
    EXPECT_EQ(Recorded().size(), 4u);
}

TEST_F(LayerWindow, ARowDroppedOnItsPlaceOrOutsideRecordsNothing) {
    Prepare(Paper(), 3, 2, {});
    // From y 25 to 35, which is still the same row of 50.
    Drag({Row(2, 60), Row(2, 70) + QPoint(0, 10)});
    // Three rows end at y 150, so 300 is below the last one; the next drag ends above the list.
    Drag({Row(2, 60), QPoint(60, 300)});
    Drag({Row(2, 60), QPoint(60, -30)});
    EXPECT_FALSE(AnythingRecorded());
    EXPECT_EQ(Paper().Layers->GetActiveIndex(), 2);
    EXPECT_FALSE(Window->Timer1->isActive());
}

TEST_F(LayerWindow, TheTimerRunsWhileARowIsDragged) {
    Prepare(Paper(), 2, 1, {});
    QTest::mousePress(List(), Qt::LeftButton, {}, Row(1, 60));
    EXPECT_TRUE(Window->Timer1->isActive());
    QTest::mouseRelease(List(), Qt::LeftButton, {}, Row(1, 60));
    EXPECT_FALSE(Window->Timer1->isActive());
}

TEST_F(LayerWindow, MenusDisableAtTheLimits) {
    // One layer: nothing to delete or merge.
    EXPECT_TRUE(EnabledWhenOpened(C::NewMultiply));
    // The fixture's document still has its single layer here.
    EXPECT_FALSE(EnabledWhenOpened(C::Delete));
    EXPECT_FALSE(EnabledWhenOpened(C::Combine));
    EXPECT_FALSE(EnabledWhenOpened(C::CombineLower));
    EXPECT_TRUE(EnabledWhenOpened(C::Copy));
    EXPECT_FALSE(Choose(C::Delete));

    // Layer 0 active of two: no merge down.
    Prepare(Paper(), 2, 0, {});
    EXPECT_TRUE(EnabledWhenOpened(C::Delete));
    EXPECT_TRUE(EnabledWhenOpened(C::Combine));
    EXPECT_FALSE(EnabledWhenOpened(C::CombineLower));

    // 24 layers: no new layer, no copy.
    TFakePanelDocument full(W, H);
    // The top layer is active, so merging down stays possible although the list is full.
    Prepare(full.Doc.FPaper, MaxLayers, MaxLayers - 1, {});
    // The window is not told of the change; opening a menu must look at the document active at
    // that moment.
    Host.Active = &full;
    for (C c : {C::NewMultiply, C::NewAdd, C::NewSubtract, C::Copy}) {
        EXPECT_FALSE(EnabledWhenOpened(c));
        EXPECT_FALSE(Choose(c));
        // The handler refuses even when the item is chosen anyway.
        Window->List().Run(c);
    }
    EXPECT_TRUE(EnabledWhenOpened(C::Delete));
    EXPECT_TRUE(EnabledWhenOpened(C::CombineLower));
    EXPECT_TRUE(EnabledWhenOpened(C::FlipVertical));
    EXPECT_EQ(full.Doc.FPackets[0].Stream.Size, 0);
    EXPECT_EQ(full.Doc.FPaper.Layers->GetCount(), MaxLayers);
}

TEST_F(LayerWindow, NoAnswersNo) {
    Prepare(Paper(), 3, 2, {});
    // One No for each question; the count below shows that all three commands asked.
    Boxes.Answers = {false, false, false};
    Choose(C::Delete);
    Choose(C::Combine);
    Choose(C::CombineLower);
    EXPECT_EQ(Boxes.Count(TBoxKind::Question), 3);
    EXPECT_EQ(Boxes.Shown[0].Text, Texts.Texts().MsgNoUndoConfirm);
    EXPECT_EQ(Boxes.Shown[1].Text, MsgCombineConfirm);
    EXPECT_FALSE(AnythingRecorded());
    EXPECT_EQ(Paper().Layers->GetCount(), 3);
}

TEST_F(LayerWindow, VisibleLayersOfTwoModesAreNotMergedButTheEventsStay) {
    // The menu opened while the modes agreed; they differ when the item is chosen.
    Prepare(Paper(), 2, 0, {});
    // Gives layer 0 something to undo, so the check at the end can show that it is gone even
    // though the merge was refused.
    Paper().Layers->PushUndo(0);
    emit Window->EditItem->aboutToShow();
    ASSERT_TRUE(Window->Item(C::Combine)->isEnabled());
    Paper().Layers->SetMode(1, ModeAdd);
    Boxes.Answers = {true};
    Window->Item(C::Combine)->trigger();
    // The event is recorded although the layers stay apart, so a replay meets the same refusal.
    EXPECT_EQ(Recorded(), (Bytes{0x02, 0x01, 0x06, 0x02}));
    ASSERT_EQ(Boxes.Count(TBoxKind::Warning), 1);
    EXPECT_EQ(Boxes.Shown.back().Text, "別種レイヤの統合は出来ません！");
    EXPECT_EQ(Boxes.Shown.back().Caption, "警告");
    EXPECT_EQ(Paper().Layers->GetCount(), 2);
    EXPECT_FALSE(Paper().Layers->CanUndo(0));
    EXPECT_EQ(Host.RefreshCount, 1);
}

TEST_F(LayerWindow, ANetworkDocumentSelectsOnlyOwnLayers) {
    Prepare(Paper(), 4, 2, {});
    Paper().SetNetState(nsNetworking);
    Paper().SetMemberIndex(1);
    // With two layers per member, member 1 owns layers 2 and 3; layers 0 and 1 belong to member 0.
    Host.PerMember = 2;
    Window->List().Redraw();
    Click(Row(0, 60));
    Click(Row(1, 120));
    EXPECT_FALSE(AnythingRecorded());
    EXPECT_EQ(Paper().Layers->GetActiveIndex(), 2);
    Click(Row(3, 60));
    Click(Row(2, 60)); // back to 2
    // The two refused clicks left no trace: only the selections of 3 and then 2 are recorded,
    // three bytes each.
    EXPECT_EQ(Recorded(1), (Bytes{0x11, 0x01, 0x03, 0x11, 0x01, 0x02}));
    // The active row starts no row drag; Ctrl on the eye changes nothing.
    Drag({Row(2, 60), Row(3, 60)});
    Click(Row(0, 10), Qt::ControlModifier);
    EXPECT_EQ(Recorded(1).size(), 6u);
    // The eye and mode of any row go to the own recorder.
    Click(Row(0, 10));
    Click(Row(0, 30));
    EXPECT_EQ(Recorded(1), (Bytes{0x11, 0x01, 0x03, 0x11, 0x01, 0x02, 0x12, 0x01, 0x00, 0x00, 0x14,
                                  0x01, 0x00, 0x01}));
    EXPECT_TRUE(Recorded(0).empty());
    for (C c : {C::NewMultiply, C::Delete, C::Combine, C::Copy, C::CombineLower})
        EXPECT_FALSE(EnabledWhenOpened(c));
    EXPECT_TRUE(Choose(C::Negate));
    // Negate works on the member's own active layer and adds three bytes to the 14 before.
    EXPECT_EQ(Recorded(1).size(), 17u);
}

TEST_F(LayerWindow, InertWhileAFileReplays) {
    Prepare(Paper(), 3, 1, {});
    Doc.Doc.FReplaying = true;
    // Tries each zone of each row, with and without Ctrl, as each could start a change of its own.
    for (int32_t x : {10, 30, 60, 120})
        for (int32_t i = 0; i < 3; ++i) {
            Click(Row(i, x));
            Click(Row(i, x), Qt::ControlModifier);
        }
    Drag({Row(1, 60), Row(2, 60)});
    Drag({Row(1, 120), Row(1, 160)});
    // A question that did appear would be answered Yes and show up in Boxes.Shown.
    Boxes.Answers = {true, true, true};
    for (uint8_t c = 0; c < uint8_t(C::Count); ++c) {
        EXPECT_FALSE(EnabledWhenOpened(C(c)));
        // Enabling the item by force gets past the menu's own barrier, so the command itself has
        // to refuse.
        Window->Item(C(c))->setEnabled(true);
        Window->Item(C(c))->trigger();
    }
    EXPECT_FALSE(AnythingRecorded());
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_EQ(Paper().Layers->GetActiveIndex(), 1);
    EXPECT_EQ(Paper().Layers->GetOpacity(1), 255);
}

TEST_F(LayerWindow, NoDocumentShowsAnEmptyList) {
    Host.Active = nullptr;
    Window->ClearList();
    Click(QPoint(60, 25));
    EXPECT_EQ(Window->ListArea->Image().pixel(60, 25), LayerListGrey);
    EXPECT_FALSE(Window->ScrollBar1->isEnabled());
    for (uint8_t c = 0; c < uint8_t(C::Count); ++c) EXPECT_FALSE(EnabledWhenOpened(C(c)));
}

TEST_F(LayerWindow, TheScrollBarScrollsALongList) {
    Prepare(Paper(), 12, 0, {});
    Window->List().Redraw();
    ASSERT_TRUE(Window->ScrollBar1->isEnabled());
    const int page = Window->ListArea->height();
    // Twelve rows of 50 make 600; the bar's range is what does not fit on the page.
    EXPECT_EQ(Window->ScrollBar1->maximum(), 600 - page);
    Window->ScrollBar1->setValue(100);
    EXPECT_EQ(Window->List().ScrollPosition(), 100);
    // Layer 11's row now starts at -100: y 0 lies in layer 9's row.
    Click(QPoint(60, 0));
    EXPECT_EQ(Recorded(), (Bytes{0x11, 0x01, 0x09}));
}

TEST_F(LayerWindow, KeysGoToTheShortcuts) {
    QTest::keyClick(Window.get(), Qt::Key_B);
    EXPECT_EQ(Keys, (std::vector<int>{Qt::Key_B}));
}

TEST_F(LayerWindow, TextsFollowTheLanguageAndTheUpdateLoop) {
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("レイヤー管理ウィンドウ"));
    EXPECT_EQ(Window->LayerItem->title(), QStringLiteral("レイヤー"));
    // The open window must change its texts at once, without being built again.
    Texts.ApplyLanguage(LangEnglish);
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Layer Window"));
    EXPECT_EQ(Window->FilterItem->title(), QStringLiteral("Filter"));
    EXPECT_EQ(Window->Item(C::Rotate180)->text(), QStringLiteral("Rotate 180[deg] (Active layer)"));
    // 2048 bytes are shown as 2KB.
    Window->SetCaption(LayerMemoryCaption(Texts, 2048));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Layer/ used memory 2KB"));
}

TEST_F(LayerWindow, OnlyTheHeightChangesAndThePlaceIsKept) {
    // The smallest and largest width are both 210, so only the height can be changed.
    EXPECT_EQ(Window->minimumSize(), QSize(210, 120));
    EXPECT_EQ(Window->maximumWidth(), 210);
    Window->move(30, 40);
    Window->resize(210, 250);
    // The place is read from the settings after the window is destroyed, and a second window on
    // the same settings must then come up there.
    Window.reset();
    EXPECT_EQ(Settings.Find(setting::LayerX), 30);
    EXPECT_EQ(Settings.Find(setting::LayerY), 40);
    EXPECT_EQ(Settings.Get(setting::LayerHeight), 250);
    TLayerWindow again(Host, Boxes, Texts, Clock, Settings, Screen, {});
    EXPECT_EQ(again.pos(), QPoint(30, 40));
    EXPECT_EQ(again.size(), QSize(210, 250));
    again.SetDefaultPosition();
    // The default is the lower left corner: a screen height of 1000 less the kept height of 250
    // gives y 750.
    EXPECT_EQ(again.pos(), QPoint(0, 750));
}

} // namespace
