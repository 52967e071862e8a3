/*
 * Decides when windows placed by a rule have received their frames and runs each rule once more.
 * TFramePlacer turns move, resize and show events into a list of framed windows, and TFrameReplace
 * picks those that are due. Both use the same index for a window, so their lists must grow
 * together in Add.
 */
#include "app/ui/FramePlacement.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace velmora {

// An entry with byRule false never waits: it is not placed again, and windows reading it need only
// its frame.
std::size_t TFrameReplace::Add(bool byRule, std::vector<std::size_t> reads) {
    FEntries.push_back({byRule, std::move(reads)});
    return FEntries.size() - 1;
}

// Clearing Waiting inside the loop lets dependants follow in the same call: if 1 reads 0 and both
// have frames, the result is 0, 1. A read of the window itself or a later one would never be
// ready.
std::vector<std::size_t> TFrameReplace::Due(const std::vector<bool>& framed) {
    const auto hasFrame = [&](std::size_t i) { return i < framed.size() && framed[i]; };
    std::vector<std::size_t> due;
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        TEntry& entry = FEntries[i];
        if (!entry.Waiting || !hasFrame(i)) continue;
        const bool readsReady = std::all_of(entry.Reads.begin(), entry.Reads.end(), [&](auto r) {
            return r < i && hasFrame(r) && !FEntries[r].Waiting;
        });
        if (!readsReady) continue;
        entry.Waiting = false;
        due.push_back(i);
    }
    return due;
}

bool TFrameReplace::Done() const {
    return std::none_of(FEntries.begin(), FEntries.end(),
                        [](const TEntry& e) { return e.Waiting; });
}

void TFramePlacer::Add(QWidget& window, bool byRule, std::function<void()> rule,
                       const std::vector<const QWidget*>& reads) {
    std::vector<std::size_t> indices;
    // A window not added yet is silently left out of the reads, hence the required order.
    for (const QWidget* read : reads) {
        const auto at = std::find(FWindows.begin(), FWindows.end(), read);
        if (at != FWindows.end()) indices.push_back(std::size_t(at - FWindows.begin()));
    }
    FReplace.Add(byRule, std::move(indices));
    FWindows.push_back(&window);
    FRules.push_back(std::move(rule));
    window.installEventFilter(this);
}

bool TFramePlacer::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) PlaceDue();
    return QObject::eventFilter(watched, event);
}

void TFramePlacer::PlaceDue() {
    std::vector<bool> framed;
    // A frame shows as a difference between the outer and the inner size; a hidden window does not
    // count.
    for (const QWidget* window : FWindows)
        framed.push_back(window->isVisible() && window->frameGeometry().size() != window->size());
    // A rule that moves its window brings the filter back here. Due has already cleared the
    // entries it returned, so no rule runs twice.
    for (const std::size_t i : FReplace.Due(framed)) FRules[i]();
    if (FReplace.Done())
        for (QWidget* window : FWindows) window->removeEventFilter(this);
}

} // namespace velmora
