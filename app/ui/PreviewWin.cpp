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
    setFocusPolicy(Qt::ClickFocus);
    FormCanvas = new TCanvasWidget(this);
    FormCanvas->setObjectName(QStringLiteral("FormCanvas"));
    FormCanvas->setFocusPolicy(Qt::NoFocus);
    PaintBox1 = new TCanvasWidget(FormCanvas);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setFocusPolicy(Qt::NoFocus);
    PaintBox1->installEventFilter(this);

    const auto applyTitle = [this](const TLocalize& t) {
        setWindowTitle(QString::fromUtf8(t.Caption(TCaptionId::PreviewCaption)));
    };
    applyTitle(texts);
    FTitleHook = texts.AddHook(TTextSection::PreviewTitle,
                               [applyTitle](const TLocalize& t, auto) { applyTitle(t); });

    const TWindowPlace place = ReadPreviewPlace(FSettings);
    resize(place.Width, place.Height);
    move(place.Left, place.Top);
    FormCanvas->setGeometry(rect());
    FormCanvas->FillRect({0, 0, width(), height()}, PreviewBackColor);
}

TPreviewWindow::~TPreviewWindow() {
    WritePreviewPlace(FSettings, {x(), y(), width(), height()});
}

void TPreviewWindow::SetDefaultPosition() {
    move(PreviewDefaultPlace.Left, PreviewDefaultPlace.Top);
}

void TPreviewWindow::PlacePaintBox(const TPaintRect& rect) {
    PaintBox1->setGeometry(rect.X, rect.Y, rect.W, rect.H);
}

bool TPreviewWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != PaintBox1) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* e = static_cast<QMouseEvent*>(event);
        FPane.ButtonDown(e->button() == Qt::LeftButton, PointOf(e->globalPosition().toPoint()),
                         PointOf(e->position().toPoint()));
        return true;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        FPane.MouseMove(PointOf(e->globalPosition().toPoint()), PointOf(e->position().toPoint()));
        // The left button came up where this window did not see it.
        if ((e->buttons() & Qt::LeftButton) == 0) FPane.ButtonUp();
        return true;
    }
    case QEvent::MouseButtonRelease:
        FPane.ButtonUp();
        return true;
    default:
        return false;
    }
}

void TPreviewWindow::resizeEvent(QResizeEvent* event) {
    FormCanvas->setGeometry(rect());
    FPane.Resized();
    if (FHost.ActiveDocument() != nullptr)
        FPane.UpdatePreview();
    else
        FormCanvas->FillRect({0, 0, width(), height()}, PreviewBackColor);
    QWidget::resizeEvent(event);
}

void TPreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (FKeyDown) FKeyDown(*event);
}

void TPreviewWindow::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Alt && !event->isAutoRepeat()) FPane.AltReleased();
}

} // namespace velmora
