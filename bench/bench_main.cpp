// Engine benchmarks against peers: compositing against pixman and the memory
// bandwidth floor, strokes on the top, middle and bottom of 24 layers and the dabs
// alone against libmypaint, the former blur dab against the new one, and the
// document file against plain file I/O. Every pair is measured in the same run on
// the same pixels; the ratios are printed at the end.
#include "BenchDrawing.h"

#include "engine/Block.h"
#include "engine/MyStream.h"
#include "engine/Pascal.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

extern "C" {
#include <libmypaint/mypaint-brush.h>
#include <libmypaint/mypaint-fixed-tiled-surface.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace velmora;
using namespace velmora::bench;

namespace {

// The preview window's picture at its designed size, which every refresh keeps current.
constexpr int32_t PreviewSide = 116;

// ---- the 24-layer document and its flat copies for pixman ----

struct TCompositeCase {
    // Part of the benchmark names: RegisterAll appends it after composite/engine/,
    // composite/pixman/ and composite/floor/, and PrintRatios builds the same strings to find the
    // results again.
    const char* Name;
    std::vector<uint8_t> Modes; // layer i takes Modes[i % size]
    // Stored as 0 to 255. The value 255 makes Use work without a pixman mask; a lower one becomes
    // a solid alpha mask.
    uint8_t Opacity;
    pixman_op_t PixmanOp; // PIXMAN_OP_CLEAR when pixman has no such composite
};

// The list is static because its element addresses are kept: RegisterAll hands &c to the
// benchmarks, which run much later, and TLayeredDocument::Use compares addresses to tell whether a
// case is already loaded. A copy of a case would count as a different one. The last entry,
// mixed/128, is also the stack that EngineStrokes draws on.
const std::vector<TCompositeCase>& CompositeCases() {
    static const std::vector<TCompositeCase> cases = {
        {"multiply/255", {ModeMultiply}, 255, PIXMAN_OP_MULTIPLY},
        {"multiply/128", {ModeMultiply}, 128, PIXMAN_OP_MULTIPLY},
        {"add/255", {ModeAdd}, 255, PIXMAN_OP_ADD},
        {"add/128", {ModeAdd}, 128, PIXMAN_OP_ADD},
        {"mixed/255", {ModeMultiply, ModeAdd, ModeSubtract}, 255, PIXMAN_OP_CLEAR},
        {"mixed/128", {ModeMultiply, ModeAdd, ModeSubtract}, 128, PIXMAN_OP_CLEAR},
    };
    return cases;
}

// Paper colours that keep the composites away from saturation.
uint32_t PaperFor(const TCompositeCase& c) {
    // Mid grey leaves room both ways. Mixed cases have 8 adding and 8 subtracting layers of noise
    // up to 9, so each group moves a channel by at most 72 from 128.
    if (c.Modes.size() > 1) return 0x808080;
    // Multiply can only darken, so it starts from white: 24 layers at their darkest, 232/255 each,
    // still leave about 26 of 255. Add can only brighten, so it starts from black: 24 layers of at
    // most 9 reach 216 and never clip at 255.
    return c.Modes[0] == ModeMultiply ? 0xFFFFFF : 0x000000;
}

// Holds the same pixels twice, as the engine's tiled layers and as flat rasters that pixman reads,
// so that both composites work on equal input. Use must load a case before PixmanComposite is
// called, since that reads Case. One instance is shared by the composite and stroke benchmarks
// through LayeredDocument.
class TLayeredDocument {
public:
    TPaper Paper;
    std::vector<TTC> Flat; // each layer's pixels as one raster, the same bytes as its tiles
    TTC PixmanTarget{Side, Side};
    // These images borrow the memory of Flat and do not copy it, so neither Flat nor the Bits of
    // its rasters may be reallocated while they exist.
    std::vector<pixman_image_t*> Sources;
    pixman_image_t* Target = nullptr;
    // Stays null at opacity 255, where pixman takes the source at full strength.
    pixman_image_t* Mask = nullptr;
    // The loaded case, by address; null until the first Use.
    const TCompositeCase* Case = nullptr;

    TLayeredDocument() {
        Paper.NewCanvas("bench", Side, Side);
        Paper.PreviewImage.SetSize(PreviewSide, PreviewSide);
        // Starts at 1 because the new canvas already has its first layer, so 23 additions give 24.
        // The mode is only a placeholder, which Use replaces.
        for (int32_t i = 1; i < LayerCount; ++i) Paper.Layers->AddLayer(ModeMultiply);
        // All rasters are created before the loop takes pointers into them; growing the vector
        // along the way could move them.
        Flat.resize(LayerCount);
        for (TTC& f : Flat) {
            f.SetSize(Side, Side);
            // Pixel-wise composites do not care that the rows run bottom-up in memory.
            Sources.push_back(
                pixman_image_create_bits(PIXMAN_x8r8g8b8, Side, Side, f.Bits.data(), Side * 4));
        }
        // The x8 format has no alpha channel, so pixman treats every pixel as opaque. The last
        // argument is the row stride in bytes: 2048 * 4 = 8192.
        Target = pixman_image_create_bits(PIXMAN_x8r8g8b8, Side, Side, PixmanTarget.Bits.data(),
                                          Side * 4);
    }
    // The images are released in the destructor body, which runs before the members are destroyed,
    // so the rasters they point to still exist.
    ~TLayeredDocument() {
        for (pixman_image_t* s : Sources) pixman_image_unref(s);
        pixman_image_unref(Target);
        if (Mask != nullptr) pixman_image_unref(Mask);
    }
    // A copy would hold pixman images that point into the first object's rasters, and both
    // destructors would release the same references.
    TLayeredDocument(const TLayeredDocument&) = delete;
    TLayeredDocument& operator=(const TLayeredDocument&) = delete;

    // Fresh seeded noise for the case: light layers for multiply, dark ones for add
    // and subtract, all of them full (every tile present).
    void Use(const TCompositeCase& c) {
        // Returning early keeps the noise fill and the comparison to one run per case, as the
        // engine, pixman and floor benchmarks of a case follow each other. It also means that
        // strokes drawn since the case was loaded stay in the layers.
        if (Case == &c) return;
        Case = &c;
        TLayerMng& layers = *Paper.Layers;
        layers.SetPaperColor(PaperFor(c));
        for (int32_t i = 0; i < LayerCount; ++i) {
            // Repeats the mode list up the stack: with three modes, layers 0, 3, 6 and so on
            // multiply, 1, 4, 7 add, and 2, 5, 8 subtract.
            const uint8_t mode = c.Modes[std::size_t(i) % c.Modes.size()];
            layers.SetMode(i, mode);
            layers.SetOpacity(i, c.Opacity);
            // The seed depends on the layer index alone, so a layer gets the same noise in every
            // case that gives it the same mode, whatever the opacity.
            TRandom random(1000 + uint64_t(i));
            if (mode == ModeMultiply)
                FillNoise(Flat[std::size_t(i)], random, 232, 255);
            else
                FillNoise(Flat[std::size_t(i)], random, 0, 9);
            // The tiles are loaded from the raster just filled, which is what keeps the engine's
            // and pixman's input identical.
            layers.GetImage(i)->LoadFromTTC(Flat[std::size_t(i)]);
        }
        // The layer pixels were replaced directly, so the work cache is reset before anything
        // composites them again.
        layers.GetWorkCache().Reset();
        // The mask of the previous case is dropped first and the pointer cleared, so a case at
        // opacity 255 cannot inherit it.
        if (Mask != nullptr) pixman_image_unref(Mask);
        Mask = nullptr;
        if (c.Opacity != 255) {
            // Pixman colours have 16 bits per channel, and multiplying by 257 spreads 0..255
            // exactly over 0..65535: 128 becomes 32896 (0x8080) and 255 would become 65535. Only
            // alpha matters in a mask like this one, and a solid fill covers any area.
            const pixman_color_t alpha{0, 0, 0, uint16_t(c.Opacity * 257)};
            Mask = pixman_image_create_solid_fill(&alpha);
        }
        if (c.PixmanOp != PIXMAN_OP_CLEAR) ReportPixmanDifference();
    }

    // The paper, then the first count layers.
    void PixmanComposite(int32_t count = LayerCount) {
        // Refilled on every call because pixman composites in place: without it each run would
        // pile its layers on the previous result. The fill is also part of the timed work.
        std::fill(PixmanTarget.Bits.begin(), PixmanTarget.Bits.end(),
                  Paper.Layers->GetPaperColor() | 0xFF000000u);
        for (int32_t i = 0; i < count; ++i)
            pixman_image_composite32(Case->PixmanOp, Sources[std::size_t(i)], Mask, Target, 0, 0, 0,
                                     0, 0, 0, Side, Side);
    }

    // Every layer tile on the canvas read once, and the composite written once.
    uint64_t BandwidthFloor() {
        // Summing the pixels makes each read count. The sum then feeds both the fill value and the
        // return value, so the compiler cannot drop the loops as unused.
        uint64_t sum = 0;
        // Rounds up, so that a partly filled last tile would still be visited.
        const int32_t tiles = (Side + TileSize - 1) / TileSize;
        for (int32_t i = 0; i < LayerCount; ++i) {
            const TBlockImage& image = *Paper.Layers->GetImage(i);
            for (int32_t ty = 0; ty < tiles; ++ty)
                for (int32_t tx = 0; tx < tiles; ++tx)
                    if (const TTC* tile = image.GetTile(tx, ty))
                        for (const uint32_t v : tile->Bits) sum += v;
        }
        // Overwrites the composite with a meaningless value, so a caller has to recomposite before
        // the picture is used again.
        std::fill(Paper.Composite.Bits.begin(), Paper.Composite.Bits.end(), uint32_t(sum) | 1u);
        return sum;
    }

private:
    // One layer, where the rounding differs by at most 1, and all of them, where the
    // differences add up layer by layer.
    void ReportPixmanDifference() {
        // Runs inside Use, before any timed loop, and leaves all layers visible and the full
        // composite in place. Layer 0 is never hidden, which makes it the single layer that
        // PixmanComposite(1) draws as well.
        TLayerMng& layers = *Paper.Layers;
        for (int32_t i = 1; i < LayerCount; ++i) layers.SetVisible(i, 0);
        Paper.Recomposite();
        PixmanComposite(1);
        // Taken before the second pair of composites overwrites both pictures.
        const int32_t single = LargestDifference();
        for (int32_t i = 1; i < LayerCount; ++i) layers.SetVisible(i, 1);
        Paper.Recomposite();
        PixmanComposite();
        std::printf("composite %s: largest channel difference against pixman %d for one layer, "
                    "%d for %d layers\n",
                    Case->Name, single, LargestDifference(), LayerCount);
        // Flushed so that the line appears before the results of the benchmark that triggered it.
        std::fflush(stdout);
    }

    // Compares blue, green and red at shifts 0, 8 and 16. The top byte is left out, since it
    // carries no colour. Both rasters are read through Row, so they are walked in the same row
    // order.
    int32_t LargestDifference() const {
        int32_t largest = 0;
        for (int32_t y = 0; y < Side; ++y) {
            const uint32_t* a = Paper.Composite.Row(y);
            const uint32_t* b = PixmanTarget.Row(y);
            for (int32_t x = 0; x < Side; ++x)
                for (int shift = 0; shift < 24; shift += 8)
                    largest = std::max(largest, std::abs(int32_t((a[x] >> shift) & 0xFF) -
                                                         int32_t((b[x] >> shift) & 0xFF)));
        }
        return largest;
    }
};

// Built on first use and kept until exit, so a run filtered to other benchmarks never pays for the
// 24 layers and their flat copies.
TLayeredDocument& LayeredDocument() {
    static TLayeredDocument document;
    return document;
}

// Use stays outside the loop, so loading the noise is not timed. DoNotOptimize and ClobberMemory
// make the compiler treat the composite as read after each iteration.
void EngineComposite(benchmark::State& state, const TCompositeCase* c) {
    TLayeredDocument& d = LayeredDocument();
    d.Use(*c);
    for (auto _ : state) {
        d.Paper.Recomposite();
        benchmark::DoNotOptimize(d.Paper.Composite.Bits.data());
        benchmark::ClobberMemory();
    }
    // Counts 24 layers read and one picture written: 25 * 2048 * 2048 * 4 = 419,430,400 bytes per
    // iteration. The pixman and floor benchmarks use the same figure, so their throughputs compare
    // directly.
    state.SetBytesProcessed(state.iterations() * int64_t(LayerCount + 1) * Side * Side * 4);
}

// Registered only for cases with a pixman operator; the mixed cases carry PIXMAN_OP_CLEAR as a
// marker, which would not composite anything like them.
void PixmanComposite(benchmark::State& state, const TCompositeCase* c) {
    TLayeredDocument& d = LayeredDocument();
    d.Use(*c);
    for (auto _ : state) {
        d.PixmanComposite();
        benchmark::DoNotOptimize(d.PixmanTarget.Bits.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(LayerCount + 1) * Side * Side * 4);
}

// Touches the same memory as a composite but does no blending, which gives a time to hold the
// engine's composite against.
void BandwidthFloor(benchmark::State& state, const TCompositeCase* c) {
    TLayeredDocument& d = LayeredDocument();
    d.Use(*c);
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.BandwidthFloor());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(LayerCount + 1) * Side * Side * 4);
    // The composite holds no picture now; the next user recomposites.
    d.Paper.Recomposite();
}

// ---- strokes ----

const std::vector<std::vector<TPenSample>>& PenSamples() {
    // Generated once from a fixed seed, so every width, kind and layer, and libmypaint too, draws
    // the same eight strokes of 300 samples. One benchmark iteration is therefore 2400 samples.
    static const std::vector<std::vector<TPenSample>> strokes = [] {
        TRandom random(77);
        std::vector<std::vector<TPenSample>> list;
        for (int i = 0; i < 8; ++i) list.push_back(MakePenStroke(random, Side, Side, 300));
        return list;
    }();
    return strokes;
}

// Indexed by brush kind. RegisterAll puts these names into the benchmark names and treats entry 0,
// the pen, apart from the rest.
const char* const KindNames[BrushKindCount] = {"pen", "watercolour", "blur-former", "eraser",
                                               "blur-new"};
// PrintRatios looks results up by name prefix, so a width whose digits begin another one, such as
// 20 beside 200, could pick up the wrong result when its own is absent.
const int32_t StrokeWidths[] = {5, 40, 200};
// The pen's layers: the top of the stack, the middle one the other kinds use, the bottom.
const int32_t StrokeLayers[] = {LayerCount - 1, StrokeLayer, 0};
// Runs parallel to StrokeLayers, entry by entry, and the 12 spells out StrokeLayer; a change to
// one needs the same change to the other.
const char* const StrokeLayerNames[] = {"top", "12", "bottom"};

// A stroke of the kind on one layer of the 24-layer document, shown as the pen input
// shows it: dabs, composite, preview and, at its end, the commit and the thumbnail.
void EngineStrokes(benchmark::State& state, uint8_t kind, int32_t width, int32_t layer) {
    TLayeredDocument& d = LayeredDocument();
    // Selects mixed/128, so the composites under the strokes go through three modes at partial
    // opacity.
    d.Use(CompositeCases().back());
    TStroke brush = MakeBrush(kind, float(width), 0x2050A0, layer);
    d.Paper.Layers->SetActive(layer);
    int64_t dabs = 0, points = 0;
    for (auto _ : state) {
        for (const auto& samples : PenSamples()) {
            // The null recorder means that nothing is recorded, so only the drawing is timed.
            const TStrokeCount n = DrawPenStroke(d.Paper, nullptr, brush, samples);
            dabs += n.Dabs;
            points += n.Points;
        }
    }
    // kIsRate divides the total by the measured time, so the totals must run over all iterations
    // and not be reset in the loop.
    state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
    state.counters["points/s"] = benchmark::Counter(double(points), benchmark::Counter::kIsRate);
    // Drops the undo data after the timed loop, so that it does not pile up from one stroke
    // benchmark to the next.
    d.Paper.Layers->ClearAllUndo();
}

// The pen's dabs alone on the same samples: the brush lays them into a working image
// and a coverage channel, which is cleared between strokes outside the timing.
void EngineDabs(benchmark::State& state, int32_t width) {
    // The images are local to the benchmark and the layer has no pixels loaded into it, so the
    // shared 24-layer document is neither needed nor changed.
    TBlockImage layer(Side, Side), work(Side, Side);
    TBlockChannel coverage(Side, Side);
    TStroke brush = MakeBrush(bkPen, float(width), 0x2050A0, 0);
    int64_t dabs = 0;
    for (auto _ : state) {
        for (const auto& samples : PenSamples()) {
            dabs += RenderPenStroke(brush, work, coverage, layer, samples).Dabs;
            state.PauseTiming();
            coverage.FreeTiles();
            state.ResumeTiming();
        }
    }
    state.counters["dabs/s"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate);
}

// A surface that counts the dabs the brush hands to the fixed tiled surface.
struct TCountingSurface {
    // Must stay the first member: libmypaint passes back a pointer to Base, and the callbacks cast
    // it to the whole struct. Callbacks not set below remain null.
    MyPaintSurface Base{};
    MyPaintSurface* Inner = nullptr;
    int64_t Dabs = 0;

    explicit TCountingSurface(MyPaintSurface* inner) : Inner(inner) {
        Base.draw_dab = [](MyPaintSurface* self, float x, float y, float radius, float r, float g,
                           float b, float opaque, float hardness, float eraser, float aspect,
                           float angle, float lockAlpha, float colorize) {
            auto* s = reinterpret_cast<TCountingSurface*>(self);
            ++s->Dabs;
            // Forwards with Inner as the self argument, because the tiled surface's function
            // expects its own object and not this wrapper.
            return s->Inner->draw_dab(s->Inner, x, y, radius, r, g, b, opaque, hardness, eraser,
                                      aspect, angle, lockAlpha, colorize);
        };
        Base.get_color = [](MyPaintSurface* self, float x, float y, float radius, float* r,
                            float* g, float* b, float* a) {
            auto* s = reinterpret_cast<TCountingSurface*>(self);
            s->Inner->get_color(s->Inner, x, y, radius, r, g, b, a);
        };
        Base.refcount = 1;
    }
};
// Stops the build if a member is ever placed before Base, which would make the casts in the
// callbacks point at the wrong address.
static_assert(offsetof(TCountingSurface, Base) == 0);

void MyPaintStrokes(benchmark::State& state, int32_t width) {
    MyPaintFixedTiledSurface* fixed = mypaint_fixed_tiled_surface_new(Side, Side);
    MyPaintSurface* surface = mypaint_fixed_tiled_surface_interface(fixed);
    TCountingSurface counting(surface);
    MyPaintBrush* brush = mypaint_brush_new();
    mypaint_brush_from_defaults(brush);
    // The setting is the natural logarithm of the radius, so width 5 is passed as about 1.61 and
    // width 200 as about 5.30. The width thus serves as the radius.
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC,
                                 std::log(float(width)));
    mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.5f);
    int64_t samples = 0;
    for (auto _ : state) {
        for (const auto& stroke : PenSamples()) {
            // Cuts the link to the previous stroke; otherwise the brush would go on from where
            // that one ended and lay extra dabs across the gap.
            mypaint_brush_reset(brush);
            mypaint_brush_new_stroke(brush);
            for (const TPenSample& s : stroke) {
                // Each tablet event is drawn and shown on its own, as in an interactive program.
                mypaint_surface_begin_atomic(surface);
                // The brush draws through the counting wrapper, while the atomic calls around it
                // go straight to the tiled surface, as the wrapper sets no callbacks for them. The
                // two zeros are the tilt, and 0.01 is the time step in seconds, so 300 samples
                // make a stroke of about 3 s.
                mypaint_brush_stroke_to(brush, &counting.Base, s.X, s.Y, s.P, 0, 0, 0.01);
                MyPaintRectangle roi{};
                mypaint_surface_end_atomic(surface, &roi);
                ++samples;
            }
        }
    }
    state.counters["dabs/s"] =
        benchmark::Counter(double(counting.Dabs), benchmark::Counter::kIsRate);
    state.counters["samples/s"] = benchmark::Counter(double(samples), benchmark::Counter::kIsRate);
    mypaint_brush_unref(brush);
    // Releases the tiled surface through its interface, so fixed needs no call of its own. The
    // wrapper lives on the stack and is not released this way.
    mypaint_surface_unref(surface);
}

