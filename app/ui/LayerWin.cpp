/*
 * Shows the layer list with its menus, scroll bar and status line, and leaves the behaviour to
 * FList. Mouse events on ListArea, menu commands, scroll bar moves and timer ticks go to FList,
 * which answers through calls such as ShowScrollBar and SetStatusText. Wherever a row drag may
 * begin or end, FollowDrag is called afterwards so that the timer runs only during one. The
 * window's place is read from the settings at construction and written back on destruction.
 */
#include "app/ui/LayerWin.h"

#include "app/core/SettingsSchema.h"
#include "platform/Screen.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Often enough for the auto-scroll's 100 ms steps, which the clock times.
constexpr int TimerIntervalMs = 20;
constexpr int ScrollChange = 25;

struct TItemCaption {
    TLayerCommand Command;
    TCaptionId Caption;
};

// ApplyMenuTexts goes through this table and sets the text of the item for each command, so a
// command listed here must also be given an item by AddItem in the constructor. An item missing
// from the table would stay without text.
constexpr TItemCaption ItemCaptions[] = {
    {TLayerCommand::NewMultiply, TCaptionId::LayerMultiItem},
    {TLayerCommand::NewAdd, TCaptionId::LayerAddItem},
    {TLayerCommand::NewSubtract, TCaptionId::LayerSubItem},
    {TLayerCommand::Delete, TCaptionId::LayerDeleteItem},
    {TLayerCommand::Combine, TCaptionId::LayerCombineItem},
    {TLayerCommand::Copy, TCaptionId::LayerCopyItem},
    {TLayerCommand::CombineLower, TCaptionId::LayerCombLowerItem},
    {TLayerCommand::FlipVertical, TCaptionId::LayerUpsideDownItem},
    {TLayerCommand::FlipHorizontal, TCaptionId::LayerMirrorItem},
    {TLayerCommand::Negate, TCaptionId::LayerNegaposiItem},
    {TLayerCommand::Rotate180, TCaptionId::LayerRot180Item},
};

} // namespace

