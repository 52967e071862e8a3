/*
 * Copies a computed layout onto a Qt scroll bar, with the bar's signals blocked until the function
 * returns, on the early exit for a hidden bar too.
 */
#include "app/ui/ViewBars.h"

#include "app/core/DrawView.h"

#include <QScrollBar>
#include <QSignalBlocker>

namespace velmora {

void ApplyScrollBar(QScrollBar& bar, const TScrollBarLayout& layout) {
    const QSignalBlocker quiet(bar);
    if (!layout.Visible) {
        bar.hide();
        return;
    }
    bar.setGeometry(layout.Left, layout.Top, layout.Width, layout.Height);
    bar.setRange(0, BarLimit(layout));
    bar.setPageStep(layout.PageSize);
    bar.setSingleStep(layout.SmallChange);
    bar.setValue(layout.Position);
    bar.show();
}

} // namespace velmora
