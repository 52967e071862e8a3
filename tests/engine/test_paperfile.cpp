/*
 * Tests the pixel code and the layered document file built on it, from single blocks up to whole
 * files. The PixelCode tests compare the encoder with a second, literal implementation of its
 * rules and run the decoder on rasters prefilled with a known colour. The PaperFile tests get
 * their files either by saving a TPaper with its TEventPacket or by laying out bytes in
 * DocFixture, then load them and check the status, the layers and the record together. A bad
 * header or layer refuses the file, while a bad event section still opens the picture with an
 * emptied record. DocumentFormat runs the same document through the shared FormatTrio suite.
 */
#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "engine/PaperFile.h"

#include "FormatTrio.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// The bytes of A to D are all different, so a swapped channel or a mixed-up pixel shows in a
// comparison. Their top byte is 0, which lets them equal decoded pixels without masking.
constexpr uint32_t A = 0x102030, B = 0x405060, C = 0x708090, D = 0xA0B0C0;
constexpr uint32_t White = 0xFFFFFF;

// A one-row raster holding the pixels in file order.
TTC RowOf(const std::vector<uint32_t>& pixels) {
    TTC r(int32_t(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); ++i) r.SetPixel(int32_t(i), 0, pixels[i]);
    return r;
}

Bytes Encode(const TTC& r) {
    Bytes code;
    EncodePixelCode(r, code);
    return code;
}

// High byte first: 0x102030 becomes 10 20 30. This is the opposite of I32, which writes the low
// byte first, so a colour in the header and the same colour in pixel code have different byte
// orders.
Bytes Rgb(uint32_t c) {
    return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

// The writer's rules applied literally to the pixels in file order.
Bytes ReferenceCode(const std::vector<uint32_t>& p) {
    Bytes out;
    const size_t t = p.size();
    size_t pos = 0;
    while (pos < t) {
        // A last pixel left on its own is written as a run of 1. The literal branch would give it
        // the block byte 254 instead, so this test has to come first; it also keeps p[pos + 1]
        // below in range.
        if (pos == t - 1) {
            out.push_back(1);
            out = Cat({out, Rgb(p[pos])});
            pos = t;
        } else if (p[pos + 1] == p[pos]) {
            // Two equal pixels are already known, so counting starts at 2. The cap of 120 splits
            // longer runs: 121 equal pixels give a run of 120, and the one left over goes through
            // the last-pixel branch.
            size_t count = 2;
            while (count < 120 && pos + count < t && p[pos + count] == p[pos]) ++count;
            out.push_back(uint8_t(count));
            out = Cat({out, Rgb(p[pos])});
            pos += count;
        } else {
            // A literal grows while each pixel differs from the one before it, so it takes in the
            // first pixel of a following run. For A B C C D it stops at count 3, having taken the
            // first C; the second C then opens a new literal with D.
            size_t count = 1;
            while (count < 120 && pos + count < t && p[pos + count] != p[pos + count - 1]) ++count;
            // The block byte counts down from 255: 3 pixels give 252, and the longest literal of
            // 120 gives 135. Runs use 1 to 120, so the two kinds never share a value here.
            out.push_back(uint8_t(255 - count));
            for (size_t i = 0; i < count; ++i) out = Cat({out, Rgb(p[pos + i])});
            pos += count;
        }
    }
    return out;
}

// The raster's colours in file order: bottom row first.
std::vector<uint32_t> FileOrder(const TTC& r) {
    std::vector<uint32_t> p;
    // The top byte is masked off before ReferenceCode compares neighbours. Two pixels that differ
    // in alpha alone must count as equal, because the encoder joins them into one run.
    for (int32_t y = r.Height - 1; y >= 0; --y)
        for (int32_t x = 0; x < r.Width; ++x) p.push_back(r.GetPixel(x, y) & 0xFFFFFF);
    return p;
}

} // namespace

TEST(PixelCode, WorkedValues) {
    EXPECT_EQ(Encode(RowOf({A})), Cat({{1}, Rgb(A)}));
    EXPECT_EQ(Encode(RowOf(std::vector<uint32_t>(121, White))),
              Cat({{120}, Rgb(White), {1}, Rgb(White)}));
    // The literal swallows the first C, so the pair C C is never written as a run: 252 is 255 - 3
    // for A B C, and 253 is 255 - 2 for C D.
    EXPECT_EQ(Encode(RowOf({A, B, C, C, D})),
              Cat({{252}, Rgb(A), Rgb(B), Rgb(C), {253}, Rgb(C), Rgb(D)}));
    // A run followed by one pixel of another colour ends with a run of 1 of that colour.
    EXPECT_EQ(Encode(RowOf({A, A, A, B})), Cat({{3}, Rgb(A), {1}, Rgb(B)}));
    // The alpha byte is not stored.
    EXPECT_EQ(Encode(RowOf({0xFF000000u | A, A})), Cat({{2}, Rgb(A)}));
}

// Row y = 0 is the top of the raster, yet the code starts with row y = 1. The four pixels in file
// order are A B C D, all different, which makes one literal with the byte 251.
TEST(PixelCode, BottomRowComesFirst) {
    TTC r(2, 2);
    r.SetPixel(0, 1, A); // bottom-left
    r.SetPixel(1, 1, B);
    r.SetPixel(0, 0, C); // top-left
    r.SetPixel(1, 0, D);
    EXPECT_EQ(Encode(r), Cat({{251}, Rgb(A), Rgb(B), Rgb(C), Rgb(D)}));

    TTC back(2, 2);
    // The prefill has every bit set, so a decoder that left the top byte of a pixel alone would
    // fail the comparisons with A and D below.
    back.Fill(0xFFFFFFFF);
    ASSERT_EQ(DecodePixelCode(Encode(r).data(), int64_t(Encode(r).size()), back), 4);
    EXPECT_EQ(back.GetPixel(0, 1), A); // decoded pixels carry alpha 0
    EXPECT_EQ(back.GetPixel(1, 0), D);
}

