// The tool windows of the application as the main window's rules reach them.
#pragma once

#include "app/core/MainHooks.h"

namespace velmora {

class TVelmoraApp;

class TMainToolWindows final : public IToolWindows {
public:
    // The application's tool windows must exist.
    explicit TMainToolWindows(TVelmoraApp& app) : FApp(app) {}

    void SetToolWindowsVisible(bool visible) override;
    void DrawPalette() override;
    void BrushSelectTool(int32_t column) override;
    int32_t BrushPresetIndex() const override;
    void BrushPrevPreset() override;
    void BrushNextPreset() override;
    void BrushRedraw(const TStroke& brush, bool withCaption) override;
    void ColorShow(uint32_t colour) override;
    void ColorRedraw(uint32_t colour) override;
    bool ShowDocument(IDrawWindow& window) override;
    bool PreviewTrackDrag() override;
    void DrawLayerList(IDrawWindow& window) override;
    void SetLayerCaption(const std::string& caption) override;
    void SetLayerStatus(const std::string& status) override;
    void RefreshDocument(IDrawWindow& window) override;

private:
    TVelmoraApp& FApp;
};

} // namespace velmora
