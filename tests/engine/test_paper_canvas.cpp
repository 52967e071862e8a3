#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "platform/FakePaintTarget.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora;

namespace {

// A pixel that tells its layer and position.
uint32_t Marked(int32_t layer, int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(layer) << 20 | uint32_t(x) << 10 | uint32_t(y);
}

// Layer 0 multiply and layer 1 add, every pixel marked; layer 2 an empty add layer.
void MarkedLayers(TPaper& paper) {
    TLayerMng& m = *paper.Layers;
    ASSERT_TRUE(m.AddLayer(ModeAdd));
    ASSERT_TRUE(m.AddLayer(ModeAdd));
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t y = 0; y < paper.GetHeight(); ++y)
            for (int32_t x = 0; x < paper.GetWidth(); ++x)
                m.GetImage(i)->SetPixel(x, y, Marked(i, x, y));
    m.SetActive(1);
    ASSERT_TRUE(m.ResetWorkImages(1));
}

// Every pixel of the new canvas is the old pixel the operation maps to it, or the
// layer's neutral colour where none does; the empty layer stays without tiles.
template <class Map> void ExpectLayers(const TPaper& paper, int32_t w, int32_t h, Map map) {
    ASSERT_EQ(paper.GetWidth(), w);
    ASSERT_EQ(paper.GetHeight(), h);
    const TLayerMng& m = *paper.Layers;
    for (int32_t i = 0; i < 2; ++i) {
        const TLayer& layer = *m.GetLayer(i);
        ASSERT_EQ(layer.GetWidth(), w);
        ASSERT_EQ(layer.GetHeight(), h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                int32_t ox = 0, oy = 0;
                const uint32_t want = map(x, y, ox, oy) ? Marked(i, ox, oy) : layer.NeutralColor();
                ASSERT_EQ(layer.Image.GetPixel(x, y), want) << i << ": " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(m.GetLayer(2)->Image.TileCount(), 0);
    EXPECT_EQ(m.GetLayer(2)->Image.GetWidth(), w);
}

void ExpectFrame(TPaper& paper, int32_t w, int32_t h) {
    EXPECT_EQ(paper.Composite.Width, w);
    EXPECT_EQ(paper.Composite.Height, h);
    EXPECT_EQ(paper.Composite.GetPixel(w - 1, h - 1), 0xFFFFFFu);
    EXPECT_EQ(paper.Selection->GetWidth(), w);
    EXPECT_EQ(paper.Selection->GetHeight(), h);
    // The cache holds the active layer only, unlocked.
    const TFlowImage& cache = paper.Layers->GetWorkCache();
    EXPECT_EQ(cache.GetKey(0), paper.Layers->GetActiveIndex());
    EXPECT_EQ(cache.FindImage(1)->GetWidth(), w);
    EXPECT_FALSE(cache.AnyLocked());
    // The thumbnail is sized for the new canvas.
    TLayer fresh(ModeMultiply);
    fresh.SetSize(w, h);
    EXPECT_EQ(paper.Layers->GetLayer(0)->Thumbnail.Width, fresh.Thumbnail.Width);
    EXPECT_EQ(paper.Layers->GetLayer(0)->Thumbnail.Height, fresh.Thumbnail.Height);
}

} // namespace

TEST(PaperCanvas, CanvasSizeWithEachAnchor) {
    struct Case {
        int32_t W, H, w, h, anchor, ox, oy;
    };
    const Case cases[] = {
        // Enlarging 10 x 8 to 17 x 13: centre offsets are 8 - 5 and 6 - 4.
        {10, 8, 17, 13, 0, 0, 0},
        {10, 8, 17, 13, 1, 3, 0},
        {10, 8, 17, 13, 2, 7, 0},
        {10, 8, 17, 13, 3, 0, 2},
        {10, 8, 17, 13, 4, 3, 2},
        {10, 8, 17, 13, 5, 7, 2},
        {10, 8, 17, 13, 6, 0, 5},
        {10, 8, 17, 13, 7, 3, 5},
        {10, 8, 17, 13, 8, 7, 5},
        {10, 8, 17, 13, 9, 0, 0},
        {10, 8, 17, 13, -1, 0, 0},
        // Each size halved before the subtraction.
        {100, 100, 101, 101, 4, 0, 0},
        {100, 100, 103, 103, 4, 1, 1},
        {100, 100, 51, 51, 4, -25, -25},
        {30, 40, 40, 60, 8, 10, 20},
        {40, 60, 30, 40, 8, -10, -20},
        {70, 70, 70, 70, 5, 0, 0},
    };
    for (const Case& c : cases) {
        TPaper paper;
        ASSERT_TRUE(paper.NewCanvas("NONAME", c.W, c.H));
        MarkedLayers(paper);
        ASSERT_TRUE(paper.ChangeCanvasSize(c.w, c.h, c.anchor));
        ExpectLayers(paper, c.w, c.h, [&](int32_t x, int32_t y, int32_t& ox, int32_t& oy) {
            ox = x - c.ox;
            oy = y - c.oy;
            return ox >= 0 && oy >= 0 && ox < c.W && oy < c.H;
        });
        ExpectFrame(paper, c.w, c.h);
    }
}

TEST(PaperCanvas, ResolutionChange) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 90, 70));
    MarkedLayers(paper);
    // To its own size: every pixel unchanged.
    ASSERT_TRUE(paper.ChangeResolution(90, 70));
    ExpectLayers(paper, 90, 70, [](int32_t x, int32_t y, int32_t& ox, int32_t& oy) {
        ox = x;
        oy = y;
        return true;
    });
    ExpectFrame(paper, 90, 70);

    // Doubled: every new pixel is the average of the 4 x 4 samples it covers.
    TPaper plain;
    ASSERT_TRUE(plain.NewCanvas("NONAME", 90, 70));
    ASSERT_TRUE(plain.Layers->AddLayer(ModeAdd));
    plain.Layers->GetImage(0)->FillRect(0, 0, 45, 70, 0xFF204060);
    ASSERT_TRUE(plain.ChangeResolution(180, 35));
    const TBlockImage& img = *plain.Layers->GetImage(0);
    EXPECT_EQ(img.GetPixel(10, 10), 0xFF204060u);
    EXPECT_EQ(img.GetPixel(170, 30), 0xFFFFFFu);
    // Empty areas stay exactly neutral and their tiles are dropped again.
    EXPECT_EQ(plain.Layers->GetImage(1)->TileCount(), 0);
    EXPECT_EQ(img.TileCount(), 2);
    ExpectFrame(plain, 180, 35);
}

