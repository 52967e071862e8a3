/*
 * Keeps a reduced copy of the active document's picture and draws on it the part that its window
 * shows. The copy, PreviewImage, stays free of the frame; an update copies it to PreviewCanvas,
 * draws the frame there and sends that to the paint box. Mouse handlers record the cursor and the
 * drag flag, which TrackDrag later turns into a new view position. FBox, set by Rebuild, gives the
 * scale that both drawing and dragging rely on.
 */
#include "app/core/Preview.h"

#include "app/core/SettingsSchema.h"
#include "engine/Pascal.h"

#include <cmath>

namespace velmora {

TPaintRect FitPreview(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth,
                      int32_t clientHeight) {
    if (imageWidth < 1 || imageHeight < 1 || clientWidth < 1 || clientHeight < 1) return {};
    // Comparing cross products finds the limiting side without fractions, in 64 bits because two
    // int32 values are multiplied. A 400 x 200 picture in 124 x 135 gives 24800 against 54000, so
    // the width stays 124, the height is 24800 / 400 = 62 and the place is (0, 36).
    const int64_t byWidth = int64_t(clientWidth) * imageHeight;
    const int64_t byHeight = int64_t(clientHeight) * imageWidth;
    int64_t w = clientWidth, h = clientHeight;
    if (byWidth > byHeight)
        w = byHeight / imageHeight;
    else
        h = byWidth / imageWidth;
    // A very long, thin picture can divide down to 0: 1000 x 1 in 100 x 100 gives a height of 100
    // / 1000.
    const int32_t pw = w < 1 ? 1 : int32_t(w);
    const int32_t ph = h < 1 ? 1 : int32_t(h);
    return {clientWidth / 2 - pw / 2, clientHeight / 2 - ph / 2, pw, ph};
}

TPreviewFrame PreviewFrame(const TDisplay& view, int32_t imageWidth, int32_t previewWidth,
                           int32_t previewHeight, int32_t clientWidth, int32_t clientHeight) {
    TPreviewFrame f;
    if (imageWidth < 1) return f;
    const double k = double(previewWidth) / imageWidth;
    const double s = view.GetScale();
    if (!view.IsTurned()) {
        // A positive margin means the window starts outside the picture, hence the negative value;
        // otherwise the scroll position is already in image pixels.
        f.X0 = view.MarginX != 0 ? -k * view.MarginX / s : k * view.ScrollX;
        f.Y0 = view.MarginY != 0 ? -k * view.MarginY / s : k * view.ScrollY;
        // The far edges need the unclamped near ones. With k 0.1, scale 1, margin 50 and client
        // 400 the frame runs from -5 to 35; clamping X0 first would stretch it to 40.
        f.X1 = f.X0 + k * clientWidth / s;
        f.Y1 = f.Y0 + k * clientHeight / s;
        if (f.X0 < 0) f.X0 = 0;
        if (f.Y0 < 0) f.Y0 = 0;
        if (f.X1 >= previewWidth) f.X1 = previewWidth - 1;
        if (f.Y1 >= previewHeight) f.Y1 = previewHeight - 1;
        return f;
    }
    f.Turned = true;
    const double a = view.Angle;
    const double c = std::cos(a), sn = std::sin(a);
    const double hw = clientWidth / 2.0, hh = clientHeight / 2.0;
    // Corners start as window pixels around the window's centre, are rotated by Angle, scaled by k
    // / s and moved to the view's centre. They are not clamped, so a turned frame may reach
    // outside the preview.
    const TPreviewPoint corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i) {
        const TPreviewPoint p = corners[i];
        f.Corners[std::size_t(i)] = {(c * p.X - sn * p.Y) * k / s + k * view.CenterX,
                                     (sn * p.X + c * p.Y) * k / s + k * view.CenterY};
    }
    f.Dot = {(f.Corners[0].X + f.Corners[1].X) / 2, (f.Corners[0].Y + f.Corners[1].Y) / 2};
    return f;
}

void DrawPreviewFrame(TTC& canvas, const TPreviewFrame& frame) {
    if (!frame.Turned) {
        const int32_t x0 = Trunc(frame.X0), y0 = Trunc(frame.Y0);
        const int32_t x1 = Trunc(frame.X1), y1 = Trunc(frame.Y1);
        // Both edges are inclusive, hence the + 1: 10 to 30 is 21 pixels wide.
        canvas.DrawRectFrame(x0, y0, x1 - x0 + 1, y1 - y0 + 1, PreviewFrameColor);
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const TPreviewPoint a = frame.Corners[i], b = frame.Corners[(i + 1) % 4];
        canvas.DrawLine(PreviewFrameColor, true, float(a.X), float(a.Y), float(b.X), float(b.Y));
    }
    canvas.DrawDisc(PreviewFrameColor, false, float(frame.Dot.X), float(frame.Dot.Y), 2.0f, 1.0f);
}

TPreviewDrag PreviewDragTarget(const TDisplay& view, int32_t margin, int32_t imageWidth,
                               int32_t previewWidth, int32_t clientWidth, int32_t clientHeight,
                               int32_t px, int32_t py) {
    TPreviewDrag d;
    if (previewWidth < 1) return d;
    // The width ratio serves both axes because FitPreview keeps the aspect.
    const double f = double(imageWidth) / previewWidth;
    if (view.IsTurned()) {
        d.Turned = true;
        d.CenterX = Trunc(px * f);
        d.CenterY = Trunc(py * f);
        return d;
    }
    const double s = view.GetScale();
    // The int64_t margin makes the sum 64-bit before it is clamped. With margin 32, px 50, s 2, f
    // 10 and client 400 the position is 32 + 1000 - 200 = 832, which centres the window on that
    // point.
    d.Horizontal =
        ClampInt(int64_t(margin) + Trunc(px * s * f) - clientWidth / 2, INT32_MIN, INT32_MAX);
    d.Vertical =
        ClampInt(int64_t(margin) + Trunc(py * s * f) - clientHeight / 2, INT32_MIN, INT32_MAX);
    return d;
}

