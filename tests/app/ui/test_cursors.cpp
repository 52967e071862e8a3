/*
 * Checks which cursor a slot number yields and how a cursor file found in a list of folders
 * replaces the drawing cursor. The file is assembled byte by byte in memory, so a test can choose
 * its hot spot and colour or damage it at a known offset. Hot spots tell the cursors apart: the
 * built-in drawing cursor has (15, 15), and the files use other points. Files are written to a
 * temporary folder.
 */
#include "app/ui/Cursors.h"

#include "TestSupport.h"
#include "app/core/Folders.h"

#include <QImage>
#include <QPixmap>

using namespace velmora;

namespace {

// Writes the low byte first and drops everything above 16 bits, so 0x1234 becomes 34 12. Put32
// relies on that cut when it passes its whole value for the low half.
void Put16(test::Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(test::Bytes& b, uint32_t v) {
    Put16(b, v);
    Put16(b, v >> 16);
}

// A 32 x 32 cursor file with a 32-bit image of one colour and its hot spot.
test::Bytes CursorFile(uint16_t hx, uint16_t hy, uint32_t bgra) {
    constexpr uint32_t Side = 32;
    // Header, colour pixels and mask: 40 + 4096 + 128 = 4264 bytes. A mask row holds 32 bits,
    // which is 4 bytes.
    const uint32_t imageBytes = 40 + Side * Side * 4 + Side * 4;
    test::Bytes b;
    Put16(b, 0);
    Put16(b, 2);
    Put16(b, 1);
    b.push_back(Side);
    b.push_back(Side);
    b.push_back(0);
    b.push_back(0);
    Put16(b, hx);
    Put16(b, hy);
    Put32(b, imageBytes);
    // The image starts after the 6-byte file header and one 16-byte directory entry.
    Put32(b, 22);
    Put32(b, 40); // BITMAPINFOHEADER
    Put32(b, Side);
    // The height in a cursor's image header counts the colour rows and the mask rows together.
    Put32(b, Side * 2);
    Put16(b, 1);
    Put16(b, 32);
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    // With a single colour the bottom-up row order of the format makes no difference.
    for (uint32_t i = 0; i < Side * Side; ++i) Put32(b, bgra);
    b.resize(b.size() + Side * 4, 0); // AND mask: all shown
    return b;
}

class Cursors : public test::TempFolder {};

} // namespace

TEST_F(Cursors, OwnAndPlatformSlots) {
    TCursors cursors;
    struct Own {
        int Slot;
        QPoint Hot;
    } own[] = {{CursorPlus, {12, 12}},
               {CursorMinus, {12, 12}},
               {CursorSpoit, {2, 30}},
               {CursorPoint2, {15, 15}}};
    for (const Own& c : own) {
        const QCursor cursor = cursors.Cursor(c.Slot);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << c.Slot;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << c.Slot;
        EXPECT_EQ(cursor.hotSpot(), c.Hot) << c.Slot;
        // The hot spot sits on the artwork's ink or just beside it.
        EXPECT_GT(qAlpha(cursor.pixmap().toImage().pixel(c.Hot)), 0) << c.Slot;
    }
    EXPECT_EQ(cursors.Cursor(CursorHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(cursors.Cursor(CursorSizeAll).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(cursors.Cursor(CursorCross).shape(), Qt::CrossCursor);
    EXPECT_EQ(cursors.Cursor(CursorDefault).shape(), Qt::ArrowCursor);
    // A slot number without a cursor of its own falls back to the arrow.
    EXPECT_EQ(cursors.Cursor(9).shape(), Qt::ArrowCursor);
}

TEST_F(Cursors, CursorFileReplacesTheDrawingCursor) {
    std::filesystem::create_directories(Dir / "program");
    std::filesystem::create_directories(Dir / "data");
    Write("data/" + std::string(CursorFileName), CursorFile(4, 9, 0xFF0000FFu));
    TCursors cursors;
    // The program folder exists but is still empty, so the search has to go on to the data folder.
    EXPECT_TRUE(cursors.LoadCursorFile({Path("program"), Path("data")}));
    const QCursor c = cursors.Cursor(CursorPoint2);
    EXPECT_EQ(c.hotSpot(), QPoint(4, 9));
    EXPECT_EQ(c.pixmap().toImage().pixel(10, 10), 0xFF0000FFu);
    // The program folder goes first.
    Write("program/" + std::string(CursorFileName), CursorFile(1, 2, 0xFF00FF00u));
    TCursors again;
    EXPECT_TRUE(again.LoadCursorFile({Path("program"), Path("data")}));
    EXPECT_EQ(again.Cursor(CursorPoint2).hotSpot(), QPoint(1, 2));
}

TEST_F(Cursors, BrokenCursorFilesAreIgnored) {
    test::Bytes cut = CursorFile(1, 1, 0xFFFFFFFFu);
    // The directory entry still promises 4264 bytes from offset 22, but only 78 are left.
    cut.resize(100);
    test::Bytes badImage = CursorFile(1, 1, 0xFFFFFFFFu);
    // The image header begins at 22, and the bit count lies 14 bytes into it, after three 32-bit
    // fields and one 16-bit field.
    badImage[22 + 14] = 7; // bit count 7
    for (const test::Bytes& bytes : {test::Bytes{1, 2, 3}, cut, badImage, test::Bytes{}}) {
        Write(CursorFileName, bytes);
        TCursors cursors;
        EXPECT_FALSE(cursors.LoadCursorFile({"", Dir.string()}));
        // The built-in hot spot must remain. The damaged files made by CursorFile carry (1, 1), so
        // a partly applied file would be noticed.
        EXPECT_EQ(cursors.Cursor(CursorPoint2).hotSpot(), QPoint(15, 15));
    }
    TCursors none;
    EXPECT_FALSE(none.LoadCursorFile({Path("missing")}));
}