TEST(PaperCanvas, QuarterTurns) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 90, 70));
    MarkedLayers(paper);
    ASSERT_TRUE(paper.Rotate90(1));
    // Clockwise: new (x, y) is old (y, H - 1 - x).
    ExpectLayers(paper, 70, 90, [](int32_t x, int32_t y, int32_t& ox, int32_t& oy) {
        ox = y;
        oy = 70 - 1 - x;
        return true;
    });
    ExpectFrame(paper, 70, 90);
    ASSERT_TRUE(paper.Rotate90(0));
    ExpectLayers(paper, 90, 70, [](int32_t x, int32_t y, int32_t& ox, int32_t& oy) {
        ox = x;
        oy = y;
        return true;
    });
    // Anticlockwise: new (x, y) is old (W - 1 - y, x).
    ASSERT_TRUE(paper.Rotate90(0));
    ExpectLayers(paper, 70, 90, [](int32_t x, int32_t y, int32_t& ox, int32_t& oy) {
        ox = 90 - 1 - y;
        oy = x;
        return true;
    });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(paper.Rotate90(0));
    ExpectLayers(paper, 90, 70, [](int32_t x, int32_t y, int32_t& ox, int32_t& oy) {
        ox = x;
        oy = y;
        return true;
    });

    TPaper big;
    ASSERT_TRUE(big.NewCanvas("NONAME", 480, 320));
    ASSERT_TRUE(big.Rotate90(1));
    EXPECT_EQ(big.GetWidth(), 320);
    EXPECT_EQ(big.GetHeight(), 480);
    EXPECT_EQ(big.Layers->GetImage(0)->TileCount(), 0);
}

