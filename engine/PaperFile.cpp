#include "PaperFile.h"

#include "EventPacket.h"
#include "LittleEndian.h"
#include "MyStream.h"
#include "Paper.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace velmora {

namespace {

// Streaming form of the writer: blocks are decided pixel by pixel, looking
// back at one pixel only, which is all the block rules need.
class TPixelCoder {
public:
    explicit TPixelCoder(std::vector<uint8_t>& out) : Out(out) {}

    void Put(uint32_t colour) {
        switch (State) {
        case TState::Empty:
            Start(colour);
            break;
        case TState::One:
            if (colour == Last) {
                State = TState::Run;
                Count = 2;
            } else {
                State = TState::Literal;
                ControlAt = Out.size();
                Out.push_back(0);
                PutColour(Last);
                PutColour(colour);
                Count = 2;
                Last = colour;
            }
            break;
        case TState::Run:
            if (colour == Last && Count < MaxCodeBlock) {
                ++Count;
            } else {
                CloseBlock();
                Start(colour);
            }
            break;
        case TState::Literal:
            // A pixel equal to its predecessor ends the block and opens the next.
            if (colour != Last && Count < MaxCodeBlock) {
                PutColour(colour);
                ++Count;
                Last = colour;
            } else {
                CloseBlock();
                Start(colour);
            }
            break;
        }
    }

    void Finish() {
        if (State == TState::One) Count = 1, State = TState::Run;
        CloseBlock();
        State = TState::Empty;
    }

private:
    enum class TState { Empty, One, Run, Literal };

    void Start(uint32_t colour) {
        State = TState::One;
        Last = colour;
    }
    void PutColour(uint32_t c) {
        Out.push_back(uint8_t(c >> 16));
        Out.push_back(uint8_t(c >> 8));
        Out.push_back(uint8_t(c));
    }
    void CloseBlock() {
        if (State == TState::Run) {
            Out.push_back(uint8_t(Count));
            PutColour(Last);
        } else if (State == TState::Literal) {
            Out[ControlAt] = uint8_t(255 - Count);
        }
    }

    std::vector<uint8_t>& Out;
    TState State = TState::Empty;
    // The pending pixel (One), the run's colour (Run) or the block's last pixel (Literal).
    uint32_t Last = 0;
    int32_t Count = 0;
    std::size_t ControlAt = 0;
};

// A run of pixels of one image row in memory: where it starts and its length.
struct TRowPiece {
    uint32_t* At;
    int32_t Length;
};

// Writes pixels in file order, bottom row first, left to right, into the row pieces
// that piece(x, y) gives.
template <class Piece> class TFileOrderWriter {
public:
    TFileOrderWriter(int32_t width, int32_t height, Piece piece)
        : Width(width), Height(height), Total(int64_t(width) * height), GetPiece(piece) {}

    bool Full() const { return Done >= Total; }
    int64_t Written() const { return Done; }

    void Put(uint32_t colour, int64_t count) {
        count = std::min(count, Total - Done);
        Done += count;
        while (count > 0) {
            if (Left == 0) NextPiece();
            const int32_t span = int32_t(std::min<int64_t>(count, Left));
            std::fill_n(At, span, colour);
            At += span;
            Left -= span;
            count -= span;
        }
    }

private:
    void NextPiece() {
        if (X == Width) X = 0, ++Line;
        const TRowPiece p = GetPiece(X, Height - 1 - Line);
        At = p.At;
        Left = p.Length;
        X += p.Length;
    }

    int32_t Width, Height;
    int64_t Total;
    Piece GetPiece;
    int64_t Done = 0;
    int32_t X = 0, Line = 0;
    uint32_t* At = nullptr;
    int32_t Left = 0;
};

uint32_t ColourAt(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}

} // namespace

void EncodePixelCode(const TTC& raster, std::vector<uint8_t>& code) {
    code.clear();
    code.reserve(std::size_t(MaxPixelCodeBytes(int64_t(raster.Width) * raster.Height)));
    TPixelCoder coder(code);
    for (int32_t line = 0; line < raster.Height; ++line) {
        const uint32_t* row = raster.Row(raster.Height - 1 - line);
        for (int32_t x = 0; x < raster.Width; ++x) coder.Put(row[x] & 0xFFFFFFu);
    }
    coder.Finish();
}

