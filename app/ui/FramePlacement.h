// The tool windows placed by their default rules are placed again once the
// window manager has given them their frames: until then a window's frame
// is only its client area, so a rule that puts it against the bottom or the
// right edge of the work area puts it too far by the frame.
#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <vector>

class QWidget;

namespace velmora {

// Which windows are due to be placed again.
class TFrameReplace {
public:
    // A window and its index. byRule: no stored place, placed by its rule;
    // reads: the (earlier) windows whose frames its rule reads.
    std::size_t Add(bool byRule, std::vector<std::size_t> reads = {});
    // The windows to place again now, in order, given which windows have
    // frames: each window placed by its rule once, when it and the windows it
    // reads have frames and those have been placed again before it.
    std::vector<std::size_t> Due(const std::vector<bool>& framed);
    // No window is left to place again.
    bool Done() const;

private:
    struct TEntry {
        bool Waiting;
        std::vector<std::size_t> Reads;
    };
    std::vector<TEntry> FEntries;
};

// Watches the windows and runs their rules when they are due.
class TFramePlacer : public QObject {
public:
    // In the order of the rules: a window after the windows it reads.
    void Add(QWidget& window, bool byRule, std::function<void()> rule,
             const std::vector<const QWidget*>& reads = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceDue();

    TFrameReplace FReplace;
    std::vector<QWidget*> FWindows;
    std::vector<std::function<void()>> FRules;
};

} // namespace velmora
