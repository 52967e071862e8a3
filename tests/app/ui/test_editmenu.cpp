/*
 * Runs the main window's menu items against real document windows and checks the picture, the
 * event record, the undo state and the menu states they leave. The tests that need a document get
 * one from the fixture or from the File > New dialog, trigger an item by its id, and then read the
 * session behind the window. Recording tests note the size of the first packet beforehand, compare
 * the bytes added after it, and replay the whole packet into an empty paper to see whether it
 * rebuilds the same layers. Item states are refreshed before they are read, because the program
 * computes them when a menu opens. Message boxes are scripted through Boxes, so answers must be
 * set before the click that asks.
 */
#include "app/ui/Main.h"

#include "AppRig.h"
#include "ReplayRecord.h"
#include "SameLayers.h"
#include "TestSupport.h"
#include "app/core/SettingsSchema.h"
#include "app/ui/CanvasWidget.h"
#include "app/ui/ColorWin.h"
#include "app/ui/DrawWin.h"
#include "app/ui/LayerWin.h"
#include "app/ui/NewWin.h"
#include "app/ui/NumberField.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/SizeWin.h"
#include "app/ui/ToolsWin.h"
#include "engine/Stroke.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// Starts the program and shows its main window for each test, then adds helpers that make
// documents, operate menu items and read back pixels or recorded bytes. Nothing is shared between
// tests, since the fixture is built anew for each one.
class EditMenu : public AppRig {
protected:
    // The order matters: the base prepares the rig, Start makes the program, and only then is
    // there a main window to show.
    void SetUp() override {
        AppRig::SetUp();
        Start();
        ShowMain();
    }

    // A document window with a canvas made as File > New makes it, a red
    // rectangle in its top-left quarter so that every operation shows.
    TDrawWindow& Document(int32_t width, int32_t height) {
        // The child window comes first because it brings the session that the canvas is then made
        // in.
        TDrawWindow* w = Main().CreateChild(std::string());
        TDocSession& s = w->Session();
        EXPECT_TRUE(s.NewCanvas(width, height));
        // For a 300 by 200 canvas the arguments are 2, 3, 100 and 50. The off-centre position
        // makes a flip or a turn visible, and the fill also leaves an undo step, which several
        // tests rely on to find UndoItem enabled.
        EXPECT_TRUE(s.FillRect(2, 3, width / 3, height / 4, 0xFF0000));
        // The fill went straight to the session, so the window has to recomposite and the menu
        // items have to be updated by hand. The events are then processed so that pending resizes
        // and paints are done before a test measures anything.
        w->RecompositeAll();
        Main().UpdateMenuItems();
        QCoreApplication::processEvents();
        return *w;
    }

    // Runs the item as a click on it does.
    void Click(const char* id) { Main().MenuItem(id)->trigger(); }
    // Item states are worked out when a menu is about to open, so both signals are sent before the
    // state is read. Without them the answer would be the state left by an earlier refresh.
    bool Enabled(const char* id) {
        emit Main().Menu("Edit1")->aboutToShow();
        emit Main().Menu("Show1")->aboutToShow();
        return Main().MenuItem(id)->isEnabled();
    }
    // Window1Click does the work of opening the Window menu, which brings the check marks up to
    // date with the windows. Reading isChecked without it could return an old mark.
    bool Checked(const char* id) {
        Main().Window1Click();
        return Main().MenuItem(id)->isChecked();
    }

    // Returns the packet's content from an offset onwards. Callers pass the stream size taken
    // before an operation, so the result is exactly what that operation appended; the offset must
    // not exceed the present content size.
    static Bytes Tail(const TEventPacket& p, std::size_t from) {
        const Bytes all = Content(p);
        return Bytes(all.begin() + std::ptrdiff_t(from), all.end());
    }
    // Plays the session's first packet into a paper that starts empty and compares the layers.
    // This catches an operation that changes the picture but records too little or the wrong
    // thing, which a comparison of bytes alone would not show.
    static void ExpectReplaysTheSame(const TDocSession& s) {
        TPaper replayed;
        ReplayRecord(s.FPackets[0], replayed);
        ExpectSameLayers(s.FPaper, replayed);
    }
    // Reads the active layer alone, row by row from the top. Use it where the layer itself must
    // stay the same or come back, as with paste and undo; CompositePixels gives the merged picture
    // instead.
    static std::vector<uint32_t> LayerPixels(const TPaper& paper) {
        const TLayer& layer = *paper.Layers->GetLayer(paper.Layers->GetActiveIndex());
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                pixels.push_back(layer.Image.GetPixel(x, y));
        return pixels;
    }
    // Reads the merged picture in the same row order, so two results can be compared as plain
    // vectors. The vector holds no width: a 300 by 200 and a 200 by 300 picture both give 60000
    // entries, and sizes need a check of their own.
    static std::vector<uint32_t> CompositePixels(const TPaper& paper) {
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                pixels.push_back(paper.Composite.GetPixel(x, y));
        return pixels;
    }
};