namespace {

template <class Writer> void DecodeInto(const uint8_t* code, int64_t size, Writer& out) {
    int64_t pos = 0;
    while (pos < size && !out.Full()) {
        const uint8_t control = code[pos++];
        if (control <= MaxRunControl) {
            if (size - pos < 3) break;
            out.Put(ColourAt(code + pos), control);
            pos += 3;
        } else {
            const int64_t count = 255 - control;
            const int64_t whole = std::min(count, (size - pos) / 3);
            for (int64_t i = 0; i < whole; ++i, pos += 3) out.Put(ColourAt(code + pos), 1);
            if (whole < count) break;
        }
    }
}

// Decodes a layer straight into the tiles of image, all of which it creates holding
// BackColor, so pixels the code does not reach keep it; tiles left plain are dropped.
void DecodeLayer(const uint8_t* code, int64_t size, TBlockImage& image) {
    image.NeedAllTiles();
    const int32_t width = image.GetWidth();
    TFileOrderWriter out(width, image.GetHeight(), [&](int32_t x, int32_t y) {
        TTC* t = image.GetTile(TBlock::TileOf(x), TBlock::TileOf(y));
        const int32_t ox = TBlock::OffsetInTile(x);
        return TRowPiece{t->Row(TBlock::OffsetInTile(y)) + ox, std::min(TileSize - ox, width - x)};
    });
    DecodeInto(code, size, out);
    image.DropPlainTiles();
}

} // namespace

int64_t DecodePixelCode(const uint8_t* code, int64_t size, TTC& raster) {
    TFileOrderWriter out(raster.Width, raster.Height, [&](int32_t x, int32_t y) {
        return TRowPiece{raster.Row(y) + x, raster.Width - x};
    });
    DecodeInto(code, size, out);
    return out.Written();
}

namespace {

// One layer as read from a file, before it goes into the document.
struct TLayerData {
    uint8_t Mode = ModeMultiply;
    uint8_t Opacity = 255;
    uint8_t Visible = 1;
    TBlockImage Image;
};

// A whole document as read from a file.
struct TDocData {
    int32_t Width = 0;
    int32_t Height = 0;
    uint32_t PaperColor = 0xFFFFFF;
    int32_t Active = 0;
    uint8_t EventsIncomplete = 0;
    std::vector<TLayerData> Layers;
    TMyMemory Events{1};
    // Every layer was whole but the event section ended early.
    bool EventsCut = false;
};

// Reads and checks the whole file; false when any part of it up to the event
// section is missing or out of range. Every length is checked against the bytes
// left before use.
bool ReadDocument(const std::string& path, TDocData& doc) {
    const int64_t fileSize = FileSizeByName(path);
    TMyFile file;
    if (fileSize < DocHeaderSize || !file.OpenRead(path)) return false;
    int64_t left = fileSize;
    const auto take = [&](void* target, int64_t count) {
        if (count > left || file.Read(target, count) != count) return false;
        left -= count;
        return true;
    };

    uint8_t header[DocHeaderSize];
    if (!take(header, DocHeaderSize)) return false;
    doc.Width = GetI32(header + 8);
    doc.Height = GetI32(header + 12);
    const int32_t top = header[20];
    doc.Active = header[21];
    const int32_t eventBytes = GetI32(header + 24);
    if (std::memcmp(header, DocMagic, sizeof DocMagic) != 0 || GetI32(header + 4) != 0 ||
        !IsCanvasSize(doc.Width, doc.Height) || top >= MaxLayers || doc.Active > top ||
        eventBytes < 0)
        return false;
    doc.PaperColor = uint32_t(GetI32(header + 16)) & 0xFFFFFFu;
    doc.EventsIncomplete = header[22] != 0 ? 1 : 0;

    std::vector<uint8_t> code;
    doc.Layers.resize(std::size_t(top) + 1);
    for (TLayerData& layer : doc.Layers) {
        uint8_t record[LayerRecordSize];
        if (!take(record, LayerRecordSize)) return false;
        const int32_t codeBytes = GetI32(record + 8);
        if (!IsLayerMode(record[0]) || codeBytes < 0 || codeBytes > left) return false;
        layer.Mode = record[0];
        layer.Opacity = record[1];
        layer.Visible = record[2] == 0 ? 0 : 1;
        code.resize(std::size_t(codeBytes));
        if (!take(code.data(), codeBytes)) return false;
        // Pixels the code does not reach keep the neutral colour.
        layer.Image.SetSize(doc.Width, doc.Height);
        layer.Image.SetBackColor(NeutralColorOf(layer.Mode));
        DecodeLayer(code.data(), codeBytes, layer.Image);
    }

    doc.EventsCut = eventBytes > left;
    if (doc.EventsCut) return true;
    doc.Events = TMyMemory(std::max(eventBytes, 1));
    doc.Events.SetSize(eventBytes);
    doc.EventsCut = !take(doc.Events.GetData(), eventBytes);
    return true;
}

} // namespace

