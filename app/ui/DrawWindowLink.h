// A document window as the main window's update loop, pen input and shortcuts
// see it: its rules, and the few things only its widget knows.
#pragma once

#include "app/core/MainHooks.h"

namespace velmora {

class TDrawWindow;

class TDrawWindowLink final : public IDrawWindow {
public:
    explicit TDrawWindowLink(TDrawWindow& window) : FWindow(window) {}

    TDrawWindow& Window() const { return FWindow; }

    TDocSession& Session() override;
    bool PenArmed() const override;
    TScreenPoint ScreenToClient(TScreenPoint p) const override;
    bool ShowsScreenPoint(TScreenPoint p) const override;
    void SetCaption(const std::string& caption) override;
    void GetScrollPositions(int32_t& h, int32_t& v) const override;
    void SetScrollPositions(int32_t h, int32_t v) override;
    void HideScrollBars() override;

    IPaintTarget& Surface() override;
    void RefreshView() override;
    void RefreshRect(int32_t x, int32_t y, int32_t w, int32_t h) override;
    void ResetRotation() override;
    void ZoomInAt(bool refit, int32_t x, int32_t y) override;
    void ZoomOutAt(bool refit, int32_t x, int32_t y) override;
    void ResetZoomAt(bool refit, int32_t x, int32_t y) override;
    void UpdatePreview() override;
    void MoveActiveLayer(int32_t dx, int32_t dy) override;
    void SetCursor(TCursorSlot slot) override;

private:
    TDrawWindow& FWindow;
};

} // namespace velmora