TEST(PaperCanvas, RefusedOutsideTheSizesOrWhileAStrokeIsOpen) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 60, 50));
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {5001, 10}, {10, 6000}, {-1, -1}}) {
        EXPECT_FALSE(paper.ChangeCanvasSize(w, h, 0));
        EXPECT_FALSE(paper.ChangeResolution(w, h));
    }
    EXPECT_EQ(paper.GetWidth(), 60);
    EXPECT_EQ(paper.Layers->GetImage(0)->GetWidth(), 60);

    TStroke brush;
    paper.BeginStroke(brush, 10, 10, 1);
    EXPECT_FALSE(paper.ChangeCanvasSize(70, 70, 0));
    EXPECT_FALSE(paper.ChangeResolution(70, 70));
    EXPECT_FALSE(paper.Rotate90(1));
    EXPECT_EQ(paper.GetWidth(), 60);
    paper.EndStroke(brush, nullptr);
    EXPECT_TRUE(paper.ChangeCanvasSize(70, 70, 0));
}

namespace {

void LineBrush(TStroke& brush, uint8_t kind) {
    brush.SetKind(kind);
    brush.SetLayer(0);
    brush.SetColor(0x102030);
    brush.SetWidth(3.3f);
    brush.SetMin(20.2f);
    brush.SetEffect(60.6f);
    brush.SetEnv(10.1f);
    brush.SetSpeed(2.2f);
    brush.SetGamma(0.77f);
}

} // namespace

// The line paints at pressure 1 along its segment, pushes one undo entry and paints
// what its record reproduces.
TEST(PaperCanvas, StraightLine) {
    for (uint8_t kind = 0; kind < BrushKindCount; ++kind) {
        TPaper live, replayed;
        for (TPaper* p : {&live, &replayed}) {
            ASSERT_TRUE(p->NewCanvas("NONAME", 120, 90));
            TBlockImage& img = *p->Layers->GetImage(0);
            for (int32_t y = 0; y < 90; ++y)
                for (int32_t x = 0; x < 120; ++x)
                    img.SetPixel(x, y, (x / 5 + y / 7) % 2 ? 0xFF304050u : 0xFFE0D0C0u);
            ASSERT_TRUE(p->Layers->ResetWorkImages(0));
            p->Recomposite();
        }
        TBlockImage before(120, 90);
        live.Layers->GetImage(0)->CloneTo(before);

        TStroke brush;
        LineBrush(brush, kind);
        TEventPacket record;
        ASSERT_TRUE(record.RecordLine(brush, 10, 20, 100, 70));
        TFakePaintTarget window(120, 90);
        live.DrawLine(brush, &window, 10, 20, 100, 70);
        EXPECT_GT(window.CopyCount, 0) << int(kind);
        EXPECT_FALSE(live.IsStrokeOpen(brush));

        TStroke replayBrush;
        uint16_t code = 0;
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        record.Stream.ReadPos = 0;
        ASSERT_TRUE(record.ReadCode(code));
        ASSERT_TRUE(record.ReadLine(replayBrush, x1, y1, x2, y2));
        replayed.DrawLine(replayBrush, nullptr, x1, y1, x2, y2);

        const TBlockImage& img = *live.Layers->GetImage(0);
        bool same = true;
        for (int32_t y = 0; y < 90; ++y)
            for (int32_t x = 0; x < 120; ++x)
                same = same && img.GetPixel(x, y) == replayed.Layers->GetImage(0)->GetPixel(x, y);
        EXPECT_TRUE(same) << int(kind);
        EXPECT_NE(img.GetPixel(55, 45), before.GetPixel(55, 45)) << int(kind);
        EXPECT_EQ(img.GetPixel(110, 5), before.GetPixel(110, 5)) << int(kind);

        ASSERT_EQ(live.Layers->GetLayer(0)->GetUndoCount(), 1);
        live.Layers->Undo(0);
        for (int32_t y = 0; y < 90; ++y)
            for (int32_t x = 0; x < 120; ++x)
                ASSERT_EQ(img.GetPixel(x, y), before.GetPixel(x, y)) << int(kind);
    }

    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 50, 50));
    TStroke outside;
    outside.SetLayer(1);
    paper.DrawLine(outside, nullptr, 0, 0, 40, 40);
    EXPECT_EQ(paper.Layers->GetLayer(0)->GetUndoCount(), 0);
    EXPECT_EQ(paper.Layers->GetImage(0)->TileCount(), 0);
}