// ---- one blur dab of width 200 ----

struct TBlurFixture {
    static constexpr int32_t S = 1024;
    TBlockImage Layer{S, S};
    TBlockImage Work{S, S};
    TBlockChannel Coverage{S, S};

    TBlurFixture() {
        TTC noise(S, S);
        TRandom random(5);
        FillNoise(noise, random, 0, 255);
        Layer.LoadFromTTC(noise);
        // Work starts as a copy of the layer. Both blur benchmarks read from Layer and write into
        // Work, so the source pixels stay the same however many dabs are laid.
        Layer.CloneTo(Work);
    }
};

TBlurFixture& BlurFixture() {
    static TBlurFixture fixture;
    return fixture;
}

// The former blur's dab at Width 200, Effect 100: box half-size 200.
void FormerBlurDab(benchmark::State& state) {
    TBlurFixture& f = BlurFixture();
    const TStroke brush = MakeBrush(bkBlur, 200, 0, 0);
    // The half-size comes from the brush values: 200 * 100 / 100 = 200.
    const int32_t k = Trunc(brush.Width * brush.Effect / 100.0f);
    for (auto _ : state) f.Work.DrawBlurDisc(f.Layer, k, 512.5f, 512.5f, 200.0f);
}

// The new blur's dab at Width 200 and full pressure, with the refresh that turns
// its coverage into pixels over the dab's box.
void NewBlurDab(benchmark::State& state) {
    TBlurFixture& f = BlurFixture();
    for (auto _ : state) {
        f.Coverage.DrawDisc(32, true, 512.5f, 512.5f, 200.0f, 1.0f, true);
        // The box is the radius of 200 plus 2 pixels on each side: it starts at 512 - 202 = 310
        // and spans 2 * 202 + 1 = 405 pixels, so it ends at 714.
        f.Layer.BlurMaskedRectTo(f.Work, f.Coverage, 512 - 202, 512 - 202, 405, 405);
    }
}

