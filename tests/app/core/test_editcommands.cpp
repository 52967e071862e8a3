/*
 * Exercises the edit menu's commands, zooming about the view centre, the host behind the canvas
 * dialogs and the check on web page addresses. The commands find their document through the fake
 * host's active window, act on its session and report back through two callbacks, which the
 * fixture collects in lists. A test therefore creates a document, sets the session's state, runs a
 * command, and compares the lists, the session and the fake boxes. The canvas host tests work on
 * the same kind of fake windows and read their position, size, bars and caption.
 */
#include "app/core/EditCommands.h"

#include "FakeDocumentHost.h"
#include "FakeDocumentWindow.h"
#include "TestSupport.h"
#include "app/core/CanvasHost.h"
#include "app/core/FakeMessageBoxes.h"
#include "app/core/FakePictureClipboard.h"
#include "app/core/Localize.h"
#include "app/core/SettingsSchema.h"
#include "app/core/WebPages.h"
#include "engine/Stroke.h"
#include "platform/FakeSettings.h"

#include <memory>
#include <string>
#include <vector>

using namespace velmora;
using test::Bytes;
using test::TFakeDocumentHost;
using test::TFakeDocWindow;

namespace {

class EditCommands : public testing::Test {
protected:
    void SetUp() override {
        Texts.ApplyLanguage(LangEnglish);
        Host.RequireCanvas = false;
    }

    // Hands ownership of the session to the host and returns a reference to it, which stays good
    // as long as the host keeps that window.
    TDocSession& Document(int32_t width, int32_t height) {
        auto session = std::make_unique<TDocSession>();
        EXPECT_TRUE(session->NewCanvas(width, height));
        return Host.CreateChild(std::move(session), "doc").Session();
    }

