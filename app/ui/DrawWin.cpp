/*
 * Turns the Qt events of one MDI child into calls on FLogic and carries out what FLogic asks of
 * the widget in return. Mouse, wheel, key and resize events reach the canvas first, where the
 * event filter intercepts them and passes positions on in canvas coordinates. The two scroll bars
 * are children of the canvas and send their changes to FLogic through valueChanged, which is
 * blocked while code moves them. FormCreate ends construction and FormDestroy ends the destructor
 * body, so the canvas and bars exist between those two calls.
 */
#include "app/ui/DrawWin.h"

#include "app/ui/CanvasWidget.h"
#include "app/ui/Cursors.h"
#include "app/ui/ViewBars.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <optional>

namespace velmora {

namespace {

// Buttons beyond these three give nullopt; CanvasEvent then returns false and leaves the event to
// the canvas.
std::optional<TMouseButton> Button(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TMouseButton::Left;
    case Qt::RightButton:
        return TMouseButton::Right;
    case Qt::MiddleButton:
        return TMouseButton::Middle;
    default:
        return std::nullopt;
    }
}

} // namespace

// FLogic receives *this in the initialiser list, while FormCanvas and both bars are still null.
// FormCreate therefore comes last, when the widget calls it may make have something to work on.
TDrawWindow::TDrawWindow(TDrawWinServices& services, const TCursors& cursors, TKeyDown keyDown,
                         QWidget* parent)
    : QMdiSubWindow(parent), FLogic(*this, services), FCursors(cursors),
      FKeyDown(std::move(keyDown)) {
    setObjectName(QStringLiteral("DrawWindow"));
    // An accepted close deletes the window, so anything holding a pointer to it has to let go when
    // Destroying is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Must exist before MakeBar runs, which parents the bars to it.
    FormCanvas = new TCanvasWidget(this);
    FormCanvas->setObjectName(QStringLiteral("FormCanvas"));
    FormCanvas->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Moves without a button show the rubber band and end a hovering stroke.
    FormCanvas->setMouseTracking(true);
    FormCanvas->setFocusPolicy(Qt::ClickFocus);
    // The filter sees the canvas's events before the canvas does; CanvasEvent depends on it.
    FormCanvas->installEventFilter(this);
    setWidget(FormCanvas);
    // Focus given to the window passes to the canvas, so key events arrive where the filter can
    // see them.
    setFocusProxy(FormCanvas);
    ScrollBar1 = MakeBar(Qt::Horizontal, "ScrollBar1");
    ScrollBar2 = MakeBar(Qt::Vertical, "ScrollBar2");
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] { FLogic.FormActivate(); });
    resize(320, 240);
    FLogic.FormCreate();
}

// Listeners are told before FormDestroy, while the rules, canvas and bars are all still usable.
// The child widgets themselves go later, in the base class destructor.
TDrawWindow::~TDrawWindow() {
    emit Destroying(this);
    FLogic.FormDestroy();
}

// The bar starts hidden and takes no focus, so dragging it leaves the keyboard with the canvas.
// The event filter is there to catch wheel turns over it.
QScrollBar* TDrawWindow::MakeBar(Qt::Orientation orientation, const char* name) {
    auto* bar = new QScrollBar(orientation, FormCanvas);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    bar->installEventFilter(this);
    // The layout moves the bars with their signals blocked: only the user's
    // moves arrive here.
    connect(bar, &QScrollBar::valueChanged, this, [this] { FLogic.ScrollBarScroll(); });
    return bar;
}

// FormClose may refuse: ignoring the event then keeps the window open, and with it the document.
// The base class gets the event only after consent.
void TDrawWindow::closeEvent(QCloseEvent* event) {
    if (!FLogic.FormClose()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

// A true result ends the event here, a false one lets the watched widget handle it. Canvas events
// are decided by CanvasEvent alone and don't go on to the base filter.
bool TDrawWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FormCanvas) return CanvasEvent(event);
    if ((watched == ScrollBar1 || watched == ScrollBar2) && event->type() == QEvent::Wheel) {
        // The wheel zooms wherever it turns over the window, the bars included.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // The wheel position is relative to the bar, but the zoom needs a canvas point. With a
        // vertical bar at 300, 0 in the canvas, a turn at 5, 40 on the bar becomes 305, 40.
        const QPoint at =
            static_cast<QWidget*>(watched)->mapTo(FormCanvas, wheel->position().toPoint());
        WheelAt(wheel->angleDelta().y(), at);
        wheel->accept();
        return true;
    }
    return QMdiSubWindow::eventFilter(watched, event);
}

// Shared by the canvas and the bars, so client must already be in canvas coordinates. Only the
// vertical part of the turn gets here, with its sign giving the direction.
void TDrawWindow::WheelAt(int32_t delta, QPoint client) {
    FLogic.Wheel(delta, client.x(), client.y());
}

