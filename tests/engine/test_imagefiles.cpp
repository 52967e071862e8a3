/*
 * Checks reading and writing of BMP and JPEG pictures against files built byte by byte or encoded
 * with libjpeg directly. Helpers turn one small reference picture into many BMP layouts, so a
 * single expected raster serves them, and damaged files are made by patching or cutting good ones.
 * The tests write such a file to a temporary folder, load it and compare the pixels or the refusal
 * code; a refusal must leave the target raster as it was. Under the address sanitizer, an
 * allocation hook also bounds the memory taken for pictures with huge declared sizes.
 */
#include "engine/ImageFiles.h"
#include "engine/TrueCnvsDC.h"

#include "FormatTrio.h"
#include "TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <jpeglib.h>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#endif

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// The largest single allocation made while one of these lives. Only the address
// sanitizer reports every allocation, libjpeg's included; elsewhere Known is false.
class LargestAllocation {
public:
    // The counters are static, so only one watcher may live at a time: a second would zero the
    // first one's maximum and, on its end, stop the watching. Largest is cleared before Watching
    // is set, so the new span starts from zero.
    LargestAllocation() {
        Largest = 0;
        Watching = true;
    }
    ~LargestAllocation() { Watching = false; }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    static bool Known() { return Installed; }
    std::size_t Bytes() const { return Largest; }

private:
    // Runs inside the allocator, so it must not allocate; it touches nothing but the two atomics.
    static void OnMalloc(const volatile void*, std::size_t n) {
        if (Watching && n > Largest) Largest = n;
    }
    static void OnFree(const volatile void*) {}
    static bool Install() {
#if defined(__SANITIZE_ADDRESS__)
        return __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
#else
        return false;
#endif
    }

    static inline std::atomic<bool> Watching{false};
    static inline std::atomic<std::size_t> Largest{0};
    // The hooks stay in for the whole run, so they are installed once at program start, and
    // Watching switches the recording on and off.
    static inline const bool Installed = Install();
};

class ImageFiles : public TempFolder {};

// Appends the low 16 bits, low byte first, as BMP stores numbers: 0x1234 becomes 34 12. Higher
// bits are dropped, which Put32 relies on for its lower half.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}

// A raster with distinct, partly transparent pixels.
TTC Random(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    TTC t(w, h);
    for (auto& p : t.Bits) p = rng();
    return t;
}

// A gradient with no sharp edges, for the lossy round trip.
TTC Smooth(int w, int h) {
    TTC t(w, h);
    // No channel overflows its byte up to 108 x 76: red ends at 40 + 2 * 107 = 254 and green at 30
    // + 3 * 75 = 255. Larger sizes would spill into the neighbouring channel.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.SetPixel(x, y,
                       0xFF000000u | uint32_t(40 + 2 * x) << 16 | uint32_t(30 + 3 * y) << 8 |
                           uint32_t(200 - x - y));
    return t;
}

void ExpectSamePixels(const TTC& got, const TTC& want) {
    ASSERT_EQ(got.Width, want.Width);
    ASSERT_EQ(got.Height, want.Height);
    for (int y = 0; y < want.Height; ++y)
        for (int x = 0; x < want.Width; ++x)
            ASSERT_EQ(got.GetPixel(x, y), want.GetPixel(x, y)) << x << "," << y;
}

// An uncompressed BMP: header of headerSize bytes (12 or 40..124), the given
// colour table (and masks after a 40-byte header), rows from the callback.
struct BmpSpec {
    int32_t Width = 3;
    int32_t Height = 2; // negative: top-down
    uint16_t Bits = 24;
    // 0 for plain pixels, 1 for run-length coding, 3 for colour masks.
    uint32_t Compression = 0;
    // Picks the layout: 12 is the core header with 16-bit sizes, 40 the plain info header, and
    // from 52 on the masks lie inside the header.
    uint32_t HeaderSize = 40;
    std::vector<uint32_t> Palette;
    std::vector<uint32_t> Masks;
};