// Checks three things on each random picture: the encoder's bytes equal ReferenceCode's, their
// number stays within MaxPixelCodeBytes, and decoding returns the same colours. The fixed seed
// makes a failing round repeatable.
TEST(PixelCode, RandomPicturesMatchTheWriterRulesAndReadBack) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Pictures reach 70 x 6 = 420 pixels, enough for several full blocks of 120. The width
        // changes from round to round, so blocks start and end at different places in the rows.
        const int32_t w = int32_t(rng() % 70) + 1, h = int32_t(rng() % 6) + 1;
        // Few colours and long stretches give runs and full runs; many colours give
        // full literal blocks.
        const uint32_t colours = round % 4 == 0 ? 5000 : 1 + rng() % 4;
        const uint32_t stretch = round % 4 == 0 ? 1 : 1 + rng() % 200;
        TTC r(w, h);
        uint32_t c = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // A stretch of 1 draws a new colour for each pixel, while 200 changes it about
                // once in 200 pixels. The colour c lives outside both loops, so it carries on from
                // one row to the next.
                if (rng() % stretch == 0) c = rng() % colours * 0x010203;
                // Random bits go into the alpha byte, so an encoder that compared whole pixels
                // would break up the runs and differ from the reference. From 255 up, the colour
                // product also spills into that byte; the masks in the comparisons remove both.
                r.SetPixel(x, y, c | (rng() << 24));
            }
        const Bytes code = Encode(r);
        ASSERT_EQ(code, ReferenceCode(FileOrder(r))) << "round " << round;
        ASSERT_LE(int64_t(code.size()), MaxPixelCodeBytes(int64_t(w) * h));

        TTC back(w, h);
        ASSERT_EQ(DecodePixelCode(code.data(), int64_t(code.size()), back), int64_t(w) * h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                ASSERT_EQ(back.GetPixel(x, y), r.GetPixel(x, y) & 0xFFFFFF);
    }
}

TEST(PixelCode, WorstCaseStaysWithinTheBound) {
    // A B B C C ...: every block is a literal of two pixels, 3.5 bytes a pixel.
    for (int32_t t : {1, 2, 3, 4, 1001, 1002}) {
        std::vector<uint32_t> p;
        // (i + 1) / 2 gives 0 1 1 2 2 3 3 and so on. Each literal ends between two equal pixels,
        // so it holds two pixels and costs 1 + 6 = 7 bytes. With t = 3 the code is 7 + 4 = 11
        // bytes, the odd last pixel being a run of 1.
        for (int32_t i = 0; i < t; ++i) p.push_back(uint32_t((i + 1) / 2));
        const Bytes code = Encode(RowOf(p));
        EXPECT_LE(int64_t(code.size()), MaxPixelCodeBytes(t)) << t;
        // The bound must be tight as well as sufficient: it may exceed this worst case by at most
        // 4 bytes.
        EXPECT_GE(int64_t(code.size()) + 4, MaxPixelCodeBytes(t)) << t;
    }
}

// The decoder must accept blocks the writer never makes and stop at the end of the picture or of
// the code, whichever comes first. It returns the number of pixels written, and pixels it does not
// reach keep their earlier colour, here D.
TEST(PixelCode, DecoderStaysInsideThePictureAndTheCode) {
    struct Case {
        const char* name;
        Bytes code;
        int64_t written;
        std::vector<uint32_t> pixels; // of a 4 x 1 raster prefilled with D
    };
    // Byte 124 is still read as a run and 125 as a literal of 255 - 125 = 130 pixels, though the
    // writer stops at 120 for both. A run of zero still uses up its three colour bytes, while a
    // literal of zero has none, so the next block starts right after the 255. Colours cut short
    // are not written: 252 promises three pixels, but with one whole pixel and a stray 9 the
    // result is 1.
    const std::vector<Case> cases = {
        {"run longer than the picture", Cat({{124}, Rgb(A)}), 4, {A, A, A, A}},
        {"run of zero", Cat({{0}, Rgb(A), {1}, Rgb(B)}), 1, {B, D, D, D}},
        {"literal of zero", Cat({{255}, {2}, Rgb(B)}), 2, {B, B, D, D}},
        {"longest literal cut by the picture",
         Cat({{125}, Rgb(A), Rgb(B), Rgb(C), Rgb(A)}),
         4,
         {A, B, C, A}},
        {"code ends early", Cat({{2}, Rgb(A)}), 2, {A, A, D, D}},
        {"run colour cut short", Cat({{1}, Rgb(A), {3}, {1, 2}}), 1, {A, D, D, D}},
        {"literal cut inside a pixel", Cat({{252}, Rgb(B), {9}}), 1, {B, D, D, D}},
        {"empty code", {}, 0, {D, D, D, D}},
        {"code longer than the picture", Cat({{4}, Rgb(C), {4}, Rgb(A)}), 4, {C, C, C, C}},
    };
    for (const auto& c : cases) {
        TTC r(4, 1);
        r.Fill(D);
        // An exact-size heap copy, so the sanitizer sees any read past the code.
        const auto code = std::make_unique<uint8_t[]>(c.code.size() + (c.code.empty() ? 1 : 0));
        std::copy(c.code.begin(), c.code.end(), code.get());
        EXPECT_EQ(DecodePixelCode(code.get(), int64_t(c.code.size()), r), c.written) << c.name;
        EXPECT_EQ(FileOrder(r), c.pixels) << c.name;
    }
}