// One menu operation on the whole picture: the item's id, the exact bytes it must append to the
// record, and whether it swaps width and height.
struct TPictureCase {
    const char* Id;
    Bytes Record;
    bool Turns;
};

// Lets a failing case be reported by its item id, where GoogleTest would otherwise print the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TPictureCase& c) {
    return os << c.Id;
}

class PictureOps : public EditMenu, public testing::WithParamInterface<TPictureCase> {};

// Takes the composite and the packet size before the click, as both are gone afterwards. The
// checks then cover the appended bytes, the new dimensions, a visible change and a faithful
// replay. For a quarter turn the two pixel vectors have equal length, so the difference found is
// in the order of the pixels, caused by the rectangle having moved.
TEST_P(PictureOps, RecordedThenReplayedTheSame) {
    const TPictureCase& c = GetParam();
    TDrawWindow& w = Document(300, 200);
    TDocSession& s = w.Session();
    const TPaper& paper = s.FPaper;
    const std::vector<uint32_t> before = CompositePixels(paper);
    const auto from = std::size_t(s.FPackets[0].Stream.Size);
    ASSERT_TRUE(Enabled(c.Id));
    Click(c.Id);
    EXPECT_EQ(Tail(s.FPackets[0], from), c.Record);
    EXPECT_EQ(paper.GetWidth(), c.Turns ? 200 : 300);
    EXPECT_EQ(paper.GetHeight(), c.Turns ? 300 : 200);
    EXPECT_NE(CompositePixels(paper), before);
    ExpectReplaysTheSame(s);
    // None of them can be undone.
    EXPECT_FALSE(Enabled("UndoItem"));
}

// The records differ in their first byte alone; the remaining bytes 02 06 02 are common to the six
// cases. Turns is set just for the two quarter turns, which make 200 by 300 out of 300 by 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureOps,
    testing::Values(TPictureCase{"VFlipItem", {0x10, 0x02, 0x06, 0x02}, false},
                    TPictureCase{"HFlipItem", {0x11, 0x02, 0x06, 0x02}, false},
                    TPictureCase{"Rotate180Item", {0x12, 0x02, 0x06, 0x02}, false},
                    TPictureCase{"NegaPosiItem", {0x13, 0x02, 0x06, 0x02}, false},
                    TPictureCase{"RotateRightItem", {0x04, 0x02, 0x06, 0x02}, true},
                    TPictureCase{"RotateLeftItem", {0x05, 0x02, 0x06, 0x02}, true}));

// The fill inside Document gives undo something to do, and the flip must take that away. Undo is
// then tried by two routes, the command and the Ctrl+Z key, and neither may touch the record or
// the layer.
TEST_F(EditMenu, AFlipThenUndoChangesNothing) {
    TDrawWindow& w = Document(300, 200);
    TDocSession& s = w.Session();
    EXPECT_TRUE(Enabled("UndoItem"));
    Click("VFlipItem");
    const Bytes record = Content(s.FPackets[0]);
    const std::vector<uint32_t> flipped = LayerPixels(s.FPaper);
    EXPECT_FALSE(Enabled("UndoItem"));
    EXPECT_FALSE(Main().Commands().Run("UndoItem"));
    QTest::keyClick(w.FormCanvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Content(s.FPackets[0]), record);
    EXPECT_EQ(LayerPixels(s.FPaper), flipped);
}