// The row callback appends the pixel bytes of one file row and leaves the padding to this
// function. A longer row would be cut at the stride, and an empty one becomes all zeros.
template <class RowFn> Bytes MakeBmp(const BmpSpec& s, RowFn row) {
    const bool core = s.HeaderSize == 12;
    const bool masksInHeader = s.HeaderSize >= 52;
    // The pixel offset has to count the palette and any masks that follow the header. Six colours
    // take 24 bytes, but 18 with a core header, whose entries have no fourth byte.
    const uint32_t tableBytes = uint32_t(s.Palette.size() * (core ? 3 : 4)) +
                                (masksInHeader ? 0 : uint32_t(s.Masks.size() * 4));
    const uint32_t offset = 14 + s.HeaderSize + tableBytes;
    const int32_t rows = s.Height < 0 ? -s.Height : s.Height;
    // Rows fill whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so
    // 12 bytes.
    const uint32_t stride = (uint32_t(s.Width) * s.Bits + 31) / 32 * 4;
    Bytes b{'B', 'M'};
    Put32(b, offset + stride * uint32_t(rows));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, s.HeaderSize);
    if (core) {
        Put16(b, uint32_t(s.Width));
        Put16(b, uint32_t(s.Height));
        Put16(b, 1);
        Put16(b, s.Bits);
    } else {
        Put32(b, uint32_t(s.Width));
        Put32(b, uint32_t(s.Height));
        Put16(b, 1);
        Put16(b, s.Bits);
        Put32(b, s.Compression);
        for (int i = 0; i < 3; ++i) Put32(b, 0);
        // The number of colours used, needed where the palette is shorter than the depth allows,
        // as with 6 colours at 8 bits. The core header has no such field, so there only the pixel
        // offset shows where the table ends.
        Put32(b, s.Bits <= 8 ? uint32_t(s.Palette.size()) : 0);
        Put32(b, 0);
        // At this point 54 bytes are written, which is where V4 and V5 headers keep their masks.
        // The resize then fills the rest of the header with zeros; with a 40-byte header it
        // changes nothing, and the masks follow the header instead.
        for (std::size_t i = 0; masksInHeader && i < s.Masks.size(); ++i) Put32(b, s.Masks[i]);
        b.resize(14 + s.HeaderSize, 0);
        for (std::size_t i = 0; !masksInHeader && i < s.Masks.size(); ++i) Put32(b, s.Masks[i]);
    }
    for (uint32_t c : s.Palette) {
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        if (!core) b.push_back(0);
    }
    for (int32_t r = 0; r < rows; ++r) {
        Bytes line;
        row(line, r); // r counts file rows, first row first
        line.resize(stride, 0);
        b.insert(b.end(), line.begin(), line.end());
    }
    return b;
}

// A 3 x 2 reference picture: top row red, green, blue; bottom row white, grey, black.
const uint32_t Ref[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x808080, 0x000000}};

// Gives the expected result of loading the reference picture, with alpha 0xFF. topRows may be 1 or
// 2, since Ref has just two rows; 1 serves the cropped load.
TTC RefRaster(int topRows = 2) {
    TTC t(3, topRows);
    for (int y = 0; y < topRows; ++y)
        for (int x = 0; x < 3; ++x) t.SetPixel(x, y, 0xFF000000u | Ref[y][x]);
    return t;
}

// Image row of file row r for a bottom-up or top-down file of 2 rows.
int ImageRow(const BmpSpec& s, int r) {
    // Bottom-up, file row 0 holds image row 1. The 1 is the height less one, so this works for
    // two-row files only.
    return s.Height < 0 ? r : 1 - r;
}

Bytes RefBmp24(const BmpSpec& s) {
    return MakeBmp(s, [&](Bytes& line, int r) {
        for (int x = 0; x < 3; ++x) {
            const uint32_t c = Ref[ImageRow(s, r)][x];
            line.insert(line.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
        }
    });
}

// Palette index of each reference colour, for the palette formats.
Bytes RefBmpIndexed(BmpSpec s) {
    // The order differs from the picture's, so a reader that ignored the table would fail. Red,
    // green and blue get 1, 2 and 3; grey gets 5.
    s.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080};
    auto index = [&](uint32_t c) {
        for (std::size_t i = 0; i < s.Palette.size(); ++i)
            if (s.Palette[i] == c) return uint8_t(i);
        return uint8_t(0);
    };
    return MakeBmp(s, [&](Bytes& line, int r) {
        const uint32_t* colours = Ref[ImageRow(s, r)];
        if (s.Bits == 8) {
            for (int x = 0; x < 3; ++x) line.push_back(index(colours[x]));
        } else {
            // The left pixel sits in the high half: red, green, blue becomes 0x12 0x30.
            line.push_back(uint8_t(index(colours[0]) << 4 | index(colours[1])));
            line.push_back(uint8_t(index(colours[2]) << 4));
        }
    });
}

// Encodes w x h samples of the given colour space with libjpeg, as other programs do.
Bytes EncodeJpeg(int w, int h, J_COLOR_SPACE space, int components, bool progressive,
                 const std::function<uint8_t(int x, int y, int c)>& sample) {
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0, libjpeg allocates the output with malloc and enlarges it as
    // needed; it belongs to the caller and is freed at the end.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    // Picks settings from in_color_space, so that must be set already. It also resets quality and
    // scan layout, so those two come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(std::size_t(w * components));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < components; ++c)
                row[std::size_t(x * components + c)] = sample(x, y, c);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    // The output pointer and size are final only after this call, so the copy has to wait for it.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes result(out, out + size);
    free(out);
    return result;
}

