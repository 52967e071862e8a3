#include "engine/PaperFile.h"

#include "engine/EventPacket.h"
#include "engine/LittleEndian.h"
#include "engine/MyStream.h"
#include "engine/Paper.h"
#include "engine/ShrinkCells.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>

namespace velmora {

namespace {

// Streaming form of the writer: blocks are decided pixel by pixel, looking
// back at one pixel only, which is all the block rules need.
class TPixelCoder final {
public:
    explicit TPixelCoder(std::vector<uint8_t>& out) : FOut(out) {}

    void Put(uint32_t colour) {
        switch (FState) {
        case TState::Empty:
            Start(colour);
            break;
        case TState::One:
            if (colour == FLast) {
                FState = TState::Run;
                FCount = 2;
            } else {
                FState = TState::Literal;
                FControlAt = FOut.size();
                FOut.push_back(0);
                PutColour(FLast);
                PutColour(colour);
                FCount = 2;
                FLast = colour;
            }
            break;
        case TState::Run:
            if (colour == FLast && FCount < MaxCodeBlock) {
                ++FCount;
            } else {
                CloseBlock();
                Start(colour);
            }
            break;
        case TState::Literal:
            // A pixel equal to its predecessor ends the block and opens the next.
            if (colour != FLast && FCount < MaxCodeBlock) {
                PutColour(colour);
                ++FCount;
                FLast = colour;
            } else {
                CloseBlock();
                Start(colour);
            }
            break;
        }
    }

    void Finish() {
        if (FState == TState::One) FCount = 1, FState = TState::Run;
        CloseBlock();
        FState = TState::Empty;
    }

private:
    enum class TState { Empty, One, Run, Literal };

    void Start(uint32_t colour) {
        FState = TState::One;
        FLast = colour;
    }
    void PutColour(uint32_t c) {
        FOut.push_back(uint8_t(c >> 16));
        FOut.push_back(uint8_t(c >> 8));
        FOut.push_back(uint8_t(c));
    }
    void CloseBlock() {
        if (FState == TState::Run) {
            FOut.push_back(uint8_t(FCount));
            PutColour(FLast);
        } else if (FState == TState::Literal) {
            FOut[FControlAt] = uint8_t(255 - FCount);
        }
    }

    std::vector<uint8_t>& FOut;
    TState FState = TState::Empty;
    // The pending pixel (One), the run's colour (Run) or the block's last pixel (Literal).
    uint32_t FLast = 0;
    int32_t FCount = 0;
    std::size_t FControlAt = 0;
};

uint32_t ColourAt(const uint8_t* p) {
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[2]);
}

// A run of pixels of one image row in memory: where it starts and its length.
struct TRowPiece {
    uint32_t* At;
    int32_t Length;
};

// Writes pixels in file order, bottom row first, left to right, into the row pieces
// that piece(x, y) gives.
template <class Piece> class TFileOrderWriter final {
public:
    TFileOrderWriter(int32_t width, int32_t height, Piece piece)
        : FWidth(width), FHeight(height), FTotal(int64_t(width) * height), FGetPiece(piece) {}

    bool Full() const { return FDone >= FTotal; }
    int64_t Written() const { return FDone; }

    void Put(uint32_t colour, int64_t count) {
        count = std::min(count, FTotal - FDone);
        FDone += count;
        while (count > 0) {
            if (FLeft == 0) NextPiece();
            const int32_t span = int32_t(std::min<int64_t>(count, FLeft));
            std::fill_n(FAt, span, colour);
            FAt += span;
            FLeft -= span;
            count -= span;
        }
    }

    // count pixels of three bytes each.
    void PutLiteral(const uint8_t* code, int64_t count) {
        for (int64_t i = 0; i < count; ++i) Put(ColourAt(code + 3 * i), 1);
    }

private:
    void NextPiece() {
        if (FX == FWidth) FX = 0, ++FLine;
        const TRowPiece p = FGetPiece(FX, FHeight - 1 - FLine);
        FAt = p.At;
        FLeft = p.Length;
        FX += p.Length;
    }

    int32_t FWidth, FHeight;
    int64_t FTotal;
    Piece FGetPiece;
    int64_t FDone = 0;
    int32_t FX = 0, FLine = 0;
    uint32_t* FAt = nullptr;
    int32_t FLeft = 0;
};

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
            out.PutLiteral(code + pos, whole);
            pos += 3 * whole;
            if (whole < count) break;
        }
    }
}