// The canvas widget is 80 pixels larger than the picture in both directions. After a right turn of
// 300 by 200 the picture is 200 by 300, so the widget must become 280 by 380.
TEST_F(EditMenu, TurningRightRefitsANormalWindow) {
    TDrawWindow& w = Document(300, 200);
    Click("RotateRightItem");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.FormCanvas->size(), QSize(200 + 80, 300 + 80));

    // A maximised window keeps its size.
    w.showMaximized();
    QCoreApplication::processEvents();
    // Measured after the events have run, since maximising takes effect through them. Measured
    // earlier, the size could still be the one of the normal window.
    const QSize maximised = w.size();
    Click("RotateLeftItem");
    QCoreApplication::processEvents();
    EXPECT_EQ(w.size(), maximised);
    EXPECT_EQ(w.Session().FPaper.GetWidth(), 300);
}

TEST_F(EditMenu, PaperColourTakesTheBrushColour) {
    TDrawWindow& w = Document(300, 200);
    TDocSession& s = w.Session();
    // The item takes its colour from the shared stroke settings and not from a dialog, so setting
    // the brush colour is the whole preparation.
    App->Stroke().SetColor(0xFF0000);
    const auto from = std::size_t(s.FPackets[0].Stream.Size);
    Click("PaperColorItem");
    // The colour is recorded with its high byte first: 0xFF0000 becomes FF 00 00. Canvas sizes are
    // stored the other way round, low byte first.
    EXPECT_EQ(Tail(s.FPackets[0], from), (Bytes{0x01, 0x02, 0xFF, 0x00, 0x00}));
    EXPECT_EQ(s.FPaper.Layers->GetPaperColor(), 0xFF0000u);
    // The paper shows where no layer paints.
    EXPECT_EQ(s.FPaper.Composite.GetPixel(250, 150) & 0xFFFFFFu, 0xFF0000u);
    ExpectReplaysTheSame(s);
}

// A paste changes pixels without adding to the event record, so the record no longer describes the
// picture. The test follows that through: the bytes stay equal, EventsIncomplete becomes 1, and
// both export items are disabled. Undo is expected to bring the pixels back.
TEST_F(EditMenu, PasteSitsTopLeftClosesTheExportAndUndoes) {
    TDrawWindow& w = Document(300, 200);
    TDocSession& s = w.Session();
    const TPaper& paper = s.FPaper;
    const std::vector<uint32_t> before = LayerPixels(paper);
    // This is the value of an unpainted pixel on the active layer, read from the layer because the
    // tests should not assume it.
    const uint32_t neutral = paper.Layers->GetLayer(paper.Layers->GetActiveIndex())->NeutralColor();
    QImage picture(100, 100, QImage::Format_RGB32);
    picture.fill(QColor(0x12, 0x34, 0x56));
    QGuiApplication::clipboard()->setImage(picture);
    // Confirms that the export was offered before the paste; otherwise the disabled items further
    // down would prove nothing.
    EXPECT_TRUE(Main().Files().FileMenuState().EventExport);
    const Bytes record = Content(s.FPackets[0]);

    // The paste asks a question first. The answer has to be queued before the click, because the
    // box is answered while the click is being handled.
    Boxes.Answers = {true};
    Click("PasteItem");
    ASSERT_EQ(Boxes.Count(TBoxKind::Question), 1);
    const TLayer& layer = *paper.Layers->GetLayer(paper.Layers->GetActiveIndex());
    EXPECT_EQ(layer.Image.GetPixel(0, 0), 0xFF123456u);
    // A 100 by 100 picture placed at the origin covers 0 to 99, so 99,99 is its last pixel and 100
    // is the first column or row outside it.
    EXPECT_EQ(layer.Image.GetPixel(99, 99), 0xFF123456u);
    EXPECT_EQ(layer.Image.GetPixel(100, 50), neutral);
    EXPECT_EQ(layer.Image.GetPixel(50, 100), neutral);
    EXPECT_EQ(layer.Image.GetPixel(299, 199), neutral);
    EXPECT_EQ(Content(s.FPackets[0]), record);
    EXPECT_EQ(paper.EventsIncomplete, 1);
    // The export items are refreshed when the File menu opens, so the signal has to be sent before
    // their state is read.
    emit Main().Menu("File1")->aboutToShow();
    EXPECT_FALSE(Main().MenuItem("EventExportItem")->isEnabled());
    EXPECT_FALSE(Main().MenuItem("EventExportLockItem")->isEnabled());

    // One undo step brings the whole layer back.
    ASSERT_TRUE(Enabled("UndoItem"));
    Click("UndoItem");
    EXPECT_EQ(LayerPixels(paper), before);
}

