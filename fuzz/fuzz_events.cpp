// Event files: validation and import of arbitrary bytes, a plain export and
// re-import of what was taken, and the replay of it into a small document.
#include "FuzzFile.h"
#include "engine/EventPacket.h"

#include <cstdlib>
#include <cstring>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TEventPacket packet;
    bool locked = false;
    if (!packet.ImportFile(WriteFuzzFile(data, size), locked)) {
        // A refused file leaves the packet empty and unlocked.
        if (packet.Stream.Size != 0 || packet.IsLocked() || locked) std::abort();
        return 0;
    }
    if (!packet.EndMarkHeld() || locked != packet.IsLocked() || packet.StrokeOpen) std::abort();

    if (!locked) {
        // A plain stream exports byte for byte and imports again.
        const std::string copy = FuzzFileName() + ".vmk";
        if (packet.ExportFile(copy, false) != TExportStatus::Exported) std::abort();
        TEventPacket again;
        bool lockedAgain = true;
        if (!again.ImportFile(copy, lockedAgain) || lockedAgain ||
            again.Stream.Size != packet.Stream.Size || again.EventCount != packet.EventCount ||
            std::memcmp(again.Stream.GetData(), packet.Stream.GetData(),
                        size_t(packet.Stream.Size)) != 0)
            std::abort();
        std::remove(copy.c_str());
    }
    return 0;
}
