// The cursor slots: our own cursors in 5 to 8 (8 replaced by the user's cursor
// file when it decodes), the platform's hand, size-all and cross in 12 to 14.
#pragma once

#include "app/core/CursorSlots.h"

#include <QCursor>
#include <map>
#include <string>
#include <vector>

namespace velmora {

class TCursors {
public:
    TCursors();

    // Looks for the cursor file in each folder in turn; the first one that
    // decodes replaces the drawing cursor. True when one did.
    bool LoadCursorFile(const std::vector<std::string>& folders);

    // The cursor of a slot; the arrow for a slot that holds none.
    QCursor Cursor(int slot) const;

private:
    std::map<int, QCursor> FSlots;
};

// A cursor from a cursor file's bytes; none when they do not decode.
bool DecodeCursorFile(const QByteArray& bytes, QCursor& cursor);

} // namespace velmora