// The picture is 7000 by 50 and the canvas 60 by 40, so it is too large both ways. The canvas must
// keep its size and the excess be dropped.
TEST_F(EditMenu, ALargerPictureIsCutAtTheCanvas) {
    TDrawWindow& w = Document(60, 40);
    QImage picture(7000, 50, QImage::Format_ARGB32);
    // The fill has an alpha of 0x20, so the clipboard picture is mostly transparent and the check
    // on the pasted pixel can show what becomes of that.
    picture.fill(QColor(0, 0xFF, 0, 0x20));
    QGuiApplication::clipboard()->setImage(picture);
    Boxes.Answers = {true};
    Click("PasteItem");
    const TPaper& paper = w.Session().FPaper;
    const TLayer& layer = *paper.Layers->GetLayer(paper.Layers->GetActiveIndex());
    // Setting the alpha bits changes nothing only if they are already set, so this holds just when
    // the pixel's alpha is 0xFF. It samples 59,39, the last pixel of the canvas.
    EXPECT_EQ(layer.Image.GetPixel(59, 39) | 0xFF000000u, layer.Image.GetPixel(59, 39));
    EXPECT_EQ(paper.GetWidth(), 60);
    EXPECT_EQ(paper.GetHeight(), 40);
}

// Covers the two ways a paste ends early. Text on the clipboard gives one warning and no question;
// a picture answered with No gives the question and nothing more. Both must leave the layer and
// EventsIncomplete as they were.
TEST_F(EditMenu, PasteWithoutAPictureOnlyWarnsAndNoChangesNothing) {
    TDrawWindow& w = Document(300, 200);
    const TPaper& paper = w.Session().FPaper;
    const std::vector<uint32_t> before = LayerPixels(paper);
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    Click("PasteItem");
    ASSERT_EQ(Boxes.Shown.size(), 1u);
    EXPECT_EQ(Boxes.Shown[0].Kind, TBoxKind::Warning);
    EXPECT_TRUE(Boxes.Shown[0].YesButton);
    EXPECT_EQ(Boxes.Shown[0].Text, App->Texts().Texts().MsgClipboardNotBitmap);

    QGuiApplication::clipboard()->setImage(QImage(10, 10, QImage::Format_RGB32));
    Boxes.Answers = {false};
    Click("PasteItem");
    EXPECT_EQ(Boxes.Count(TBoxKind::Question), 1);
    EXPECT_EQ(LayerPixels(paper), before);
    EXPECT_EQ(paper.EventsIncomplete, 0);
}