// Sets the picture size in the first frame header (SOF0..SOF2).
void PatchJpegSize(Bytes& b, uint16_t w, uint16_t h) {
    // Starts after the two bytes of the start marker. A frame header is the marker, 2 length
    // bytes, 1 precision byte, then height and width with the high byte first, which puts them at
    // i + 5 and i + 7. The coded data stays the same, so a larger size makes the header promise
    // more than the file holds.
    for (std::size_t i = 2; i + 8 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] >= 0xC0 && b[i + 1] <= 0xC2) {
            b[i + 5] = uint8_t(h >> 8);
            b[i + 6] = uint8_t(h);
            b[i + 7] = uint8_t(w >> 8);
            b[i + 8] = uint8_t(w);
            return;
        }
    }
    FAIL() << "no frame header";
}

// The raster a refused read must leave as it was.
void PrimeRaster(TTC& t) {
    // Distinct pixels with alpha 0, for example 0x00081018 at index 8. Loaded pixels have alpha
    // 0xFF, so even a partly written raster would show.
    t.SetSize(3, 3);
    for (int i = 0; i < 9; ++i) t.Bits[std::size_t(i)] = 0x00010203u * uint32_t(i);
}

auto RasterState(const TTC& t) {
    return std::make_tuple(t.Width, t.Height, t.Bits);
}

// 24-bit BMP: every pixel comes back, with alpha $FF.
struct BmpFormat {
    using Thing = TTC;
    static constexpr const char* Ending = ".bmp";
    static constexpr std::size_t MagicSize = 2;
    static constexpr std::size_t Tail = 0; // fixture 0's rows need no padding
    // Row padding of 0 to 3 bytes, one pixel, and a wide picture.
    static constexpr std::pair<int, int> Sizes[] = {{4, 3}, {1, 1},  {3, 2},
                                                    {5, 1}, {17, 9}, {5000, 2}};
    static constexpr int Fixtures = int(std::size(Sizes));
    static void Make(int i, TTC& t) {
        const auto [w, h] = Sizes[i];
        t = Random(w, h, uint32_t(w * 31 + h));
    }
    static bool Write(const TTC& t, const std::string& path) { return t.SaveToBMP(path); }
    static bool Read(const std::string& path, TTC& t) {
        return ReadBMPFile(path, t) == TImageLoad::Loaded;
    }
    static void ExpectReadBack(const TTC& written, const TTC& read) {
        TTC want = written;
        // The file has no alpha and the reader fills in 0xFF, so the random alpha of the written
        // raster must be replaced before comparing.
        want.OrPixels(0xFF000000u);
        ExpectSamePixels(read, want);
    }
    static void Prime(TTC& t) { PrimeRaster(t); }
    static auto State(const TTC& t) { return RasterState(t); }
};

// JPEG at quality 100: smooth pictures come back within 4 per channel, alpha $FF.
struct JpegFormat {
    using Thing = TTC;
    static constexpr const char* Ending = ".jpg";
    static constexpr std::size_t MagicSize = 3;
    static constexpr std::size_t Tail = 2; // the end marker
    // 17 x 9 ends inside an 8 x 8 block in both directions, while 64 x 48 fills its blocks. Both
    // stay within the range where Smooth does not overflow.
    static constexpr std::pair<int, int> Sizes[] = {{64, 48}, {17, 9}};
    static constexpr int Fixtures = int(std::size(Sizes));
    static void Make(int i, TTC& t) { t = Smooth(Sizes[i].first, Sizes[i].second); }
    static bool Write(const TTC& t, const std::string& path) { return WriteJPEGFile(t, path, 100); }
    static bool Read(const std::string& path, TTC& t) {
        return ReadJPEGFile(path, t) == TImageLoad::Loaded;
    }
    static void ExpectReadBack(const TTC& written, const TTC& read) {
        ASSERT_EQ(read.Width, written.Width);
        ASSERT_EQ(read.Height, written.Height);
        // Keeps the largest difference, so a bad round trip gives one failure with its size and
        // not one for every pixel.
        int worst = 0;
        for (int y = 0; y < written.Height; ++y)
            for (int x = 0; x < written.Width; ++x) {
                const uint32_t a = read.GetPixel(x, y), b = written.GetPixel(x, y);
                ASSERT_EQ(a >> 24, 0xFFu);
                for (int s = 0; s < 24; s += 8)
                    worst = std::max(worst, std::abs(int(a >> s & 0xFF) - int(b >> s & 0xFF)));
            }
        EXPECT_LE(worst, 4);
    }
    static void Prime(TTC& t) { PrimeRaster(t); }
    static auto State(const TTC& t) { return RasterState(t); }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Bmp, FormatTrio, BmpFormat);
INSTANTIATE_TYPED_TEST_SUITE_P(Jpeg, FormatTrio, JpegFormat);

// ---- BMP writer: exact bytes ----

TEST_F(ImageFiles, BmpOfOnePixelIs58Bytes) {
    TTC t(1, 1);
    t.SetPixel(0, 0, 0x00112233); // alpha 0 is dropped, not written
    ASSERT_TRUE(t.SaveToBMP(Path("a.bmp")));
    // 14 + 40 header bytes, 3 pixel bytes and 1 padding byte make 58. Image size, resolutions and
    // colour counts are written as 0.
    const Bytes want = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54,   0,    0,    0, // file header
                        40,  0,   0,  0, 1, 0, 0, 0, 1, 0, 0,    0,    1,    0, 24,
                        0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0, 0,
                        0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0x33, 0x22, 0x11, 0}; // blue, green,
                                                                                 // red, pad
    EXPECT_EQ(Read(Path("a.bmp")), want);
}