void TPreviewPane::Rebuild(TPaper& paper, int32_t clientWidth, int32_t clientHeight) {
    // The fit comes first: the buffers, the paint box and later drags all take their size from
    // FBox.
    FBox = FitPreview(paper.GetWidth(), paper.GetHeight(), clientWidth, clientHeight);
    paper.PreviewCanvas.SetSize(FBox.W, FBox.H);
    paper.PreviewImage.SetSize(FBox.W, FBox.H);
    FFace.Client().FillRect({0, 0, clientWidth, clientHeight}, PreviewBackColor);
    FFace.PlacePaintBox(FBox);
    paper.PreviewCanvas.OrPixels(0xFF000000u);
    paper.PreviewImage.OrPixels(0xFF000000u);
    paper.Composite.ShrinkTo(paper.PreviewImage);
    paper.PreviewImage.CopyTo(paper.PreviewCanvas, 0, 0);
    FNeedRebuild = 0;
}

void TPreviewPane::UpdatePreview() {
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr) return;
    TPaper& paper = doc->Session().FPaper;
    const TPaintSize client = FFace.Client().ClientSize();
    if (!paper.HasCanvas() || client.Width < 1 || client.Height < 1) return;
    // A document whose preview buffers were sized for another fit is rebuilt too.
    if (FNeedRebuild != 0 || paper.PreviewImage.Width != FBox.W ||
        paper.PreviewImage.Height != FBox.H)
        Rebuild(paper, client.Width, client.Height);
    // Copying the picture again wipes the frame of the previous update, which would otherwise stay
    // visible beside the new one.
    paper.PreviewImage.CopyTo(paper.PreviewCanvas, 0, 0);
    const TPaintSize view = doc->ViewClientSize();
    DrawPreviewFrame(paper.PreviewCanvas, PreviewFrame(paper.View, paper.GetWidth(), FBox.W, FBox.H,
                                                       view.Width, view.Height));
    paper.PreviewCanvas.DrawToPaintBox(FFace.PaintBox(), 0, 0, false);
}

bool TPreviewPane::ShowActiveWindow() {
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr || FShownChild.Is(&doc->Identity())) return false;
    FShownChild.Set(&doc->Identity());
    // Two documents can have the same fit, so the size test in UpdatePreview alone would not
    // notice the change. If that update returns early, the flag stays set for a later one.
    FNeedRebuild = 1;
    UpdatePreview();
    return true;
}

void TPreviewPane::TrackDrag() {
    if (FDragging == 0 || (FCursor.X == FDragLast.X && FCursor.Y == FDragLast.Y)) return;
    // Taken before the document checks, so a move made while none is active is used up and not
    // replayed later.
    FDragLast = FCursor;
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr || FBox.W < 1) return;
    TPaper& paper = doc->Session().FPaper;
    if (!paper.HasCanvas()) return;
    const TPaintSize view = doc->ViewClientSize();
    const TPreviewDrag d =
        PreviewDragTarget(paper.View, ViewMargin(FScreen), paper.GetWidth(), FBox.W, view.Width,
                          view.Height, FCursorInBox.X, FCursorInBox.Y);
    if (d.Turned)
        paper.View.SetCenter(float(d.CenterX), float(d.CenterY));
    else
        doc->SetScrollPositions(d.Horizontal, d.Vertical);
    doc->RefreshView();
}

void TPreviewPane::ClearBackground() {
    const TPaintSize client = FFace.Client().ClientSize();
    FFace.Client().FillRect({0, 0, client.Width, client.Height}, PreviewEmptyColor);
    const TPaintSize box = FFace.PaintBox().ClientSize();
    FFace.PaintBox().FillRect({0, 0, box.Width, box.Height}, PreviewEmptyColor);
    // Only Rebuild paints the area beside the picture, so without the flag the empty colour would
    // remain there.
    FNeedRebuild = 1;
}

void TPreviewPane::ButtonDown(bool left, TPoint screen, TPoint box) {
    FCursor = screen;
    FCursorInBox = box;
    if (left) {
        // Starting from the pressed point means a click without movement leaves the view where it
        // is.
        FDragLast = screen;
        FDragging = 1;
    }
    if (FHost.ActiveDocument() != nullptr) UpdatePreview();
}

void TPreviewPane::MouseMove(TPoint screen, TPoint box) {
    FCursor = screen;
    FCursorInBox = box;
}

void TPreviewPane::ButtonUp() {
    FDragging = 0;
}

void TPreviewPane::AltReleased() {
    IPanelDocument* doc = FHost.ActiveDocument();
    if (doc == nullptr) return;
    // The rotation is reset first so that both redraws use the unturned view.
    doc->ResetRotation();
    doc->RefreshView();
    UpdatePreview();
}

TWindowPlace ReadPreviewPlace(const TSettingsStore& settings) {
    // The order must match TWindowPlace: left, top, width, height. Bounds apply here, not on
    // writing, so a stored width of 10 reads as 32.
    return {settings.Get(setting::PreviewX), settings.Get(setting::PreviewY),
            settings.Get(setting::PreviewWidth), settings.Get(setting::PreviewHeight)};
}

void WritePreviewPlace(TSettingsStore& settings, const TWindowPlace& place) {
    settings.Write(setting::PreviewX, place.Left);
    settings.Write(setting::PreviewY, place.Top);
    settings.Write(setting::PreviewWidth, place.Width);
    settings.Write(setting::PreviewHeight, place.Height);
}

} // namespace velmora
