/*
 * Puts the preview pane into a tool window: the mouse events of PaintBox1 and the release of Alt
 * go to FPane, other key presses to the handler given at construction. FormCanvas fills the client
 * area and carries the paint box, which PlacePaintBox sizes and moves. A resize lays the canvas
 * out again and then repaints either the preview or the plain background. The window's place is
 * read from the settings at construction and written at destruction.
 */
#include "app/ui/PreviewWin.h"

#include "app/core/SettingsSchema.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora {

namespace {

TPoint PointOf(const QPoint& p) {
    return {p.x(), p.y()};
}

} // namespace

TPreviewWindow::TPreviewWindow(IPanelHost& host, const IScreenMetrics& screen,
                               TSettingsStore& settings, TLocalize& texts, TKeyDown keyDown,
                               QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FHost(host), FSettings(settings), FKeyDown(std::move(keyDown)), FPane(*this, host, screen) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The window takes the focus on a click and its two children refuse it, so that keys arrive at
    // the handlers below.
    setFocusPolicy(Qt::ClickFocus);
    FormCanvas = new TCanvasWidget(this);
    FormCanvas->setObjectName(QStringLiteral("FormCanvas"));
    FormCanvas->setFocusPolicy(Qt::NoFocus);
    // One pixel until PlacePaintBox gives it a real size.
    PaintBox1 = new TPaintBox(*FormCanvas, QStringLiteral("PaintBox1"), 0, 0, 1, 1);
    PaintBox1->setFocusPolicy(Qt::NoFocus);
    // Shared by press and double click, since Qt replaces the second press of a quick pair and the
    // pane would otherwise miss it.
    const auto down = [this](QMouseEvent& e) {
        // The pane gets the point twice: the screen position is unaffected when the box moves
        // under the mouse, the position in the box is not.
        FPane.ButtonDown(e.button() == Qt::LeftButton, PointOf(e.globalPosition().toPoint()),
                         PointOf(e.position().toPoint()));
    };
    PaintBox1->OnMouseDown = down;
    PaintBox1->OnDoubleClick = down;
    PaintBox1->OnMouseMove = [this](QMouseEvent& e) {
        FPane.MouseMove(PointOf(e.globalPosition().toPoint()), PointOf(e.position().toPoint()));
        // The left button came up where this window did not see it.
        if ((e.buttons() & Qt::LeftButton) == 0) FPane.ButtonUp();
    };
    PaintBox1->OnMouseUp = [this](QMouseEvent&) { FPane.ButtonUp(); };

    const auto applyTitle = [this](const TLocalize& t) {
        setWindowTitle(QString::fromUtf8(t.Caption(TCaptionId::PreviewCaption)));
    };
    applyTitle(texts);
    // The hook keeps its own copy of applyTitle, which outlives the constructor and refers to this
    // window.
    FTitleHook = texts.AddHook(TTextSection::PreviewTitle,
                               [applyTitle](const TLocalize& t, auto) { applyTitle(t); });

    const TWindowPlace place = ReadPreviewPlace(FSettings);
    resize(place.Width, place.Height);
    move(place.Left, place.Top);
    // A hidden widget gets its resize event only when it is shown, so the canvas is laid out and
    // filled here for the time before.
    FormCanvas->setGeometry(rect());
    FormCanvas->FillRect({0, 0, width(), height()}, PreviewBackColor);
}

TPreviewWindow::~TPreviewWindow() {
    // x() and y() include the frame while width() and height() do not, which matches the move()
    // and resize() that restore them.
    WritePreviewPlace(FSettings, {x(), y(), width(), height()});
}

void TPreviewWindow::SetDefaultPosition() {
    move(PreviewDefaultPlace.Left, PreviewDefaultPlace.Top);
}

void TPreviewWindow::PlacePaintBox(const TPaintRect& rect) {
    // The box has a fixed size, so a plain resize() would be held to the old one.
    PaintBox1->setFixedSize(rect.W, rect.H);
    PaintBox1->move(rect.X, rect.Y);
}

void TPreviewWindow::resizeEvent(QResizeEvent* event) {
    // The canvas takes its new size before the pane is told and paints.
    FormCanvas->setGeometry(rect());
    FPane.Resized();
    if (FHost.ActiveDocument() != nullptr)
        FPane.UpdatePreview();
    else
        FormCanvas->FillRect({0, 0, width(), height()}, PreviewBackColor);
    QWidget::resizeEvent(event);
}

void TPreviewWindow::keyPressEvent(QKeyEvent* event) {
    // The base class is not called, so the event stays accepted and does not reach the parent,
    // with or without a handler.
    if (FKeyDown) FKeyDown(*event);
}

void TPreviewWindow::keyReleaseEvent(QKeyEvent* event) {
    // A held key can send repeated releases; only the real one counts.
    if (event->key() == Qt::Key_Alt && !event->isAutoRepeat()) FPane.AltReleased();
}

} // namespace velmora