// A layer's thumbnail summed row by row as the rows are decoded: the same box
// averages as TBlockImage::ShrinkTo of the finished layer. Decoded pixels and the
// layer's background carry alpha 0, and so does the thumbnail.
class TThumbnailSums final {
public:
    TThumbnailSums(int32_t width, int32_t height, TTC& thumbnail)
        : FThumbnail(thumbnail), FWm(width - 1), FHm(height - 1),
          FSums(std::size_t(thumbnail.Width) * std::size_t(thumbnail.Height)) {
        const TShrinkAxis x(width, thumbnail.Width), y(height, thumbnail.Height);
        FCount = uint64_t(x.Span() + 1) * uint64_t(y.Span() + 1);
        for (int32_t d = 0; d < thumbnail.Width; ++d) FColumns.push_back(Reads(x, d, FWm));
        for (int32_t d = 0; d < thumbnail.Height; ++d) FRows.push_back(Reads(y, d, FHm));
        // Each column cell needs the row's prefix sums at its first column and past its last.
        for (const TReads& c : FColumns) {
            FBounds.push_back(c.Lo);
            FBounds.push_back(c.Hi + 1);
        }
        std::sort(FBounds.begin(), FBounds.end());
        FBounds.erase(std::unique(FBounds.begin(), FBounds.end()), FBounds.end());
        for (const TReads& c : FColumns) {
            FColumnBounds.push_back(Bound(c.Lo));
            FColumnBounds.push_back(Bound(c.Hi + 1));
        }
        FPrefix.resize(3 * FBounds.size());
        StartRow();
    }

    // The next count pixels of the row, all of one colour or as they lie in memory.
    void AddRun(uint32_t colour, int64_t count) {
        Add(count, [&](int64_t n) {
            FR += ((colour >> 16) & 0xFF) * uint64_t(n);
            FG += ((colour >> 8) & 0xFF) * uint64_t(n);
            FB += (colour & 0xFF) * uint64_t(n);
            FLast = colour;
        });
    }
    void AddPixels(const uint32_t* p, int64_t count) {
        Add(count, [&](int64_t n) {
            uint64_t r = 0, g = 0, b = 0;
            for (int64_t i = 0; i < n; ++i) {
                r += (p[i] >> 16) & 0xFF;
                g += (p[i] >> 8) & 0xFF;
                b += p[i] & 0xFF;
            }
            FR += r;
            FG += g;
            FB += b;
            FLast = p[n - 1];
            p += n;
        });
    }

    // The row y is complete: its column cells go into every thumbnail row reading it.
    void EndRow(int32_t y) {
        for (std::size_t dy = 0; dy < FRows.size(); ++dy) {
            const uint64_t times = FRows[dy].Times(y, FHm);
            if (times == 0) continue;
            for (std::size_t dx = 0; dx < FColumns.size(); ++dx) {
                const uint64_t* lo = &FPrefix[3 * FColumnBounds[2 * dx]];
                const uint64_t* hi = &FPrefix[3 * FColumnBounds[2 * dx + 1]];
                std::array<uint64_t, 3>& sum = FSums[dy * FColumns.size() + dx];
                for (std::size_t k = 0; k < 3; ++k) {
                    const uint64_t last = (FLast >> (16 - 8 * k)) & 0xFF;
                    sum[k] += times * (hi[k] - lo[k] + uint64_t(FColumns[dx].Extra) * last);
                }
            }
        }
        StartRow();
    }