TEST_F(ImageFiles, BmpRowsAreBottomUpAndPadded) {
    struct Case {
        int W, H;
        uint32_t Pad;
    };
    // The padding fills rows to a multiple of 4: 9, 15, 12 and 6 bytes need 3, 1, 0 and 2.
    for (const Case c : {Case{3, 2, 3}, Case{5, 1, 1}, Case{4, 3, 0}, Case{2, 2, 2}}) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        const TTC t = Random(c.W, c.H, 7);
        ASSERT_TRUE(t.SaveToBMP(Path("r.bmp")));
        const Bytes b = Read(Path("r.bmp"));
        const uint32_t rowBytes = 3 * uint32_t(c.W) + c.Pad;
        ASSERT_EQ(b.size(), 54 + rowBytes * uint32_t(c.H));
        auto at32 = [&](std::size_t o) {
            return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 |
                   uint32_t(b[o + 3]) << 24;
        };
        // Offsets 2, 18 and 22 hold file size, width and height. A positive height marks the rows
        // as bottom-up.
        EXPECT_EQ(at32(2), b.size());
        EXPECT_EQ(at32(18), uint32_t(c.W));
        EXPECT_EQ(at32(22), uint32_t(c.H));
        for (int r = 0; r < c.H; ++r) {
            const std::size_t row = 54 + std::size_t(r) * rowBytes;
            const int y = c.H - 1 - r; // the first row in the file is the bottom one
            for (int x = 0; x < c.W; ++x) {
                const uint32_t p = t.GetPixel(x, y);
                const std::size_t o = row + std::size_t(3 * x);
                EXPECT_EQ(b[o], uint8_t(p));
                EXPECT_EQ(b[o + 1], uint8_t(p >> 8));
                EXPECT_EQ(b[o + 2], uint8_t(p >> 16));
            }
            for (uint32_t i = 0; i < c.Pad; ++i) EXPECT_EQ(b[row + 3 * std::size_t(c.W) + i], 0);
        }
    }
}

// ---- The kinds of BMP read ----

TEST_F(ImageFiles, BmpKindsRead) {
    struct Case {
        const char* Name;
        Bytes File;
    };
    BmpSpec bottomUp, topDown;
    topDown.Height = -2;
    BmpSpec v5 = bottomUp;
    v5.HeaderSize = 124;
    BmpSpec core = bottomUp;
    core.HeaderSize = 12;
    core.Bits = 8;
    BmpSpec b8 = bottomUp, b8down = topDown, b4 = bottomUp;
    b8.Bits = b8down.Bits = 8;
    b4.Bits = 4;

    // Put32 writes the low byte first, so 0x00RRGGBB lands as blue, green, red and a spare byte.
    // The plain 32-bit case fills the spare byte with 0x5A; the expected raster has alpha 0xFF, so
    // the reader must ignore it.
    auto pixels32 = [](BmpSpec s, auto encode) {
        return MakeBmp(s, [&](Bytes& line, int r) {
            for (int x = 0; x < 3; ++x) Put32(line, encode(Ref[ImageRow(s, r)][x]));
        });
    };
    BmpSpec p32 = bottomUp;
    p32.Bits = 32;
    BmpSpec m32 = p32; // masks after a 40-byte header, red in the low byte
    m32.Compression = 3;
    m32.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000};
    BmpSpec m32v4 = m32; // the same masks inside a V4 header
    m32v4.HeaderSize = 108;
    // Red has to end in the low byte that the red mask selects: 0xFF0000 becomes 0x0000FF.
    auto swapRB = [](uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | c >> 16; };

    std::vector<Case> cases = {
        {"24-bit bottom-up", RefBmp24(bottomUp)},
        {"24-bit top-down", RefBmp24(topDown)},
        {"24-bit V5 header", RefBmp24(v5)},
        {"8-bit", RefBmpIndexed(b8)},
        {"8-bit top-down", RefBmpIndexed(b8down)},
        {"8-bit core header", RefBmpIndexed(core)},
        {"4-bit", RefBmpIndexed(b4)},
        {"32-bit", pixels32(p32, [](uint32_t c) { return c | 0x5A000000u; })},
        {"32-bit masks", pixels32(m32, swapRB)},
        {"32-bit masks in V4", pixels32(m32v4, swapRB)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTCDC t;
        ASSERT_EQ(t.LoadBMP(Write("k.bmp", c.File)), TImageLoad::Loaded);
        ExpectSamePixels(t, RefRaster());
    }
}

