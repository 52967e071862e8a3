// Where the tool windows sit: their default places on the work area and the
// places kept in the settings.
#pragma once

#include "app/core/SettingsSchema.h"
#include "engine/Channel.h"
#include "platform/PaintTarget.h"

namespace velmora {

// Right and bottom edges of the window on those of the work area.
inline TPoint BottomRightPosition(TPaintSize workArea, TPaintSize window) {
    return {workArea.Width - window.Width, workArea.Height - window.Height};
}

// At the right edge, just above a window of height `below` in the bottom-right corner.
inline TPoint AboveBottomRightPosition(TPaintSize workArea, TPaintSize window, int32_t below) {
    return {workArea.Width - window.Width, workArea.Height - below - window.Height};
}

// The default place, each coordinate replaced by its stored value when there is one.
inline TPoint StoredPosition(const TSettingsStore& store, TIntSetting left, TIntSetting top,
                             TPoint place) {
    return {store.Find(left).value_or(place.X), store.Find(top).value_or(place.Y)};
}

inline bool StorePosition(TSettingsStore& store, TIntSetting left, TIntSetting top, TPoint place) {
    const bool x = store.Write(left, place.X);
    return store.Write(top, place.Y) && x;
}

} // namespace velmora
