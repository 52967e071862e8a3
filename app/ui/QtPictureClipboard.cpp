/*
 * Carries pictures between the system clipboard and TTC, by way of RGB32 images with four bytes to
 * a pixel. PictureSize and Picture each ask the clipboard anew, so the picture can change or
 * vanish between the two calls and a size read earlier is no promise.
 */
#include "app/ui/QtPictureClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

QImage ClipboardImage() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasImage()) return {};
    return qvariant_cast<QImage>(data->imageData());
}

} // namespace

std::optional<TCanvasSize> TQtPictureClipboard::PictureSize() const {
    const QImage picture = ClipboardImage();
    if (picture.isNull()) return std::nullopt;
    return TCanvasSize{picture.width(), picture.height()};
}

std::optional<TTC> TQtPictureClipboard::Picture(int32_t maxWidth, int32_t maxHeight) const {
    const QImage whole = ClipboardImage();
    if (whole.isNull() || maxWidth < 1 || maxHeight < 1) return std::nullopt;
    // The picture is cut, not scaled, and keeps its top-left part: 3000 x 500 with limits of 1000
    // x 800 gives 1000 x 500.
    const int w = std::min(whole.width(), maxWidth), h = std::min(whole.height(), maxHeight);
    // Cut to the canvas first: only that part is converted.
    const QImage part = whole.copy(0, 0, w, h).convertToFormat(QImage::Format_RGB32);
    if (part.isNull()) return std::nullopt;
    TTC picture(w, h);
    for (int y = 0; y < h; ++y)
        std::memcpy(picture.Row(y), part.constScanLine(y), std::size_t(w) * sizeof(uint32_t));
    // Sets the top byte of the pixels, so 0x00102030 would become 0xFF102030.
    picture.OrPixels(0xFF000000u);
    return picture;
}

void TQtPictureClipboard::SetPicture(const TTC& picture) {
    QImage image(picture.Width, picture.Height, QImage::Format_RGB32);
    for (int y = 0; y < picture.Height; ++y)
        std::memcpy(image.scanLine(y), picture.Row(y),
                    std::size_t(picture.Width) * sizeof(uint32_t));
    QGuiApplication::clipboard()->setImage(image);
}

} // namespace velmora
