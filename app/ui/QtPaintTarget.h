// A widget's client area kept as one RGB32 image: the engine paints into the
// image outside paint events, and the widget's paintEvent only shows it.
#pragma once

#include "platform/PaintTarget.h"

#include <QImage>

class QPainter;
class QRect;
class QWidget;

namespace velmora {

class TQtPaintTarget final : public IPaintTarget {
public:
    // The image takes the widget's size at the first write; pixels not yet
    // written are the colour $RRGGBB.
    explicit TQtPaintTarget(QWidget& widget, uint32_t background = 0);

    TPaintSize ClientSize() const override;
    void CopyRect(const TPixelRows& block, const TPaintRect& src, const TPaintRect& dst) override;
    void FillRect(const TPaintRect& rect, uint32_t colour) override;

    // Shows the part of the image inside rect; for paintEvent.
    void Paint(QPainter& painter, const QRect& rect) const;
    const QImage& Image() const { return FImage; }

private:
    // The image follows the widget's size, keeping its top-left pixels.
    void FitImage();
    void Invalidate(const TPaintRect& rect);

    QWidget& FWidget;
    uint32_t FBackground;
    QImage FImage;
};

} // namespace velmora
