// Strokes of every kind over random stacks of 1, 2 and 24 layers: what each refresh
// shows, the commit, the layer's thumbnail and the preview, against the compositing rule
// and whole reductions, also while the layers below change with the stroke open.
#include "engine/Paper.h"
#include "engine/Pascal.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

// The compositing rule in plain arithmetic over the layers' images, the layer at
// stroking read from work.
uint32_t RulePixel(const TPaper& paper, int32_t x, int32_t y, int32_t stroking,
                   const TBlockImage& work) {
    const TLayerMng& m = *paper.Layers;
    const uint32_t p = m.GetPaperColor();
    uint32_t d[3] = {p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF};
    for (int32_t i = 0; i <= m.GetLastIndex(); ++i) {
        const uint32_t o = m.GetOpacity(i);
        if (!m.GetVisible(i) || o == 0) continue;
        const uint32_t s = (i == stroking ? work : m.GetLayer(i)->Image).GetPixel(x, y);
        for (int c = 0; c < 3; ++c) {
            const uint32_t sc = s >> (16 - 8 * c) & 0xFF;
            const uint32_t part = o == 255 ? sc : o * sc / 255;
            switch (m.GetMode(i)) {
            case ModeMultiply:
                d[c] = d[c] * (o == 255 ? sc : 255 - (o * (255 - sc)) / 255) / 255;
                break;
            case ModeAdd:
                d[c] = std::min<uint32_t>(255, d[c] + part);
                break;
            default:
                d[c] = d[c] > part ? d[c] - part : 0;
                break;
            }
        }
    }
    return 0xFF000000u | d[0] << 16 | d[1] << 8 | d[2];
}

// Pixels of the canvas rectangle (right and bottom exclusive) where the composite breaks
// the rule.
int32_t Mismatches(const TPaper& paper, int32_t stroking, int32_t left, int32_t top, int32_t right,
                   int32_t bottom) {
    const TBlockImage& work = *paper.Layers->GetWorkCache().FindImage(stroking);
    int32_t bad = 0;
    for (int32_t y = std::max(top, 0); y < std::min(bottom, paper.GetHeight()); ++y)
        for (int32_t x = std::max(left, 0); x < std::min(right, paper.GetWidth()); ++x)
            bad += paper.Composite.GetPixel(x, y) != RulePixel(paper, x, y, stroking, work);
    return bad;
}

// Tiles of the picture that lie wholly beyond its width or height.
int32_t TilesBeyondTheCanvas(const TBlockImage& image) {
    int32_t count = 0;
    for (int32_t ty = 0; ty < image.GridRows(); ++ty)
        for (int32_t tx = 0; tx < image.GridColumns(); ++tx)
            if ((tx * TileSize >= image.GetWidth() || ty * TileSize >= image.GetHeight()) &&
                image.GetTile(tx, ty) != nullptr)
                ++count;
    return count;
}

bool CanvasEqual(const TBlockImage& a, const TBlockImage& b) {
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// Layers of random modes, opacities and eyes whose tiles are missing, noise, one colour
// or the neutral colour; thumbnails and preview made current.
void RandomStack(TPaper& paper, std::mt19937& rng, int32_t count) {
    TLayerMng& m = *paper.Layers;
    m.SetPaperColor(rng() & 0xFFFFFF);
    m.GetLayer(0)->SetMode(uint8_t(rng() % 3));
    for (int32_t i = 1; i < count; ++i) ASSERT_TRUE(m.AddLayer(uint8_t(rng() % 3)));
    const uint8_t opacities[] = {255, 255, 255, 128, 77, 1, 254, 0};
    for (int32_t i = 0; i < count; ++i) {
        m.SetOpacity(i, opacities[rng() % std::size(opacities)]);
        m.SetVisible(i, rng() % 6 == 0 ? 0 : 1);
        TBlockImage& image = *m.GetImage(i);
        for (int32_t ty = 0; ty < image.GridRows(); ++ty) {
            for (int32_t tx = 0; tx < image.GridColumns(); ++tx) {
                const uint32_t kind = rng() % 4, colour = rng() & 0xFFFFFF;
                if (kind == 0) continue;
                for (int32_t y = ty * TileSize;
                     y < std::min((ty + 1) * TileSize, paper.GetHeight()); ++y)
                    for (int32_t x = tx * TileSize;
                         x < std::min((tx + 1) * TileSize, paper.GetWidth()); ++x)
                        image.SetPixel(x, y,
                                       kind == 1 ? rng() & 0xFFFFFF
                                                 : (kind == 2 ? colour : image.BackColor));
            }
        }
        m.GetLayer(i)->UpdateThumbnail();
    }
    ASSERT_TRUE(m.ResetWorkImages(m.GetActiveIndex()));
    paper.PreviewImage.SetSize(43, 37);
    paper.Recomposite();
    paper.UpdateThumbnail();
}

// A change to what lies below the layer: an eye, an opacity, a mode, the paper, a fill
// or an undo of a lower layer.
void ChangeBelow(TPaper& paper, std::mt19937& rng, int32_t layer) {
    TLayerMng& m = *paper.Layers;
    const auto below = int32_t(rng() % uint32_t(layer));
    switch (rng() % 6) {
    case 0:
        m.SetVisible(below, m.GetVisible(below) ? 0 : 1);
        break;
    case 1:
        m.SetOpacity(below, uint8_t(rng()));
        break;
    case 2:
        m.SetMode(below, uint8_t((m.GetMode(below) + 1) % 3));
        break;
    case 3:
        m.SetPaperColor(rng() & 0xFFFFFF);
        break;
    case 4:
        paper.FillRect(below, int32_t(rng() % 150) - 20, int32_t(rng() % 130) - 20, 70, 50,
                       rng() & 0xFFFFFF);
        break;
    default:
        if (m.CanUndo(below))
            m.Undo(below);
        else
            paper.EraseRect(below, 10, 10, 90, 60);
        break;
    }
}

struct TStrokeCase {
    int32_t Layers;
    int32_t Width, Height;
};

} // namespace

