/*
 * Gives TPenWindowCore a Qt window to live in. Mouse events and timer ticks go into the core; the
 * caption, the hint and the switching of the timers come back through its event callbacks, and it
 * is handed PaintBox1 to draw on. The box, the timers and the artwork are therefore made before
 * the core. The window's place is read from the settings at construction and written back at
 * destruction.
 */
#include "app/ui/PenWin2.h"

#include "app/core/SettingsSchema.h"
#include "app/core/ToolWindowPlace.h"
#include "app/ui/Artwork.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

namespace velmora {

namespace {

constexpr Qt::WindowFlags ToolWindowFlags =
    Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
    Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// The timer is returned stopped and belongs to owner, which deletes it.
QTimer* MakeTimer(QWidget& owner, const char* name, int ms) {
    auto* timer = new QTimer(&owner);
    timer->setObjectName(QLatin1String(name));
    timer->setInterval(ms);
    return timer;
}

// A running timer is not started again, since start() would begin its interval anew and repeated
// requests could put the tick off.
void Switch(QTimer& timer, bool on) {
    if (!on)
        timer.stop();
    else if (!timer.isActive())
        timer.start();
}

} // namespace

TPenWindow2::TPenWindow2(TStroke& current, TSettingsStore& settings, TLocalize& texts,
                         const IActiveDocument& active, const IClock& clock, QWidget* parent)
    : QWidget(parent, ToolWindowFlags), FSettings(settings) {
    setObjectName(QStringLiteral("PenWindow2"));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFixedSize(ClientWidth, ClientHeight);
    // Loaded before the core is made, which is given FArt.
    LoadArtwork(QStringLiteral(":/brush"), PenWindowArtPieces(), FArt);

    PaintBox1 = new TPaintBox(*this, QStringLiteral("PaintBox1"), 0, 0, ClientWidth, ClientHeight);
    // Lets the core see moves with no button down as well.
    PaintBox1->setMouseTracking(true);
    IncTimer = MakeTimer(*this, "IncTimer", 150);
    AlphaTimer = MakeTimer(*this, "AlphaTimer", 50);

    TPenWindowCore::TEvents events;
    events.Caption = [this](const std::string& text) {
        setWindowTitle(QString::fromStdString(text));
    };
    events.Hint = [this](const std::string& text) {
        PaintBox1->setToolTip(QString::fromStdString(text));
    };
    events.IncTimer = [this](bool on) { Switch(*IncTimer, on); };
    events.AlphaTimer = [this](bool on) { Switch(*AlphaTimer, on); };
    FCore = std::make_unique<TPenWindowCore>(current, settings, texts, active, clock, FArt,
                                             *PaintBox1, std::move(events));

    connect(IncTimer, &QTimer::timeout, this, [this] { FCore->IncTimerTimer(); });
    connect(AlphaTimer, &QTimer::timeout, this, [this] { FCore->AlphaTimerTimer(); });
    PaintBox1->OnMouseDown = [this](QMouseEvent& e) {
        FCore->PaintBox1MouseDown(e.position().toPoint().x(), e.position().toPoint().y());
    };
    PaintBox1->OnMouseMove = [this](QMouseEvent& e) {
        FCore->PaintBox1MouseMove(e.position().toPoint().x(), e.position().toPoint().y());
    };
    PaintBox1->OnMouseUp = [this](QMouseEvent&) { FCore->PaintBox1MouseUp(); };
    // Qt sends a double click in place of the second press, so the press is passed on after it;
    // the core then gets a button-down before the release that follows.
    PaintBox1->OnDoubleClick = [this](QMouseEvent& e) {
        FCore->PaintBox1DblClick();
        FCore->PaintBox1MouseDown(e.position().toPoint().x(), e.position().toPoint().y());
    };

    // The default place is taken first because pos() is then handed to StoredPosition along with
    // the two keys.
    SetDefaultPosition();
    const TPoint stored =
        StoredPosition(settings, setting::PenX, setting::PenY, {pos().x(), pos().y()});
    move(stored.X, stored.Y);
}

TPenWindow2::~TPenWindow2() {
    // pos() includes the window frame, as move() does, so storing and restoring does not shift the
    // window by its title bar.
    StorePosition(FSettings, setting::PenX, setting::PenY, {pos().x(), pos().y()});
}

void TPenWindow2::SetDefaultPosition() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen the window stays where it is.
    if (screen == nullptr) return;
    const QRect work = screen->availableGeometry();
    const QSize frame = frameGeometry().size();
    const TPoint p =
        BottomRightPosition({work.width(), work.height()}, {frame.width(), frame.height()});
    // The position is worked out from sizes alone, so the work area's origin is added. With a 60
    // pixel bar at the screen's left edge work.x() is 60, and the window moves right by that much.
    move(work.x() + p.X, work.y() + p.Y);
}

void TPenWindow2::showEvent(QShowEvent* event) {
    // Redrawn before the base class handles the show, so the face is brought up to date at each
    // showing.
    FCore->RedrawCurrent(true);
    QWidget::showEvent(event);
}

void TPenWindow2::keyPressEvent(QKeyEvent* event) {
    if (OnShortcutKey) OnShortcutKey(*event);
    // Taken even without a handler, so the key does not go on to a parent.
    event->accept();
}

} // namespace velmora