TEST_F(ImageFiles, BmpOneAndSixteenBits) {
    // 1 bit: 10 pixels wide, alternating, so the row spans two bytes.
    BmpSpec mono;
    mono.Width = 10;
    mono.Height = 1;
    mono.Bits = 1;
    mono.Palette = {0x102030, 0xA0B0C0};
    TTCDC t;
    ASSERT_EQ(t.LoadBMP(Write("m.bmp", MakeBmp(mono,
                                               [](Bytes& l, int) {
                                                   // The leftmost pixel is the highest bit, and a set
                                                   // bit picks the second palette entry. The second
                                                   // byte holds pixels 8 and 9, both set, which is why
                                                   // the check below singles out x == 9.
                                                   l.push_back(0b10101010);
                                                   l.push_back(0b11000000);
                                               }))),
              TImageLoad::Loaded);
    ASSERT_EQ(t.Width, 10);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(t.GetPixel(x, 0), (x % 2 == 0 || x == 9) ? 0xFFA0B0C0u : 0xFF102030u) << x;

    // 16 bits: 5-5-5 without masks, 5-6-5 with masks; 5-bit 16 is 131, 6-bit 32 is 129.
    BmpSpec x555;
    x555.Width = 2;
    x555.Height = 1;
    x555.Bits = 16;
    BmpSpec r565 = x555;
    r565.Compression = 3;
    r565.Masks = {0xF800, 0x07E0, 0x001F};
    ASSERT_EQ(t.LoadBMP(Write("a.bmp", MakeBmp(x555,
                                               [](Bytes& l, int) {
                                                   // The expected blue is 16 * 255 / 31 = 131.6 with
                                                   // the fraction dropped, so 131 or 0x83. Rounding, or
                                                   // filling the low bits with the high ones, would
                                                   // give 132 and fail.
                                                   Put16(l, 31u << 10 | 16u);
                                                   Put16(l, 31u << 5);
                                               }))),
              TImageLoad::Loaded);
    EXPECT_EQ(t.GetPixel(0, 0), 0xFFFF0083u);
    EXPECT_EQ(t.GetPixel(1, 0), 0xFF00FF00u);
    ASSERT_EQ(t.LoadBMP(Write("b.bmp", MakeBmp(r565,
                                               [](Bytes& l, int) {
                                                   // Green is 32 * 255 / 63 = 129.5, cut to 129 or
                                                   // 0x81.
                                                   Put16(l, 32u << 5 | 31u);
                                                   Put16(l, 31u << 11);
                                               }))),
              TImageLoad::Loaded);
    EXPECT_EQ(t.GetPixel(0, 0), 0xFF0081FFu);
    EXPECT_EQ(t.GetPixel(1, 0), 0xFFFF0000u);
}

TEST_F(ImageFiles, BmpLargerThanTheLimitKeepsItsTopLeft) {
    // The open command's case: 6000 x 300 opens as its left 5000 columns, by default.
    const TTC wide = Random(6000, 300, 3);
    ASSERT_TRUE(wide.SaveToBMP(Path("wide.bmp")));
    TTCDC t;
    ASSERT_EQ(t.LoadBMP(Path("wide.bmp")), TImageLoad::Loaded);
    ASSERT_EQ(t.Width, 5000);
    ASSERT_EQ(t.Height, 300);
    for (int y : {0, 150, 299})
        for (int x : {0, 2500, 4999})
            EXPECT_EQ(t.GetPixel(x, y), wide.GetPixel(x, y) | 0xFF000000u);

    // Too tall, bottom-up and top-down alike: the top rows are kept.
    const TTC tall = Random(7, 9, 4);
    ASSERT_TRUE(tall.SaveToBMP(Path("tall.bmp")));
    // The file is bottom-up, so the four image rows kept are the last four in the file, and the
    // five before them must not end up in the result.
    ASSERT_EQ(t.LoadBMP(Path("tall.bmp"), 5, 4), TImageLoad::Loaded);
    TTC want(5, 4);
    tall.CopyTo(want, 0, 0);
    want.OrPixels(0xFF000000u);
    ExpectSamePixels(t, want);
    BmpSpec down;
    down.Height = -2;
    ASSERT_EQ(t.LoadBMP(Write("down.bmp", RefBmp24(down)), 3, 1), TImageLoad::Loaded);
    ExpectSamePixels(t, RefRaster(1));
}

// ---- JPEG ----

TEST_F(ImageFiles, JpegQualityIsClampedNotRefused) {
    TTCDC source;
    source.SetSize(64, 48);
    Smooth(64, 48).CopyTo(source, 0, 0);
    ASSERT_TRUE(source.SaveJPEG(Path("s.jpg"), 100));
    // The quality reaches the encoder; out-of-range values are clamped, not refused.
    ASSERT_TRUE(source.SaveJPEG(Path("low.jpg"), 5));
    EXPECT_LT(fs::file_size(Path("low.jpg")), fs::file_size(Path("s.jpg")));
    ASSERT_TRUE(source.SaveJPEG(Path("q0.jpg"), 0));
    ASSERT_TRUE(source.SaveJPEG(Path("q1.jpg"), 1));
    // Equal bytes show that 0 was encoded as 1, and below that 999 was encoded as 100.
    EXPECT_EQ(Read(Path("q0.jpg")), Read(Path("q1.jpg")));
    ASSERT_TRUE(source.SaveJPEG(Path("q999.jpg"), 999));
    EXPECT_EQ(Read(Path("q999.jpg")), Read(Path("s.jpg")));
}

