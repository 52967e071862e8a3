#include "app/ui/PaintBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace velmora {

namespace {

void Call(const TPaintBox::TMouseHandler& handler, QMouseEvent* event) {
    if (handler) handler(*event);
    event->accept();
}

} // namespace

TPaintBox::TPaintBox(QWidget& parent, const QString& name, int x, int y, int width, int height)
    : QWidget(&parent) {
    setObjectName(name);
    setGeometry(x, y, width, height);
    setFixedSize(width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FTarget = std::make_unique<TQtPaintTarget>(*this);
}

TPaintBox::~TPaintBox() = default;

void TPaintBox::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    FTarget->Paint(painter, event->rect());
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    Call(OnMouseDown, event);
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    Call(OnMouseMove, event);
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    Call(OnMouseUp, event);
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    Call(OnDoubleClick, event);
}

} // namespace velmora
