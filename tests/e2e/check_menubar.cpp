// Looks for the main window's menu bar in a screenshot: a light band of text
// near the top of the window whose dark ink forms one group per menu, above
// the uniform MDI area.
//   velmora_check_menubar SHOT.png X Y WIDTH HEIGHT MENUS
// X .. HEIGHT: the window as the window manager reports it (its top may be off
// by the frame). Exit 0 when a band with at least MENUS groups is found.
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int LightBar = 200; // the bar's background is at least this light
constexpr int DarkInk = 110;  // text is at most this light
constexpr int MenuGap = 6;    // columns without ink between two menus

int Lightness(QRgb p) {
    return qGray(p);
}

struct TBand {
    int Top = 0, Bottom = 0, Groups = 0;
};

// Groups of ink columns in rows [top, bottom) of the window's columns.
int CountGroups(const QImage& shot, int x0, int x1, int top, int bottom) {
    int groups = 0, gap = MenuGap;
    for (int x = x0; x < x1; ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y) ink = Lightness(shot.pixel(x, y)) <= DarkInk;
        if (ink) {
            if (gap >= MenuGap) ++groups;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return groups;
}

// A row of the bar: mostly light, with some dark ink.
bool BarRow(const QImage& shot, int x0, int x1, int y, bool& hasInk) {
    int light = 0, ink = 0;
    for (int x = x0; x < x1; ++x) {
        const int l = Lightness(shot.pixel(x, y));
        light += l >= LightBar;
        ink += l <= DarkInk;
    }
    hasInk = ink > 0;
    return light * 10 >= (x1 - x0) * 8;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s SHOT.png X Y WIDTH HEIGHT MENUS\n", argv[0]);
        return 2;
    }
    const QImage shot =
        QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int w = std::atoi(argv[4]), h = std::atoi(argv[5]), menus = std::atoi(argv[6]);
    const int x0 = std::max(0, x), x1 = std::min(shot.width(), x + w);
    const int yEnd = std::min(shot.height(), y + h);
    if (x1 - x0 < 100 || yEnd - y < 100) {
        std::fprintf(stderr, "window %dx%d+%d+%d is not on the %dx%d screen\n", w, h, x, y,
                     shot.width(), shot.height());
        return 1;
    }
    // Bands of consecutive bar rows with ink, from a little above the reported
    // top down to a little below it.
    std::vector<TBand> bands;
    int start = -1;
    for (int row = std::max(0, y - 60); row <= std::min(yEnd, y + 80); ++row) {
        bool ink = false;
        const bool bar = row < yEnd && BarRow(shot, x0, x1, row, ink);
        if (bar && ink && start < 0) start = row;
        if ((!bar || !ink) && start >= 0) {
            bands.push_back({start, row, CountGroups(shot, x0, x1, start, row)});
            start = -1;
        }
    }
    for (const TBand& b : bands) {
        std::printf("text band rows %d..%d: %d groups\n", b.Top, b.Bottom - 1, b.Groups);
        if (b.Groups < menus || b.Bottom - b.Top > 30) continue;
        // Below the bar: the MDI area, one colour over its middle.
        const int cx = (x0 + x1) / 2, cy = (b.Bottom + yEnd) / 2;
        const QRgb area = shot.pixel(cx, cy);
        int same = 0, seen = 0;
        for (int dy = -20; dy <= 20; dy += 4)
            for (int dx = -100; dx <= 100; dx += 10, ++seen)
                same += shot.pixel(cx + dx, cy + dy) == area;
        std::printf("MDI area colour %06x, %d of %d samples alike\n", area & 0xFFFFFF, same, seen);
        if (same * 10 >= seen * 9 && qGray(area) < LightBar) return 0;
    }
    std::fprintf(stderr, "no menu bar with %d menus found\n", menus);
    return 1;
}