TEST_F(ImageFiles, JpegCropKeepsTopLeft) {
    const TTC t = Smooth(40, 30);
    ASSERT_TRUE(WriteJPEGFile(t, Path("c.jpg"), 90));
    TTCDC whole, part;
    ASSERT_EQ(whole.LoadJPEG(Path("c.jpg")), TImageLoad::Loaded);
    ASSERT_EQ(part.LoadJPEG(Path("c.jpg"), 16, 10), TImageLoad::Loaded);
    TTC want(16, 10);
    // The expected part comes from the full decode, not from the source raster, because JPEG is
    // lossy. The crop to 10 rows ends inside a block and must still give identical pixels.
    whole.CopyTo(want, 0, 0);
    ExpectSamePixels(part, want);
}

TEST_F(ImageFiles, JpegGreyAndCmykRead) {
    TTCDC t;
    const Bytes grey =
        EncodeJpeg(8, 8, JCS_GRAYSCALE, 1, false, [](int, int, int) { return uint8_t(100); });
    ASSERT_EQ(t.LoadJPEG(Write("g.jpg", grey)), TImageLoad::Loaded);
    for (uint32_t p : t.Bits) {
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(int(p & 0xFF), 100, 1);
        EXPECT_EQ(p & 0xFF, p >> 8 & 0xFF);
        EXPECT_EQ(p & 0xFF, p >> 16 & 0xFF);
    }
    // Inverted CMYK as Adobe writes it: no ink in C, M, Y and half ink in K is mid grey.
    const Bytes cmyk = EncodeJpeg(8, 8, JCS_CMYK, 4, false,
                                  [](int, int, int c) { return uint8_t(c == 3 ? 128 : 255); });
    ASSERT_EQ(t.LoadJPEG(Write("k.jpg", cmyk)), TImageLoad::Loaded);
    // With C, M and Y at 255, meaning no ink, a channel comes to 255 * 128 / 255 = 128; the 2
    // allows for coding loss.
    for (uint32_t p : t.Bits)
        for (int s = 0; s < 24; s += 8) EXPECT_NEAR(int(p >> s & 0xFF), 128, 2);
}

// ---- Refusals: the target raster stays as it was ----

