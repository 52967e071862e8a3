// The windows around the main window's rules, for tests: document windows
// with a real document on a fake client area, the frame that lists them, the
// tool windows and the tick's drive, each keeping a log of the calls it got.
#pragma once

#include "app/core/MainHooks.h"
#include "app/core/PenWin2.h"
#include "engine/Stroke.h"
#include "platform/FakePaintTarget.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// Stands in for the windows that the main window's rules drive, so a test can run a rule and then
// inspect the state and logs it left. The draw window wraps a real document session, so zoom,
// angle and layer moves change a real document, while repaint requests only add a line to Calls.
// The window list and the tool windows hold plain pointers and references to objects the test
// owns, so those must outlive them. Tool choices write through to the caller's stroke, and the
// tick driver just keeps the last drive it was given.
class TFakeDrawWindow final : public IDrawWindow {
public:
    // A canvas of width x height on a client area at (left, top) of the screen.
    TFakeDrawWindow(int32_t clientWidth, int32_t clientHeight, int32_t width = 100,
                    int32_t height = 100, int32_t left = 0, int32_t top = 0)
        : Target(clientWidth, clientHeight, 0x606060), Left(left), Top(top) {
        // Made here so that the session already has a canvas when a test first uses the window.
        Doc.FPaper.NewCanvas("test", width, height);
    }

    TDocSession& Session() override { return Doc; }
    IPaintTarget& Surface() override { return Target; }
    bool PenArmed() const override { return Armed; }
    // A plain shift by the window's origin: with Left 100, screen X 130 becomes client X 30, and
    // points left of or above the window come out negative.
    TScreenPoint ScreenToClient(TScreenPoint p) const override { return {p.X - Left, p.Y - Top}; }
    bool ShowsScreenPoint(TScreenPoint p) const override {
        const TScreenPoint c = ScreenToClient(p);
        // The far edges are exclusive: a client area 400 wide shows X 0 to 399. Covered hides
        // every point, as if another window lay on top.
        return !Covered && c.X >= 0 && c.Y >= 0 && c.X < Target.Width && c.Y < Target.Height;
    }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void GetScrollPositions(int32_t& h, int32_t& v) const override {
        h = HPos;
        v = VPos;
    }
    // Stores the positions as given, without clamping, and logs the call even when nothing
    // changed.
    void SetScrollPositions(int32_t h, int32_t v) override {
        HPos = h;
        VPos = v;
        Calls.push_back("SetScrollPositions");
    }
    void HideScrollBars() override { Calls.push_back("HideScrollBars"); }

    void RefreshView() override { Calls.push_back("RefreshView"); }
    // The rectangle is dropped, so the log tells how often a part was refreshed but not which
    // part.
    void RefreshRect(int32_t, int32_t, int32_t, int32_t) override {
        Calls.push_back("RefreshRect");
    }
    // Leaves no log entry; a test reads the effect from the view's angle.
    void ResetRotation() override { Doc.FPaper.View.SetAngle(0); }
    // The refit flag and the point reach only the log. The view itself zooms without them, so a
    // test checks the anchor by the logged text.
    void ZoomInAt(bool refit, int32_t x, int32_t y) override {
        Calls.push_back(Describe("ZoomInAt", refit, x, y));
        Doc.FPaper.View.ZoomIn();
    }
    void ZoomOutAt(bool refit, int32_t x, int32_t y) override {
        Calls.push_back(Describe("ZoomOutAt", refit, x, y));
        Doc.FPaper.View.ZoomOut();
    }
    void ResetZoomAt(bool, int32_t, int32_t) override { Doc.FPaper.View.ResetZoom(); }
    void UpdatePreview() override { Calls.push_back("UpdatePreview"); }
    void MoveActiveLayer(int32_t dx, int32_t dy) override { Doc.OffsetLayer(dx, dy); }
    void SetCursor(TCursorSlot) override {}

    // Matches whole entries: "ZoomInAt" alone finds nothing, because the logged text also carries
    // its arguments.
    int Count(const std::string& call) const {
        return int(std::count(Calls.begin(), Calls.end(), call));
    }

    TDocSession Doc;
    TFakePaintTarget Target;
    int32_t Left;
    int32_t Top;
    bool Armed = false;
    bool Covered = false;
    std::string Caption;
    int32_t HPos = 0;
    int32_t VPos = 0;
    std::vector<std::string> Calls;

private:
    // Gives "ZoomInAt refit 10,20" with refit set and "ZoomInAt 10,20" without; tests that count
    // zoom calls must spell the entry exactly so.
    static std::string Describe(const char* name, bool refit, int32_t x, int32_t y) {
        return std::string(name) + (refit ? " refit " : " ") + std::to_string(x) + "," +
               std::to_string(y);
    }
};

