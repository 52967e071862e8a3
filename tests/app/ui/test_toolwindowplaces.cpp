// Where the application's tool windows stand once shown: the offscreen
// platform frames them when they are shown, as a window manager does.
#include "AppRig.h"
#include "app/ui/ColorWin.h"
#include "app/ui/LayerWin.h"
#include "app/ui/PenWin2.h"
#include "app/ui/PreviewWin.h"
#include "app/ui/ToolsWin.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <initializer_list>

using namespace velmora;
using namespace velmora::test;

namespace {

// Settings to be tested go in before StartShown. The windows are measured after it, because the
// expectations compare outer frames, which exist only once a window has been shown.
class ToolWindowPlaces : public AppRig {
protected:
    void StartShown() {
        Start();
        ShowMain();
        // Handles what showing the windows has queued, so that the geometry is settled before a
        // test reads it.
        QCoreApplication::processEvents();
    }
    // A frame no larger than its window counts as a failure: without borders the place checks
    // would pass or fail on the client area alone. The expectation doesn't stop the test, so the
    // rectangle is still returned.
    static QRect Frame(const QWidget& window) {
        EXPECT_NE(window.frameGeometry().size(), window.size()) << "no frame";
        return window.frameGeometry();
    }
    // Each tool window at its default place, its frame included.
    void ExpectDefaultPlaces() {
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect brush = Frame(App->PenWindow());
        EXPECT_EQ(brush.bottomRight(), work.bottomRight());
        const QRect colour = Frame(App->ColorWindow());
        EXPECT_EQ(colour.right(), work.right());
        // QRect::bottom() is the last row inside, top + height - 1. A frame at top 500 and 100
        // high ends at row 599, so the brush window must start at 600: touching, without overlap.
        EXPECT_EQ(colour.bottom() + 1, brush.top());
        const QRect layers = Frame(App->LayerWindow());
        EXPECT_EQ(layers.topLeft().x(), 0);
        // Measured against the height of the whole screen, not against the work area used for the
        // brush and colour windows.
        EXPECT_EQ(layers.bottom() + 1, Screen.Height);
        const QRect preview = Frame(App->PreviewWindow());
        EXPECT_EQ(preview.topLeft(), QPoint(0, 40));
        const QRect palette = Frame(App->ToolsWindow());
        EXPECT_EQ(palette.topLeft(), QPoint(preview.left(), preview.bottom() + 1));
    }
};

TEST_F(ToolWindowPlaces, AtAFirstStartTheRulesReadTheFrames) {
    StartShown();
    ExpectDefaultPlaces();
}

TEST_F(ToolWindowPlaces, TheDefaultPositionsCommandPutsThemBack) {
    StartShown();
    // One common spot that is no window's expected place, so a window the command left alone would
    // fail the check.
    for (QWidget* window : std::initializer_list<QWidget*>{
             &App->PenWindow(), &App->ColorWindow(), &App->LayerWindow(), &App->PreviewWindow(),
             &App->ToolsWindow()})
        window->move(300, 200);
    QCoreApplication::processEvents();
    Main().MenuItem("DefaultToolPosItem")->trigger();
    ExpectDefaultPlaces();
}

TEST_F(ToolWindowPlaces, StoredPlacesStay) {
    // The settings must be written before the start, while the windows are fetched after it. Each
    // row therefore holds a function to call later instead of a window.
    const struct {
        TIntSetting Left, Top;
        QWidget& (*Window)(TVelmoraApp&);
    } stored[] = {
        {setting::PenX, setting::PenY, [](TVelmoraApp& a) -> QWidget& { return a.PenWindow(); }},
        {setting::ColorX, setting::ColorY,
         [](TVelmoraApp& a) -> QWidget& { return a.ColorWindow(); }},
        {setting::LayerX, setting::LayerY,
         [](TVelmoraApp& a) -> QWidget& { return a.LayerWindow(); }},
        {setting::PreviewX, setting::PreviewY,
         [](TVelmoraApp& a) -> QWidget& { return a.PreviewWindow(); }},
        {setting::ToolX, setting::ToolY,
         [](TVelmoraApp& a) -> QWidget& { return a.ToolsWindow(); }},
    };
    // Gives 100/107, 150/157 and so on up to 300/307. No number occurs twice, so swapped axes or
    // windows would show. The checking loop must repeat the same start and step.
    int32_t at = 100;
    for (const auto& s : stored) {
        Settings.Write(s.Left, at);
        Settings.Write(s.Top, at + 7);
        at += 50;
    }
    StartShown();
    at = 100;
    for (const auto& s : stored) {
        const QWidget& window = s.Window(*App);
        EXPECT_EQ(Frame(window).topLeft(), QPoint(at, at + 7)) << window.objectName().toStdString();
        at += 50;
    }
}

} // namespace
