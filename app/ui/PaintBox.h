// A paint box: a fixed rectangle of a window that shows what is painted into
// it and hands its mouse events on.
#pragma once

#include "app/ui/CanvasWidget.h"

#include <functional>

class QMouseEvent;

namespace velmora {

class TPaintBox : public TCanvasWidget {
    Q_OBJECT

public:
    using TMouseHandler = std::function<void(QMouseEvent& event)>;

    TPaintBox(QWidget& parent, const QString& name, int x, int y, int width, int height);

    TMouseHandler OnMouseDown;
    TMouseHandler OnMouseMove;
    TMouseHandler OnMouseUp;
    // In place of the second button-down of a double click.
    TMouseHandler OnDoubleClick;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace velmora