bool TDrawWindow::CanvasEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const std::optional<TMouseButton> button = Button(mouse->button());
        if (!button) return false;
        const QPoint p = mouse->position().toPoint();
        // The double click comes in place of the second button-down.
        if (event->type() == QEvent::MouseButtonDblClick && *button == TMouseButton::Left)
            FLogic.DoubleClick(p.x(), p.y());
        // A left double click thus makes two calls, DoubleClick first and then MouseDown at the
        // same point. A double click of the right or middle button counts as a plain button-down.
        FLogic.MouseDown(*button, p.x(), p.y());
        return true;
    }
    case QEvent::MouseMove: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        FLogic.MouseMove(p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const std::optional<TMouseButton> button = Button(mouse->button());
        if (!button) return false;
        const QPoint p = mouse->position().toPoint();
        FLogic.MouseUp(*button, p.x(), p.y());
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        WheelAt(wheel->angleDelta().y(), wheel->position().toPoint());
        wheel->accept();
        return true;
    }
    case QEvent::ShortcutOverride: {
        // Alt alone is the tap that turns the view back, never the way into
        // the menu bar: taken here, it goes no further.
        auto* key = static_cast<QKeyEvent*>(event);
        // Any other key is left unaccepted here, so it can still be matched against shortcuts.
        if (key->key() != Qt::Key_Alt) return false;
        key->accept();
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The callback holds the event by pointer, so it is valid only until KeyDown returns and
        // must not be stored. Passing it in leaves FLogic to decide whether and when the key
        // reaches the dispatcher.
        FLogic.KeyDown(key->key(), [this, key] {
            if (FKeyDown) FKeyDown(*key);
        });
        return true;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A held key can produce release events while it repeats. Dropping those makes KeyUp mean
        // that the key was really let go; repeated presses do go through.
        if (!key->isAutoRepeat()) FLogic.KeyUp(key->key());
        return true;
    }
    // The canvas already has its new size when this arrives. Returning false lets it do its own
    // resize handling afterwards.
    case QEvent::Resize:
        FLogic.FormResize();
        return false;
    default:
        return false;
    }
}

IPaintTarget& TDrawWindow::Client() {
    return *FormCanvas;
}

int32_t TDrawWindow::HBarPosition() const {
    return ScrollBar1->value();
}

int32_t TDrawWindow::VBarPosition() const {
    return ScrollBar2->value();
}

void TDrawWindow::ApplyBars(const TViewLayout& layout) {
    ApplyScrollBar(*ScrollBar1, layout.HBar);
    ApplyScrollBar(*ScrollBar2, layout.VBar);
}

// Both bars are silenced before either moves; otherwise each setValue could call ScrollBarScroll,
// the first with the other bar still at its old place. Qt clamps the values to the bars' ranges,
// so a range change has to come before this.
void TDrawWindow::SetBarPositions(int32_t horizontal, int32_t vertical) {
    const QSignalBlocker quiet1(ScrollBar1);
    const QSignalBlocker quiet2(ScrollBar2);
    ScrollBar1->setValue(horizontal);
    ScrollBar2->setValue(vertical);
}

// The origin is the top left of the canvas, not of the window with its title bar. Points outside
// the canvas give negative or too large coordinates, unclipped.
TPoint TDrawWindow::ScreenToClient(TScreenPoint p) const {
    const QPoint c = FormCanvas->mapFromGlobal(QPoint(p.X, p.Y));
    return {c.x(), c.y()};
}

// The layout's maximum: Qt's range ends a page before it.
int32_t TDrawWindow::HBarMaximum() const {
    // With a Qt maximum of 700 and a page of 300 this returns 1000.
    return ScrollBar1->maximum() + ScrollBar1->pageStep();
}

int32_t TDrawWindow::VBarMaximum() const {
    return ScrollBar2->maximum() + ScrollBar2->pageStep();
}

// Only these two states count; any other window state flag still passes as normal.
bool TDrawWindow::IsNormalState() const {
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized));
}

// Clears just the two flags and keeps the rest of the state, such as whether the window is active.
void TDrawWindow::ShowNormal() {
    if (!IsNormalState())
        setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
}

// The frame is measured as the difference between window and canvas, so the canvas must have been
// laid out by then. For a window of 320 by 240 with a canvas of 308 by 206 it is 12 by 34, and a
// request for 400 by 300 resizes the window to 412 by 334.
void TDrawWindow::SetClientSize(int32_t width, int32_t height) {
    const QSize frame = size() - FormCanvas->size();
    resize(QSize(width, height) + frame);
}

void TDrawWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

// FCursorSlot starts at -1, which lets the first slot through. The canvas cursor should be changed
// only here, or the remembered slot no longer matches what is shown.
void TDrawWindow::SetCursor(TCursorSlot slot) {
    if (slot == FCursorSlot) return;
    FCursorSlot = slot;
    FormCanvas->setCursor(FCursors.Cursor(slot));
}

// Qt keeps override cursors on a stack for the whole application, so each call with true needs
// exactly one with false. An extra false would take off a cursor set elsewhere, for example by
// THourglass.
void TDrawWindow::SetBusy(bool busy) {
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace velmora
