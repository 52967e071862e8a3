/*
 * Keeps the window's contents in FImage, apart from the painting itself. CopyRect and FillRect
 * first fit the image to the client size, write the pixels, then hand the clipped rectangle to
 * Written, which records it and asks Qt for a repaint. The paint event later draws from the image
 * alone, so nothing has to be computed again when the window is uncovered.
 */
#include "app/ui/CanvasWidget.h"

#include "engine/TrueCnvs.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

// bits() detaches a shared image, so a copy taken earlier from Image() keeps its old pixels.
uint32_t* Bits(QImage& image) {
    return reinterpret_cast<uint32_t*>(image.bits());
}

std::ptrdiff_t Stride(const QImage& image) {
    return image.bytesPerLine() / std::ptrdiff_t(sizeof(uint32_t));
}

} // namespace

TCanvasWidget::TCanvasWidget(QWidget* parent) : QWidget(parent) {
    // Every pixel comes from the image: Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitImage();
}

TPaintSize TCanvasWidget::ClientSize() const {
    return {width(), height()};
}

// Old pixels stay at the top left: growing from 800 to 1000 wide adds 200 columns of margin at the
// right, and shrinking cuts off what no longer fits. It is const because Image() calls it.
void TCanvasWidget::FitImage() const {
    if (FImage.size() == size()) return;
    QImage image(size(), QImage::Format_RGB32);
    image.fill(QColor::fromRgb(MarginColor));
    // The temporary painter ends with this statement, before the image is moved.
    if (!FImage.isNull()) QPainter(&image).drawImage(0, 0, FImage);
    FImage = std::move(image);
}

// Sums are taken in 64 bits, since X + W may exceed int32_t. A rectangle at X -10 with W 30 leaves
// columns 0 to 19, and a negative size counts as empty.
QRect TCanvasWidget::Clip(const TPaintRect& rect) const {
    const int64_t x0 = std::max<int64_t>(rect.X, 0);
    const int64_t y0 = std::max<int64_t>(rect.Y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(rect.X) + std::max(rect.W, 0), FImage.width());
    const int64_t y1 = std::min<int64_t>(int64_t(rect.Y) + std::max(rect.H, 0), FImage.height());
    if (x1 <= x0 || y1 <= y0) return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

void TCanvasWidget::Written(const QRect& rect) {
    if (rect.isEmpty()) return;
    FDirty += rect;
    update(rect);
}

void TCanvasWidget::CopyRect(const TPixelRows& block, const TPaintRect& src,
                             const TPaintRect& dst) {
    if (block.Top == nullptr || src.W <= 0 || src.H <= 0) return;
    FitImage();
    StretchPixels(block, src, Bits(FImage), Stride(FImage), FImage.width(), FImage.height(), dst);
    Written(Clip(dst));
}

void TCanvasWidget::FillRect(const TPaintRect& rect, uint32_t colour) {
    FitImage();
    FillPixels(Bits(FImage), Stride(FImage), FImage.width(), FImage.height(), rect, colour);
    Written(Clip(rect));
}

void TCanvasWidget::paintEvent(QPaintEvent* event) {
    FitImage();
    QPainter painter(this);
    // Image and widget share coordinates, so each exposed rectangle is copied from the same place.
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), FImage, r);
    FDirty = QRegion();
}

void TCanvasWidget::resizeEvent(QResizeEvent* event) {
    FitImage();
    QWidget::resizeEvent(event);
}

} // namespace velmora
