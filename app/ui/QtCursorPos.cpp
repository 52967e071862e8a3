/*
 * Reads the global cursor position from Qt, in screen coordinates.
 */
#include "app/ui/QtCursorPos.h"

#include <QCursor>

namespace velmora {

TScreenPoint TQtCursorPos::CursorPos() const {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

} // namespace velmora