namespace {

// Low byte first. The value becomes unsigned before the shifts, so negative numbers such as the
// width -3 come out as FD FF FF FF.
Bytes I32(int32_t v) {
    const auto u = uint32_t(v);
    return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}

// The two bytes that close the event section of a file. A record in memory normally does not hold
// them; saving adds them, and loading takes them off again.
const Bytes End = {0xFF, 0xFF};
const Bytes UndoReset = {0x06, 0x02};

// Six bytes, with width and height as 16-bit values, low byte first. With the end mark this makes
// the section of 8 bytes that several tests below count on.
Bytes NewCanvasEvent(int w, int h) {
    return {0x00, 0x02, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8)};
}

// One layer as it stands in the file. CodeLength replaces the stored length without touching the
// code, so a test can make the two disagree.
struct LayerSpec {
    LayerSpec(uint8_t mode, uint8_t opacity, uint8_t visible, Bytes code)
        : Mode(mode), Opacity(opacity), Visible(visible), Code(std::move(code)) {}
    uint8_t Mode;
    uint8_t Opacity;
    uint8_t Visible;
    Bytes Code;
    std::optional<int32_t> CodeLength; // the code's size unless given
};

// A document file written by hand, field by field.
struct DocFixture {
    std::string Magic = "VMI2";
    int32_t Flag = 0;
    int32_t Width = 3;
    int32_t Height = 2;
    int32_t Paper = 0x00C0FFEE;
    uint8_t Top = 1;
    uint8_t Active = 1;
    uint8_t Incomplete = 0;
    std::vector<LayerSpec> Layers = {{0, 255, 1, Cat({{6}, Rgb(A)})},
                                     {1, 128, 0, Cat({{6}, Rgb(B)})}};
    Bytes Events = Cat({NewCanvasEvent(3, 2), End});
    std::optional<int32_t> EventLength; // the events' size unless given
    size_t Cut = SIZE_MAX;              // the file ends after this many bytes

    // The header takes 32 bytes: magic at 0, flag at 4, width at 8, height at 12, paper colour at
    // 16, four single bytes from 20, event length at 24 and a zero at 28. Each layer then adds a
    // 12-byte record, with its code length at offset 8, and its code. The events come last.
    Bytes Build() const {
        Bytes f(Magic.begin(), Magic.end());
        f = Cat({f,
                 I32(Flag),
                 I32(Width),
                 I32(Height),
                 I32(Paper),
                 {Top, Active, Incomplete, 0},
                 I32(EventLength.value_or(int32_t(Events.size()))),
                 I32(0)});
        for (const auto& l : Layers)
            f = Cat({f,
                     {l.Mode, l.Opacity, l.Visible, 0},
                     I32(0),
                     I32(l.CodeLength.value_or(int32_t(l.Code.size()))),
                     l.Code});
        f = Cat({f, Events});
        // The cut comes after everything is laid out, so the length fields still describe the
        // whole file. The comparison keeps resize from lengthening a file that is shorter than
        // Cut.
        if (Cut < f.size()) f.resize(Cut);
        return f;
    }
};

class PaperFile : public TempFolder {};

// The record of MakeDocument's edits.
void RecordDocument(TEventPacket& record, int32_t w, int32_t h) {
    record.RecordNewCanvas(w, h);
    record.RecordAddLayer(ModeAdd);
    record.RecordAddLayer(ModeSubtract);
    record.RecordLayerOpacity(1, 77);
    record.RecordLayerVisible(2, false);
    record.RecordSelectLayer(1);
}

// A document with three layers of every mode, random pixels in parts, and a record.
void MakeDocument(TPaper& paper, TEventPacket& record, int32_t w, int32_t h) {
    ASSERT_TRUE(paper.NewCanvas("NONAME", w, h));
    TLayerMng& layers = *paper.Layers;
    layers.SetPaperColor(0x123456);
    layers.AddLayer(ModeAdd);
    layers.AddLayer(ModeSubtract);
    layers.SetOpacity(1, 77);
    layers.SetVisible(2, 0);
    std::mt19937 rng(3);
    for (int32_t i = 0; i < 3; ++i) {
        TBlockImage& image = *layers.GetImage(i);
        // Layer 0 is painted on each row, layer 1 on every second and layer 2 on every third, and
        // just in the left half. At 150 pixels wide that is x from 0 to 74, which leaves a large
        // unpainted area; at 1 x 1, w / 2 is 0 and nothing is painted.
        for (int32_t y = 0; y < h; y += 1 + i)
            for (int32_t x = 0; x < w / 2; ++x) image.SetPixel(x, y, rng() % 4 * 0x3F2F1F);
        image.DropPlainTiles();
    }
    layers.SetActive(1);
    RecordDocument(record, w, h);
}

// The bytes of MakeDocument's event section, the end mark included.
std::size_t EventSectionBytes(int32_t w, int32_t h) {
    TEventPacket record;
    RecordDocument(record, w, h);
    // The stream holds no end mark while recording, so its two bytes are added to get the length
    // stored in the file.
    return std::size_t(record.Stream.Size) + End.size();
}

// Saving and loading a document take a paper and a record together, so the shared suite handles
// them as one thing.
struct TDocument {
    TPaper Paper;
    TEventPacket Record;
};

