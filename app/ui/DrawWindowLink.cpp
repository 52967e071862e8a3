/*
 * Forwards the calls of the main window's loop to one document window, holding nothing but a
 * reference, so the window must outlive the link. Most calls go to the window's Logic, which keeps
 * the view state. The screen hit test, the caption and the hiding of the bars go straight to the
 * widgets.
 */
#include "app/ui/DrawWindowLink.h"

#include "app/ui/CanvasWidget.h"
#include "app/ui/DrawWin.h"

#include <QApplication>
#include <QScrollBar>

namespace velmora {

TDocSession& TDrawWindowLink::Session() {
    return FWindow.Session();
}

bool TDrawWindowLink::PenArmed() const {
    return FWindow.Logic().FPenArmed;
}

// Only the type stays the same: the result holds client coordinates, although it is a
// TScreenPoint.
TScreenPoint TDrawWindowLink::ScreenToClient(TScreenPoint p) const {
    const TPoint c = FWindow.Logic().ScreenToClient(p);
    return {c.X, c.Y};
}

// widgetAt finds the topmost widget of the application at the point. A scroll bar or another of
// its windows covering the canvas there makes this false, as does a point over none of its
// widgets.
bool TDrawWindowLink::ShowsScreenPoint(TScreenPoint p) const {
    return QApplication::widgetAt(QPoint(p.X, p.Y)) == FWindow.FormCanvas;
}

// Sets the title directly because the SetCaption of TDrawWindow is private.
void TDrawWindowLink::SetCaption(const std::string& caption) {
    FWindow.setWindowTitle(QString::fromStdString(caption));
}

void TDrawWindowLink::GetScrollPositions(int32_t& h, int32_t& v) const {
    const TPoint p = FWindow.Logic().ScrollPositions();
    h = p.X;
    v = p.Y;
}

void TDrawWindowLink::SetScrollPositions(int32_t h, int32_t v) {
    FWindow.Logic().SetScrollPositions(h, v);
}

// Changes only visibility; the bars keep their ranges and values.
void TDrawWindowLink::HideScrollBars() {
    FWindow.ScrollBar1->hide();
    FWindow.ScrollBar2->hide();
}

IPaintTarget& TDrawWindowLink::Surface() {
    return FWindow.Logic().Surface();
}

void TDrawWindowLink::RefreshView() {
    FWindow.Logic().RefreshView();
}

void TDrawWindowLink::RefreshRect(int32_t x, int32_t y, int32_t w, int32_t h) {
    FWindow.Logic().RefreshRect(x, y, w, h);
}

void TDrawWindowLink::ResetRotation() {
    FWindow.Logic().ResetRotation();
}

void TDrawWindowLink::ZoomInAt(bool refit, int32_t x, int32_t y) {
    FWindow.Logic().ZoomInAt(refit, x, y);
}

void TDrawWindowLink::ZoomOutAt(bool refit, int32_t x, int32_t y) {
    FWindow.Logic().ZoomOutAt(refit, x, y);
}

void TDrawWindowLink::ResetZoomAt(bool refit, int32_t x, int32_t y) {
    FWindow.Logic().ResetZoomAt(refit, x, y);
}

void TDrawWindowLink::UpdatePreview() {
    FWindow.Logic().UpdatePreview();
}

void TDrawWindowLink::MoveActiveLayer(int32_t dx, int32_t dy) {
    FWindow.Logic().MoveActiveLayer(dx, dy);
}

void TDrawWindowLink::SetCursor(TCursorSlot slot) {
    FWindow.Logic().SetCursor(slot);
}

} // namespace velmora