// FList gets *this before any child widget exists, so nothing may be drawn or shown through it
// until the end of the constructor. The menus come before ApplyMenuTexts, which writes into their
// items.
TLayerWindow::TLayerWindow(IPanelHost& host, IMessageBoxes& boxes, TLocalize& texts,
                           const IClock& clock, TSettingsStore& settings,
                           const IScreenMetrics& screen, TKeyDown keyDown, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), FSettings(settings), FScreen(screen),
      FKeyDown(std::move(keyDown)), FList(*this, host, boxes, texts, clock) {
    setObjectName(QStringLiteral("LayerWindow"));
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setFocusPolicy(Qt::ClickFocus);
    // Minimum and maximum width are equal, so the user can change only the height.
    setMinimumSize(LayerWindowWidth, MinLayerWindowHeight);
    setMaximumWidth(LayerWindowWidth);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    // Keeps the menu bar inside this window on platforms that would otherwise move it to a shared
    // one.
    MainMenu1->setNativeMenuBar(false);
    LayerItem = AddMenu("LayerItem");
    AddItem(LayerItem, TLayerCommand::NewMultiply, "MultiItem");
    AddItem(LayerItem, TLayerCommand::NewAdd, "AddItem");
    AddItem(LayerItem, TLayerCommand::NewSubtract, "SubItem");
    LayerItem->addSeparator()->setObjectName(QStringLiteral("N4"));
    AddItem(LayerItem, TLayerCommand::Delete, "DeleteItem");
    EditItem = AddMenu("EditItem");
    AddItem(EditItem, TLayerCommand::Combine, "CombineItem");
    AddItem(EditItem, TLayerCommand::Copy, "CopyItem");
    AddItem(EditItem, TLayerCommand::CombineLower, "CombLowerItem");
    FilterItem = AddMenu("FilterItem");
    AddItem(FilterItem, TLayerCommand::FlipVertical, "UpsideDownItem");
    AddItem(FilterItem, TLayerCommand::FlipHorizontal, "MirrorItem");
    AddItem(FilterItem, TLayerCommand::Negate, "NegaposiItem");
    AddItem(FilterItem, TLayerCommand::Rotate180, "Rot180Item");
    // Items are enabled or disabled just before their menu opens, so changes to the layers need
    // not update them.
    connect(LayerItem, &QMenu::aboutToShow, this, [this] { EnableItems(TLayerMenu::Layer); });
    connect(EditItem, &QMenu::aboutToShow, this, [this] { EnableItems(TLayerMenu::Edit); });
    connect(FilterItem, &QMenu::aboutToShow, this, [this] { EnableItems(TLayerMenu::Filter); });

    FClient = new QWidget(this);
    FClient->setObjectName(QStringLiteral("Client"));
    // Tells of size changes of the area between menu bar and status line, to which the list and
    // the bar are fitted by hand.
    FClient->installEventFilter(this);
    ListArea = new TCanvasWidget(FClient);
    ListArea->setObjectName(QStringLiteral("ListArea"));
    // A click on the list leaves the focus to the window, whose keyPressEvent passes the keys on.
    ListArea->setFocusPolicy(Qt::NoFocus);
    // Moves without a button tell of a button-up this window did not see.
    ListArea->setMouseTracking(true);
    ListArea->installEventFilter(this);
    ScrollBar1 = new QScrollBar(Qt::Vertical, FClient);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setFocusPolicy(Qt::NoFocus);
    ScrollBar1->setSingleStep(ScrollChange);
    // Stays disabled until ShowScrollBar receives a bar that is enabled.
    ScrollBar1->setEnabled(false);
    connect(ScrollBar1, &QScrollBar::valueChanged, this,
            [this](int value) { FList.ScrollTo(value); });
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    FStatusText = new QLabel(StatusBar1);
    StatusBar1->addWidget(FStatusText, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(FClient, 1);
    layout->addWidget(StatusBar1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerIntervalMs);
    connect(Timer1, &QTimer::timeout, this, [this] { FList.AutoScrollTick(); });

    const auto applyTitle = [this](const TLocalize& t) {
        setWindowTitle(QString::fromUtf8(t.Caption(TCaptionId::LayerCaption)));
    };
    applyTitle(texts);
    ApplyMenuTexts(texts);
    FTitleHook = texts.AddHook(TTextSection::LayerTitle,
                               [applyTitle](const TLocalize& t, auto) { applyTitle(t); });
    FMenuHook = texts.AddHook(TTextSection::LayerMenu,
                              [this](const TLocalize& t, auto) { ApplyMenuTexts(t); });

    // Size and position are restored before the first layout, with the screen height given to the
    // reading of the stored place.
    const TWindowPlace place = ReadLayerPlace(FSettings, FScreen.FullScreenHeight());
    resize(place.Width, place.Height);
    move(place.Left, place.Top);
    // Done by hand because Qt holds back resize events until the window is shown; the event filter
    // repeats it with the real size.
    LayOutClient();
    FList.Redraw();
}

// Takes the position with the frame and the size without it, the same measures that move and
// resize use in the constructor, so the place does not drift from one run to the next.
TLayerWindow::~TLayerWindow() {
    WriteLayerPlace(FSettings, {x(), y(), width(), height()});
}

QMenu* TLayerWindow::AddMenu(const char* name) {
    QMenu* menu = MainMenu1->addMenu(QString());
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

// A command first ends any drag, since it may change the very rows being dragged, and the timer is
// brought into line after it has run.
void TLayerWindow::AddItem(QMenu* menu, TLayerCommand command, const char* name) {
    QAction* item = menu->addAction(QString());
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, [this, command] {
        FList.CancelDrags();
        FList.Run(command);
        FollowDrag();
    });
    // The command's number is the index, so each command has one item; adding it twice would leave
    // only the second reachable here.
    FItems[std::size_t(command)] = item;
}

// Opening a menu takes the mouse away from the list, so a drag in progress is given up first. Only
// the items of the opening menu are updated; the others get their turn when their own menu opens.
void TLayerWindow::EnableItems(TLayerMenu menu) {
    FList.CancelDrags();
    FollowDrag();
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const auto command = TLayerCommand(i);
        if (MenuOf(command) == menu) FItems[i]->setEnabled(FList.Enabled(command));
    }
}

void TLayerWindow::ApplyMenuTexts(const TLocalize& texts) {
    const auto text = [&](TCaptionId id) { return QString::fromUtf8(texts.Caption(id)); };
    LayerItem->setTitle(text(TCaptionId::LayerLayerItem));
    EditItem->setTitle(text(TCaptionId::LayerEditItem));
    FilterItem->setTitle(text(TCaptionId::LayerFilterItem));
    for (const TItemCaption& c : ItemCaptions) Item(c.Command)->setText(text(c.Caption));
}

