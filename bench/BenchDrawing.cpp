/*
 * Produces repeatable random drawings and pen strokes and counts the points and dabs they take.
 * MakeDrawing drives a TDrawing, which records each edit in the event packet before applying it to
 * the paper. Its strokes come from MakePenStroke and pass through KeepSamples, which thins the
 * samples as pen input does; RenderPenStroke uses the same walk on a brush and block images alone,
 * without a paper. One seeded generator feeds every choice, so equal arguments give equal
 * drawings.
 */
#include "BenchDrawing.h"

#include "engine/Pascal.h"

#include <algorithm>
#include <cmath>

namespace velmora::bench {

// The state advances by a constant odd step and wraps at 64 bits, so it visits every value before
// repeating; the mixing works on a copy and leaves the state alone.
uint64_t TRandom::Next() {
    FState += 0x9E3779B97F4A7C15ull;
    uint64_t z = FState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void FillNoise(TTC& raster, TRandom& random, uint8_t lo, uint8_t hi) {
    // Both ends are included: lo = 10 and hi = 20 give a span of 11 and values 10 to 20. lo must
    // not exceed hi, or the span wraps and can become a zero divisor.
    const uint32_t span = uint32_t(hi - lo) + 1;
    for (uint32_t& pixel : raster.Bits) {
        // One draw serves all three channels, each from its own 16 bits.
        const uint64_t r = random.Next();
        const uint32_t b = lo + uint32_t(r & 0xFFFF) % span;
        const uint32_t g = lo + uint32_t((r >> 16) & 0xFFFF) % span;
        const uint32_t red = lo + uint32_t((r >> 32) & 0xFFFF) % span;
        pixel = 0xFF000000u | red << 16 | g << 8 | b;
    }
}

std::vector<TPenSample> MakePenStroke(TRandom& random, int32_t width, int32_t height,
                                      int32_t count) {
    std::vector<TPenSample> samples;
    samples.reserve(std::size_t(count));
    // A hand moves in gentle curves: heading and speed drift a little per sample.
    float x = float(random.Range(width / 8, width - width / 8));
    // The start keeps an eighth of the canvas clear on each side: a height of 800 gives about 100
    // to 700.
    float y = float(random.Range(height / 8, height - height / 8));
    float heading = random.Unit() * 6.2831853f;
    // Speed is drawn once, 2 to 8 pixels per sample, and holds for the whole stroke; only the
    // heading changes.
    const float speed = 2.0f + random.Unit() * 6.0f;
    // At most 0.04 radians either way per sample, redrawn on average every sixteenth sample.
    float turn = (random.Unit() - 0.5f) * 0.08f;
    for (int32_t i = 0; i < count; ++i) {
        // t runs from 0 to 1 over the stroke; the lower bound of 1 avoids dividing by zero when
        // count is 1.
        const float t = float(i) / float(std::max(count - 1, 1));
        // Pressure rises from the touch, holds, and falls at the lift.
        const float p = std::min(1.0f, 0.15f + 0.85f * std::sin(3.1415927f * t)) *
                        (0.8f + 0.2f * random.Unit());
        samples.push_back({x, y, std::clamp(p, 0.0f, 1.0f)});
        if (random.Below(16) == 0) turn = (random.Unit() - 0.5f) * 0.08f;
        heading += turn;
        x += std::cos(heading) * speed;
        y += std::sin(heading) * speed;
        // Turn back at the canvas edge.
        if (x < 0 || y < 0 || x >= float(width) || y >= float(height)) {
            // Half a turn sends the stroke back inward, and the clamp puts the point on the last
            // pixel: with a width of 100, x = 103 becomes 99.
            heading += 3.1415927f;
            x = std::clamp(x, 0.0f, float(width - 1));
            y = std::clamp(y, 0.0f, float(height - 1));
        }
    }
    return samples;
}

TStroke MakeBrush(uint8_t kind, float width, uint32_t colour, int32_t layer) {
    TStroke brush;
    brush.SetKind(kind);
    brush.SetWidth(width);
    brush.SetColor(colour);
    brush.SetLayer(layer);
    brush.SetMin(20);
    brush.SetGamma(1);
    // Effect and IfTransparency are the two settings that depend on the kind, for blur and for the
    // eraser; the rest are fixed so that strokes stay comparable.
    brush.SetEffect(kind == bkBlur ? 100 : 50);
    brush.SetEnv(30);
    brush.SetSpeed(50);
    brush.SetIfSize(1);
    brush.SetIfTransparency(kind == bkEraser ? 0 : 1);
    brush.SetIfEdge(1);
    return brush;
}

namespace {

// The dabs the segment walk lays between the brush's two newest smoothed samples,
// stepping the same counter the walk steps.
int64_t SegmentDabs(const TStroke& brush, int64_t& stepCount) {
    const float p0 = brush.CurvePressure(brush.GetPressure(2));
    const float p1 = brush.CurvePressure(brush.GetPressure(1));
    const float dx = std::fabs(brush.GetX(1) - brush.GetX(2));
    const float dy = std::fabs(brush.GetY(1) - brush.GetY(2));
    // The interval is a divisor below, so it has to be at least 1.
    const int64_t n = brush.GetDabInterval(p0, p1);
    // One step per pixel along the longer axis, plus one: dx = 7.6 and dy = 3 give 8 steps.
    int64_t steps = int64_t(Trunc(std::max(dx, dy))) + 1;
    // Thin pens and erasers walk in half pixels, which turns those 8 steps into 16.
    const bool halfSteps =
        (brush.Kind == bkPen && (brush.GetDabSize(p0) < 2.0f || brush.GetDabSize(p1) < 2.0f)) ||
        (brush.Kind == bkEraser && brush.Width < 3.0f);
    if (halfSteps) steps *= 2;
    // Multiples of n in [stepCount, stepCount + steps).
    const int64_t first = (stepCount + n - 1) / n;
    // With n = 4, stepCount = 6 and 8 steps the range is 6 to 13: first is 2, last is 3, so two
    // dabs, at 8 and 12. A range without a multiple makes last one less than first and the result
    // 0.
    const int64_t last = (stepCount + steps - 1) / n;
    // The counter carries over to the next segment, so dab spacing doesn't restart at each sample.
    stepCount += steps;
    return last - first + 1;
}

// The pen input's spacing at zoom 100 %: 2 pixels, or for a brush wider than 5 a
// quarter of the dab size at the last kept pressure plus 2.
float KeepSpacing(const TStroke& brush, float lastP) {
    // A wide brush with a dab size of 20 needs more than 7 pixels between kept samples.
    return brush.Width > 5.0f ? brush.GetSizeAt(lastP) / 4.0f + 2.0f : 2.0f;
}

// The largest number of points after the first one that a stroke takes.
constexpr int32_t MaxFollowingPoints = 60000;

} // namespace

namespace {

// The pen input's keep rule over the samples: first(sample) for the first one, then
// next(sample) for every kept one, the last sample always kept. Returns what the
// walk laid, counting dabs as the segment walk steps.
template <class First, class Next>
TStrokeCount KeepSamples(const TStroke& brush, const std::vector<TPenSample>& samples, First first,
                         Next next) {
    TStrokeCount count;
    if (samples.empty()) return count;
    // Pressure is quantized once, before the callbacks, so the recorder and the paper get the same
    // value.
    const float p0 = QuantizePressure(samples[0].P);
    first(samples[0], p0);
    count.Points = 1;
    int64_t steps = 0;
    int32_t followed = 0;
    float lastP = p0;
    auto keep = [&](const TPenSample& s) {
        const float p = QuantizePressure(s.P);
        // The callback must add the sample to the brush before the dabs are counted, because
        // SegmentDabs reads the brush's newest samples.
        next(s, p);
        count.Dabs += SegmentDabs(brush, steps);
        ++count.Points;
        ++followed;
        lastP = p;
    };
    // Starting at 0 marks the first sample as kept, so a stroke of one sample doesn't get it again
    // at the pen-up.
    std::size_t lastKept = 0;
    for (std::size_t i = 1; i < samples.size() && followed < MaxFollowingPoints; ++i) {
        const TPenSample& s = samples[i];
        const float dx = s.X - brush.GetX(0), dy = s.Y - brush.GetY(0);
        // The first two samples after the start are kept at any distance; later ones must lie
        // farther from the brush's newest position than the spacing.
        if (followed < 2 || std::sqrt(dx * dx + dy * dy) > KeepSpacing(brush, lastP)) {
            keep(s);
            lastKept = i;
        }
    }
    // The pen-up always adds the last point.
    if (lastKept != samples.size() - 1 && followed < MaxFollowingPoints) keep(samples.back());
    return count;
}

} // namespace

TStrokeCount DrawPenStroke(TPaper& paper, TEventPacket* recorder, TStroke& brush,
                           const std::vector<TPenSample>& samples) {
    // An empty stroke leaves before EndStroke, since nothing was begun.
    if (samples.empty()) return {};
    const TStrokeCount count = KeepSamples(
        brush, samples,
        [&](const TPenSample& s, float p) {
            if (recorder != nullptr) recorder->BeginStroke(brush, s.X, s.Y, p);
            paper.BeginStroke(brush, s.X, s.Y, p);
        },
        [&](const TPenSample& s, float p) {
            if (recorder != nullptr) recorder->AddStrokePoint(s.X, s.Y, p);
            paper.StrokeTo(brush, nullptr, s.X, s.Y, p);
        });
    if (recorder != nullptr) recorder->EndStroke();
    paper.EndStroke(brush, nullptr);
    return count;
}

TStrokeCount RenderPenStroke(TStroke& brush, TBlockImage& work, TBlockChannel& coverage,
                             const TBlockImage& layer, const std::vector<TPenSample>& samples) {
    // The caller owns work and coverage, and the segments add to them; no stroke end is run here.
    return KeepSamples(
        brush, samples,
        [&](const TPenSample& s, float p) { brush.BeginStroke(layer, s.X, s.Y, p); },
        [&](const TPenSample& s, float p) {
            brush.AddSample(s.X, s.Y, p);
            brush.DrawSegment(work, coverage, layer);
        });
}

namespace {

// Edits as the program makes them: recorded first, then applied, then shown.
class TDrawing {
public:
    // Paper and recorder are held by reference and must outlive this object.
    TDrawing(TPaper& paper, TEventPacket& recorder, uint64_t seed)
        : P(paper), R(recorder), Random(seed) {}

    void NewCanvas(int32_t width, int32_t height) {
        R.RecordNewCanvas(width, height);
        P.NewCanvas("NONAME", width, height);
        P.Recomposite();
    }
    TLayerMng& Layers() { return *P.Layers; }
    int32_t RandomLayer() { return int32_t(Random.Below(uint32_t(Layers().GetCount()))); }
    uint32_t RandomColour() { return uint32_t(Random.Next() & 0xFFFFFF); }

    void Select(int32_t layer) {
        R.RecordSelectLayer(layer);
        Layers().SetActive(layer);
    }
    void Stroke(uint8_t kind, float width) {
        const int32_t layer = RandomLayer();
        // A selection is recorded only when the layer changes.
        if (layer != Layers().GetActiveIndex()) Select(layer);
        TStroke brush = MakeBrush(kind, width, RandomColour(), layer);
        DrawPenStroke(P, &R, brush,
                      MakePenStroke(Random, P.GetWidth(), P.GetHeight(), Random.Range(20, 160)));
    }
    void AddLayer(uint8_t mode) {
        // With no room for a layer the edit is neither recorded nor applied, so the recording and
        // the paper stay in step.
        if (!Layers().CanAdd()) return;
        R.RecordAddLayer(mode);
        Layers().AddLayer(mode);
        P.Recomposite();
    }
    // Canvas operations clear every undo ring afterwards, as their commands do.
    template <class Op> void CanvasOp(Op op) {
        // op records and applies its own change; the undo reset that follows is recorded too, so a
        // replay drops its undo at the same point.
        op();
        R.RecordUndoReset();
        Layers().ClearAllUndo();
        P.Recomposite();
    }
    void LayerOp();

private:
    TPaper& P;
    TEventPacket& R;
    // Adding or reordering a draw changes everything after it for the same seed.
    TRandom Random;
};

void TDrawing::LayerOp() {
    const int32_t layer = RandomLayer();
    const int32_t w = P.GetWidth(), h = P.GetHeight();
    const uint32_t c = RandomColour();
    const uint8_t red = uint8_t(c >> 16), green = uint8_t(c >> 8), blue = uint8_t(c);
    // Cases that break share the full recomposite at the end; those that change a known rectangle
    // repaint just that and return.
    switch (Random.Below(12)) {
    case 0: {
        const auto opacity = uint8_t(Random.Range(64, 255));
        R.RecordLayerOpacity(layer, opacity);
        Layers().SetOpacity(layer, opacity);
        break;
    }
    case 1: {
        // The new state is worked out once, before recording, because applying it changes what
        // GetVisible returns.
        const bool visible = Layers().GetVisible(layer) == 0;
        R.RecordLayerVisible(layer, visible);
        Layers().SetVisible(layer, visible ? 1 : 0);
        break;
    }
    case 2: {
        const auto mode = uint8_t(Random.Below(3));
        R.RecordLayerMode(layer, mode);
        Layers().SetMode(layer, mode);
        break;
    }
    case 3: {
        const int32_t x = Random.Range(0, w - 1), y = Random.Range(0, h - 1);
        // The canvas must be at least 3 pixels each way for a range from 1. The rectangle may
        // reach past the edge, so the one the paper returns is used for the repaint.
        const int32_t rw = Random.Range(1, w / 3), rh = Random.Range(1, h / 3);
        R.RecordFillRect(layer, x, y, rw, rh, red, green, blue);
        const TRect r = P.FillRect(layer, x, y, rw, rh, c);
        P.RecompositeRect(r.X, r.Y, r.W, r.H);
        return;
    }
    case 4: {
        const int32_t x = Random.Range(0, w - 1), y = Random.Range(0, h - 1);
        const int32_t rw = Random.Range(1, w / 4), rh = Random.Range(1, h / 4);
        R.RecordEraseRect(layer, x, y, rw, rh);
        const TRect r = P.EraseRect(layer, x, y, rw, rh);
        P.RecompositeRect(r.X, r.Y, r.W, r.H);
        return;
    }
    case 5: {
        std::vector<TPoint> points;
        const int32_t n = Random.Range(3, 9);
        for (int32_t i = 0; i < n; ++i)
            points.push_back({Random.Range(0, w - 1), Random.Range(0, h - 1)});
        // The choice is drawn once, since recording and applying must take the same branch.
        const bool fill = Random.Below(2) == 0;
        if (fill)
            R.RecordFillPolygon(layer, points.data(), n, red, green, blue);
        else
            R.RecordErasePolygon(layer, points.data(), n);
        int32_t x, y, bw, bh;
        GetPointsBounds(points.data(), n, x, y, bw, bh);
        // The undo copy has to be taken before the polygon changes the pixels; the same bounds
        // serve for the repaint.
        Layers().PushUndoRect(layer, x, y, bw, bh);
        if (fill)
            Layers().FillPolygon(layer, *P.Selection, points.data(), n, c);
        else
            Layers().ErasePolygon(layer, *P.Selection, points.data(), n);
        P.RecompositeRect(x, y, bw, bh);
        return;
    }
    case 6: {
        R.RecordUndo(layer);
        const TRect r = Layers().Undo(layer);
        P.RecompositeRect(r.X, r.Y, r.W, r.H);
        return;
    }
    case 7:
        R.RecordFlipLayerHorizontal(layer);
        // Saved before the flip, otherwise undo would bring back the flipped layer.
        Layers().PushUndo(layer);
        Layers().FlipLayerHorizontal(layer);
        break;
    case 8: {
        const int32_t dx = Random.Range(-w / 8, w / 8), dy = Random.Range(-h / 8, h / 8);
        R.RecordOffsetLayer(layer, dx, dy);
        Layers().PushUndo(layer);
        Layers().OffsetLayer(layer, dx, dy);
        break;
    }
    case 9:
        if (!Layers().CanAdd()) return;
        R.RecordDuplicateLayer(layer);
        Layers().DuplicateLayer(layer);
        break;
    case 10: {
        const int32_t to = RandomLayer();
        R.RecordMoveLayer(layer, to);
        Layers().MoveLayer(layer, to);
        break;
    }
    default: {
        TStroke brush = MakeBrush(bkPen, float(Random.Range(1, 12)), c, layer);
        const int32_t x1 = Random.Range(0, w - 1), y1 = Random.Range(0, h - 1);
        const int32_t x2 = Random.Range(0, w - 1), y2 = Random.Range(0, h - 1);
        R.RecordLine(brush, x1, y1, x2, y2);
        P.DrawLine(brush, nullptr, x1, y1, x2, y2);
        return;
    }
    }
    P.Recomposite();
}

} // namespace

void MakeDrawing(TPaper& paper, TEventPacket& recorder, int32_t strokes, uint64_t seed,
                 int32_t width, int32_t height) {
    TDrawing d(paper, recorder, seed);
    d.NewCanvas(width, height);
    recorder.RecordPaperColor(250, 246, 236);
    // The same colour as recorded above, packed: FA, F6 and EC are 250, 246 and 236.
    paper.Layers->SetPaperColor(0xFAF6EC);
    paper.Recomposite();
    d.AddLayer(ModeMultiply);
    d.AddLayer(ModeAdd);
    d.AddLayer(ModeSubtract);
    d.AddLayer(ModeMultiply);
    const float widths[] = {2, 5, 12, 30, 60};
    for (int32_t i = 0; i < strokes; ++i) {
        // The kind changes with each stroke, the width after a full round of kinds, and the five
        // widths then repeat.
        d.Stroke(uint8_t(i % BrushKindCount), widths[(i / BrushKindCount) % 5]);
        // Layer edits follow strokes 6, 13, 20 and so on, counted from 0.
        if (i % 7 == 6) d.LayerOp();
        // With 30 strokes the canvas operations come after strokes 10 and 20; with a single stroke
        // both sets run after it.
        if (i == strokes / 3) {
            d.CanvasOp([&] {
                recorder.RecordCanvasSize(width + 32, height + 16, 4);
                paper.ChangeCanvasSize(width + 32, height + 16, 4);
            });
            // The resolution change brings the enlarged canvas back to width by height, so later
            // strokes work on the original size.
            d.CanvasOp([&] {
                recorder.RecordResolution(width, height);
                paper.ChangeResolution(width, height);
            });
        }
        if (i == 2 * strokes / 3) {
            d.CanvasOp([&] {
                recorder.RecordRotateCanvasRight();
                paper.Rotate90(1);
            });
            // Turning left undoes the swap of width and height made by the turn right, before the
            // flip.
            d.CanvasOp([&] {
                recorder.RecordRotateCanvasLeft();
                paper.Rotate90(0);
            });
            d.CanvasOp([&] {
                recorder.RecordFlipVisibleHorizontal();
                paper.Layers->FlipVisibleHorizontal();
            });
        }
    }
}

} // namespace velmora::bench