// ---- the document file ----

struct TFileFixture {
    TPaper Paper;
    TEventPacket Record;
    std::filesystem::path Dir;
    std::string Document, Plain;
    // The layers' pixels as the file holds them: three bytes each.
    int64_t PixelBytes = int64_t(LayerCount) * Side * Side * 3;
    // The plain I/O moves the same byte count between this buffer and the file.
    std::vector<uint8_t> Bytes = std::vector<uint8_t>(std::size_t(PixelBytes), 0x5A);

    TFileFixture() {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR is used when set and not empty, otherwise /tmp. The process id in the name keeps
        // two runs at the same time out of each other's files.
        Dir = std::filesystem::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") /
              ("velmora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
        Document = (Dir / "document.vmi").string();
        Plain = (Dir / "plain.bin").string();
        // One layer of noise, the rest typical strokes, all recorded.
        Record.RecordNewCanvas(Side, Side);
        // Follows the recorded event, in the same order as the layers and strokes below: record
        // first, then apply.
        Paper.NewCanvas("bench", Side, Side);
        Paper.PreviewImage.SetSize(PreviewSide, PreviewSide);
        TTC noise(Side, Side);
        TRandom random(9);
        FillNoise(noise, random, 0, 255);
        Paper.Layers->GetImage(0)->LoadFromTTC(noise);
        // As in TLayeredDocument::Use, the cache is reset after pixels were loaded directly into a
        // layer.
        Paper.Layers->GetWorkCache().Reset();
        // Adds the other 23 layers with three pen strokes each, 69 in all, cycling through mode
        // values 0, 1 and 2.
        for (int32_t i = 1; i < LayerCount; ++i) {
            const auto mode = uint8_t(i % 3);
            Record.RecordAddLayer(mode);
            Paper.Layers->AddLayer(mode);
            for (int s = 0; s < 3; ++s) {
                TStroke brush = MakeBrush(bkPen, float(random.Range(5, 40)),
                                          uint32_t(random.Next() & 0xFFFFFF), i);
                // The sample count is drawn from random before MakePenStroke starts drawing from
                // the same generator, as arguments are evaluated before the call.
                DrawPenStroke(Paper, &Record, brush,
                              MakePenStroke(random, Side, Side, random.Range(100, 300)));
            }
        }
    }
    ~TFileFixture() {
        // The error_code overload does not report a failed removal by throwing, which would end
        // the program if it left a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
    TFileFixture(const TFileFixture&) = delete;
    TFileFixture& operator=(const TFileFixture&) = delete;
};

TFileFixture& FileFixture() {
    static TFileFixture fixture;
    return fixture;
}

void DocumentSave(benchmark::State& state) {
    TFileFixture& f = FileFixture();
    for (auto _ : state)
        if (f.Paper.SaveToFile(f.Document, f.Record) != TDocSaveStatus::Saved)
            state.SkipWithError("the document could not be saved");
    // Throughput is based on the unpacked pixels, 301,989,888 bytes, and not on the size of the
    // file, so that it compares with the plain I/O. The file's real size is shown as a separate
    // counter.
    state.SetBytesProcessed(state.iterations() * f.PixelBytes);
    state.counters["file MB"] = double(FileSizeByName(f.Document)) / 1e6;
}

void DocumentLoad(benchmark::State& state) {
    TFileFixture& f = FileFixture();
    // Saves before the loop, so the benchmark also works when a filter leaves out
    // file/document-save.
    if (f.Paper.SaveToFile(f.Document, f.Record) != TDocSaveStatus::Saved)
        state.SkipWithError("the document could not be saved");
    for (auto _ : state) {
        // A new document and record for each iteration, so no load finds anything left from the
        // one before. Their construction and destruction count in the time.
        TPaper paper;
        TEventPacket record;
        if (paper.LoadFromFile(f.Document, record) != TDocLoadStatus::Loaded)
            state.SkipWithError("the document could not be loaded");
    }
    state.SetBytesProcessed(state.iterations() * f.PixelBytes);
}

void PlainWrite(benchmark::State& state) {
    TFileFixture& f = FileFixture();
    for (auto _ : state) {
        TMyFile file;
        if (!file.OpenWrite(f.Plain)) state.SkipWithError("cannot write");
        if (file.Write(f.Bytes.data(), f.PixelBytes) != f.PixelBytes)
            state.SkipWithError("cannot write");
        // Closing is part of the timed work, here and in PlainRead.
        file.Close();
    }
    state.SetBytesProcessed(state.iterations() * f.PixelBytes);
}

void PlainRead(benchmark::State& state) {
    TFileFixture& f = FileFixture();
    for (auto _ : state) {
        TMyFile file;
        // Opens the file that PlainWrite leaves behind, so that benchmark has to run earlier in
        // the same process.
        if (!file.OpenRead(f.Plain)) state.SkipWithError("cannot read");
        if (file.Read(f.Bytes.data(), f.PixelBytes) != f.PixelBytes)
            state.SkipWithError("cannot read");
        file.Close();
    }
    state.SetBytesProcessed(state.iterations() * f.PixelBytes);
}

// ---- the ratios ----

struct TResult {
    double Seconds = 0; // per iteration
    // True once the numbers are a median; later single runs then no longer replace them.
    bool Median = false;
    std::map<std::string, double> Counters;
};

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, TResult> Results;

    // With --benchmark_repetitions the ratios use the medians.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Failed runs leave no entry, so PrintRatios skips the ratios that would need them.
            if (run.error_occurred || run.iterations == 0) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Means, deviations and other aggregates are passed over here but still reach the
            // console through the base class below.
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            // The run name has no aggregate suffix, so single repetitions and their median share
            // one entry. Without a median the last repetition stands.
            TResult& r = Results[run.run_name.str()];
            if (r.Median && !median) continue;
            r.Median = median;
            // Gives seconds per iteration whatever display unit the benchmark was registered with,
            // so results in different units can be divided.
            r.Seconds = run.real_accumulated_time / double(run.iterations);
            for (const auto& [name, counter] : run.counters) r.Counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Matches by prefix because the library appends suffixes such as /min_time:1.000/real_time to
    // the registered names. Returns the first match in name order, or null when the benchmark did
    // not run.
    const TResult* Find(const std::string& prefix) const {
        for (const auto& [name, result] : Results)
            if (name.rfind(prefix, 0) == 0) return &result;
        return nullptr;
    }

    // Prints a line only when both sides have results, so filtered runs work. In time ratios a
    // value below 1 means the engine is faster; in dabs/s ratios a value above 1 does.
    void PrintRatios() const {
        std::printf("\nRatios (engine / peer):\n");
        for (const TCompositeCase& c : CompositeCases()) {
            const TResult* engine = Find(std::string("composite/engine/") + c.Name);
            const TResult* pixman = Find(std::string("composite/pixman/") + c.Name);
            const TResult* floor = Find(std::string("composite/floor/") + c.Name);
            if (engine != nullptr && pixman != nullptr)
                std::printf("composite %-13s engine/pixman time %.2f\n", c.Name,
                            engine->Seconds / pixman->Seconds);
            if (engine != nullptr && floor != nullptr)
                std::printf("composite %-13s engine/bandwidth floor time %.2f\n", c.Name,
                            engine->Seconds / floor->Seconds);
        }
        // at throws when the counter is missing, so this may only be given results of benchmarks
        // that set dabs/s, as the stroke and dab benchmarks do.
        const auto dabRate = [](const TResult* r) { return r->Counters.at("dabs/s"); };
        for (const int32_t w : StrokeWidths) {
            const std::string width = "/width:" + std::to_string(w);
            const TResult* mypaint = Find("strokes/libmypaint" + width);
            // Every line for this width divides by libmypaint's rate, so without it there is
            // nothing to print.
            if (mypaint == nullptr) continue;
            for (const char* layer : StrokeLayerNames) {
                const TResult* pen = Find("strokes/engine/pen" + width + "/layer:" + layer);
                if (pen != nullptr)
                    std::printf("dabs/s pen width %-3d layer %-6s engine/libmypaint %.2f "
                                "(%.0f vs %.0f)\n",
                                w, layer, dabRate(pen) / dabRate(mypaint), dabRate(pen),
                                dabRate(mypaint));
            }
            if (const TResult* dabs = Find("dabs/engine/pen" + width))
                std::printf("dabs/s rendering alone width %-3d engine/libmypaint %.2f "
                            "(%.0f vs %.0f)\n",
                            w, dabRate(dabs) / dabRate(mypaint), dabRate(dabs), dabRate(mypaint));
        }
        const TResult* former = Find("dab/blur-former");
        const TResult* newer = Find("dab/blur-new");
        // Here the former blur is on top, so a value above 1 means the new dab is faster.
        if (former != nullptr && newer != nullptr)
            std::printf("blur dab width 200 former/new time %.2f (%.3f ms vs %.3f ms)\n",
                        former->Seconds / newer->Seconds, former->Seconds * 1e3,
                        newer->Seconds * 1e3);
        const TResult* save = Find("file/document-save");
        const TResult* write = Find("file/plain-write");
        const TResult* load = Find("file/document-load");
        const TResult* read = Find("file/plain-read");
        // MB of pixels as the file holds them, three bytes each.
        const double mb = double(LayerCount) * Side * Side * 3 / 1e6;
        // The MB/s figures divide the same 302 MB by each time: a save of 0.5 s shows as 604 MB/s.
        if (save != nullptr && write != nullptr)
            std::printf("document save/plain write time %.2f (%.0f vs %.0f MB/s)\n",
                        save->Seconds / write->Seconds, mb / save->Seconds, mb / write->Seconds);
        if (load != nullptr && read != nullptr)
            std::printf("document load/plain read time %.2f (%.0f vs %.0f MB/s)\n",
                        load->Seconds / read->Seconds, mb / load->Seconds, mb / read->Seconds);
    }
};

// The names built here are the keys PrintRatios searches for, so the two must change together.
// Times and rates use the wall clock through UseRealTime.
void RegisterAll() {
    for (const TCompositeCase& c : CompositeCases()) {
        const std::string name = c.Name;
        benchmark::RegisterBenchmark(("composite/engine/" + name).c_str(), EngineComposite, &c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
        // Without a pixman benchmark the mixed cases get only the bandwidth floor ratio.
        if (c.PixmanOp != PIXMAN_OP_CLEAR)
            benchmark::RegisterBenchmark(("composite/pixman/" + name).c_str(), PixmanComposite, &c)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(1.0);
        benchmark::RegisterBenchmark(("composite/floor/" + name).c_str(), BandwidthFloor, &c)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
    }
    for (const int32_t w : StrokeWidths) {
        const std::string width = "/width:" + std::to_string(w);
        for (std::size_t l = 0; l < std::size(StrokeLayers); ++l)
            benchmark::RegisterBenchmark(
                ("strokes/engine/pen" + width + "/layer:" + StrokeLayerNames[l]).c_str(),
                EngineStrokes, bkPen, w, StrokeLayers[l])
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        // Starts at 1 because the pen, kind 0, was registered above on three layers; the other
        // kinds run on the middle layer only.
        for (uint8_t kind = 1; kind < BrushKindCount; ++kind)
            benchmark::RegisterBenchmark(
                ("strokes/engine/" + std::string(KindNames[kind]) + width).c_str(), EngineStrokes,
                kind, w, StrokeLayer)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        benchmark::RegisterBenchmark(("strokes/libmypaint" + width).c_str(), MyPaintStrokes, w)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("dabs/engine/pen" + width).c_str(), EngineDabs, w)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("dab/blur-former/width:200", FormerBlurDab)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("dab/blur-new/width:200", NewBlurDab)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    using TBench = void (*)(benchmark::State&);
    // The order matters for the plain pair: the write creates the file that the read opens.
    const std::pair<const char*, TBench> files[] = {{"file/document-save", DocumentSave},
                                                    {"file/plain-write", PlainWrite},
                                                    {"file/document-load", DocumentLoad},
                                                    {"file/plain-read", PlainRead}};
    for (const auto& [name, fn] : files)
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    // libmypaint renders its tiles with OpenMP; the peer runs on one thread, as the engine does.
    setenv("OMP_NUM_THREADS", "1", 1);
    // Registration comes before RunSpecifiedBenchmarks, which picks from the registered names by
    // the command-line filter.
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv, so whatever is left is reported as an
    // error and ends the program before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Comes after the run, as the reporter gathers its results only while the benchmarks report.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
