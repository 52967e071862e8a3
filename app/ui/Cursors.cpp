/*
 * Fills a map from slot number to cursor and lets a user's cursor file replace one entry. The
 * constructor sets the built-in cursors, so LoadCursorFile is optional and, when it finds nothing
 * usable, leaves them as they were. DecodeCursorFile takes the hot spot from the raw bytes and the
 * picture from Qt's reader.
 */
#include "app/ui/Cursors.h"

#include "app/core/CursorFile.h"
#include "app/core/Folders.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

namespace velmora {

namespace {

struct TOwnCursor {
    int Slot;
    const char* Resource;
    int HotX, HotY;
};

// The artwork is 32 x 32; hot spots at the lens centre, the pipette tip and the dot.
constexpr TOwnCursor OwnCursors[] = {
    {CursorPlus, ":/cursors/PLUS.png", 12, 12},
    {CursorMinus, ":/cursors/MINUS.png", 12, 12},
    {CursorSpoit, ":/cursors/SPOIT.png", 2, 30},
    {CursorPoint2, ":/cursors/POINT2.png", 15, 15},
};

} // namespace

// QPixmap needs a running QGuiApplication, so construct this only after the application object.
TCursors::TCursors() {
    for (const TOwnCursor& c : OwnCursors)
        FSlots[c.Slot] = QCursor(QPixmap(QString::fromLatin1(c.Resource)), c.HotX, c.HotY);
    FSlots[CursorHandPoint] = QCursor(Qt::PointingHandCursor);
    FSlots[CursorSizeAll] = QCursor(Qt::SizeAllCursor);
    FSlots[CursorCross] = QCursor(Qt::CrossCursor);
}

bool TCursors::LoadCursorFile(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        QFile file(QString::fromStdString(WithSeparator(folder) + CursorFileName));
        // A file that is missing, unreadable or too large does not end the search; the next folder
        // is tried. The size is checked before any bytes are read.
        if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(MaxCursorFileSize)) continue;
        // Decoded into a local first, so the slot changes only on success.
        QCursor cursor;
        if (DecodeCursorFile(file.read(qint64(MaxCursorFileSize)), cursor)) {
            FSlots[CursorPoint2] = cursor;
            return true;
        }
    }
    return false;
}

QCursor TCursors::Cursor(int slot) const {
    const auto it = FSlots.find(slot);
    return it != FSlots.end() ? it->second : QCursor(Qt::ArrowCursor);
}

// On failure cursor is left untouched.
bool DecodeCursorFile(const QByteArray& bytes, QCursor& cursor) {
    const auto hot = ReadCursorHotSpot(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                       size_t(bytes.size()));
    if (!hot) return false;
    // QBuffer wants a non-const array; the copy shares its data, so it costs little.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "cur");
    const QImage image = reader.read();
    if (image.isNull()) return false;
    // The hot spot is kept inside the picture: in a 32 pixel wide image an X of 40 becomes 31.
    cursor = QCursor(QPixmap::fromImage(image), std::min(hot->X, image.width() - 1),
                     std::min(hot->Y, image.height() - 1));
    return true;
}

} // namespace velmora
