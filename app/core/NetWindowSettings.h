// The network window's kept values through the settings schema.
#pragma once

#include "app/core/SettingsSchema.h"
#include "net/NetWindowStore.h"

namespace velmora {

class TNetWindowSettings final : public INetWindowStore {
public:
    explicit TNetWindowSettings(TSettingsStore& store) : FStore(store) {}

    TNetWindowValues Read() const override;
    void Write(const TNetWindowValues& values) override;

private:
    TSettingsStore& FStore;
};

} // namespace velmora
