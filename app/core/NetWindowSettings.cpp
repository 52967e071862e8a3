/*
 * Reads and writes the network window's address, user names and size as one set of values, passing
 * each field through the settings store under its own key.
 */
#include "app/core/NetWindowSettings.h"

namespace velmora {

TNetWindowValues TNetWindowSettings::Read() const {
    FStore.OpenKey();
    TNetWindowValues values;
    values.NetIP = FStore.Get(setting::NetIP);
    values.NetClientUser = FStore.Get(setting::NetClientUser);
    values.NetServerUser = FStore.Get(setting::NetServerUser);
    values.NetWidth = FStore.Get(setting::NetWidth);
    values.NetHeight = FStore.Get(setting::NetHeight);
    return values;
}

void TNetWindowSettings::Write(const TNetWindowValues& values) {
    // The key is opened in both methods before the store is used.
    FStore.OpenKey();
    FStore.Write(setting::NetIP, values.NetIP);
    FStore.Write(setting::NetClientUser, values.NetClientUser);
    FStore.Write(setting::NetServerUser, values.NetServerUser);
    FStore.Write(setting::NetWidth, values.NetWidth);
    FStore.Write(setting::NetHeight, values.NetHeight);
}

} // namespace velmora
