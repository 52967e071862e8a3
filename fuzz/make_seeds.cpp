// Writes the fuzz targets' seed corpora: small valid files and frame scripts.
//   fuzz_make_seeds OUTDIR   makes OUTDIR/<target>/<seed> for every target.
#include "TransportScript.h"
#include "engine/EventPacket.h"
#include "engine/ImageFiles.h"
#include "engine/Paper.h"
#include "engine/Stroke.h"
#include "net/FrameBuilder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;

// When the path cannot be opened the stream is already in a failed state, the write does nothing
// and the result is false.
bool WriteBytes(const fs::path& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// Low byte first, whatever the machine's own order: 0x1234 becomes 34 12.
void Put16(TBytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Put32(TBytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// An uncompressed BMP of width x |height| at bpp bits, with a grey palette up to 8 bits;
// a negative height stores the rows top-down.
TBytes MakeBMP(int32_t width, int32_t height, uint16_t bpp) {
    // Four bytes per entry: 8 bytes at 1 bit, 64 at 4 bits, 1024 at 8 bits, and no palette above
    // that.
    const uint32_t paletteSize = bpp <= 8 ? (1u << bpp) * 4 : 0;
    // Rows are padded to whole 32-bit units. Five pixels at 24 bits are 120 bits, (120 + 31) / 32
    // = 4 units, so 16 bytes; at 1 bit they still take 4 bytes.
    const uint32_t stride = ((uint32_t(width) * bpp + 31) / 32) * 4;
    const uint32_t rows = uint32_t(height < 0 ? -height : height);
    // The pixels follow the 14-byte file header, the 40-byte info header and the palette, so at 8
    // bits they start at 54 + 1024 = 1078.
    const uint32_t offset = 54 + paletteSize;
    TBytes b{'B', 'M'};
    Put32(b, offset + stride * rows);
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, uint32_t(width));
    // The cast keeps the sign in two's complement: -3 is stored as 0xFFFFFFFD, which marks the
    // rows as top-down.
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, bpp);
    Put32(b, 0);
    Put32(b, stride * rows);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    for (uint32_t i = 0; i < paletteSize / 4; ++i) {
        // Spreads the entries evenly from 0 to 255: steps of 255 at 1 bit, 17 at 4 bits and 1 at 8
        // bits. The smallest palette has two entries, so the divisor is never zero.
        const auto grey = uint8_t(i * 255 / ((paletteSize / 4) - 1));
        b.insert(b.end(), {grey, grey, grey, 0});
    }
    // Runs over stride bytes, not pixels, so the padding is filled too and the length agrees with
    // the sizes in the header.
    for (uint32_t y = 0; y < rows; ++y)
        for (uint32_t x = 0; x < stride; ++x) b.push_back(uint8_t(x * 37 + y * 11));
    return b;
}

// Alpha is OR-ed in at full, so a pixel stays opaque even where x * 40 passes 255, as at x = 16 in
// the 17-wide picture.
TTC MakePicture(int32_t width, int32_t height) {
    TTC raster(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            raster.SetPixel(x, y,
                            0xFF000000u | uint32_t(x * 40) << 16 | uint32_t(y * 30) << 8 |
                                uint32_t((x ^ y) * 20));
    return raster;
}

bool ImageSeeds(const fs::path& bmpDir, const fs::path& jpegDir) {
    bool ok = true;
    const struct {
        int32_t w, h;
        uint16_t bpp;
    } bmps[] = {{5, 3, 1}, {5, 3, 4}, {5, 3, 8}, {5, 3, 16}, {5, 3, 24}, {5, -3, 24}, {4, 2, 32}};
    // The &= does not short-circuit, so the remaining seeds are still written after one fails. The
    // suffix keeps the two 24-bit files apart.
    for (const auto& s : bmps)
        ok &= WriteBytes(bmpDir / ("bmp" + std::to_string(s.bpp) + (s.h < 0 ? "-topdown" : "")),
                         MakeBMP(s.w, s.h, s.bpp));
    ok &= MakePicture(6, 4).SaveToBMP((bmpDir / "saved24").string());
    ok &= WriteJPEGFile(MakePicture(8, 8), (jpegDir / "q75-8x8").string(), 75);
    ok &= WriteJPEGFile(MakePicture(17, 9), (jpegDir / "q20-17x9").string(), 20);
    return ok;
}

TStroke MakeBrush(uint8_t kind, int32_t layer, float width) {
    TStroke stroke;
    stroke.SetKind(kind);
    stroke.SetLayer(layer);
    stroke.SetColor(0x3060C0u + kind * 0x101010u);
    stroke.SetWidth(width);
    stroke.SetEffect(50);
    stroke.SetMin(20);
    return stroke;
}

// One event of every kind on a 64 x 48 canvas, strokes of every brush kind included.
void RecordEveryEvent(TEventPacket& p) {
    // The order matters: the canvas comes first, and a layer is added before any event names it.
    // The strokes below use layers 0 to 2, hence the two added layers.
    p.RecordNewCanvas(64, 48);
    p.RecordPaperColor(250, 240, 230);
    p.RecordAddLayer(1);
    p.RecordAddLayer(2);
    for (uint8_t kind = 0; kind < BrushKindCount; ++kind) {
        const TStroke brush = MakeBrush(kind, kind % 3, 3.0f + kind * 2);
        p.BeginStroke(brush, 5, 5 + kind * 8, 0.2f);
        // With i from 1 to 4, x runs through 17, 29, 41 and 53, inside the 64-pixel width.
        for (int i = 1; i <= 4; ++i) p.AddStrokePoint(5 + i * 12.0f, 5 + kind * 8 + i, 0.2f * i);
        p.EndStroke();
    }
    p.RecordLine(MakeBrush(bkPen, 1, 2), 1, 40, 60, 2);
    p.RecordSelectLayer(1);
    p.RecordLayerVisible(2, false);
    p.RecordLayerOpacity(1, 128);
    p.RecordLayerMode(2, 0);
    p.RecordSoloVisible(0);
    p.RecordUndo(0);
    p.RecordFlipLayerVertical(0);
    p.RecordFlipLayerHorizontal(1);
    p.RecordRotateLayer180(0);
    p.RecordNegateLayer(1);
    p.RecordClearLayer(2);
    p.RecordFillLayer(2, 10, 20, 30);
    p.RecordOffsetLayer(0, 3, -2);
    p.RecordEraseRect(0, 2, 2, 10, 8);
    p.RecordFillRect(1, 4, 4, 9, 7, 200, 100, 50);
    const TPoint triangle[] = {{3, 3}, {30, 8}, {12, 40}};
    p.RecordErasePolygon(0, triangle, 3);
    p.RecordFillPolygon(1, triangle, 3, 90, 80, 70);
    p.RecordDuplicateLayer(1);
    // Layer 3 is there only because of the duplicate just before; the merge and the delete that
    // follow bring the count down again, so moving these lines changes which layers the later
    // events can name.
    p.RecordMoveLayer(3, 0);
    p.RecordMergeDown(1);
    p.RecordDeleteLayer(2);
    p.RecordMergeVisible();
    p.RecordLayerUndoReset(0);
    p.RecordCanvasSize(70, 50, 4);
    p.RecordResolution(60, 40);
    p.RecordRotateCanvasRight();
    p.RecordRotateCanvasLeft();
    p.RecordFlipVisibleVertical();
    p.RecordFlipVisibleHorizontal();
    p.RecordRotateVisible180();
    p.RecordNegateVisible();
    p.RecordUndoReset();
    // Enough events for a protected export.
    for (int i = 0; i < 8; ++i) p.RecordSelectLayer(i % 2);
}

// A fixed shuffle for the protected export, so the seeds are the same every time.
uint32_t NextSeedRandom(uint32_t& state) {
    // Unsigned arithmetic wraps modulo 2^32, which is part of the generator. Its low bits repeat
    // after short cycles, so the lowest eight are dropped from the result.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

bool EventSeeds(const fs::path& dir) {
    bool ok = true;
    {
        TEventPacket p;
        p.RecordNewCanvas(16, 16);
        // The end mark goes in before the export; if it cannot be added, the file is not written
        // and the seed counts as failed.
        ok &= p.AddEndMark() &&
              p.ExportFile((dir / "new-canvas").string(), false) == TExportStatus::Exported;
    }
    TEventPacket p;
    RecordEveryEvent(p);
    ok &= p.AddEndMark();
    ok &= p.ExportFile((dir / "every-event").string(), false) == TExportStatus::Exported;
    uint32_t state = 12345;
    // The same packet is exported again, now protected. The state is captured by reference, so
    // each call continues the sequence instead of repeating its first number.
    ok &= p.ExportFile((dir / "every-event-protected").string(), true,
                       [&state] { return NextSeedRandom(state); }) == TExportStatus::Exported;
    return ok;
}

// Documents: the every-event recording replayed and saved with its record, and a
// one-layer 1 x 1 document.
bool DocumentSeeds(const fs::path& dir) {
    bool ok = true;
    {
        TEventPacket record;
        RecordEveryEvent(record);
        ok &= record.AddEndMark();
        // Replay reads from the stream's current position, so it is first set back to the start.
        record.Stream.Rewind();
        TPaper paper;
        TStroke brush;
        bool refresh = false;
        uint16_t code = 0;
        // The body is empty because ReplayStep does the work and returns false when the replay is
        // over. Nothing is displayed here, so refresh is not acted on.
        while (paper.ReplayStep(record, brush, nullptr, refresh, code)) {
        }
        // The end mark served the replay only. It has to go before the save, since fuzz_document
        // aborts on a loaded record that still holds one.
        ok &= record.DropEndMark();
        ok &= paper.SaveToFile((dir / "every-event.vmi").string(), record) == TDocSaveStatus::Saved;
    }
    TPaper tiny;
    TEventPacket record;
    // The record opens with the same 1 x 1 canvas that the document gets, so the two agree.
    record.RecordNewCanvas(1, 1);
    ok &= tiny.NewCanvas("NONAME", 1, 1);
    ok &= tiny.SaveToFile((dir / "tiny.vmi").string(), record) == TDocSaveStatus::Saved;
    return ok;
}

// Writes hoRead's arguments in the order the host target reads them. That target takes the count
// modulo 8192, so longer bytes would be cut short and their rest run as operations.
void HostRead(TBytes& script, uint8_t peer, const TBytes& bytes) {
    script.push_back(hoRead);
    script.push_back(peer);
    PutScriptWord(script, uint32_t(bytes.size()));
    script.insert(script.end(), bytes.begin(), bytes.end());
}

// As HostRead but without a peer byte, since a member has only its host connection; the same limit
// of 8191 bytes applies.
void MemberRead(TBytes& script, const TBytes& bytes) {
    script.push_back(moRead);
    PutScriptWord(script, uint32_t(bytes.size()));
    script.insert(script.end(), bytes.begin(), bytes.end());
}

bool TransportSeeds(const fs::path& hostDir, const fs::path& memberDir) {
    const TBytes data{1, 1, 16, 0, 16, 0, 0xFF, 0xFF};
    const TBytes chat{'h', 'e', 'l', 'l', 'o'};
    bool ok = true;

    // Two members join and log in; one is admitted and sends data and chat, the other refused.
    TBytes host{hoConnect, hoConnect};
    HostRead(host, 0, MakeFrame(nfLogin, 1, 0, LoginPayload("alice", "secret")));
    HostRead(host, 1, MakeFrame(nfLogin, 2, 0, LoginPayload("bob", "wrong")));
    // The admit bytes are 3, which admits member 1, and 4, which refuses member 2. The 0 after
    // hoAck leaves join busy off.
    host.insert(host.end(), {hoAdmit, 1 | 1 << 1, hoAdmit, 0 | 2 << 1, hoAck, 0});
    TBytes frames = MakeFrame(nfData, 1, -1, data);
    const TBytes chatFrame = MakeFrame(nfChat, 1, -1, chat);
    // Both frames go into a single read, so the transport has to find the boundary between them
    // itself.
    frames.insert(frames.end(), chatFrame.begin(), chatFrame.end());
    HostRead(host, 0, frames);
    // Drains, then gives peer 0 a budget of 2 * 64 = 128 bytes. The timer's argument is the word
    // appended next: 2000 steps of 16 ms, or 32 seconds.
    host.insert(host.end(), {hoDrain, hoWritable, 0, 2, hoTimer});
    PutScriptWord(host, 2000);
    // The count 3 is stored as 3, 0; the 1 after the letters sends them as data. Peer 0 then
    // disconnects.
    host.insert(host.end(), {hoSend, 3, 0, 'a', 'b', 'c', 1, hoFlush, hoDisconnect, 0});
    ok &= WriteBytes(hostDir / "join-login-data", host);
    // A frame that lies about its sender.
    TBytes liar{hoConnect};
    // The connection has not logged in, yet its frame names member 3 as the sender.
    HostRead(liar, 0, MakeFrame(nfData, 3, -1, data));
    ok &= WriteBytes(hostDir / "wrong-sender", liar);

    // The member gets its welcome, the member list, data and chat.
    TBytes member;
    MemberRead(member, MakeFrame(nfWelcome, 0, 1, IntPayload(1)));
    // The list keeps its full fixed size, zero-filled; only the first character of entries 0 and 1
    // is set.
    TBytes list(size_t(MemberListSize), 0);
    list[0] = 'h';
    list[MemberListEntrySize] = 'm';
    MemberRead(member, MakeFrame(nfMemberList, 0, -1, list));
    MemberRead(member, MakeFrame(nfData, 2, -1, data));
    MemberRead(member, MakeFrame(nfChat, 0, -1, chat));
    MemberRead(member, MakeFrame(nfKeepAlive, 0, -1, IntPayload(0)));
    // Sends "hi" as chat, since the byte after it has bit 0 clear, then allows 64 bytes. The timer
    // word that follows, 3000, moves the clock by 48 seconds.
    member.insert(member.end(), {moDrain, moSend, 2, 0, 'h', 'i', 0, moWritable, 1, moTimer});
    PutScriptWord(member, 3000);
    // Closing comes last because the member target stops reading there; the 1 picks the host's
    // disconnect over a socket error.
    member.insert(member.end(), {moFlush, moClose, 1});
    ok &= WriteBytes(memberDir / "welcome-list-data", member);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    // A wrong call exits with 2, a failure to create or write with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const char* targets[] = {"fuzz_bmp",      "fuzz_jpeg",           "fuzz_events",
                             "fuzz_document", "fuzz_transport_host", "fuzz_transport_member"};
    std::error_code error;
    for (const char* t : targets) fs::create_directories(root / t, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", root.c_str(), error.message().c_str());
        return 1;
    }
    // The && stops at the first group that fails, so later groups are then not written, unlike the
    // seeds inside a group.
    const bool ok = ImageSeeds(root / "fuzz_bmp", root / "fuzz_jpeg") &&
                    EventSeeds(root / "fuzz_events") && DocumentSeeds(root / "fuzz_document") &&
                    TransportSeeds(root / "fuzz_transport_host", root / "fuzz_transport_member");
    if (!ok) {
        std::fprintf(stderr, "could not write every seed under %s\n", root.c_str());
        return 1;
    }
    return 0;
}