// The layered document file with its record.
struct DocumentFormat {
    using Thing = TDocument;
    static constexpr const char* Ending = ".vmi";
    static constexpr std::size_t MagicSize = 4;
    // Without its event section a document still gives its picture.
    static inline const std::size_t Tail = EventSectionBytes(150, 70);
    static constexpr int Fixtures = 2;
    // Fixture 0 has the larger picture and sets the incomplete flag, so the flag has to survive
    // the round trip. Fixture 1 is the smallest canvas and leaves the flag as MakeDocument does.
    static void Make(int i, TDocument& d) {
        if (i == 0) {
            MakeDocument(d.Paper, d.Record, 150, 70);
            d.Paper.SetEventsIncomplete(1);
        } else {
            MakeDocument(d.Paper, d.Record, 1, 1);
        }
    }
    static bool Write(const TDocument& d, const std::string& path) {
        return d.Paper.SaveToFile(path, d.Record) == TDocSaveStatus::Saved;
    }
    static bool Read(const std::string& path, TDocument& d) {
        return d.Paper.LoadFromFile(path, d.Record) == TDocLoadStatus::Loaded;
    }
    static void ExpectReadBack(const TDocument& written, TDocument& read) {
        EXPECT_EQ(read.Paper.EventsIncomplete, written.Paper.EventsIncomplete);
        EXPECT_EQ(read.Paper.Locked, 0);
        const TLayerMng& a = *written.Paper.Layers;
        TLayerMng& b = *read.Paper.Layers;
        EXPECT_EQ(b.GetWidth(), a.GetWidth());
        EXPECT_EQ(b.GetHeight(), a.GetHeight());
        EXPECT_EQ(b.GetPaperColor(), a.GetPaperColor());
        // An ASSERT, since the loop below uses the indices of a on b and would ask for missing
        // layers if the counts differed.
        ASSERT_EQ(b.GetLastIndex(), a.GetLastIndex());
        EXPECT_EQ(b.GetActiveIndex(), a.GetActiveIndex());
        EXPECT_NE(b.GetWorkImage(b.GetActiveIndex()), nullptr);
        for (int32_t i = 0; i <= a.GetLastIndex(); ++i) {
            EXPECT_EQ(b.GetMode(i), a.GetMode(i)) << i;
            EXPECT_EQ(b.GetOpacity(i), a.GetOpacity(i)) << i;
            EXPECT_EQ(b.GetVisible(i), a.GetVisible(i)) << i;
            // The back colour is not a field of the file. The loader has to derive it from the
            // layer's mode.
            EXPECT_EQ(b.GetLayer(i)->Image.BackColor, NeutralColorOf(a.GetMode(i))) << i;
            EXPECT_EQ(b.GetLayer(i)->GetUndoCount(), 0) << i;
            EXPECT_EQ(RgbPixels(b.GetLayer(i)->Image), RgbPixels(a.GetLayer(i)->Image)) << i;
        }
        // The record continues after the loaded events with the clear-undo event.
        EXPECT_EQ(Content(read.Record), Cat({Content(written.Record), UndoReset}));
        EXPECT_EQ(read.Record.EventCount, written.Record.EventCount + 1);
        EXPECT_FALSE(read.Record.EndMarkHeld());
        EXPECT_EQ(read.Record.Stream.ReadPos, 0);
        EXPECT_TRUE(read.Record.MayRecord());
    }
    // Gives the document a canvas, a name, a pixel and a record that differ from both fixtures, so
    // that a load which replaces or disturbs them shows up in State.
    static void Prime(TDocument& d) {
        ASSERT_TRUE(d.Paper.NewCanvas("kept", 5, 4));
        d.Paper.Layers->GetImage(0)->SetPixel(1, 2, 0x123456);
        d.Record.RecordNewCanvas(9, 9);
    }
    // Gathers what must stay unchanged into a tuple that can be compared with ==. Without a canvas
    // no layer is read; -1 and an empty pixel list stand in.
    static auto State(const TDocument& d) {
        const TPaper& p = d.Paper;
        const bool canvas = p.HasCanvas();
        return std::make_tuple(p.Name, p.EventsIncomplete, p.Locked, p.GetWidth(), p.GetHeight(),
                               canvas ? p.Layers->GetLastIndex() : -1,
                               canvas ? RgbPixels(*p.Layers->GetImage(0)) : std::vector<uint32_t>{},
                               p.Composite.Bits, Content(d.Record), d.Record.EventCount);
    }
};

} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Document, FormatTrio, DocumentFormat);

// Spells out a whole file of 32 + 12 + 4 + 8 = 56 bytes. The paper colour is stored as EF CD AB
// 00, and the event length of 8 counts the 6-byte canvas event plus the end mark.
TEST_F(PaperFile, OnePixelDocumentBytes) {
    TPaper paper;
    TEventPacket record;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 1, 1));
    paper.Layers->SetPaperColor(0xABCDEF);
    record.RecordNewCanvas(1, 1);
    const std::string path = Path("one.vmi");
    ASSERT_EQ(paper.SaveToFile(path, record), TDocSaveStatus::Saved);

    const Bytes expected = Cat({{'V', 'M', 'I', '2'},
                                I32(0),
                                I32(1),
                                I32(1),
                                I32(0xABCDEF),
                                {0, 0, 0, 0},
                                I32(8),
                                I32(0), // header
                                {0, 255, 1, 0},
                                I32(0),
                                I32(4),
                                {1},
                                Rgb(White), // layer 0
                                NewCanvasEvent(1, 1),
                                End});
    EXPECT_EQ(Read(path), expected);
    // The record is left as it was: no end mark, the same count.
    EXPECT_EQ(Content(record), NewCanvasEvent(1, 1));
    EXPECT_EQ(record.EventCount, 1);
    EXPECT_FALSE(record.EndMarkHeld());
    // The saved document must be the one file in the folder, so a save may leave no helper file
    // behind.
    EXPECT_EQ(Names(), std::vector<std::string>{"one.vmi"});
}

