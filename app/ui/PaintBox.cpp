/*
 * Sends the widget's four mouse events through Call to the handlers its owner has set.
 */
#include "app/ui/PaintBox.h"

#include <QMouseEvent>

namespace velmora {

namespace {

void Call(const TPaintBox::TMouseHandler& handler, QMouseEvent* event) {
    if (handler) handler(*event);
    // Accepted after the handler and even without one, so a click on the box does not travel on to
    // the parent widget, whatever the handler did with the event.
    event->accept();
}

} // namespace

TPaintBox::TPaintBox(QWidget& parent, const QString& name, int x, int y, int width, int height)
    : TCanvasWidget(&parent) {
    setObjectName(name);
    setGeometry(x, y, width, height);
    setFixedSize(width, height);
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