    void Store() const {
        for (int32_t dy = 0; dy < FThumbnail.Height; ++dy) {
            uint32_t* row = FThumbnail.Row(dy);
            for (int32_t dx = 0; dx < FThumbnail.Width; ++dx) {
                const auto& s = FSums[std::size_t(dy) * FColumns.size() + std::size_t(dx)];
                row[dx] = uint32_t(s[0] / FCount) << 16 | uint32_t(s[1] / FCount) << 8 |
                          uint32_t(s[2] / FCount);
            }
        }
    }

private:
    // Where a cell reads: once each position Lo .. Hi, and Extra more times the last
    // position of the side, where reads beyond it are clamped.
    struct TReads {
        int64_t Lo, Hi, Extra;
        uint64_t Times(int64_t v, int64_t last) const {
            return uint64_t((v >= Lo && v <= Hi ? 1 : 0) + (v == last ? Extra : 0));
        }
    };
    static TReads Reads(const TShrinkAxis& axis, int32_t d, int64_t last) {
        const int64_t lo = std::min(axis.Start(d), last);
        const int64_t hi = std::min(axis.Start(d) + axis.Span(), last);
        return {lo, hi, axis.Span() - hi + lo};
    }
    std::size_t Bound(int64_t v) const {
        return std::size_t(std::lower_bound(FBounds.begin(), FBounds.end(), v) - FBounds.begin());
    }
    void StartRow() {
        FX = 0;
        FR = FG = FB = 0;
        FNext = 0;
        Record();
    }
    // Prefix sums at the bounds the row has reached.
    void Record() {
        for (; FNext < FBounds.size() && FBounds[FNext] == FX; ++FNext) {
            FPrefix[3 * FNext] = FR;
            FPrefix[3 * FNext + 1] = FG;
            FPrefix[3 * FNext + 2] = FB;
        }
    }
    // Adds the next count pixels in pieces that end at the bounds: add(n) sums n of them.
    template <class Fn> void Add(int64_t count, Fn add) {
        while (count > 0) {
            const int64_t n = FNext < FBounds.size() ? std::min(count, FBounds[FNext] - FX) : count;
            add(n);
            FX += n;
            count -= n;
            Record();
        }
    }

    TTC& FThumbnail;
    int64_t FWm, FHm;
    uint64_t FCount = 1;
    std::vector<TReads> FColumns, FRows;
    // The row positions where prefix sums are taken, and for each column cell the
    // indexes of its two among them.
    std::vector<int64_t> FBounds;
    std::vector<std::size_t> FColumnBounds;
    std::vector<uint64_t> FPrefix;
    std::vector<std::array<uint64_t, 3>> FSums;
    // The row so far: its position, its sums, the next bound and its last pixel.
    int64_t FX = 0;
    uint64_t FR = 0, FG = 0, FB = 0;
    std::size_t FNext = 0;
    uint32_t FLast = 0;
};

// Writes decoded pixels in file order straight into the tiles of a layer image that
// starts without tiles. A tile is made when the first pixel other than the background
// lands in it, and each of its pixels is then written once: at once the background
// the code already passed and the part beyond the canvas, the rest by the code.
class TTileWriter final {
public:
    TTileWriter(TBlockImage& image, TThumbnailSums& thumbnail)
        : FImage(image), FThumbnail(thumbnail), FWidth(image.GetWidth()), FBack(image.BackColor),
          FTotal(int64_t(image.GetWidth()) * image.GetHeight()), FY(image.GetHeight() - 1) {}

    bool Full() const { return FDone >= FTotal; }
    int64_t Written() const { return FDone; }

    void Put(uint32_t colour, int64_t count) {
        Walk(count, [&](int32_t n) {
            Pieces(n, [&](TTC* tile, int32_t x, int32_t m) {
                if (tile == nullptr && colour != FBack) tile = &Make(x);
                if (tile != nullptr) std::fill_n(At(*tile, x), m, colour);
            });
            FThumbnail.AddRun(colour, n);
        });
    }

    void PutLiteral(const uint8_t* code, int64_t count) {
        Walk(count, [&](int32_t n) {
            Pieces(n, [&](TTC* tile, int32_t x, int32_t m) {
                const uint8_t* p = code + 3 * int64_t(x - FX);
                if (tile == nullptr) {
                    bool plain = true;
                    for (int32_t i = 0; i < m && plain; ++i) plain = ColourAt(p + 3 * i) == FBack;
                    if (plain) {
                        FThumbnail.AddRun(FBack, m);
                        return;
                    }
                    tile = &Make(x);
                }
                uint32_t* d = At(*tile, x);
                for (int32_t i = 0; i < m; ++i) d[i] = ColourAt(p + 3 * i);
                FThumbnail.AddPixels(d, m);
            });
            code += 3 * int64_t(n);
        });
    }

