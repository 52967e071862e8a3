// A document window: one open picture in the main window's MDI area. Its
// client area is a canvas with the two scroll bars over it; its rules are
// TDrawWinLogic, into which it translates Qt's events.
#pragma once

#include "app/core/DrawWinLogic.h"
#include "app/core/FileCommands.h"

#include <QMdiSubWindow>

#include <functional>

class QKeyEvent;
class QScrollBar;

namespace velmora {

class TCanvasWidget;
class TCursors;

class TDrawWindow final : public QMdiSubWindow, public IFileDocWindow, private IDrawWinWidget {
    Q_OBJECT
public:
    // Where the key-downs go: the program's shortcut dispatcher.
    using TKeyDown = std::function<void(const QKeyEvent&)>;

    // Made only by the main window's CreateChild; services and cursors must
    // outlive the window. The document has no canvas yet.
    TDrawWindow(TDrawWinServices& services, const TCursors& cursors, TKeyDown keyDown,
                QWidget* parent = nullptr);
    ~TDrawWindow() override;

    TDrawWinLogic& Logic() { return FLogic; }
    TDocSession& Session() override { return FLogic.Session(); }

    // The operations for the other windows.
    void RefreshView() override { FLogic.RefreshView(); }
    void RefreshRect(int32_t x, int32_t y, int32_t w, int32_t h) { FLogic.RefreshRect(x, y, w, h); }
    void RecompositeAll() override { FLogic.RecompositeAll(); }
    void RecompositeRect(int32_t x, int32_t y, int32_t w, int32_t h) {
        FLogic.RecompositeRect(x, y, w, h);
    }
    void ResetRotation() { FLogic.ResetRotation(); }
    void UndoActiveLayer() { FLogic.UndoActiveLayer(); }
    void ZoomInAt(bool refit, int32_t x, int32_t y) { FLogic.ZoomInAt(refit, x, y); }
    void ZoomOutAt(bool refit, int32_t x, int32_t y) { FLogic.ZoomOutAt(refit, x, y); }
    void ResetZoomAt(bool refit, int32_t x, int32_t y) { FLogic.ResetZoomAt(refit, x, y); }
    void CenterOn(bool refit, int32_t x, int32_t y) { FLogic.CenterOn(refit, x, y); }

    // IFileDocWindow; the rest is shared with the rules' widget interface.
    bool IsMaximized() const override { return isMaximized(); }
    void MoveTo(int32_t left, int32_t top) override { move(left, top); }
    int32_t HBarMaximum() const override;
    int32_t VBarMaximum() const override;

    // The client area and the two scroll bars over it.
    TCanvasWidget* FormCanvas = nullptr;
    QScrollBar* ScrollBar1 = nullptr; // horizontal
    QScrollBar* ScrollBar2 = nullptr; // vertical

signals:
    // The window is being destroyed; it is still whole.
    void Destroying(TDrawWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QScrollBar* MakeBar(Qt::Orientation orientation, const char* name);
    bool CanvasEvent(QEvent* event);
    void WheelAt(int32_t delta, QPoint client);

    // IDrawWinWidget
    IPaintTarget& Client() override;
    int32_t HBarPosition() const override;
    int32_t VBarPosition() const override;
    void ApplyBars(const TViewLayout& layout) override;
    void SetBarPositions(int32_t horizontal, int32_t vertical) override;
    TPoint ScreenToClient(TScreenPoint p) const override;
    bool IsNormalState() const override;
    void ShowNormal() override;
    void SetClientSize(int32_t width, int32_t height) override;
    void SetCaption(const std::string& caption) override;
    void SetCursor(TCursorSlot slot) override;
    void SetBusy(bool busy) override;

    TDrawWinLogic FLogic;
    const TCursors& FCursors;
    TKeyDown FKeyDown;
    // The slot shown, so a mouse move that keeps it changes nothing.
    int FCursorSlot = -1;
};

} // namespace velmora
