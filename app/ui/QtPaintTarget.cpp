/*
 * Writes pixels into an image held in memory and only marks the changed rectangle for repaint;
 * Paint copies from that image later. Both writers call FitImage first, so a resize is taken up at
 * the next write.
 */
#include "app/ui/QtPaintTarget.h"

#include <QPainter>
#include <QRect>
#include <QWidget>

namespace velmora {

// The top byte is forced to opaque: 0x102030 becomes 0xFF102030.
TQtPaintTarget::TQtPaintTarget(QWidget& widget, uint32_t background)
    : FWidget(widget), FBackground(background | 0xFF000000u) {}

TPaintSize TQtPaintTarget::ClientSize() const {
    return {FWidget.width(), FWidget.height()};
}

void TQtPaintTarget::FitImage() {
    if (FImage.size() == FWidget.size()) return;
    QImage image(FWidget.size(), QImage::Format_RGB32);
    image.fill(FBackground);
    if (!FImage.isNull()) {
        QPainter painter(&image);
        painter.drawImage(0, 0, FImage);
    }
    FImage = std::move(image);
}

void TQtPaintTarget::Invalidate(const TPaintRect& rect) {
    FWidget.update(QRect(rect.X, rect.Y, rect.W, rect.H) & FWidget.rect());
}

void TQtPaintTarget::CopyRect(const TPixelRows& block, const TPaintRect& src,
                              const TPaintRect& dst) {
    FitImage();
    // A widget without width or height gives a null image, which has no pixels to write to.
    if (FImage.isNull()) return;
    // The stride is counted in pixels, four bytes each: a row of 400 bytes gives 100.
    StretchPixels(block, src, reinterpret_cast<uint32_t*>(FImage.bits()), FImage.bytesPerLine() / 4,
                  FImage.width(), FImage.height(), dst);
    Invalidate(dst);
}

void TQtPaintTarget::FillRect(const TPaintRect& rect, uint32_t colour) {
    FitImage();
    if (FImage.isNull()) return;
    FillPixels(reinterpret_cast<uint32_t*>(FImage.bits()), FImage.bytesPerLine() / 4,
               FImage.width(), FImage.height(), rect, colour);
    Invalidate(rect);
}

void TQtPaintTarget::Paint(QPainter& painter, const QRect& rect) const {
    painter.drawImage(rect, FImage, rect);
}

} // namespace velmora