TDocSaveStatus TPaper::SaveToFile(const std::string& path, const TEventPacket& packet) const {
    if (!HasCanvas() || packet.StrokeOpen) return TDocSaveStatus::NotReady;
    const TLayerMng& layers = *Layers;
    const int32_t width = layers.GetWidth(), height = layers.GetHeight();
    // The end mark is written after the stream unless the stream holds it already.
    static constexpr uint8_t endMark[2] = {0xFF, 0xFF};
    const int32_t endBytes = packet.EndMarkHeld() ? 0 : 2;
    const int32_t eventBytes = packet.Stream.Size + endBytes;

    TMyFile file;
    if (!file.OpenWriteSafe(path)) return TDocSaveStatus::WriteFailed;
    uint8_t header[DocHeaderSize] = {};
    std::memcpy(header, DocMagic, sizeof DocMagic);
    PutI32(header + 8, width);
    PutI32(header + 12, height);
    PutI32(header + 16, int32_t(layers.GetPaperColor() & 0xFFFFFFu));
    header[20] = uint8_t(layers.GetLastIndex());
    header[21] = uint8_t(layers.GetActiveIndex());
    header[22] = EventsIncomplete != 0 ? 1 : 0;
    PutI32(header + 24, eventBytes);
    file.Write(header, DocHeaderSize);

    TTC raster(width, height);
    std::vector<uint8_t> code;
    code.reserve(std::size_t(MaxPixelCodeBytes(int64_t(width) * height)));
    for (int32_t i = 0; i <= layers.GetLastIndex() && !file.WriteFailed(); ++i) {
        const TLayer& layer = *layers.GetLayer(i);
        layer.Image.DrawTo(raster, 0, 0);
        EncodePixelCode(raster, code);
        uint8_t record[LayerRecordSize] = {};
        record[0] = layer.GetMode();
        record[1] = layer.GetOpacity();
        record[2] = layer.GetVisible() != 0 ? 1 : 0;
        PutI32(record + 8, int32_t(code.size()));
        file.Write(record, LayerRecordSize);
        file.Write(code.data(), int64_t(code.size()));
    }
    file.Write(packet.Stream.GetData(), packet.Stream.Size);
    file.Write(endMark, endBytes);
    return file.Commit() ? TDocSaveStatus::Saved : TDocSaveStatus::WriteFailed;
}

TDocLoadStatus TPaper::LoadFromFile(const std::string& path, TEventPacket& packet) {
    // The document changes only once the whole file has been read and checked.
    TDocData doc;
    if (!ReadDocument(path, doc) || !NewCanvas(path, doc.Width, doc.Height))
        return TDocLoadStatus::UnknownFormat;
    TLayerMng& layers = *Layers;
    layers.SetPaperColor(doc.PaperColor);
    for (std::size_t i = 0; i < doc.Layers.size(); ++i) {
        TLayerData& data = doc.Layers[i];
        const auto index = int32_t(i);
        if (index == 0)
            layers.SetMode(0, data.Mode);
        else
            layers.AddLayer(data.Mode);
        layers.SetOpacity(index, data.Opacity);
        layers.SetVisible(index, data.Visible);
        TLayer& layer = *layers.GetLayer(index);
        layer.Image = std::move(data.Image);
        layer.Image.ShrinkTo(layer.Thumbnail);
    }
    layers.GetWorkCache().Reset();
    layers.SetActive(doc.Active);
    SetEventsIncomplete(doc.EventsIncomplete);

    // An empty event section holds no record at all: the events stay incomplete.
    if (doc.Events.Size == 0 && !doc.EventsCut) {
        packet.Clear();
        SetEventsIncomplete(1);
        return TDocLoadStatus::Loaded;
    }
    bool locked = false;
    if (doc.EventsCut || !packet.LoadAndValidate(doc.Events, locked)) {
        packet.Clear();
        SetEventsIncomplete(1);
        return TDocLoadStatus::EventsDamaged;
    }
    if (locked) SetLocked(1);
    // The loaded pixels have no undo history, and a replay of the record must
    // not undo across the load.
    packet.DropEndMark();
    packet.RecordUndoReset();
    layers.ClearAllUndo();
    return TDocLoadStatus::Loaded;
}

} // namespace velmora