TEST_F(PaperFile, WhiteRowReadsBackWhite) {
    TPaper paper;
    TEventPacket record;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 121, 1));
    record.RecordNewCanvas(121, 1);
    const std::string path = Path("row.vmi");
    ASSERT_EQ(paper.SaveToFile(path, record), TDocSaveStatus::Saved);
    const Bytes file = Read(path);
    // Header, layer record, two run blocks of 4 bytes, and 8 event bytes make 60. The slice below
    // starts at 32 + 8 = 40, the layer's code length, and ends with its code at 52.
    ASSERT_EQ(file.size(), 32u + 12 + 8 + 8);
    EXPECT_EQ(Bytes(file.begin() + 40, file.begin() + 52),
              Cat({I32(8), {120}, Rgb(White), {1}, Rgb(White)}));

    TPaper back;
    TEventPacket loaded;
    ASSERT_EQ(back.LoadFromFile(path, loaded), TDocLoadStatus::Loaded);
    EXPECT_EQ(back.Name, path);
    const TBlockImage& image = *back.Layers->GetImage(0);
    for (int32_t x = 0; x < 121; ++x) EXPECT_EQ(image.GetPixel(x, 0) & 0xFFFFFF, White);
    EXPECT_EQ(image.TileCount(), 0); // plain tiles are freed
}

TEST_F(PaperFile, ProtectedRecordLoadsLocked) {
    // A record taken over from a protected file still holds its end mark; it is
    // written once, not twice.
    Bytes events = NewCanvasEvent(3, 2);
    // Sixteen rounds of 4 bytes bring the record to 6 + 64 + 2 = 72 bytes. LoadAndValidate must
    // report this pattern as locked, which the test asserts before using the record.
    for (int i = 0; i < 16; ++i) events = Cat({events, {uint8_t(i), 0x03}, UndoReset});
    events = Cat({events, End});
    TMyMemory source(256);
    source.WriteBuf(events.data(), int32_t(events.size()));
    TEventPacket record;
    bool locked = false;
    ASSERT_TRUE(record.LoadAndValidate(source, locked));
    ASSERT_TRUE(locked);
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 3, 2));
    const std::string path = Path("locked.vmi");
    ASSERT_EQ(paper.SaveToFile(path, record), TDocSaveStatus::Saved);
    const Bytes file = Read(path);
    EXPECT_EQ(Bytes(file.end() - std::ptrdiff_t(events.size()), file.end()), events);
    // Offset 24 holds the event length. It must be 72 and not 74, since the end mark already in
    // the record is counted once.
    EXPECT_EQ(Bytes(file.begin() + 24, file.begin() + 28), I32(int32_t(events.size())));

    TPaper back;
    TEventPacket loaded;
    ASSERT_EQ(back.LoadFromFile(path, loaded), TDocLoadStatus::Loaded);
    // Nothing in this test sets Locked on the paper that was saved, yet the loaded one must have
    // it.
    EXPECT_EQ(back.Locked, 1);
    EXPECT_EQ(Content(loaded), Cat({Bytes(events.begin(), events.end() - 2), UndoReset}));
}

// Whatever is wrong with the events, the layers must load and the caller's earlier 9 x 9 record
// must be emptied, not kept, because it belongs to another picture. An empty section counts as
// Loaded, but it too leaves the record empty and the events marked incomplete.
TEST_F(PaperFile, EventSectionProblemsKeepThePicture) {
    struct Case {
        const char* name;
        Bytes events;
        TDocLoadStatus status;
    };
    const std::vector<Case> cases = {
        // The end mark alone: what a document whose record was emptied saves.
        {"end mark only", End, TDocLoadStatus::EventsDamaged},
        {"first event a stroke", Cat({Bytes(27, 0), End}), TDocLoadStatus::EventsDamaged},
        {"no end mark", NewCanvasEvent(3, 2), TDocLoadStatus::EventsDamaged},
        {"empty section", {}, TDocLoadStatus::Loaded},
    };
    for (const auto& c : cases) {
        DocFixture doc;
        doc.Events = c.events;
        TPaper paper;
        TEventPacket record;
        record.RecordNewCanvas(9, 9);
        ASSERT_EQ(paper.LoadFromFile(Write("events.vmi", doc.Build()), record), c.status) << c.name;
        EXPECT_EQ(record.Stream.Size, 0) << c.name;
        EXPECT_EQ(record.EventCount, 0) << c.name;
        EXPECT_EQ(paper.EventsIncomplete, 1) << c.name; // the event export stays closed
        ASSERT_EQ(paper.Layers->GetLastIndex(), 1) << c.name;
        // Pixel (2, 0) is the top right corner, the last one in file order, so its colour shows
        // that the whole upper layer was decoded.
        EXPECT_EQ(paper.Layers->GetImage(1)->GetPixel(2, 0) & 0xFFFFFF, B) << c.name;
    }

    // Saved again with its emptied record, the document is damaged again.
    TPaper paper;
    TEventPacket record;
    DocFixture doc;
    doc.Events = End;
    ASSERT_EQ(paper.LoadFromFile(Write("events.vmi", doc.Build()), record),
              TDocLoadStatus::EventsDamaged);
    const std::string again = Path("again.vmi");
    ASSERT_EQ(paper.SaveToFile(again, record), TDocSaveStatus::Saved);
    const Bytes saved = Read(again);
    EXPECT_EQ(Bytes(saved.end() - 2, saved.end()), End);
    TPaper back;
    TEventPacket loaded;
    EXPECT_EQ(back.LoadFromFile(again, loaded), TDocLoadStatus::EventsDamaged);
}