TEST(PaperRefresh, StrokesOverRandomStacksShowAndCommitTheRule) {
    std::mt19937 rng(1234);
    const TStrokeCase cases[] = {{1, 150, 130}, {2, 129, 65}, {24, 150, 130}};
    for (const TStrokeCase& c : cases) {
        for (int round = 0; round < 12; ++round) {
            TPaper paper;
            ASSERT_TRUE(paper.NewCanvas("NONAME", c.Width, c.Height));
            RandomStack(paper, rng, c.Layers);
            const int32_t choices[] = {0, c.Layers / 2, c.Layers - 1};
            const int32_t layer = choices[rng() % 3];
            TStroke brush;
            brush.SetKind(uint8_t(rng() % BrushKindCount));
            brush.SetLayer(layer);
            brush.SetColor(rng() & 0xFFFFFF);
            brush.SetWidth(float(1 + rng() % 30) + 0.3f);
            brush.SetMin(30);
            brush.SetEffect(60);
            brush.SetEnv(40);
            brush.SetSpeed(20);
            brush.SetIfSize(1);
            brush.SetIfTransparency(1);
            brush.SetIfEdge(rng() % 2);
            const std::string name = "layers " + std::to_string(c.Layers) + " round " +
                                     std::to_string(round) + " kind " + std::to_string(brush.Kind) +
                                     " layer " + std::to_string(layer);
            TBlockImage before(c.Width, c.Height);
            paper.Layers->GetImage(layer)->CloneTo(before);

            // A path that wanders over the canvas and past its edges.
            float x = float(rng() % uint32_t(c.Width)), y = float(rng() % uint32_t(c.Height));
            ASSERT_TRUE(paper.BeginStroke(brush, x, y, 0.5f)) << name;
            for (int i = 0; i < 40; ++i) {
                x = std::clamp(x + float(int(rng() % 41) - 20) * 0.7f, -25.0f, c.Width + 25.0f);
                y = std::clamp(y + float(int(rng() % 41) - 20) * 0.7f, -25.0f, c.Height + 25.0f);
                if (layer > 0 && rng() % 8 == 0) ChangeBelow(paper, rng, layer);
                paper.StrokeTo(brush, nullptr, x, y, float(rng() % 1000) / 1000.0f);
                int32_t l, t, r, b;
                brush.GetSegmentRect(l, t, r, b);
                ASSERT_EQ(Mismatches(paper, layer, l, t, r, b), 0) << name << " point " << i;
                // The kept part never holds more than one canvas of cells.
                ASSERT_LE(int64_t(paper.GetBelow().CellCount()) * TileSize * TileSize,
                          int64_t(c.Width + TileSize) * (c.Height + TileSize));
            }
            TBlockImage work(c.Width, c.Height);
            paper.Layers->GetWorkCache().FindImage(layer)->CloneTo(work);
            const TRect box = paper.EndStroke(brush, nullptr);
            EXPECT_EQ(paper.GetBelow().GetLayer(), -1) << name;

            // The commit: the working image over the box, on the canvas only.
            TBlockImage want(c.Width, c.Height);
            before.CloneTo(want);
            work.CopyRectTo(want, box.X, box.Y, box.W, box.H, box.X, box.Y);
            const TLayer& committed = *paper.Layers->GetLayer(layer);
            EXPECT_TRUE(CanvasEqual(committed.Image, want)) << name;
            EXPECT_EQ(TilesBeyondTheCanvas(committed.Image), 0) << name;
            EXPECT_EQ(TilesBeyondTheCanvas(*paper.Layers->GetWorkCache().FindImage(layer)), 0)
                << name;
            EXPECT_TRUE(
                CanvasEqual(*paper.Layers->GetWorkCache().FindImage(layer), committed.Image))
                << name;

            // Thumbnail and preview recomputed over their touched cells only.
            TTC thumbnail(committed.Thumbnail.Width, committed.Thumbnail.Height);
            committed.Image.ShrinkTo(thumbnail);
            EXPECT_EQ(committed.Thumbnail.Bits, thumbnail.Bits) << name;
            TTC preview(paper.PreviewImage.Width, paper.PreviewImage.Height);
            paper.Composite.ShrinkTo(preview);
            EXPECT_EQ(paper.PreviewImage.Bits, preview.Bits) << name;

            // The undo puts the pre-stroke pixels back.
            paper.Layers->Undo(layer);
            EXPECT_TRUE(CanvasEqual(paper.Layers->GetLayer(layer)->Image, before)) << name;
        }
    }
}