// Reads the frame height, so the result is right only once the window manager has given the window
// its frame.
void TLayerWindow::SetDefaultPosition() {
    move(0, LayerDefaultTop(FScreen.FullScreenHeight(), frameGeometry().height()));
}

void TLayerWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
}

void TLayerWindow::SetStatusText(const std::string& text) {
    FStatusText->setText(QString::fromStdString(text));
}

// Qt's range ends a page before the end of the content: with Max 500 and PageSize 200 it is 0 to
// 300, and with a page longer than the content it is 0 to 0. The range is set before the value,
// which Qt would otherwise clamp to the old one. Signals are blocked so that showing a position
// does not come back as a ScrollTo.
void TLayerWindow::ShowScrollBar(const TLayerListBar& bar) {
    const QSignalBlocker blocker(ScrollBar1);
    ScrollBar1->setRange(0, bar.Enabled ? std::max(bar.Max - bar.PageSize, 0) : 0);
    ScrollBar1->setPageStep(std::max(bar.PageSize, 1));
    ScrollBar1->setValue(bar.Position);
    ScrollBar1->setEnabled(bar.Enabled);
}

// The list takes the whole client area and the bar lies over its right edge: in a width of 200, a
// bar of 16 starts at 184. FList is given the full width, including the strip beneath the bar.
void TLayerWindow::LayOutClient() {
    const int w = FClient->width(), h = FClient->height();
    ListArea->setGeometry(0, 0, w, h);
    const int barWidth = ScrollBar1->sizeHint().width();
    ScrollBar1->setGeometry(w - barWidth, 0, barWidth, h);
    // Keeps the bar above the list, which covers the same strip.
    ScrollBar1->raise();
    FList.Resize(w, h);
}

// Starts the timer only if it is idle. Starting a running one would begin its interval anew, and
// mouse moves arriving faster than that would hold off the auto-scroll. When no row is dragged,
// stopping is harmless even if it was not running.
void TLayerWindow::FollowDrag() {
    if (FList.RowDragging() && !Timer1->isActive()) Timer1->start();
    if (!FList.RowDragging()) Timer1->stop();
}

// All mouse buttons are treated alike, and the second press of a double click counts as another
// button-down. Control is passed along with the press only.
bool TLayerWindow::MouseEvent(QEvent* event) {
    const auto* e = static_cast<QMouseEvent*>(event);
    const QPoint p = e->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        FList.ButtonDown(p.x(), p.y(), (e->modifiers() & Qt::ControlModifier) != 0);
        break;
    case QEvent::MouseMove:
        // With no button held, the release must have gone elsewhere, so the drag is dropped
        // without taking effect at this point.
        if (e->buttons() != Qt::NoButton)
            FList.MouseMove(p.x(), p.y());
        else
            FList.CancelDrags();
        break;
    case QEvent::MouseButtonRelease:
        FList.ButtonUp(p.x(), p.y());
        break;
    default:
        return false;
    }
    // Any of the three calls may have started or ended a row drag.
    FollowDrag();
    return true;
}

// Mouse events on the list end in MouseEvent and do not reach the canvas widget. A resize of the
// client area is only observed and still goes on to the base filter.
bool TLayerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FClient && event->type() == QEvent::Resize) {
        // The list has to know its new size before it is drawn again.
        LayOutClient();
        FList.Redraw();
    } else if (watched == ListArea) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return MouseEvent(event);
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The base handler is not called, so without a dispatcher the key has no effect here.
void TLayerWindow::keyPressEvent(QKeyEvent* event) {
    if (FKeyDown) FKeyDown(*event);
}

// A hidden window receives no button release, so without this the drag would stay open and the
// timer would go on ticking.
void TLayerWindow::hideEvent(QHideEvent* event) {
    FList.CancelDrags();
    FollowDrag();
    QWidget::hideEvent(event);
}

// The event comes for both gaining and losing activation, and only the loss ends a drag.
void TLayerWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        FList.CancelDrags();
        FollowDrag();
    }
    QWidget::changeEvent(event);
}

} // namespace velmora
