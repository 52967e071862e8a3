/*
 * Loads a picture into a TTCDC only at the exact size asked for, going through 32-bit rows.
 */
#include "app/ui/Artwork.h"

#include <QImage>

namespace velmora {

bool LoadArtPicture(const QString& path, TTCDC& into, int32_t width, int32_t height) {
    const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || image.width() != width || image.height() != height) {
        into.CopyFromDC(TPixelRows{}, width, height);
        return false;
    }
    // The row step counts pixels, hence the division by 4. The rows point into image, which must
    // outlive them.
    const TPixelRows rows{reinterpret_cast<const uint32_t*>(image.constBits()),
                          image.bytesPerLine() / 4, image.width(), image.height()};
    return into.CopyFromDC(rows, width, height);
}

} // namespace velmora