// The 30 by 20 canvas is filled with the arguments 2, 3, 10 and 5. Point 3,4 is therefore inside
// the red area and 25,15 shows the white paper, which proves that the merged picture is copied.
// Copying must not be recorded.
TEST_F(EditMenu, CopyPutsTheCompositeOnTheClipboard) {
    TDrawWindow& w = Document(30, 20);
    const Bytes record = Content(w.Session().FPackets[0]);
    Click("CopyItem");
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(30, 20));
    EXPECT_EQ(copied.pixel(3, 4) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(copied.pixel(25, 15) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(Content(w.Session().FPackets[0]), record);
}

// A replay is simulated by setting FReplaying directly, so no file is played and the state holds
// for as long as the test needs it. Copy stays available because it changes nothing, and the stop
// item is available just during the replay.
TEST_F(EditMenu, WhileAFileReplaysNoEditIsOffered) {
    TDrawWindow& w = Document(300, 200);
    TDocSession& s = w.Session();
    QGuiApplication::clipboard()->setImage(QImage(10, 10, QImage::Format_RGB32));
    EXPECT_FALSE(Enabled("EventStopItem"));
    s.FReplaying = true;
    const char* refused[] = {
        "UndoItem",       "PasteItem",       "PaperResizeItem", "PaperResolutionItem",
        "PaperColorItem", "VFlipItem",       "HFlipItem",       "Rotate180Item",
        "NegaPosiItem",   "RotateRightItem", "RotateLeftItem"};
    for (const char* id : refused) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Enabled(id));
        // Run goes past the menu item, so this checks that the command itself refuses and does not
        // depend on the item being disabled.
        EXPECT_FALSE(Main().Commands().Run(id));
    }
    EXPECT_TRUE(Enabled("CopyItem"));
    EXPECT_TRUE(Enabled("EventStopItem"));
    // The shortcuts fire without the menu opening: the handlers refuse as well.
    Main().MenuItem("PasteItem")->setEnabled(true);
    Main().MenuItem("UndoItem")->setEnabled(true);
    const Bytes record = Content(s.FPackets[0]);
    // A question that did appear would be answered with Yes and the paste would go ahead, so a
    // handler that fails to refuse shows up in the checks below.
    Boxes.DefaultAnswer = true;
    QTest::keyClick(w.FormCanvas, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w.FormCanvas, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Boxes.Shown.empty());
    EXPECT_EQ(Content(s.FPackets[0]), record);
    EXPECT_EQ(s.FPaper.EventsIncomplete, 0);

    Click("EventStopItem");
    // The item only raises a request. The replay flag stays set until whoever runs the replay
    // clears it, which the next line does by hand.
    EXPECT_TRUE(s.FStopRequested);
    s.FReplaying = false;
    EXPECT_FALSE(Enabled("EventStopItem"));
}

// With the paper in the networking state, these items that change the canvas must be refused by
// the menu as well as by the command.
TEST_F(EditMenu, ANetworkDocumentRefusesTheCanvasItems) {
    TDrawWindow& w = Document(300, 200);
    TDocSession& s = w.Session();
    s.FPaper.NetState = nsNetworking;
    for (const char* id : {"PasteItem", "PaperColorItem", "VFlipItem", "RotateLeftItem"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Enabled(id));
        EXPECT_FALSE(Main().Commands().Run(id));
    }
    // Undo stays with the window's own undo steps.
    EXPECT_TRUE(Enabled("UndoItem"));
    // The state is put back before the fixture closes the window, so that the window ends as an
    // ordinary offline document.
    s.FPaper.NetState = nsOffline;
}

// One step in and one step out must return to exactly the same scale, hence the comparison of
// floats for equality.
TEST_F(EditMenu, ZoomAtTheViewCentreUpToTheLastLevel) {
    TDrawWindow& w = Document(300, 200);
    const TDisplay& view = w.Session().FPaper.View;
    const float scale = view.GetScale();
    Click("ZoomInItem");
    EXPECT_GT(view.GetScale(), scale);
    Click("ZoomOutItem");
    EXPECT_EQ(view.GetScale(), scale);
    // The clicks are meant to run past the last level. Extra clicks must do nothing, and the loop
    // back up then crosses the whole range of scales.
    for (int i = 0; i < 20; ++i) Click("ZoomOutItem");
    EXPECT_FALSE(view.CanZoomOut());
    for (int i = 0; i < 20; ++i) Click("ZoomInItem");
    EXPECT_FALSE(view.CanZoomIn());
}

// The tools window is the exception: ShowAllToolItem brings back the colour, pen, preview and
// layer windows, but a hidden tools window stays hidden and unchecked.
TEST_F(EditMenu, ShowAllToolsLeavesAHiddenPaletteHidden) {
    App->ToolsWindow().hide();
    App->ColorWindow().hide();
    App->LayerWindow().hide();
    EXPECT_FALSE(Checked("ToolWinItem"));
    EXPECT_FALSE(Checked("ColorWinItem"));
    Click("ShowAllToolItem");
    EXPECT_FALSE(App->ToolsWindow().isVisible());
    // The list type is spelled out because the windows have different classes, from which no
    // common element type would be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{&App->ColorWindow(), &App->PenWindow(),
                                                      &App->PreviewWindow(), &App->LayerWindow()})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(Checked("ToolWinItem"));
    EXPECT_TRUE(Checked("ColorWinItem"));
}