// Cropping drops the pixels outside the new canvas, also from the tile grid beyond it,
// and the memory figure counts no tile there.
TEST(PaperCanvas, CropKeepsNothingBeyondTheCanvas) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 100, 100));
    paper.Layers->FillRect(0, 95, 0, 5, 100, 0x000000);
    ASSERT_EQ(paper.Layers->GetImage(0)->TileCount(), 2);
    ASSERT_TRUE(paper.ChangeCanvasSize(90, 100, 0));
    EXPECT_EQ(paper.Layers->GetImage(0)->TileCount(), 0);
    EXPECT_EQ(paper.Layers->GetImage(0)->GetPixel(92, 50), 0xFFFFFFu);
    // No tile in the layer or its working copy: the thumbnail (42 x 46) is all there is.
    EXPECT_EQ(paper.Layers->GetUsedBytes(), 42 * 46 * 4);
    EXPECT_EQ(paper.GetMemoryUsage(), 90 * 100 * 4 + 4 * 4 * 4 + 42 * 46 * 4);
    // Growing again brings no pixel back.
    ASSERT_TRUE(paper.ChangeCanvasSize(100, 100, 0));
    EXPECT_EQ(paper.Layers->GetImage(0)->GetPixel(96, 50), 0xFFFFFFu);
}

// Dabs that paint straight into the working image past the right and bottom edges
// leave no tile beyond the canvas, in the layer or its working image.
TEST(PaperCanvas, StrokesPastTheEdgeStoreNothingBeyondTheCanvas) {
    for (const uint8_t kind : {bkWatercolor, bkEraser, bkBlur}) {
        TPaper paper;
        ASSERT_TRUE(paper.NewCanvas("NONAME", 100, 100));
        paper.Layers->FillRect(0, 0, 0, 100, 100, 0x204060);
        TStroke brush;
        brush.SetKind(kind);
        brush.SetWidth(12);
        brush.SetEffect(50);
        brush.SetColor(0xC08040);
        ASSERT_TRUE(paper.BeginStroke(brush, 90, 20, 1.0f));
        for (int i = 0; i <= 20; ++i)
            paper.StrokeTo(brush, nullptr, 97, 20.0f + 4.0f * float(i), 1.0f);
        for (int i = 0; i <= 20; ++i)
            paper.StrokeTo(brush, nullptr, 97.0f - 4.0f * float(i), 97, 1.0f);
        paper.EndStroke(brush, nullptr);
        for (const TBlockImage* image :
             {paper.Layers->GetImage(0), paper.Layers->GetWorkImage(0)}) {
            EXPECT_EQ(image->TileCount(), 4) << int(kind);
            EXPECT_EQ(image->GetPixel(110, 50), image->BackColor) << int(kind);
        }
        const int64_t tiles = 4 * 2 * int64_t(TileBytes); // the layer and its working copy
        EXPECT_EQ(paper.Layers->GetUsedBytes(), tiles + 47 * 46 * 4) << int(kind);
    }
}

TEST(PaperCanvas, MemoryFigureCountsEveryPart) {
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 480, 320));
    paper.ViewCanvas.SetSize(100, 50);
    ASSERT_TRUE(paper.Layers->AddLayer(ModeMultiply));
    paper.Layers->GetImage(1)->FillRect(0, 0, 100, 100, 0xFF000000);
    paper.Layers->PushUndo(1);
    const int64_t layers = paper.Layers->GetUsedBytes() + paper.Layers->GetUndoBytes();
    EXPECT_GT(paper.Layers->GetUndoBytes(), 0);
    EXPECT_EQ(paper.GetMemoryUsage(), 480 * 320 * 4 + 100 * 50 * 4 + layers);
}
