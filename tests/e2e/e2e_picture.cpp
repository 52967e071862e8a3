// Pictures for the end-to-end checks, through the engine and screenshots:
//   velmora_e2e_picture new FILE.vmi WIDTH HEIGHT
//     a white document with its new-canvas event.
//   velmora_e2e_picture find FILE.vmi SHOT.png
//     prints "X Y", where the document's composite shows unscaled in the
//     screenshot, framed by the margin colour; exit 1 when it shows nowhere.
//   velmora_e2e_picture blank WIDTH HEIGHT SHOT.png
//     the same for a new document of that size.
//   velmora_e2e_picture stroke FILE.vmi X Y X0 Y0 X1 Y1
//     the composite, shown at screen point (X, Y), differs from its paper
//     along the drag from screen point (X0, Y0) towards (X1, Y1) and nowhere
//     far from it.
//   velmora_e2e_picture shows SHOT.png X Y WIDTH HEIGHT
//     at least half the rectangle lies on the screen, showing more than one
//     colour.
//   velmora_e2e_picture replay FILE.vmi
//     the document's event section, replayed into a new document, gives the
//     composite of its layers, and holds a stroke.
#include "engine/EventPacket.h"
#include "engine/Paper.h"
#include "engine/Stroke.h"

#include <QImage>
#include <QString>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace velmora;

namespace {

constexpr uint32_t Margin = 0x606060; // beside the picture in a document window
constexpr int32_t NearStroke = 14;    // farther from the drag than this: paper

uint32_t Rgb(uint32_t pixel) {
    return pixel & 0xFFFFFF;
}

int Fail(const char* what, const std::string& subject) {
    std::fprintf(stderr, "%s: %s\n", subject.c_str(), what);
    return 1;
}

bool Load(const std::string& path, TPaper& paper, TEventPacket& record) {
    if (paper.LoadFromFile(path, record) != TDocLoadStatus::Loaded) return false;
    paper.Recomposite();
    return true;
}

QImage Shot(const std::string& path) {
    return QImage(QString::fromLocal8Bit(path.c_str())).convertToFormat(QImage::Format_RGB32);
}

// Whether the composite shows at (x, y) of the shot with the margin around it.
bool ShowsAt(const TTC& picture, const QImage& shot, int x, int y) {
    const int w = picture.Width, h = picture.Height;
    for (int i = -1; i <= w; ++i)
        if (Rgb(shot.pixel(x + i, y - 1)) != Margin || Rgb(shot.pixel(x + i, y + h)) != Margin)
            return false;
    for (int j = 0; j < h; ++j) {
        if (Rgb(shot.pixel(x - 1, y + j)) != Margin || Rgb(shot.pixel(x + w, y + j)) != Margin)
            return false;
        const QRgb* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y + j)) + x;
        for (int i = 0; i < w; ++i)
            if (Rgb(row[i]) != Rgb(picture.GetPixel(i, j))) return false;
    }
    return true;
}

int New(const std::string& path, int w, int h) {
    TPaper paper;
    TEventPacket record;
    if (!paper.NewCanvas("NONAME", w, h) || !record.RecordNewCanvas(w, h))
        return Fail("size refused", path);
    return paper.SaveToFile(path, record) == TDocSaveStatus::Saved ? 0 : Fail("not written", path);
}

// Prints where the picture shows in the shot.
int Find(const TTC& picture, const std::string& shotPath) {
    const QImage shot = Shot(shotPath);
    if (shot.isNull()) return Fail("not a picture", shotPath);
    for (int y = 1; y + picture.Height < shot.height(); ++y)
        for (int x = 1; x + picture.Width < shot.width(); ++x)
            if (ShowsAt(picture, shot, x, y)) {
                std::printf("%d %d\n", x, y);
                return 0;
            }
    return Fail("the picture shows nowhere", shotPath);
}

int Find(const std::string& path, const std::string& shotPath) {
    TPaper paper;
    TEventPacket record;
    if (!Load(path, paper, record)) return Fail("not a document", path);
    return Find(paper.Composite, shotPath);
}

int FindNew(int w, int h, const std::string& shotPath) {
    TPaper paper;
    if (!paper.NewCanvas("NONAME", w, h)) return Fail("size refused", shotPath);
    paper.Recomposite();
    return Find(paper.Composite, shotPath);
}

