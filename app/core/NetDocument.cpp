/*
 * Rewinds the log positions of the given members, stamps the replay time, then runs the attach
 * callback if set.
 */
#include "app/core/NetDocument.h"

#include <algorithm>

namespace velmora {

void TNetDocument::ResetExchange(int32_t members, uint32_t now) {
    const int32_t n = std::clamp(members, 0, RecorderCount);
    for (int32_t m = 0; m < n; ++m) FSession.FLogPos[size_t(m)] = 0;
    FSession.FLastReplayTime = now;
    if (FAttach) FAttach();
}

} // namespace velmora