TEST_F(ImageFiles, BadFilesAreRefusedAndLeaveTheRaster) {
    // 78 bytes: 54 of headers, then two rows of 12. The patches below hit offsets 10 (pixel
    // offset), 14 (header size), 18 (width), 22 (height) and 28 (bits per pixel).
    const Bytes good = RefBmp24(BmpSpec{});
    auto patched = [&](std::size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    auto cut = [](Bytes b, std::size_t n) {
        b.resize(n);
        return b;
    };
    BmpSpec rle;
    rle.Bits = 8;
    rle.Compression = 1;
    BmpSpec masks24;
    masks24.Compression = 3;
    masks24.Masks = {0xFF0000, 0xFF00, 0xFF};
    BmpSpec shortPalette;
    shortPalette.Bits = 8;
    // The table has 6 entries of 4 bytes from offset 54. The case that cuts at 14 + 40 + 10
    // therefore ends in the middle of the third entry.
    const Bytes palette = RefBmpIndexed(shortPalette);

    std::mt19937 rng(11);
    Bytes noise(4096);
    for (auto& b : noise) b = uint8_t(rng());
    // The right signature gets the noise past the first check and into the header parsing. Which
    // refusal follows depends on the noise, so that case accepts any.
    noise[0] = 'B';
    noise[1] = 'M';
    const Bytes jpeg = EncodeJpeg(32, 32, JCS_RGB, 3, false,
                                  [](int x, int y, int c) { return uint8_t(x * 8 + y * c); });
    Bytes hugeProgressive = EncodeJpeg(16, 16, JCS_RGB, 3, true,
                                       [](int x, int y, int c) { return uint8_t(x + y + c); });
    // A progressive picture arrives in several scans, so a decoder must hold coefficients for the
    // full declared size even when cropping to 100; that is refused as TooLarge. A baseline one
    // can be decoded row by row, so with the crop it is reported Damaged, for its data runs out.
    PatchJpegSize(hugeProgressive, 60000, 60000);
    Bytes hugeBaseline = jpeg;
    PatchJpegSize(hugeBaseline, 60000, 60000);

    struct Case {
        const char* Name;
        Bytes File;
        bool Jpeg;
        std::optional<TImageLoad> Want; // none: any refusal
        // A smaller limit asks for a crop, which changes the expected refusal: the same baseline
        // JPEG is Damaged with a limit of 100 and TooLarge with the default.
        int32_t MaxSide = MaxImageSide;
    };
    const std::vector<Case> cases = {
        {"empty", {}, false, TImageLoad::NotThisFormat},
        {"B only", {'B'}, false, TImageLoad::NotThisFormat},
        {"second byte not M", patched(1, {'N'}), false, TImageLoad::NotThisFormat},
        {"BM only", {'B', 'M'}, false, TImageLoad::Damaged},
        {"truncated file header", cut(good, 10), false, TImageLoad::Damaged},
        {"truncated info header", cut(good, 30), false, TImageLoad::Damaged},
        {"truncated pixels", cut(good, good.size() - 1), false, TImageLoad::Damaged},
        {"pixel offset past the end", patched(10, {0xFF, 0xFF, 0, 0}), false, TImageLoad::Damaged},
        {"pixel offset inside the header", patched(10, {20, 0, 0, 0}), false, TImageLoad::Damaged},
        {"declared 60000 x 60000", patched(18, {0x60, 0xEA, 0, 0, 0x60, 0xEA, 0, 0}), false,
         TImageLoad::Damaged, 5000},
        {"declared 70000 wide", patched(18, {0x70, 0x11, 0x01, 0}), false, TImageLoad::TooLarge},
        {"height -2^31", patched(22, {0, 0, 0, 0x80}), false, TImageLoad::TooLarge},
        {"negative width", patched(18, {0xFD, 0xFF, 0xFF, 0xFF}), false, TImageLoad::Damaged},
        {"zero height", patched(22, {0, 0, 0, 0}), false, TImageLoad::Damaged},
        {"7 bits per pixel", patched(28, {7}), false, TImageLoad::Unsupported},
        {"0 bits per pixel", patched(28, {0}), false, TImageLoad::Unsupported},
        {"header size 20", patched(14, {20}), false, TImageLoad::Unsupported},
        {"run-length coded", MakeBmp(rle, [](Bytes&, int) {}), false, TImageLoad::Unsupported},
        {"masks on 24 bits", RefBmp24(masks24), false, TImageLoad::Unsupported},
        {"truncated palette", cut(palette, 14 + 40 + 10), false, TImageLoad::Damaged},
        {"BM and noise", noise, false, std::nullopt},
        {"noise named .jpg", Bytes(noise.begin() + 2, noise.end()), true,
         TImageLoad::NotThisFormat},
        {"empty .jpg", {}, true, TImageLoad::NotThisFormat},
        {"BMP named .jpg", good, true, TImageLoad::NotThisFormat},
        {"JPEG start marker only", {0xFF, 0xD8, 0xFF}, true, TImageLoad::Damaged},
        {"JPEG header then noise",
         [&] {
             // 20 bytes keep the start marker and the JFIF segment, 2 + 18, so the noise begins
             // where the next marker is expected.
             Bytes b = cut(jpeg, 20);
             b.insert(b.end(), noise.begin(), noise.end());
             return b;
         }(),
         true, std::nullopt},
        {"truncated JPEG", cut(jpeg, jpeg.size() / 2), true, TImageLoad::Damaged},
        {"JPEG declared 60000 x 60000", hugeBaseline, true, TImageLoad::Damaged, 100},
        {"progressive JPEG declared 60000 x 60000", hugeProgressive, true, TImageLoad::TooLarge,
         100},
        {"JPEG too large uncropped", hugeBaseline, true, TImageLoad::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTCDC t(3, 3);
        for (int i = 0; i < 9; ++i) t.Bits[std::size_t(i)] = 0x00010203u * uint32_t(i);
        const auto before = t.Bits;
        const std::string path = Write(c.Jpeg ? "bad.jpg" : "bad.bmp", c.File);
        const TImageLoad got =
            c.Jpeg ? t.LoadJPEG(path, c.MaxSide, c.MaxSide) : t.LoadBMP(path, c.MaxSide, c.MaxSide);
        if (c.Want)
            EXPECT_EQ(got, *c.Want);
        else
            EXPECT_NE(got, TImageLoad::Loaded);
        EXPECT_EQ(t.Width, 3);
        EXPECT_EQ(t.Height, 3);
        EXPECT_EQ(t.Bits, before);
    }
}

TEST_F(ImageFiles, MissingFilesAreRefused) {
    TTCDC t;
    EXPECT_EQ(t.LoadBMP(Path("none.bmp")), TImageLoad::Missing);
    EXPECT_EQ(t.LoadJPEG(Path("none.jpg")), TImageLoad::Missing);
    EXPECT_EQ(t.LoadBMP(Dir.string()), TImageLoad::Missing); // a folder is no file
    EXPECT_EQ(t.LoadJPEG(Dir.string()), TImageLoad::Missing);
    // 4 is the width of a TTCDC made without a size, so none of the four refusals resized it.
    EXPECT_EQ(t.Width, 4);
}

// ---- Headers declaring more than the largest canvas ----

TEST_F(ImageFiles, HugeHeadersWithFewBytesAreRefusedBeforeThePictureMemory) {
    constexpr std::size_t CanvasBytes = std::size_t(DefaultImageSide) * DefaultImageSide * 4;
    // 1 bit per pixel, 23000 x 23000 declared, one row of data.
    BmpSpec mono;
    mono.Width = 23000;
    // MakeBmp writes as many rows as the height says, so the file is built with one row and the
    // height is patched afterwards.
    mono.Height = 1;
    mono.Bits = 1;
    mono.Palette = {0x000000, 0xFFFFFF};
    Bytes bmp = MakeBmp(mono, [](Bytes& line, int) { line.assign(8, 0x55); });
    Put32(bmp, 0); // a few bytes more
    // Only the two low height bytes need a change; the upper two are 0 already. The file has 62 +
    // 2876 + 4 = 2942 bytes, against about 66 MB of pixel data declared.
    bmp[22] = uint8_t(23000 & 0xFF);
    bmp[23] = uint8_t(23000 >> 8);
    // A JPEG header declaring 23000 x 23000 and the first bytes of its scan.
    auto jpegHead = [](bool progressive) {
        Bytes b = EncodeJpeg(32, 32, JCS_RGB, 3, progressive,
                             [](int x, int y, int c) { return uint8_t(x * 5 + y * 3 + c); });
        PatchJpegSize(b, 23000, 23000);
        for (std::size_t i = 2; i + 3 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xDA) {
                // The length after the marker counts its own two bytes, so i + 2 plus the length
                // is where the coded data begins. At most six bytes of it are kept.
                const std::size_t scan = i + 2 + (std::size_t(b[i + 2]) << 8 | b[i + 3]);
                b.resize(std::min(b.size(), scan + 6));
                break;
            }
        return b;
    };
    struct Case {
        const char* Name;
        Bytes File;
        bool Jpeg;
    };
    const Case cases[] = {{"1-bit BMP", bmp, false},
                          {"baseline JPEG", jpegHead(false), true},
                          {"progressive JPEG", jpegHead(true), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write(c.Jpeg ? "huge.jpg" : "huge.bmp", c.File);
        ASSERT_LT(c.File.size(), 4096u);
        TTCDC t;
        TImageLoad got;
        std::size_t largest;
        {
            // The inner block limits the watching to the load, and the maximum is read before the
            // watcher goes; writing the file and the checks stay out of the figure.
            const LargestAllocation watch;
            got = c.Jpeg ? t.LoadJPEG(path) : t.LoadBMP(path);
            largest = watch.Bytes();
        }
        EXPECT_NE(got, TImageLoad::Loaded);
        EXPECT_EQ(t.Width, 4);
        // Without the sanitizer the figure stays 0 and would prove nothing. With it, a buffer for
        // a whole canvas would break the limit of a quarter.
        if (LargestAllocation::Known()) {
            EXPECT_LT(largest, CanvasBytes / 4);
        }
    }
}

TEST_F(ImageFiles, SparseHugeBmpLoadsAtCanvasSize) {
    // 23170 x 23170 at 1 bit per pixel: a 67 MB file that holds no blocks on disk.
    BmpSpec mono;
    mono.Width = 23170;
    mono.Height = 1;
    mono.Bits = 1;
    mono.Palette = {0x102030, 0xFFFFFF};
    Bytes head = MakeBmp(mono, [](Bytes& line, int) { line.clear(); });
    // Must match the stride MakeBmp computes: 23201 / 32 = 725 words, 2900 bytes. The one zero row
    // it wrote is cut off again, leaving 62 bytes of headers and palette.
    const uint32_t stride = (23170 + 31) / 32 * 4;
    head.resize(head.size() - stride);
    head[22] = uint8_t(23170 & 0xFF);
    head[23] = uint8_t(23170 >> 8);
    const std::string path = Write("sparse.bmp", head);
    // Growing the file this way adds bytes that read as zeros, 23170 rows of 2900. Zero bits pick
    // the first palette entry, hence the plain 0xFF102030 expected below.
    ASSERT_EQ(::truncate(path.c_str(), off_t(head.size() + std::size_t(stride) * 23170)), 0);
    TTCDC t;
    std::size_t largest;
    {
        const LargestAllocation watch;
        ASSERT_EQ(t.LoadBMP(path), TImageLoad::Loaded);
        largest = watch.Bytes();
    }
    EXPECT_EQ(t.Width, DefaultImageSide);
    EXPECT_EQ(t.Height, DefaultImageSide);
    EXPECT_TRUE(t.IsPlain(0xFF102030));
    if (LargestAllocation::Known()) {
        // The canvas itself may be the largest allocation, but nothing bigger: the whole picture
        // at 4 bytes per pixel would take more than 2.1 billion bytes.
        EXPECT_LE(largest, std::size_t(DefaultImageSide) * DefaultImageSide * 4);
    }
}