// Distance from (x, y) to the segment.
double FromSegment(double x, double y, double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((x - x0) * dx + (y - y0) * dy) / length2 : 0;
    t = std::fmax(0, std::fmin(1, t));
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

int Stroke(const std::string& path, int x, int y, int sx0, int sy0, int sx1, int sy1) {
    TPaper paper;
    TEventPacket record;
    if (!Load(path, paper, record)) return Fail("not a document", path);
    const uint32_t paperColour = Rgb(paper.Layers->GetPaperColor());
    const TTC& picture = paper.Composite;
    const double x0 = sx0 - x, y0 = sy0 - y, x1 = sx1 - x, y1 = sy1 - y;
    // Along the drag every few pixels, a painted pixel close by; the last
    // part may stay bare, where the pen's smoothing trails and the pressure
    // falls to the release.
    int missing = 0;
    for (int k = 1; k <= 7; ++k) {
        const int cx = int(std::lround(x0 + (x1 - x0) * k / 10));
        const int cy = int(std::lround(y0 + (y1 - y0) * k / 10));
        bool painted = false;
        for (int j = -3; j <= 3 && !painted; ++j)
            for (int i = -3; i <= 3 && !painted; ++i)
                painted = Rgb(picture.GetPixel(cx + i, cy + j)) != paperColour;
        if (!painted) {
            std::fprintf(stderr, "no stroke near canvas point %d,%d\n", cx, cy);
            ++missing;
        }
    }
    int stray = 0;
    for (int j = 0; j < picture.Height; ++j)
        for (int i = 0; i < picture.Width; ++i)
            if (FromSegment(i, j, x0, y0, x1, y1) > NearStroke &&
                Rgb(picture.GetPixel(i, j)) != paperColour)
                ++stray;
    if (stray > 0) std::fprintf(stderr, "%d pixels painted away from the drag\n", stray);
    return missing == 0 && stray == 0 ? 0 : 1;
}

int Shows(const std::string& path, int x, int y, int w, int h) {
    const QImage shot = Shot(path);
    if (shot.isNull()) return Fail("not a picture", path);
    // The window manager may report a reparented window a frame off: what of
    // the rectangle lies on the screen, at least half of it.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, shot.width()), y1 = std::min(y + h, shot.height());
    if (w < 1 || h < 1 || x1 <= x0 || y1 <= y0 ||
        int64_t(x1 - x0) * (y1 - y0) * 2 < int64_t(w) * h) {
        std::fprintf(stderr, "%dx%d+%d+%d is not on the %dx%d screen\n", w, h, x, y, shot.width(),
                     shot.height());
        return 1;
    }
    const QRgb first = Rgb(shot.pixel(x0, y0));
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
            if (Rgb(shot.pixel(i, j)) != first) return 0;
    std::fprintf(stderr, "%dx%d+%d+%d is one colour\n", w, h, x, y);
    return 1;
}

int Replay(const std::string& path) {
    TPaper saved;
    TEventPacket record;
    if (!Load(path, saved, record)) return Fail("not a document", path);
    TPaper replayed;
    TStroke brush;
    record.Stream.Rewind();
    int strokes = 0, events = 0;
    for (int calls = 0; record.Stream.ReadPos < record.Stream.Size; ++calls) {
        if (calls > 10000000) return Fail("the replay does not end", path);
        bool refresh = false;
        uint16_t code = 0xFFFE;
        const bool more = replayed.ReplayStep(record, brush, nullptr, refresh, code);
        if (code != 0xFFFE && code != EndMark) {
            ++events;
            strokes += IsStrokeCode(code);
        }
        if (refresh) replayed.Recomposite();
        if (!more) break;
    }
    if (record.Stream.ReadPos != record.Stream.Size) return Fail("the replay stopped early", path);
    std::printf("%d events, %d strokes\n", events, strokes);
    if (strokes == 0) return Fail("the record holds no stroke", path);
    if (!replayed.HasCanvas()) return Fail("the replay made no canvas", path);
    replayed.Recomposite();
    const TTC& a = saved.Composite;
    const TTC& b = replayed.Composite;
    if (a.Width != b.Width || a.Height != b.Height) return Fail("the sizes differ", path);
    int differ = 0;
    for (int j = 0; j < a.Height; ++j)
        for (int i = 0; i < a.Width; ++i) differ += Rgb(a.GetPixel(i, j)) != Rgb(b.GetPixel(i, j));
    if (differ == 0) return 0;
    std::fprintf(stderr, "%s: %d pixels of the replay differ from the layers\n", path.c_str(),
                 differ);
    return 1;
}

int Usage() {
    std::fprintf(stderr, "usage: velmora_e2e_picture new|find|blank|stroke|shows|replay ...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const auto n = [argv](int i) { return std::atoi(argv[i]); };
    if (command == "new" && argc == 5) return New(argv[2], n(3), n(4));
    if (command == "find" && argc == 4) return Find(argv[2], argv[3]);
    if (command == "blank" && argc == 5) return FindNew(n(2), n(3), argv[4]);
    if (command == "stroke" && argc == 9)
        return Stroke(argv[2], n(3), n(4), n(5), n(6), n(7), n(8));
    if (command == "shows" && argc == 7) return Shows(argv[2], n(3), n(4), n(5), n(6));
    if (command == "replay" && argc == 3) return Replay(argv[2]);
    return Usage();
}