// A file that ends anywhere inside its event section must still open with the same layers, while
// one byte less than that makes the layer data incomplete and the whole file is refused.
TEST_F(PaperFile, DocumentCutInItsEventSectionOpensItsLayers) {
    TPaper source;
    TEventPacket written;
    MakeDocument(source, written, 150, 70);
    const std::string whole = Path("whole.vmi");
    ASSERT_EQ(source.SaveToFile(whole, written), TDocSaveStatus::Saved);
    const Bytes file = Read(whole);
    const std::size_t events = EventSectionBytes(150, 70);
    ASSERT_GT(file.size(), events);
    // Every cut from the section's first byte to its last but one, and a length
    // promising more than the file holds.
    std::vector<std::pair<std::string, Bytes>> cases;
    // The header still promises the full length in each cut. That is why even kept = 0 counts as
    // damaged, unlike a section whose stored length is 0.
    for (std::size_t kept = 0; kept < events; ++kept)
        cases.emplace_back("cut after " + std::to_string(kept) + " event bytes",
                           Bytes(file.begin(), file.end() - std::ptrdiff_t(events - kept)));
    Bytes longer = file;
    // Replaces just the low byte of the length, which gives events + 1 as long as that sum fits in
    // one byte.
    longer[24] = uint8_t(events + 1);
    cases.emplace_back("event length past the file", longer);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        TPaper paper;
        TEventPacket record;
        record.RecordNewCanvas(9, 9);
        ASSERT_EQ(paper.LoadFromFile(Write("cut.vmi", bytes), record),
                  TDocLoadStatus::EventsDamaged);
        EXPECT_EQ(record.Stream.Size, 0);
        EXPECT_EQ(paper.EventsIncomplete, 1);
        const TLayerMng& a = *source.Layers;
        const TLayerMng& b = *paper.Layers;
        ASSERT_EQ(b.GetLastIndex(), a.GetLastIndex());
        EXPECT_EQ(b.GetActiveIndex(), a.GetActiveIndex());
        EXPECT_EQ(b.GetPaperColor(), a.GetPaperColor());
        for (int32_t i = 0; i <= a.GetLastIndex(); ++i) {
            EXPECT_EQ(b.GetMode(i), a.GetMode(i)) << i;
            EXPECT_EQ(b.GetOpacity(i), a.GetOpacity(i)) << i;
            EXPECT_EQ(RgbPixels(b.GetLayer(i)->Image), RgbPixels(a.GetLayer(i)->Image)) << i;
        }
    }
    // One byte into the last layer's code, and the file is refused.
    TPaper paper;
    TEventPacket record;
    EXPECT_EQ(paper.LoadFromFile(
                  Write("short.vmi", Bytes(file.begin(), file.end() - std::ptrdiff_t(events + 1))),
                  record),
              TDocLoadStatus::UnknownFormat);
    EXPECT_FALSE(paper.HasCanvas());
}

