// Event files: validation and import of arbitrary bytes, a plain export and
// re-import of what was taken, and the replay of it into a small document.
#include "FuzzFile.h"
#include "SmallCanvas.h"
#include "engine/EventPacket.h"
#include "engine/LittleEndian.h"
#include "engine/Paper.h"

#include <cstdlib>
#include <cstring>

using namespace velmora;

namespace {

// Enough for any stream of the fuzzer's length; a replay that is still going after
// this many steps does not end.
constexpr int64_t MaxReplaySteps = 1 << 20;

void FoldU16(uint8_t* p) {
    PutU16(p, uint32_t(FoldSide(GetU16(p))));
}

// Folds the sizes of the canvas events of a validated stream into small ones.
void FoldCanvasSizes(TMyMemory& stream) {
    uint8_t* data = stream.GetData();
    for (int32_t pos = 0; pos + 2 <= stream.Size;) {
        const uint16_t code = GetU16(data + pos);
        if (IsLockMarker(code)) {
            pos += 2;
            continue;
        }
        int32_t size;
        if (MeasureEvent(data + pos, stream.Size - pos, size) != TEventFit::Complete) return;
        if (code == evNewCanvas || code == evCanvasSize || code == evResolution) {
            FoldU16(data + pos + 2);
            FoldU16(data + pos + 4);
        }
        pos += size;
    }
}

// Replays the imported stream as the program does after an import: step by step,
// the whole document recomposited after an event that did not paint itself.
void Replay(TEventPacket& packet) {
    FoldCanvasSizes(packet.Stream);
    packet.Stream.Rewind();
    TPaper paper;
    TStroke brush;
    bool ended = false;
    for (int64_t step = 0; step < MaxReplaySteps && !ended; ++step) {
        bool refresh = false;
        uint16_t code = 0;
        ended = !paper.ReplayStep(packet, brush, nullptr, refresh, code);
        if (refresh) paper.Recomposite();
    }
    if (!ended) std::abort();
    // A valid stream ends on its end mark, which the import's caller then drops.
    if (packet.StrokeOpen || !packet.DropEndMark()) std::abort();
}

} // namespace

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
    Replay(packet);
    return 0;
}