// In a network document a member's stroke on a lower layer ends while the own stroke is
// open: its commit changes what lies below, and the own refreshes follow it.
TEST(PaperRefresh, ACommitBelowAnOpenStrokeIsShown) {
    std::mt19937 rng(99);
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 150, 130));
    RandomStack(paper, rng, 4);
    paper.SetNetState(nsNetworking);
    paper.Layers->GetWorkCache().SetSlotCount(4);
    TStroke own, member;
    own.SetKind(bkPen);
    own.SetLayer(3);
    own.SetWidth(12);
    own.SetColor(0x102030);
    member.SetKind(bkWatercolor);
    member.SetLayer(1);
    member.SetWidth(20);
    member.SetColor(0xE0C0A0);
    ASSERT_TRUE(paper.BeginStroke(own, 20, 60, 0.8f));
    ASSERT_TRUE(paper.BeginStroke(member, 10, 50, 0.8f));
    for (int i = 0; i < 30; ++i) {
        // Each refresh shows the other member's layer without its open stroke.
        paper.StrokeTo(own, nullptr, 20.0f + 4.0f * float(i), 60, 0.8f);
        int32_t l, t, r, b;
        own.GetSegmentRect(l, t, r, b);
        ASSERT_EQ(Mismatches(paper, 3, l, t, r, b), 0) << "point " << i;
        if (i < 15) paper.StrokeTo(member, nullptr, 10.0f + 6.0f * float(i), 55, 0.9f);
        if (i == 15) paper.EndStroke(member, nullptr);
    }
    paper.EndStroke(own, nullptr);
    EXPECT_EQ(paper.GetBelow().GetLayer(), -1);
}

// Rectangle fills and erases, polygon fills, strokes and undos in random order: after
// each, every layer's thumbnail and the preview equal whole reductions, though only the
// cells each change touched were recomputed.
TEST(PaperRefresh, ThumbnailsAndPreviewFollowEveryEdit) {
    std::mt19937 rng(77);
    TPaper paper;
    ASSERT_TRUE(paper.NewCanvas("NONAME", 211, 157));
    RandomStack(paper, rng, 3);
    TLayerMng& m = *paper.Layers;
    for (int step = 0; step < 60; ++step) {
        const auto layer = int32_t(rng() % 3);
        const int32_t x = int32_t(rng() % 260) - 30, y = int32_t(rng() % 200) - 30;
        const int32_t w = int32_t(rng() % 90), h = int32_t(rng() % 70);
        TRect shown{};
        switch (rng() % 5) {
        case 0:
            shown = paper.FillRect(layer, x, y, w, h, rng() & 0xFFFFFF);
            break;
        case 1:
            shown = paper.EraseRect(layer, x, y, w, h);
            break;
        case 2: {
            const TPoint points[] = {{x, y}, {x + w, y + 5}, {x + w / 2, y + h}};
            int32_t bx, by, bw, bh;
            GetPointsBounds(points, 3, bx, by, bw, bh);
            m.PushUndoRect(layer, bx, by, bw, bh);
            m.FillPolygon(layer, *paper.Selection, points, 3, rng() & 0xFFFFFF);
            shown = {bx, by, bw, bh};
            break;
        }
        case 3: {
            TStroke brush;
            brush.SetKind(uint8_t(rng() % BrushKindCount));
            brush.SetLayer(layer);
            brush.SetWidth(float(2 + rng() % 20));
            brush.SetColor(rng() & 0xFFFFFF);
            paper.BeginStroke(brush, float(x), float(y), 0.7f);
            for (int i = 1; i <= 12; ++i)
                paper.StrokeTo(brush, nullptr, float(x + i * w / 12), float(y + i * h / 12), 0.9f);
            shown = paper.EndStroke(brush, nullptr);
            break;
        }
        default:
            shown = m.Undo(layer);
            break;
        }
        paper.RecompositeRect(shown.X, shown.Y, shown.W, shown.H);
        paper.UpdateThumbnailRect(shown.X, shown.Y, shown.W, shown.H);
        for (int32_t i = 0; i < 3; ++i) {
            const TLayer& l = *m.GetLayer(i);
            TTC whole(l.Thumbnail.Width, l.Thumbnail.Height);
            l.Image.ShrinkTo(whole);
            ASSERT_EQ(l.Thumbnail.Bits, whole.Bits) << "step " << step << " layer " << i;
        }
        TTC preview(paper.PreviewImage.Width, paper.PreviewImage.Height);
        paper.Composite.ShrinkTo(preview);
        ASSERT_EQ(paper.PreviewImage.Bits, preview.Bits) << "step " << step;
    }
}
