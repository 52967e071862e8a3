// A paint box: a fixed rectangle of a window that shows the picture painted
// into its paint target and hands its mouse events on.
#pragma once

#include "app/ui/QtPaintTarget.h"

#include <QWidget>

#include <functional>
#include <memory>

class QMouseEvent;

namespace velmora {

class TPaintBox : public QWidget {
    Q_OBJECT

public:
    using TMouseHandler = std::function<void(QMouseEvent& event)>;

    TPaintBox(QWidget& parent, const QString& name, int x, int y, int width, int height);
    ~TPaintBox() override;

    IPaintTarget& Target() { return *FTarget; }
    const QImage& Image() const { return FTarget->Image(); }

    TMouseHandler OnMouseDown;
    TMouseHandler OnMouseMove;
    TMouseHandler OnMouseUp;
    // In place of the second button-down of a double click.
    TMouseHandler OnDoubleClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<TQtPaintTarget> FTarget;
};

} // namespace velmora