    // Pixels the code did not reach keep the background.
    void Finish() { Put(FBack, FTotal - FDone); }

private:
    // Advances over count pixels row piece by row piece: piece(n) writes n pixels
    // from X on in row Y.
    template <class Piece> void Walk(int64_t count, Piece piece) {
        count = std::min(count, FTotal - FDone);
        FDone += count;
        while (count > 0) {
            const auto n = int32_t(std::min<int64_t>(count, FWidth - FX));
            piece(n);
            FX += n;
            count -= n;
            if (FX == FWidth) {
                FThumbnail.EndRow(FY);
                FX = 0;
                --FY;
            }
        }
    }
    // The n pixels from X on in row Y, tile by tile: fn(tile or none, x, m).
    template <class Fn> void Pieces(int32_t n, Fn fn) {
        for (int32_t x = FX; x < FX + n;) {
            const int32_t m = std::min(TileSize - TBlock::OffsetInTile(x), FX + n - x);
            fn(FImage.GetTile(TBlock::TileOf(x), TBlock::TileOf(FY)), x, m);
            x += m;
        }
    }
    uint32_t* At(TTC& tile, int32_t x) const {
        return tile.Row(TBlock::OffsetInTile(FY)) + TBlock::OffsetInTile(x);
    }
    // The tile of pixel (x, Y), made with the background everywhere the code will not
    // write: the rows below Y (written earlier), row Y left of x, and whatever of the
    // tile lies beyond the canvas.
    TTC& Make(int32_t x) {
        const int32_t tx = TBlock::TileOf(x), ty = TBlock::TileOf(FY);
        TTC& tile = *FImage.PutTile(tx, ty, std::make_unique<TTC>(TileSize, TileSize, TUnfilled{}));
        const int32_t py = TBlock::OffsetInTile(FY), px = TBlock::OffsetInTile(x);
        // Rows are kept bottom-up: the rows below py come first in memory.
        std::fill(tile.Bits.begin(),
                  tile.Bits.begin() + std::ptrdiff_t(TileSize - 1 - py) * TileSize, FBack);
        std::fill_n(tile.Row(py), px, FBack);
        const int32_t inside = std::min(TileSize, FWidth - tx * TileSize);
        for (int32_t j = 0; j <= py; ++j)
            std::fill(tile.Row(j) + inside, tile.Row(j) + TileSize, FBack);
        return tile;
    }

    TBlockImage& FImage;
    TThumbnailSums& FThumbnail;
    int32_t FWidth;
    uint32_t FBack;
    int64_t FTotal;
    int64_t FDone = 0;
    int32_t FX = 0, FY;
};

// Decodes a layer into an image without tiles and its thumbnail.
void DecodeLayer(const uint8_t* code, int64_t size, TBlockImage& image, TTC& thumbnail) {
    TThumbnailSums sums(image.GetWidth(), image.GetHeight(), thumbnail);
    TTileWriter out(image, sums);
    DecodeInto(code, size, out);
    out.Finish();
    sums.Store();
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
    TTC Thumbnail;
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
        const TPoint thumbnail = ThumbnailSizeOf(doc.Width, doc.Height);
        layer.Thumbnail.SetSize(thumbnail.X, thumbnail.Y);
        DecodeLayer(code.data(), codeBytes, layer.Image, layer.Thumbnail);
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
        if (index > 0) layers.AddLayer(data.Mode);
        layers.SetOpacity(index, data.Opacity);
        layers.SetVisible(index, data.Visible);
        TLayer& layer = *layers.GetLayer(index);
        layer.TakeImage(std::move(data.Image));
        layer.SetThumbnail(std::move(data.Thumbnail));
        // The image already has the mode's background: only the mode is stored.
        layer.SetMode(data.Mode);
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
