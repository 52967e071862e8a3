// The main window as the preview and layer list windows see it.
#pragma once

#include "app/core/PanelHost.h"

namespace velmora {

class TVLMain;

class TMainPanelHost final : public IPanelHost {
public:
    explicit TMainPanelHost(TVLMain& main) : FMain(main) {}

    IPanelDocument* ActiveDocument() override;
    // RefreshDocument without refit.
    void RefreshDocument() override;
    void ActivateMainWindow() override;
    void SetBusy(bool busy) override;
    int32_t LayersPerMember() const override;

private:
    TVLMain& FMain;
};

} // namespace velmora
