// The document reader on arbitrary file contents; what it reads must save and
// read back.
#include "FuzzFile.h"
#include "SmallCanvas.h"
#include "engine/EventPacket.h"
#include "engine/LittleEndian.h"
#include "engine/Paper.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file(data, data + size);
    if (file.size() >= size_t(DocHeaderSize)) {
        PutI32(&file[8], FoldSide(GetI32(&file[8])));
        PutI32(&file[12], FoldSide(GetI32(&file[12])));
    }
    TPaper paper;
    TEventPacket record;
    const TDocLoadStatus status =
        paper.LoadFromFile(WriteFuzzFile(file.data(), file.size()), record);
    if (status == TDocLoadStatus::UnknownFormat) {
        // A refused file changes neither the document nor the record.
        if (paper.HasCanvas() || record.Stream.Size != 0 || record.EventCount != 0) std::abort();
        return 0;
    }
    if (!paper.HasCanvas() || !IsCanvasSize(paper.GetWidth(), paper.GetHeight()) ||
        record.EndMarkHeld() || record.StrokeOpen)
        std::abort();
    if (status == TDocLoadStatus::EventsDamaged &&
        (record.Stream.Size != 0 || paper.EventsIncomplete != 1))
        std::abort();
    paper.Recomposite();

    // What was read saves, and the saved file reads back the same layers.
    const std::string copy = FuzzFileName() + ".vmi";
    if (paper.SaveToFile(copy, record) != TDocSaveStatus::Saved) std::abort();
    TPaper again;
    TEventPacket againRecord;
    const TDocLoadStatus reread = again.LoadFromFile(copy, againRecord);
    std::remove(copy.c_str());
    if (reread == TDocLoadStatus::UnknownFormat || again.GetWidth() != paper.GetWidth() ||
        again.GetHeight() != paper.GetHeight() ||
        again.Layers->GetCount() != paper.Layers->GetCount())
        std::abort();
    again.Recomposite();
    if (again.Composite.Bits != paper.Composite.Bits) std::abort();
    return 0;
}