class TFakeDrawWindows final : public IDrawWindows {
public:
    IDrawWindow* ActiveDrawWindow() const override { return Active; }
    // Returns a copy, so a caller can walk it while windows are added or removed.
    std::vector<IDrawWindow*> DrawWindows() const override { return Windows; }
    TActiveTop ActiveTopLevel() const override { return Top; }
    bool AppActive() const override { return AppIsActive; }

    // Adds the window and makes it the active one.
    void Add(IDrawWindow& window) {
        Windows.push_back(&window);
        Active = &window;
    }
    // When the active window goes, the last one left in the list takes over, or null if none is
    // left. Removing another window leaves the active one alone.
    void Remove(IDrawWindow& window) {
        std::erase(Windows, &window);
        if (Active == &window) Active = Windows.empty() ? nullptr : Windows.back();
    }

    std::vector<IDrawWindow*> Windows;
    IDrawWindow* Active = nullptr;
    TActiveTop Top = TActiveTop::Main;
    bool AppIsActive = true;
};

// The brush window as far as the rules reach it: a column per brush kind and
// a preset index per column, as the brush window keeps them.
class TFakeToolWindows final : public IToolWindows {
public:
    explicit TFakeToolWindows(TStroke& current) : Current(current) {}

    void SetToolWindowsVisible(bool visible) override {
        Visible = visible;
        Log.push_back(visible ? "Show" : "Hide");
    }
    void DrawPalette() override { Log.push_back("DrawPalette"); }
    // The column indexes Kinds directly, so it must lie in 0 to ToolColumnCount - 1. OnSelectTool
    // runs first and still sees the old Column and brush kind; column 2 then sets bkBlur2 and logs
    // "BrushSelectTool 2".
    void BrushSelectTool(int32_t column) override {
        static constexpr uint8_t Kinds[ToolColumnCount] = {bkPen, bkWatercolor, bkBlur2, bkEraser};
        if (OnSelectTool) OnSelectTool(column);
        Column = column;
        Current.SetKind(Kinds[column]);
        Log.push_back("BrushSelectTool " + std::to_string(column));
    }
    int32_t BrushPresetIndex() const override { return Presets[size_t(Column)]; }
    // Steps only the selected column's index and keeps no bounds: from 0 it goes to -1.
    void BrushPrevPreset() override {
        --Presets[size_t(Column)];
        Log.push_back("PrevPreset");
    }
    void BrushNextPreset() override {
        ++Presets[size_t(Column)];
        Log.push_back("NextPreset");
    }
    // Compares addresses, not contents: an equal copy of the current brush is logged as "other".
    void BrushRedraw(const TStroke& brush, bool withCaption) override {
        Log.push_back(
            std::string(&brush == &Current ? "BrushRedraw current" : "BrushRedraw other") +
            (withCaption ? " caption" : ""));
    }
    void ColorShow(uint32_t colour) override {
        ShownColour = colour;
        Log.push_back("ColorShow " + std::to_string(colour));
    }
    // Only logs, in decimal as ColorShow does; ShownColour keeps what ColorShow last set.
    void ColorRedraw(uint32_t colour) override {
        Log.push_back("ColorRedraw " + std::to_string(colour));
    }
    // True only when the preview switches to another window. A repeat for the same window returns
    // false and logs nothing.
    bool ShowDocument(IDrawWindow& window) override {
        if (ShownWindow == &window) return false;
        ShownWindow = &window;
        Log.push_back("ShowDocument");
        return true;
    }
    bool PreviewTrackDrag() override { return false; }
    void DrawLayerList(IDrawWindow&) override { Log.push_back("DrawLayerList"); }
    // Captions and statuses keep just their latest text and stay out of Log.
    void SetLayerCaption(const std::string& caption) override { LayerCaption = caption; }
    void SetLayerStatus(const std::string& status) override { LayerStatus = status; }
    void RefreshDocument(IDrawWindow&) override { Log.push_back("RefreshDocument"); }

    int Count(const std::string& call) const {
        return int(std::count(Log.begin(), Log.end(), call));
    }

    TStroke& Current;
    // Runs as a column is selected, before the brush changes.
    std::function<void(int32_t column)> OnSelectTool;
    bool Visible = true;
    int32_t Column = ColumnPen;
    std::array<int32_t, ToolColumnCount> Presets{};
    uint32_t ShownColour = 0;
    // The window the preview shows.
    const IDrawWindow* ShownWindow = nullptr;
    std::string LayerCaption;
    std::string LayerStatus;
    std::vector<std::string> Log;
};

class TFakeTickDriver final : public ITickDriver {
public:
    // Counts every call, also one that sets the drive already in force.
    void SetDrive(TTickDrive drive) override {
        Drive = drive;
        ++Changes;
    }
    TTickDrive Drive = TTickDrive::Off;
    int Changes = 0;
};

} // namespace velmora::test