// Each palette starts visible and checked. The first click must hide it and clear its mark, the
// second must restore both, so the mark follows the window and not merely the number of clicks.
TEST_F(EditMenu, VisibilityTogglesWithTheirCheckMarks) {
    struct TToggle {
        const char* Id;
        QWidget* Window;
    };
    const TToggle toggles[] = {
        {"ToolWinItem", &App->ToolsWindow()},  {"ColorWinItem", &App->ColorWindow()},
        {"BrushWinItem", &App->PenWindow()},   {"PreviewWinItem", &App->PreviewWindow()},
        {"LayerWinItem", &App->LayerWindow()},
    };
    for (const TToggle& t : toggles) {
        SCOPED_TRACE(t.Id);
        EXPECT_TRUE(Checked(t.Id));
        Click(t.Id);
        EXPECT_FALSE(t.Window->isVisible());
        EXPECT_FALSE(Checked(t.Id));
        Click(t.Id);
        EXPECT_TRUE(t.Window->isVisible());
        EXPECT_TRUE(Checked(t.Id));
    }
}

TEST_F(EditMenu, DefaultPositionsPutThePreviewTopLeft) {
    // Moved away first, so that the expected position can only come from the menu item.
    App->PreviewWindow().move(500, 300);
    Click("DefaultToolPosItem");
    EXPECT_EQ(App->PreviewWindow().pos(), QPoint(0, 40));
}

// Window1Click builds the list of documents. The entries must be numbered in the order of
// creation, and choosing one must activate its window.
TEST_F(EditMenu, WindowMenuListsTheDocumentWindows) {
    TDrawWindow& a = Document(30, 20);
    a.setWindowTitle(QStringLiteral("first"));
    TDrawWindow& b = Document(30, 20);
    b.setWindowTitle(QStringLiteral("second"));
    Main().Window1Click();
    QStringList listed;
    QAction* entryOfA = nullptr;
    for (QAction* action : Main().Menu("Window1")->actions()) {
        // The menu's fixed items carry object names and the document entries do not, so this
        // leaves just the entries that were added for windows. Naming those entries would break
        // the filter.
        if (action->isSeparator() || !action->objectName().isEmpty()) continue;
        listed << action->text();
        if (action->text().endsWith(QStringLiteral("first"))) entryOfA = action;
    }
    EXPECT_EQ(listed, (QStringList{QStringLiteral("&1 first"), QStringLiteral("&2 second")}));
    ASSERT_NE(entryOfA, nullptr);
    // The second window was made last and is the active one, so the first entry must be unchecked;
    // triggering it therefore causes a real change.
    EXPECT_FALSE(entryOfA->isChecked());
    entryOfA->trigger();
    EXPECT_EQ(Main().ActiveChild(), &a);
    // Opened again, the list is rebuilt, not added to.
    Main().Window1Click();
    int entries = 0;
    for (QAction* action : Main().Menu("Window1")->actions())
        entries += !action->isSeparator() && action->objectName().isEmpty();
    EXPECT_EQ(entries, 2);
}

// Two of three documents are minimised and must line up from the left edge, the second starting
// where the first ends. The third stays open to show that arranging works beside a normal window.
TEST_F(EditMenu, ArrangeLaysTheIconsAlongTheBottom) {
    TDrawWindow& a = Document(30, 20);
    TDrawWindow& b = Document(30, 20);
    Document(30, 20);
    a.showMinimized();
    b.showMinimized();
    QCoreApplication::processEvents();
    Click("WindowArrangeItem");
    const int bottom = Main().MdiArea->viewport()->height();
    // QRect::bottom is the last row inside the rectangle, so one is added to compare it with a
    // height.
    EXPECT_EQ(a.geometry().bottom() + 1, bottom);
    EXPECT_EQ(b.geometry().bottom() + 1, bottom);
    EXPECT_EQ(a.x(), 0);
    EXPECT_EQ(b.x(), a.width());
}