    TLocalize Texts;
    TFakeMessageBoxes Boxes;
    TFakePictureClipboard Clipboard;
    TFakeDocumentHost Host;
    TStroke Brush;
    // One entry for each call of the callback, holding its refit flag. An empty list thus means no
    // command reported a change.
    std::vector<bool> Refits;
    std::vector<uint32_t> Colours;
    // Has to stay below the members it is built from, since members are constructed in the order
    // of declaration.
    TEditCommands Edits{
        TEditServices{Texts, Boxes, Clipboard, Host, Brush,
                      [this](IFileDocWindow&, bool refit) { Refits.push_back(refit); },
                      [this](uint32_t colour) { Colours.push_back(colour); }}};
};

TEST_F(EditCommands, WithoutADocumentNothingIsOfferedOrDone) {
    const TEditMenuState state = Edits.MenuState();
    EXPECT_FALSE(state.Undo || state.Canvas || state.Copy || state.StopReplay);
    Edits.PictureOpItemClick(TPictureOp::FlipVertical);
    Edits.PaperColorItemClick();
    Edits.PasteItemClick();
    Edits.CopyItemClick();
    Edits.EventStopItemClick();
    // Without a document the commands return silently: no message box, no callback and nothing put
    // on the clipboard.
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_TRUE(Refits.empty());
    EXPECT_FALSE(Clipboard.Held.has_value());
}

struct TStateCase {
    const char* Name;
    bool Replaying;
    bool Networked;
    bool StrokeOpen;
    bool UndoStep;
    TEditMenuState Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const TStateCase& c, std::ostream* os) {
    *os << c.Name;
}

class EditMenuStates : public EditCommands, public testing::WithParamInterface<TStateCase> {};

TEST_P(EditMenuStates, FollowTheDocument) {
    const TStateCase& c = GetParam();
    TDocSession& s = Document(40, 30);
    if (c.UndoStep) {
        // Clearing the layer is a quick way to leave one undo step behind.
        ASSERT_TRUE(s.ClearActiveLayer().has_value());
    }
    s.FReplaying = c.Replaying;
    if (c.Networked) s.FPaper.NetState = nsNetworking;
    s.FPackets[0].StrokeOpen = c.StrokeOpen;
    const TEditMenuState state = Edits.MenuState();
    EXPECT_EQ(state.Undo, c.Expected.Undo);
    EXPECT_EQ(state.Canvas, c.Expected.Canvas);
    EXPECT_EQ(state.Copy, c.Expected.Copy);
    EXPECT_EQ(state.StopReplay, c.Expected.StopReplay);
    s.FPackets[0].StrokeOpen = false;
}

// Replaying and an open stroke block both undo and canvas changes even with a step to undo, while
// networking blocks canvas changes alone. Copy stays available in all five cases, and stopping is
// offered only during a replay.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditMenuStates,
    testing::Values(TStateCase{"Fresh", false, false, false, false, {false, true, true, false}},
                    TStateCase{"WithUndo", false, false, false, true, {true, true, true, false}},
                    TStateCase{"Replaying", true, false, false, true, {false, false, true, true}},
                    TStateCase{"Networked", false, true, false, true, {true, false, true, false}},
                    TStateCase{
                        "StrokeOpen", false, false, true, true, {false, false, true, false}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditCommands, OperationsUnderTheHourglassRefitOnlyWhenTurning) {
    Document(30, 20);
    Edits.PictureOpItemClick(TPictureOp::Negate);
    Edits.PictureOpItemClick(TPictureOp::RotateLeft);
    // Negating leaves the size alone, but a quarter turn makes 30 x 20 into 20 x 30, so only that
    // one asks for a refit.
    EXPECT_EQ(Refits, (std::vector<bool>{false, true}));
    EXPECT_EQ(Host.Busy, (std::vector<bool>{true, false, true, false}));
}

TEST_F(EditCommands, RefusedOperationsRecordNothing) {
    TDocSession& s = Document(30, 20);
    s.FPaper.NetState = nsNetworking;
    // Taken before the commands so that whatever the new canvas already recorded does not count
    // against them.
    const Bytes record = test::Content(s.FPackets[0]);
    // The brush differs from the white paper and the clipboard holds a picture, so the commands
    // have real work to refuse and do not stop merely for lack of input.
    Brush.SetColor(0x00FF00);
    Clipboard.SetPicture(TTC(5, 5, 0xFF000000u));
    Edits.PictureOpItemClick(TPictureOp::RotateRight);
    Edits.PaperColorItemClick();
    Edits.PasteItemClick();
    EXPECT_EQ(test::Content(s.FPackets[0]), record);
    EXPECT_EQ(s.FPaper.GetWidth(), 30);
    EXPECT_EQ(s.FPaper.Layers->GetPaperColor(), 0xFFFFFFu);
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_TRUE(Refits.empty());
}

TEST_F(EditCommands, PaperColourShowsTheColourWindow) {
    Document(30, 20);
    Brush.SetColor(0x102030);
    Edits.PaperColorItemClick();
    EXPECT_EQ(Colours, (std::vector<uint32_t>{0x102030}));
    EXPECT_EQ(Refits, (std::vector<bool>{false}));
}

TEST_F(EditCommands, PasteCutsThePictureAndRenamesNothing) {
    TDocSession& s = Document(30, 20);
    // Wider than the canvas, 50 against 30, but only 10 rows high. Pixel (29, 9) is the last one
    // the paste can reach, and (29, 10) just below must keep the layer's neutral colour.
    Clipboard.SetPicture(TTC(50, 10, 0xFF0000FFu));
    Boxes.Answers = {true};
    Edits.PasteItemClick();
    const TLayer& layer = *s.FPaper.Layers->GetLayer(s.FPaper.Layers->GetActiveIndex());
    EXPECT_EQ(layer.Image.GetPixel(29, 9), 0xFF0000FFu);
    EXPECT_EQ(layer.Image.GetPixel(29, 10), layer.NeutralColor());
    EXPECT_EQ(Host.Window(0).Caption, s.FPaper.GetTitle());
    EXPECT_GE(Host.Window(0).Refreshes, 1);
    // The paste's own undo entry: one step.
    EXPECT_EQ(layer.GetUndoCount(), 1);
}

TEST_F(EditCommands, StopOnlyWhileReplaying) {
    TDocSession& s = Document(30, 20);
    Edits.EventStopItemClick();
    EXPECT_FALSE(s.FStopRequested);
    s.FReplaying = true;
    Edits.EventStopItemClick();
    EXPECT_TRUE(s.FStopRequested);
}

TEST(ZoomAtViewCenter, AtTheCentreWithoutRefitAndNotBeyondTheLevels) {
    test::TFakeDocumentWindow window(200, 100, 400, 300);
    ASSERT_TRUE(ZoomAtViewCenter(window, true));
    int32_t x = 0, y = 0;
    ASSERT_EQ(window.Calls.size(), 1u);
    // A find from the end limited to position 0 is a prefix test: the call has to start with this
    // text.
    EXPECT_EQ(window.Calls[0].rfind("ZoomInAt ", 0), 0u) << window.Calls[0];
    while (window.Doc.View.CanZoomIn()) window.Doc.View.ZoomIn();
    // At the last level the function returns false and makes no call on the window, so the count
    // stays at 1.
    EXPECT_FALSE(ZoomAtViewCenter(window, true));
    EXPECT_EQ(window.Calls.size(), 1u);
    // Works out the expected centre separately, before the zoom call can change the view.
    window.Doc.View.GetViewCenter(200, 100, x, y);
    ASSERT_TRUE(ZoomAtViewCenter(window, false));
    EXPECT_EQ(window.Calls.back(), "ZoomOutAt " + std::to_string(x) + "," + std::to_string(y));
}

// ---- the canvas dialogs' host ----

TEST(CanvasHost, ANewDocumentIsPlacedFittedAndNamed) {
    TFakeDocumentHost host;
    host.RequireCanvas = false;
    TDocumentCanvasHost canvas(host);
    EXPECT_EQ(canvas.ActiveSession(), nullptr);
    auto first = std::make_unique<TDocSession>();
    ASSERT_TRUE(first->NewCanvas(10, 10));
    host.CreateChild(std::move(first), "a");
    host.Window(0).Maximized = true;

    TDocSession* session = canvas.CreateDocument();
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(host.Window(0).Maximized);
    EXPECT_EQ(canvas.ActiveSession(), session);
    // The new session arrives without a canvas. It needs one before ShowNewDocument, which sizes
    // and centres the window from the picture.
    ASSERT_TRUE(session->NewCanvas(300, 200));
    canvas.ShowNewDocument(*session);
    const TFakeDocWindow& w = host.Window(1);
    EXPECT_EQ(w.Left, 16);
    EXPECT_EQ(w.Top, 16);
    // The picture plus 80 each way: 300 + 80 = 380 and 200 + 80 = 280.
    EXPECT_EQ(w.ClientW, 380);
    EXPECT_EQ(w.ClientH, 280);
    EXPECT_EQ(w.Caption, session->FPaper.GetTitle());
    EXPECT_EQ(w.HBar, CentredBarPosition(1000, 300));
    EXPECT_EQ(w.Recomposites, 1);
    EXPECT_EQ(host.Previews, 1);
}

TEST(CanvasHost, AChangedCanvasRefitsOnlyANormalWindow) {
    TFakeDocumentHost host;
    TDocumentCanvasHost canvas(host);
    auto session = std::make_unique<TDocSession>();
    ASSERT_TRUE(session->NewCanvas(100, 50));
    TDocSession& s = host.CreateChild(std::move(session), "a").Session();
    TFakeDocWindow& w = host.Window(0);
    canvas.ShowChangedCanvas(s);
    EXPECT_EQ(w.Left, 0);
    EXPECT_EQ(w.ClientW, 180);
    EXPECT_EQ(w.Recomposites, 1);
    EXPECT_EQ(host.LayerLists, 1);
    EXPECT_EQ(host.Previews, 1);

    w.Maximized = true;
    // Marks that no real placement would produce, so finding them unchanged proves that a
    // maximized window was neither moved nor sized. Its caption is still updated.
    w.Left = w.ClientW = -1;
    canvas.ShowChangedCanvas(s);
    EXPECT_EQ(w.Left, -1);
    EXPECT_EQ(w.ClientW, -1);
    EXPECT_EQ(w.Caption, s.FPaper.GetTitle());
    // Another session than the active window's is left alone.
    TDocSession other;
    canvas.ShowChangedCanvas(other);
    // One from each of the first two calls. The third, for a session that belongs to no window,
    // adds none.
    EXPECT_EQ(w.Recomposites, 2);
}

// ---- web pages ----

TEST(WebPages, OnlyPlainHttpAddresses) {
    const std::pair<const char*, bool> cases[] = {
        {"http://example.com/", true},
        {"https://example.com:8443/up?x=1", true},
        {"HTTPS://Example.com", true},
        {"", false},
        {"http://", false},
        {"https:///path", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.com", false},
        {"http://exa mple.com/", false},
        {"http://example.com/\n", false},
    };
    for (const auto& [address, ok] : cases) EXPECT_EQ(IsWebPageAddress(address), ok) << address;
}

TEST(WebPages, FromTheSettingsWithoutBuiltInAddresses) {
    TFakeSettings raw;
    TSettingsStore settings(raw);
    EXPECT_FALSE(WebPageAddress(settings, TWebPage::Home).has_value());
    EXPECT_FALSE(WebPageAddress(settings, TWebPage::Upload).has_value());
    ASSERT_TRUE(settings.Write(setting::UploadPageURL, "http://up.example.com/"));
    // Comparing an optional with a plain value is false when the optional is empty, so this checks
    // presence and content at once. Writing one address must not fill in the other.
    EXPECT_EQ(WebPageAddress(settings, TWebPage::Upload), "http://up.example.com/");
    EXPECT_FALSE(WebPageAddress(settings, TWebPage::Home).has_value());
}

} // namespace
