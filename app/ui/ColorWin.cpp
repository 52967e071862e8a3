/*
 * Joins the Qt window to TColorWindowCore, which does the work behind the four paint boxes. The
 * constructor loads the artwork, creates the boxes, builds the core on them and then routes their
 * mouse events to it; that order matters, as the core takes references to both artwork and boxes.
 * Texts are set at once and again from a language hook. Position and stock colours are written
 * back to the settings when the window is destroyed.
 */
#include "app/ui/ColorWin.h"

#include "app/core/PenWin2.h"
#include "app/core/SettingsSchema.h"
#include "app/core/ToolWindowPlace.h"
#include "app/ui/Artwork.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

namespace velmora {

namespace {

// With CustomizeWindowHint only the listed title bar parts are asked for, which leaves out the
// minimise and maximise buttons.
constexpr Qt::WindowFlags ToolWindowFlags = Qt::Tool | Qt::WindowStaysOnTopHint |
                                            Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

QPoint At(const QMouseEvent& e) {
    return e.position().toPoint();
}

// Buttons other than left and right, such as the middle one, all become Other, and the core is
// still told of the press.
TStockButton StockButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return TStockButton::Left;
    case Qt::RightButton:
        return TStockButton::Right;
    default:
        return TStockButton::Other;
    }
}

void ApplyTexts(TColorWindow& window, const TLocalize& texts) {
    window.setWindowTitle(QString::fromUtf8(texts.Caption(TCaptionId::ColorCaption)));
    window.PaintBox3->setToolTip(QString::fromUtf8(texts.Caption(TCaptionId::ColorPaintBox3Hint)));
}

} // namespace

TColorWindow::TColorWindow(TStroke& current, TSettingsStore& settings, TLocalize& texts,
                           const IActiveDocument& active, const QWidget* brushWindow,
                           QWidget* parent)
    : QWidget(parent, ToolWindowFlags), FSettings(settings), FBrushWindow(brushWindow) {
    setObjectName(QStringLiteral("ColorWindow"));
    // Without an input method, typed keys reach keyPressEvent directly instead of being held for
    // text composition.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFixedSize(ClientWidth, ClientHeight);
    // The result is not needed here: a picture that fails to load is left as opaque black of the
    // right size.
    LoadArtwork(QStringLiteral(":/color"), ColorWindowArtPieces(), FArt);

    PaintBox3 =
        new TPaintBox(*this, QStringLiteral("PaintBox3"), 4, 2, StockBoxWidth, StockBoxHeight);
    PaintBox4 =
        new TPaintBox(*this, QStringLiteral("PaintBox4"), 4, 100, SwatchWidth, SwatchHeight);
    PaintBox4->setToolTip(QString::fromUtf8(HintSwatch));
    PaintBox1 = new TPaintBox(*this, QStringLiteral("PaintBox1"), 49, 0, SquareSide, SquareSide);
    PaintBox2 = new TPaintBox(*this, QStringLiteral("PaintBox2"), 181, 0, HueStripWidth, HueRows);
    FCore = std::make_unique<TColorWindowCore>(current, settings, active, FArt, *PaintBox3,
                                               *PaintBox4, *PaintBox1, *PaintBox2);

    PaintBox1->OnMouseDown = [this](QMouseEvent& e) {
        FCore->PaintBox1MouseDown(At(e).x(), At(e).y());
    };
    // Qt sends a double click in place of the second press, so without this a quick second click
    // would be lost. The handler is copied, so OnMouseDown must be set first.
    PaintBox1->OnDoubleClick = PaintBox1->OnMouseDown;
    PaintBox1->OnMouseMove = [this](QMouseEvent& e) {
        FCore->PaintBox1MouseMove(At(e).x(), At(e).y());
    };
    PaintBox1->OnMouseUp = [this](QMouseEvent&) { FCore->PaintBox1MouseUp(); };
    PaintBox2->OnMouseDown = [this](QMouseEvent& e) { FCore->PaintBox2MouseDown(At(e).y()); };
    PaintBox2->OnDoubleClick = PaintBox2->OnMouseDown;
    PaintBox2->OnMouseMove = [this](QMouseEvent& e) { FCore->PaintBox2MouseMove(At(e).y()); };
    PaintBox2->OnMouseUp = [this](QMouseEvent&) { FCore->PaintBox2MouseUp(); };
    PaintBox3->OnMouseDown = [this](QMouseEvent& e) {
        FCore->PaintBox3MouseDown(StockButton(e.button()), At(e).x(), At(e).y());
    };
    PaintBox3->OnDoubleClick = PaintBox3->OnMouseDown;

    ApplyTexts(*this, texts);
    // The callback captures this. FLanguageHook is the last member and so is destroyed first,
    // before the core and artwork.
    FLanguageHook = texts.AddHook(TTextSection::ColorWindow,
                                  [this](const TLocalize& t, auto) { ApplyTexts(*this, t); });

    // The default place is taken first, because the resulting pos() is the fallback passed to
    // StoredPosition.
    SetDefaultPosition();
    const TPoint stored =
        StoredPosition(settings, setting::ColorX, setting::ColorY, {pos().x(), pos().y()});
    move(stored.X, stored.Y);
}

// Runs while FCore still exists; members are destroyed only after this body.
TColorWindow::~TColorWindow() {
    StorePosition(FSettings, setting::ColorX, setting::ColorY, {pos().x(), pos().y()});
    FCore->SaveStock();
}

// Without a primary screen the window stays where it is.
void TColorWindow::SetDefaultPosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect work = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    // The room kept free below is the brush window's height with its frame, or PenFaceHeight when
    // there is no such window.
    const int below =
        FBrushWindow != nullptr ? FBrushWindow->frameGeometry().height() : PenFaceHeight;
    const TPoint p = AboveBottomRightPosition({work.width(), work.height()},
                                              {frame.width(), frame.height()}, below);
    // The position was worked out from sizes alone, so the work area's origin is added: with an
    // area starting at y 30, a result of 500 becomes 530.
    move(work.x() + p.X, work.y() + p.Y);
}

void TColorWindow::showEvent(QShowEvent* event) {
    // The core paints its boxes before the base class handles the showing.
    FCore->FormPaint();
    QWidget::showEvent(event);
}

void TColorWindow::keyPressEvent(QKeyEvent* event) {
    if (OnShortcutKey) OnShortcutKey(*event);
    // Accepted whether or not a handler is set, so the key does not travel on to a parent widget.
    event->accept();
}

} // namespace velmora
