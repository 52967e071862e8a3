// The 8-bit raster, the raster storage shared with the 32-bit rasters, and the blend tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace velmora {

// The rectangle of a copy between two rasters.
struct CopyArea {
    int32_t Width, Height, SrcX, SrcY, DstX, DstY;
};

// Clips a copy against a source of srcW x srcH and a destination of dstW x dstH;
// false when nothing remains.
bool ClipCopyArea(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH, CopyArea& a);

// Pixel storage that leaves a pixel unwritten when it is made without a value, so
// that a raster written whole right away is written once.
template <class T> class TPixelAllocator : public std::allocator<T> {
public:
    using std::allocator<T>::allocator;
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Storage of a raster: Width x Height pixels of type P, memory rows bottom-up,
// Rows[y] the offset (in pixels) of image row y. A size whose byte count does
// not fit is refused without allocation.
template <class P> class TRasterStore {
public:
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<P, TPixelAllocator<P>> Bits;
    std::vector<int32_t> Rows;

    P* GetBits() { return Bits.data(); }
    const P* GetBits() const { return Bits.data(); }
    const std::vector<int32_t>& GetRows() const { return Rows; }
    P* Row(int32_t y) { return Bits.data() + Rows[std::size_t(y)]; }
    const P* Row(int32_t y) const { return Bits.data() + Rows[std::size_t(y)]; }
    bool Contains(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < Width && y < Height;
    }
    // Exchanges size, pixels and row table with other.
    void Swap(TRasterStore& other) noexcept {
        std::swap(Width, other.Width);
        std::swap(Height, other.Height);
        Bits.swap(other.Bits);
        Rows.swap(other.Rows);
    }

    static constexpr int64_t MaxBytes = int64_t(1) << 31;
    static bool SizeFits(int32_t width, int32_t height) {
        return width > 0 && height > 0 && int64_t(width) * height * int64_t(sizeof(P)) < MaxBytes;
    }

protected:
    // d := op(d, s) over the clipped rectangle, s from self and d from dst.
    template <class Op>
    void CombineRectTo(TRasterStore& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h,
                       int32_t dstX, int32_t dstY, Op op) const {
        CopyArea a{w, h, srcX, srcY, dstX, dstY};
        if (!ClipCopyArea(Width, Height, dst.Width, dst.Height, a)) return;
        for (int32_t j = 0; j < a.Height; ++j) {
            const P* s = Row(a.SrcY + j) + a.SrcX;
            P* d = dst.Row(a.DstY + j) + a.DstX;
            for (int32_t i = 0; i < a.Width; ++i) d[i] = op(d[i], s[i]);
        }
    }

    // Sizes below 1 become 2, as for every raster of the program. Every pixel holds
    // fill, or is left for the caller to write when fill is none.
    bool Allocate(int32_t width, int32_t height, const P* fill) {
        if (width < 1) width = 2;
        if (height < 1) height = 2;
        if (!SizeFits(width, height)) return false;
        Width = width;
        Height = height;
        const std::size_t n = std::size_t(width) * std::size_t(height);
        if (fill != nullptr) {
            Bits.assign(n, *fill);
        } else {
            Bits.clear();
            Bits.resize(n);
        }
        Rows.resize(std::size_t(height));
        for (int32_t y = 0; y < height; ++y) Rows[std::size_t(y)] = (height - 1 - y) * width;
        return true;
    }
};

// Clips a rectangle against a raster of w x h in place; false when empty.
bool ClipFillRect(int32_t w, int32_t h, int32_t& x, int32_t& y, int32_t& rw, int32_t& rh);

class TChannel final : public TRasterStore<uint8_t> {
public:
    TChannel() { SetSize(4, 4); }
    TChannel(int32_t width, int32_t height) { SetSize(width, height); }

    // Reallocates (content zero) even at the same size; false when refused.
    bool SetSize(int32_t width, int32_t height) {
        constexpr uint8_t zero = 0;
        return Allocate(width, height, &zero);
    }

    void DrawPixel(int32_t x, int32_t y, uint8_t value, uint8_t opacity);
    uint8_t GetPixel(int32_t x, int32_t y) const;
    void Fill(uint8_t value);
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value);
    void AddRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY) const;
    void SubRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY) const;
    void AndRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                   int32_t dstY) const;
    void CopyRectTo(TChannel& dst, int32_t srcX, int32_t srcY, int32_t w, int32_t h, int32_t dstX,
                    int32_t dstY) const;
    bool ClipRect(const TChannel& dst, CopyArea& area) const {
        return ClipCopyArea(Width, Height, dst.Width, dst.Height, area);
    }
};

using TBlendTable = std::array<std::array<uint8_t, 256>, 256>;

// LerpTable[a][d]: the step toward a target at opacity a, d half the distance as a signed byte.
extern const TBlendTable LerpTable;
// MulTable[a][v] = (a * v) div 255.
extern const TBlendTable MulTable;
// InvMulTable[a][v] = 255 - (a * (255 - v)) div 255.
extern const TBlendTable InvMulTable;

// The three tables, computed from their formulas (at compile time for the globals).
struct TBlendTables {
    TBlendTable Lerp, Mul, InvMul;
};
constexpr TBlendTables BuildBlendTables() {
    TBlendTables t{};
    for (int i = 0; i < 256; ++i) {
        for (int j = 0; j < 256; ++j) {
            const int d = j < 128 ? j : j - 256;
            const int mag = (2 * i * (d < 0 ? -d : d)) / 255;
            t.Lerp[std::size_t(i)][std::size_t(j)] = uint8_t((d < 0 ? -mag : mag) & 0xFF);
            t.Mul[std::size_t(i)][std::size_t(j)] = uint8_t((i * j) / 255);
            t.InvMul[std::size_t(i)][std::size_t(j)] = uint8_t(255 - (i * (255 - j)) / 255);
        }
    }
    return t;
}

// Moves the channel value o toward v at opacity a.
inline uint8_t LerpStep(uint8_t o, uint8_t v, uint8_t a) {
    return uint8_t(o + LerpTable[a][uint8_t((v >> 1) - (o >> 1))]);
}

struct TPoint {
    int32_t X, Y;
};

void SwapInt(int32_t& a, int32_t& b);
void SwapSingle(float& a, float& b);
void SwapByte(uint8_t& a, uint8_t& b);

// Bounding box of the points grown by 2 pixels on every side; count >= 1.
void GetPointsBounds(const TPoint* points, int32_t count, int32_t& x, int32_t& y, int32_t& w,
                     int32_t& h);

} // namespace velmora