// Pixel code that is too long, too short or cut inside a block does not refuse the document,
// provided the stored length matches the bytes present. Pixels the code does not reach take the
// neutral colour of the layer's mode: white for mode 0, black for modes 1 and 2.
TEST_F(PaperFile, OddCodesLoadSafely) {
    struct Case {
        const char* name;
        LayerSpec layer;              // the upper layer of a 3 x 2 document
        std::vector<uint32_t> pixels; // file order
    };
    const std::vector<Case> cases = {
        {"overlong run", {1, 255, 1, Cat({{124}, Rgb(B)})}, {B, B, B, B, B, B}},
        {"short code keeps black in an add layer",
         {1, 255, 1, Cat({{2}, Rgb(B)})},
         {B, B, 0, 0, 0, 0}},
        {"short code keeps white in a multiply layer",
         {0, 255, 1, Cat({{252}, Rgb(A), Rgb(B)})},
         {A, B, White, White, White, White}},
        {"code cut inside a block",
         {2, 255, 1, Cat({{3}, Rgb(B), {4}, {1, 2}})},
         {B, B, B, 0, 0, 0}},
        {"code longer than the picture",
         {1, 255, 1, Cat({{6}, Rgb(C), {100}, Rgb(D)})},
         {C, C, C, C, C, C}},
        {"empty code", {0, 255, 1, {}}, {White, White, White, White, White, White}},
        {"visible byte 2 means visible", {1, 255, 2, Cat({{6}, Rgb(B)})}, {B, B, B, B, B, B}},
    };
    for (const auto& c : cases) {
        DocFixture doc;
        doc.Layers[1] = c.layer;
        TPaper paper;
        TEventPacket record;
        ASSERT_EQ(paper.LoadFromFile(Write("odd.vmi", doc.Build()), record), TDocLoadStatus::Loaded)
            << c.name;
        const TLayer& layer = *paper.Layers->GetLayer(1);
        EXPECT_EQ(layer.GetMode(), c.layer.Mode) << c.name;
        // Each case expects exactly 1, including the one that stores 2, so the loader has to
        // reduce a nonzero byte to 1.
        EXPECT_EQ(layer.GetVisible(), 1) << c.name;
        std::vector<uint32_t> pixels;
        // Walks the 3 x 2 layer from the bottom row up, so the first three expected colours are
        // the bottom row.
        for (int32_t y = 1; y >= 0; --y)
            for (int32_t x = 0; x < 3; ++x) pixels.push_back(layer.Image.GetPixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(pixels, c.pixels) << c.name;
    }
}

TEST_F(PaperFile, DamagedFilesAreRefusedWithNothingChanged) {
    using Edit = std::function<void(DocFixture&)>;
    const DocFixture good;
    // Each edit breaks one thing in a valid document. A cut at 31 is one byte short of the header;
    // 32 + 16 + 6 ends halfway through the second layer's 12-byte record, and 32 + 16 + 12 + 2
    // ends after 2 of its 4 code bytes. With Top = 2 a third layer is expected where just 8 event
    // bytes are left, fewer than a layer record needs.
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"empty file", [](DocFixture& s) { s.Cut = 0; }},
        {"header cut short", [](DocFixture& s) { s.Cut = 31; }},
        {"older magic", [](DocFixture& s) { s.Magic = "VMI "; }},
        {"other magic", [](DocFixture& s) { s.Magic = "BM6\0"; }},
        {"offset-4 field not 0", [](DocFixture& s) { s.Flag = 1; }},
        {"width 0", [](DocFixture& s) { s.Width = 0; }},
        {"width 5001", [](DocFixture& s) { s.Width = 5001; }},
        {"negative width", [](DocFixture& s) { s.Width = -3; }},
        {"height 0", [](DocFixture& s) { s.Height = 0; }},
        {"height 5001", [](DocFixture& s) { s.Height = 5001; }},
        {"top index 24", [](DocFixture& s) { s.Top = 24; }},
        {"active above top", [](DocFixture& s) { s.Active = 2; }},
        {"more layers promised than held", [](DocFixture& s) { s.Top = 2; }},
        {"mode 3 in layer 0", [](DocFixture& s) { s.Layers[0].Mode = 3; }},
        {"mode 255 in layer 1", [](DocFixture& s) { s.Layers[1].Mode = 255; }},
        {"code length past the file", [](DocFixture& s) { s.Layers[1].CodeLength = 100; }},
        {"negative code length", [](DocFixture& s) { s.Layers[0].CodeLength = -4; }},
        {"huge code length", [](DocFixture& s) { s.Layers[0].CodeLength = 0x7FFFFFFF; }},
        {"layer record cut short", [](DocFixture& s) { s.Cut = 32 + 16 + 6; }},
        {"code cut short", [](DocFixture& s) { s.Cut = 32 + 16 + 12 + 2; }},
        {"negative event length", [](DocFixture& s) { s.EventLength = -1; }},
    };
    for (const auto& [name, edit] : cases) {
        DocFixture doc;
        edit(doc);
        const std::string path = Write("bad.vmi", doc.Build());
        TEventPacket record;
        record.RecordNewCanvas(9, 9);
        TPaper fresh;
        EXPECT_EQ(fresh.LoadFromFile(path, record), TDocLoadStatus::UnknownFormat) << name;
        EXPECT_FALSE(fresh.HasCanvas()) << name;
        // A refused load must leave the caller's record alone. This differs from a damaged event
        // section, which empties it.
        EXPECT_EQ(Content(record), NewCanvasEvent(9, 9)) << name;

        // A document that has a canvas keeps it.
        TPaper open;
        ASSERT_TRUE(open.NewCanvas("kept", 5, 4));
        EXPECT_EQ(open.LoadFromFile(path, record), TDocLoadStatus::UnknownFormat) << name;
        EXPECT_EQ(open.Name, "kept") << name;
        EXPECT_EQ(open.Layers->GetWidth(), 5) << name;
    }
    TPaper paper;
    TEventPacket record;
    // A missing file and a path that names a folder give the same status as a file with bad
    // content.
    EXPECT_EQ(paper.LoadFromFile(Path("missing.vmi"), record), TDocLoadStatus::UnknownFormat);
    EXPECT_EQ(paper.LoadFromFile(Dir.string(), record), TDocLoadStatus::UnknownFormat);
    // The unchanged good file loads.
    EXPECT_EQ(paper.LoadFromFile(Write("good.vmi", good.Build()), record), TDocLoadStatus::Loaded);
}

// Without a canvas, or while a stroke is open in the record, saving answers NotReady. The empty
// folder afterwards shows that the check comes before any file is created.
TEST_F(PaperFile, RefusedSavesTouchNoFile) {
    TPaper paper;
    TEventPacket record;
    EXPECT_EQ(paper.SaveToFile(Path("nocanvas.vmi"), record), TDocSaveStatus::NotReady);
    MakeDocument(paper, record, 40, 30);
    record.StrokeOpen = true;
    EXPECT_EQ(paper.SaveToFile(Path("open.vmi"), record), TDocSaveStatus::NotReady);
    EXPECT_TRUE(Names().empty());
}

