#include "PaperFile.h"

#include <algorithm>
#include <cstddef>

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

// Writes pixels into a raster in file order: bottom row first, left to right.
class TFileOrderWriter {
public:
    explicit TFileOrderWriter(TTC& raster)
        : Raster(raster), Total(int64_t(raster.Width) * raster.Height) {}

    bool Full() const { return Done >= Total; }
    int64_t Written() const { return Done; }

    void Put(uint32_t colour, int64_t count) {
        count = std::min(count, Total - Done);
        while (count > 0) {
            const int32_t span = int32_t(std::min<int64_t>(count, Raster.Width - X));
            std::fill_n(Raster.Row(Raster.Height - 1 - Line) + X, span, colour);
            X += span;
            if (X == Raster.Width) X = 0, ++Line;
            count -= span;
            Done += span;
        }
    }

private:
    TTC& Raster;
    int64_t Total;
    int64_t Done = 0;
    int32_t X = 0;
    int32_t Line = 0;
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

int64_t DecodePixelCode(const uint8_t* code, int64_t size, TTC& raster) {
    TFileOrderWriter out(raster);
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
    return out.Written();
}

} // namespace velmora
