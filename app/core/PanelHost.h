// What the preview and layer list windows reach of the document windows and
// the main window. The document window and the main window implement it;
// tests use fakes over a real document session.
#pragma once

#include "app/core/DocSession.h"
#include "app/core/WindowIdentity.h"
#include "platform/PaintTarget.h"

#include <cstdint>

namespace velmora {

// A document window as the two windows see it.
class IPanelDocument {
public:
    virtual ~IPanelDocument() = default;

    virtual TDocSession& Session() = 0;
    virtual const TWindowIdentity& Identity() const = 0;
    // The document window's client area (the view's width and height).
    virtual TPaintSize ViewClientSize() const = 0;
    // Both scroll bar positions; the bars keep them inside their ranges.
    virtual void SetScrollPositions(int32_t horizontal, int32_t vertical) = 0;
    // Lays out the scroll bars and paints the whole view.
    virtual void RefreshView() = 0;
    // Turns a turned view back to angle 0 around its centre; the caller repaints.
    virtual void ResetRotation() = 0;
    // Recomposite, layout, paint and preview image of the whole picture.
    virtual void RecompositeAll() = 0;
};

// The main window's side.
class IPanelHost {
public:
    virtual ~IPanelHost() = default;

    // The active document window, or null when none is.
    virtual IPanelDocument* ActiveDocument() = 0;
    // After a change of the whole picture of the active document: recomposite,
    // refresh its view, rebuild the preview and list its layers again (no refit).
    virtual void RefreshDocument() = 0;
    // Makes the main window the active window again, so shortcuts reach it.
    virtual void ActivateMainWindow() = 0;
    // The hourglass cursor while busy.
    virtual void SetBusy(bool busy) = 0;
    // The network session's layers per member, 1..4.
    virtual int32_t LayersPerMember() const = 0;
};

// The hourglass for one scope.
class TBusyScope {
public:
    explicit TBusyScope(IPanelHost& host) : FHost(host) { FHost.SetBusy(true); }
    ~TBusyScope() { FHost.SetBusy(false); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    IPanelHost& FHost;
};

} // namespace velmora