// Loading decodes into tiles: the same pixels, margins and kept tiles as decoding into a
// raster of the neutral colour and loading the tiles from it.
TEST_F(PaperFile, LoadedTilesMatchTheDecodedRaster) {
    TPaper paper;
    TEventPacket record;
    MakeDocument(paper, record, 203, 131);
    std::mt19937 rng(21);
    TBlockImage& noisy = *paper.Layers->GetImage(1);
    // C++ does not fix the order in which the three arguments are evaluated, so the noise may
    // differ between compilers. The test holds either way, because it compares the loaded layers
    // with this same picture.
    for (int32_t i = 0; i < 3000; ++i) noisy.SetPixel(rng() % 203, rng() % 131, rng() & 0xFFFFFF);
    const std::string path = Path("tiles.vmi");
    ASSERT_EQ(paper.SaveToFile(path, record), TDocSaveStatus::Saved);
    TPaper loaded;
    TEventPacket loadedRecord;
    ASSERT_EQ(loaded.LoadFromFile(path, loadedRecord), TDocLoadStatus::Loaded);
    for (int32_t i = 0; i <= paper.Layers->GetLastIndex(); ++i) {
        TTC raster(203, 131);
        paper.Layers->GetImage(i)->DrawTo(raster, 0, 0);
        const Bytes code = Encode(raster);
        // The raster is used twice: first as the source of the code, then as the target of the
        // decoder. It must be encoded before this fill, and the fill gives pixels the code might
        // not reach the same colour the loader uses.
        raster.Fill(NeutralColorOf(paper.Layers->GetMode(i)));
        DecodePixelCode(code.data(), int64_t(code.size()), raster);
        TBlockImage want(203, 131);
        want.SetBackColor(NeutralColorOf(paper.Layers->GetMode(i)));
        want.LoadFromTTC(raster);
        want.DropPlainTiles();
        const TBlockImage& got = loaded.Layers->GetLayer(i)->Image;
        EXPECT_TRUE(SameImage(got, want)) << i;
        // Counted separately, since a plain tile that is kept shows the same pixels as one that
        // was freed.
        EXPECT_EQ(got.TileCount(), want.TileCount()) << i;
    }
}

// Documents with random tiles, codes cut short included: each layer is read into the same
// tiles as decoding into a raster of the neutral colour, loading the tiles from it and
// dropping the plain ones, and its thumbnail is the box reduction of that picture.
TEST_F(PaperFile, RandomDocumentsLoadAsTheDecodedRaster) {
    std::mt19937 rng(2718);
    // The sides include 1, 2 and values just below, at and above 64 and 128, so sizes on both
    // sides of those steps are tried in either direction.
    const int32_t sides[] = {1, 2, 63, 64, 65, 127, 128, 129, 200, 333};
    for (int round = 0; round < 30; ++round) {
        const int32_t w = sides[rng() % std::size(sides)], h = sides[rng() % std::size(sides)];
        DocFixture doc;
        doc.Width = w;
        doc.Height = h;
        doc.Layers.clear();
        // One to four layers, with the active index drawn from 0 to Top so that the document stays
        // valid.
        doc.Top = uint8_t(rng() % 4);
        doc.Active = uint8_t(rng() % (doc.Top + 1));
        doc.Events = Cat({NewCanvasEvent(w, h), End});
        std::vector<TBlockImage> want;
        for (int32_t i = 0; i <= doc.Top; ++i) {
            const auto mode = uint8_t(rng() % 3);
            const uint32_t back = NeutralColorOf(mode);
            TTC raster(w, h);
            raster.Fill(back);
            // Rectangles of noise, of one colour, and of the neutral colour again.
            for (int r = int(rng() % 6); r > 0; --r) {
                const int32_t x = int32_t(rng() % uint32_t(w)), y = int32_t(rng() % uint32_t(h));
                const int32_t rw = 1 + int32_t(rng() % uint32_t(w)),
                              rh = 1 + int32_t(rng() % uint32_t(h));
                const uint32_t kind = rng() % 3, colour = rng() & 0xFFFFFF;
                for (int32_t yy = y; yy < std::min(h, y + rh); ++yy)
                    for (int32_t xx = x; xx < std::min(w, x + rw); ++xx)
                        raster.SetPixel(xx, yy,
                                        kind == 0 ? rng() & 0xFFFFFF : (kind == 1 ? colour : back));
            }
            Bytes code = Encode(raster);
            // About a quarter of the codes are cut at a random length, from nothing to the whole.
            // The cut comes before both the decode below and the copy into the document, so the
            // expected picture and the file use the same bytes, and the stored length still
            // matches.
            if (rng() % 4 == 0) code.resize(rng() % (code.size() + 1));
            TTC decoded(w, h);
            decoded.Fill(back);
            DecodePixelCode(code.data(), int64_t(code.size()), decoded);
            TBlockImage image(w, h);
            image.SetBackColor(back);
            image.LoadFromTTC(decoded);
            image.DropPlainTiles();
            // want and doc.Layers grow together, so one index i finds a layer's specification and
            // its expected image.
            want.push_back(std::move(image));
            doc.Layers.emplace_back(mode, uint8_t(rng()), uint8_t(rng() % 2), code);
        }
        const std::string path = Write("random.vmi", doc.Build());
        TPaper paper;
        TEventPacket record;
        ASSERT_EQ(paper.LoadFromFile(path, record), TDocLoadStatus::Loaded) << round;
        for (int32_t i = 0; i <= doc.Top; ++i) {
            const TLayer& layer = *paper.Layers->GetLayer(i);
            EXPECT_EQ(layer.GetMode(), doc.Layers[std::size_t(i)].Mode);
            EXPECT_TRUE(SameImage(layer.Image, want[std::size_t(i)])) << round << " layer " << i;
            EXPECT_EQ(layer.Image.TileCount(), want[std::size_t(i)].TileCount()) << round;
            const TPoint size = ThumbnailSizeOf(w, h);
            TTC thumbnail(size.X, size.Y);
            // The expected thumbnail comes from the image built here and not from the loaded one,
            // so an error in the loaded tiles cannot hide in both sides of the comparison.
            want[std::size_t(i)].ShrinkTo(thumbnail);
            EXPECT_EQ(layer.Thumbnail.Bits, thumbnail.Bits) << round << " layer " << i;
        }
    }
}