// The two items depend on addresses in the settings. Without an address they are disabled and the
// command refuses. An address of the file kind does not enable its item either, so of the two
// clicks at the end only the home page reaches the opener.
TEST_F(EditMenu, WebPagesOnlyFromTheirSettings) {
    std::vector<std::string> opened;
    // Replaces the opener with one that notes the address, so no browser is started and the calls
    // can be counted.
    Main().OpenWebPage = [&opened](const std::string& address) { opened.push_back(address); };
    Main().UpdateMenuItems();
    EXPECT_FALSE(Main().MenuItem("NetHomepageItem")->isEnabled());
    EXPECT_FALSE(Main().MenuItem("NetUploadItem")->isEnabled());
    EXPECT_FALSE(Main().Commands().Run("NetHomepageItem"));

    ASSERT_TRUE(Settings.Write(setting::HomePageURL, "https://home.example.com/"));
    ASSERT_TRUE(Settings.Write(setting::UploadPageURL, "file:///etc/passwd"));
    // The items are updated from the settings here; writing a setting does not change them by
    // itself in this test.
    Main().UpdateMenuItems();
    EXPECT_TRUE(Main().MenuItem("NetHomepageItem")->isEnabled());
    EXPECT_FALSE(Main().MenuItem("NetUploadItem")->isEnabled());
    Click("NetHomepageItem");
    Click("NetUploadItem");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://home.example.com/"}));
}

// ---- the canvas dialogs from the menu ----

void Type(TNumberField* field, const char* keys) {
    // Selecting the old text makes the typed digits replace it. Without this, typing 800 into a
    // field showing 480 would add to the number already there.
    field->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(field, QString::fromLatin1(keys));
}

// Accepts the dialog with its preset size of 480 by 320 and follows the result through to the
// window: title, position, fitted canvas and record.
TEST_F(EditMenu, FileNewMakesACanvasInTheMdiArea) {
    TNewWindow& dialog = Main().NewWindow();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.BitBtn1Click();
    ASSERT_EQ(Main().DocumentWindowCount(), 1);
    TDrawWindow* w = Main().ActiveChild();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Session().FPaper.GetWidth(), 480);
    EXPECT_EQ(w->Session().FPaper.GetHeight(), 320);
    // Width and height are stored low byte first: 480 is 0x01E0, hence E0 01, and 320 is 0x0140,
    // hence 40 01.
    EXPECT_EQ(Content(w->Session().FPackets[0]), (Bytes{0x00, 0x02, 0xE0, 0x01, 0x40, 0x01}));
    EXPECT_EQ(w->windowTitle().toStdString(), w->Session().FPaper.GetTitle());
    EXPECT_EQ(w->pos(), QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->FormCanvas->size(), QSize(480 + 80, 320 + 80));
    EXPECT_TRUE(Enabled("PaperResizeItem"));
}

TEST_F(EditMenu, CanvasSizeFromTheMenuLeavesNothingToUndo) {
    // The dialog's title is compared as text further down, so the language is fixed first.
    App->Texts().ApplyLanguage(LangEnglish);
    TNewWindow& created = Main().NewWindow();
    created.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&created));
    created.BitBtn1Click();
    TDrawWindow& w = *Main().ActiveChild();
    TDocSession& s = w.Session();
    // Gives the document an undo step, so that its absence after the resize is a change and not
    // the starting state. The packet size is taken after this fill, which keeps the fill out of
    // the compared bytes.
    ASSERT_TRUE(s.FillRect(1, 1, 30, 30, 0x00FF00));
    EXPECT_TRUE(Enabled("UndoItem"));
    const auto from = std::size_t(s.FPackets[0].Stream.Size);

    TSizeWindow& dialog = Main().SizeWindow();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Resize - NONAME 480*320"));
    Type(dialog.EditWidth, "800");
    Type(dialog.EditHeight, "600");
    dialog.BitBtn1Click();
    // The new size follows the first two bytes, low byte first: 800 is 0x0320, stored as 20 03,
    // and 600 is 0x0258, stored as 58 02.
    EXPECT_EQ(Tail(s.FPackets[0], from),
              (Bytes{0x02, 0x02, 0x20, 0x03, 0x58, 0x02, 0x04, 0x06, 0x02}));
    EXPECT_EQ(s.FPaper.GetWidth(), 800);
    EXPECT_FALSE(Enabled("UndoItem"));
    EXPECT_EQ(w.windowTitle().toStdString(), s.FPaper.GetTitle());
    ExpectReplaysTheSame(s);
}

} // namespace
