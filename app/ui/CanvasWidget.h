// The client area of a document window as a paint target: one client-sized
// image that the engine writes into, shown by paint events that only draw it.
#pragma once

#include "platform/PaintTarget.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

namespace velmora {

class TCanvasWidget : public QWidget, public IPaintTarget {
    Q_OBJECT
public:
    explicit TCanvasWidget(QWidget* parent = nullptr);

    // IPaintTarget: each write goes into the image and asks for a repaint of
    // exactly the client rectangle it wrote.
    TPaintSize ClientSize() const override;
    void CopyRect(const TPixelRows& block, const TPaintRect& src, const TPaintRect& dst) override;
    void FillRect(const TPaintRect& rect, uint32_t colour) override;

    // What the window shows: Format_RGB32, the client's size.
    const QImage& Image() const {
        FitImage();
        return FImage;
    }
    // The client rectangles written since the last paint event.
    const QRegion& DirtyRegion() const { return FDirty; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The image follows the client size (also before the widget is shown, when
    // Qt holds its resize events back); new pixels are MarginColor until the
    // window repaints them.
    void FitImage() const;
    // The part of the client rectangle that lies inside the image.
    QRect Clip(const TPaintRect& rect) const;
    void Written(const QRect& rect);

    mutable QImage FImage; // follows the client size, see FitImage
    QRegion FDirty;
};

} // namespace velmora
