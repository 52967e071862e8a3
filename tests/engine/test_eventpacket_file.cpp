/*
 * Exercises the binary event record both as raw bytes and as a TEventPacket. Hand-built streams go
 * through ValidateEvents and LoadAndValidate, while recorded packets are exported, imported again
 * and compared. Codes are two bytes, low byte first; a record ends with an end mark, and a
 * protected export interleaves 16 lock markers that belong to the stream but are not counted as
 * events. Packets are filled first and then closed with AddEndMark, because validation and export
 * refuse a stream without that mark. Refused imports and exports are expected to leave the packet
 * and any existing file as they were.
 */
#include "engine/EventPacket.h"
#include "engine/Stroke.h"

#include "FormatTrio.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

using namespace velmora;
using namespace velmora::test;
namespace fs = std::filesystem;

namespace {

// Gives the codes 0x0300 to 0x030F for i from 0 to 15, stored low byte first. A marker is just
// these two bytes, with no operands.
Bytes Marker(int i) {
    return {uint8_t(i), 0x03};
}

// These three building blocks are 6, 3 and 2 bytes long; the expected lengths in the table below
// are sums of them.
const Bytes NewCanvas = {0x00, 0x02, 10, 0, 10, 0};
const Bytes Undo = {0x10, 0x01, 0};
const Bytes End = {0xFF, 0xFF};

// A stroke event of kind 0 whose count says n, followed by `held` points.
Bytes Stroke(int n, int held) {
    // The fixed part takes 27 bytes and each point 6, with the point count stored at offset 25,
    // low byte first. Passing n and held separately allows a count that lies: Stroke(3, 2) is 39
    // bytes long while its count calls for 45.
    Bytes b(27 + 6 * size_t(held), 0);
    b[25] = uint8_t(n);
    b[26] = uint8_t(n >> 8);
    return b;
}

// The markers in order, each before an undo event.
Bytes AllMarkers(int skip = -1, int twice = -1) {
    // The full set is 16 pairs of 5 bytes, 80 in all. The default -1 matches no index, so nothing
    // is left out or repeated. Skipping one marker leaves 75 bytes, and the caller can then place
    // that marker elsewhere.
    Bytes b;
    for (int i = 0; i < 16; ++i) {
        if (i == skip) continue;
        b = Cat({b, Marker(i), Undo});
        if (i == twice) b = Cat({b, Marker(i), Undo});
    }
    return b;
}

class EventFiles : public TempFolder {};

// A record of `events` events before its end mark: a new canvas, then undos.
TEventPacket& Fill(TEventPacket& p, int events) {
    // No end mark is written here, so callers can test the open record or chain AddEndMark, which
    // raises EventCount by one: 47 events become 48.
    p.RecordNewCanvas(10, 10);
    for (int i = 1; i < events; ++i) p.RecordUndo(i % 24);
    return p;
}

// Indexes (1-based, counting events only) of the events a marker stands
// before, and the markers in file order.
void FindMarkers(const Bytes& file, std::vector<int>& before, std::vector<int>& order) {
    // Results come back through the two vectors because ASSERT_EQ needs a function returning void.
    // A failed assertion leaves only this helper, so the caller goes on with the partly filled
    // lists.
    size_t pos = 0;
    int event = 0;
    bool marked = false;
    while (pos + 2 <= file.size()) {
        // The low byte comes first, so the bytes 05 03 read as 0x0305.
        const uint16_t code = uint16_t(file[pos] | file[pos + 1] << 8);
        if (IsLockMarker(code)) {
            order.push_back(code);
            marked = true;
            pos += 2;
            continue;
        }
        int32_t size;
        ASSERT_EQ(MeasureEvent(file.data() + pos, int64_t(file.size() - pos), size),
                  TEventFit::Complete);
        // The end mark is measured and numbered like other events, so a marker standing right
        // before it is reported too.
        ++event;
        // The flag is cleared after one event, so two markers in a row add two entries to order
        // but only one to before.
        if (marked) before.push_back(event);
        marked = false;
        pos += size_t(size);
    }
}

// Plain event files, written by the export.
struct EventFormatBase {
    using Thing = TEventPacket;
    static constexpr const char* Ending = ".vmk";
    static constexpr std::size_t MagicSize = 2; // the first event's code
    static constexpr std::size_t Tail = 0;
    static constexpr int Fixtures = 2;
    // Index 1 is a long run of small events; index 0 mixes events of variable length with negative
    // coordinates and offsets. Both get their end mark last, since the export refuses a record
    // without one.
    static void Make(int i, TEventPacket& p) {
        if (i == 1) {
            Fill(p, 50).AddEndMark();
            return;
        }
        TStroke pen;
        pen.SetWidth(1.5f);
        p.RecordNewCanvas(320, 240);
        p.BeginStroke(pen, 1, 2, 0.5f);
        p.AddStrokePoint(3, 4, 1);
        p.EndStroke();
        const TPoint pts[] = {{1, 1}, {-5, 9}, {7, 7}};
        p.RecordFillPolygon(0, pts, 3, 1, 2, 3);
        p.RecordOffsetLayer(0, -3, -1);
        // Leaves a nonzero read position in the source packet, so the 0 expected in ExpectReadBack
        // cannot simply be this value carried over.
        p.Stream.ReadPos = 5;
        p.AddEndMark();
    }
    static bool Write(TEventPacket& p, const std::string& path) {
        return p.ExportFile(path, false) == TExportStatus::Exported;
    }
    static void ExpectReadBack(const TEventPacket& written, const TEventPacket& read) {
        EXPECT_EQ(Content(read), Content(written));
        EXPECT_EQ(read.EventCount, written.EventCount);
        EXPECT_FALSE(read.IsLocked());
        EXPECT_TRUE(read.EndMarkHeld());
        EXPECT_EQ(read.Stream.ReadPos, 0);
    }
    // Gives the packet two events of its own and no end mark, a state that differs from both
    // fixtures, so a change to it shows up.
    static void Prime(TEventPacket& p) {
        p.RecordNewCanvas(5, 5);
        p.RecordUndo(1);
    }
    // Bundles content, count, lock state, end mark and read position into one value, so two
    // snapshots can be compared with a single ==.
    static auto State(const TEventPacket& p) {
        return std::make_tuple(Content(p), p.EventCount, p.IsLocked(), p.EndMarkHeld(),
                               p.Stream.ReadPos);
    }
};

// Read back through the file import.
struct EventFileFormat : EventFormatBase {
    static bool Read(const std::string& path, TEventPacket& p) {
        bool locked;
        return p.ImportFile(path, locked);
    }
};

// Read back as a stream from memory, validated there.
struct EventStreamFormat : EventFormatBase {
    static bool Read(const std::string& path, TEventPacket& p) {
        TMyMemory source(0);
        bool locked;
        // The && stops at a failed file load, so an unreadable file and a rejected stream both
        // count as a failed read.
        return source.LoadFromFile(path) && p.LoadAndValidate(source, locked);
    }
};

} // namespace

// Both instantiations run the same FormatTrio tests on files from the same export; only the way
// back in differs.
INSTANTIATE_TYPED_TEST_SUITE_P(EventFile, FormatTrio, EventFileFormat);
INSTANTIATE_TYPED_TEST_SUITE_P(EventStream, FormatTrio, EventStreamFormat);

TEST(EventValidation, TableOfStreams) {
    // The length covers markers and the end mark; the count includes the end mark but no markers.
    // Both are 0 for an invalid stream.
    struct Case {
        const char* name;
        Bytes stream;
        TValidation result;
        int length;
        int count;
    };
    // The first event must be a new canvas, though a marker may precede it, and markers must be
    // all 16 different ones or none. Reading stops at the first end mark, so later bytes don't
    // count. For "16 markers anywhere" the length is 2 + 6 + 2 + 3 + 75 + 2 = 90, and the count is
    // 1 + 1 + 15 + 1 = 18.
    const Case cases[] = {
        {"empty", {}, TValidation::Invalid, 0, 0},
        {"one byte", {0x00}, TValidation::Invalid, 0, 0},
        {"only the end mark", End, TValidation::Invalid, 0, 0},
        {"no end mark", NewCanvas, TValidation::Invalid, 0, 0},
        {"half an end mark", Cat({NewCanvas, {0xFF}}), TValidation::Invalid, 0, 0},
        {"new canvas cut", {0x00, 0x02, 10, 0, 10}, TValidation::Invalid, 0, 0},
        {"plain", Cat({NewCanvas, Undo, End}), TValidation::Plain, 11, 3},
        {"stroke first", Cat({Stroke(1, 1), NewCanvas, End}), TValidation::Invalid, 0, 0},
        {"stroke", Cat({NewCanvas, Stroke(2, 2), End}), TValidation::Plain, 47, 3},
        {"stroke count past the file", Cat({NewCanvas, Stroke(3, 2), End}), TValidation::Invalid, 0,
         0},
        {"stroke cut in its fixed part", Cat({NewCanvas, Bytes(20, 0)}), TValidation::Invalid, 0,
         0},
        {"polygon cut after its fixed part", Cat({NewCanvas, {0x29, 0x01, 0, 3, 0}}),
         TValidation::Invalid, 0, 0},
        {"polygon cut in its fixed part", Cat({NewCanvas, {0x30, 0x01, 0, 1, 2, 3}}),
         TValidation::Invalid, 0, 0},
        {"polygon", Cat({NewCanvas, {0x29, 0x01, 0, 1, 0, 5, 0, 6, 0}, End}), TValidation::Plain,
         17, 3},
        {"unknown code", Cat({NewCanvas, {0x16, 0x01}, End}), TValidation::Invalid, 0, 0},
        {"marker above the range", Cat({NewCanvas, {0x10, 0x03}, End}), TValidation::Invalid, 0, 0},
        {"marker then new canvas", Cat({Marker(0), NewCanvas, AllMarkers(0), End}),
         TValidation::Locked, 85, 17},
        {"15 markers, one twice", Cat({NewCanvas, AllMarkers(7, 3), Undo, End}),
         TValidation::Invalid, 0, 0},
        {"one marker", Cat({NewCanvas, Marker(0), Undo, End}), TValidation::Invalid, 0, 0},
        {"16 markers anywhere", Cat({Marker(9), NewCanvas, Marker(3), Undo, AllMarkers(9), End}),
         TValidation::Locked, 90, 18},
        {"marker before the end mark", Cat({NewCanvas, AllMarkers(15), Marker(15), End}),
         TValidation::Locked, 85, 17},
        {"two markers in a row", Cat({NewCanvas, AllMarkers(5), Marker(5), Marker(6), Undo, End}),
         TValidation::Invalid, 0, 0},
        {"two markers before the first event",
         Cat({Marker(0), Marker(1), NewCanvas, AllMarkers(), End}), TValidation::Invalid, 0, 0},
        {"bytes after the end mark", Cat({NewCanvas, End, Undo, {1}}), TValidation::Plain, 8, 2},
        {"markers after the end mark", Cat({NewCanvas, End, AllMarkers()}), TValidation::Plain, 8,
         2},
    };
    for (const auto& c : cases) {
        // an exactly sized buffer, so the sanitizer sees any read past it
        std::unique_ptr<uint8_t[]> exact(new uint8_t[c.stream.size() + 0]);
        std::copy(c.stream.begin(), c.stream.end(), exact.get());
        // Starting at -1 proves that an invalid stream has its outputs set to 0 rather than left
        // alone.
        int32_t length = -1, count = -1;
        EXPECT_EQ(ValidateEvents(exact.get(), int64_t(c.stream.size()), length, count), c.result)
            << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(count, c.count) << c.name;

        // The packet holds one event beforehand, so a refused load can be checked to have kept the
        // old content and count.
        TEventPacket p;
        p.RecordNewCanvas(1, 2);
        const Bytes before = Content(p);
        TMyMemory source(int32_t(c.stream.size()) + 1);
        source.WriteBuf(c.stream.data(), int32_t(c.stream.size()));
        // Starts as true so that plain and invalid streams must clear it.
        bool locked = true;
        const bool ok = p.LoadAndValidate(source, locked);
        EXPECT_EQ(ok, c.result != TValidation::Invalid) << c.name;
        EXPECT_EQ(locked, c.result == TValidation::Locked) << c.name;
        if (ok) {
            // Only the validated part is taken over: with bytes after the end mark, 8 of the 12
            // bytes are kept.
            EXPECT_EQ(Content(p), Bytes(c.stream.begin(), c.stream.begin() + c.length)) << c.name;
            EXPECT_EQ(p.EventCount, c.count) << c.name;
            EXPECT_EQ(p.Stream.ReadPos, 0) << c.name;
            EXPECT_TRUE(p.EndMarkHeld()) << c.name;
        } else {
            EXPECT_EQ(Content(p), before) << c.name;
            EXPECT_EQ(p.EventCount, 1) << c.name;
        }
    }
}

TEST(EventValidation, StartsAtTheSourceReadPosition) {
    TMyMemory source(64);
    source.WriteBuf("junk", 4);
    const Bytes s = Cat({NewCanvas, End});
    source.WriteBuf(s.data(), int32_t(s.size()));
    // Skips the 4 junk bytes. Loading must start here and leave the source's position at 4
    // afterwards.
    source.ReadPos = 4;
    TEventPacket p;
    bool locked;
    ASSERT_TRUE(p.LoadAndValidate(source, locked));
    EXPECT_EQ(Content(p), s);
    EXPECT_EQ(source.ReadPos, 4);

    // the packet's own stream as the source
    ASSERT_TRUE(p.LoadAndValidate(p.Stream, locked));
    EXPECT_EQ(Content(p), s);
}

TEST_F(EventFiles, ImportRefusesMissingFilesAndFolders) {
    for (const std::string& path : {Dir.string(), Path("missing.vmk")}) {
        TEventPacket p;
        p.RecordNewCanvas(5, 5);
        bool locked = true;
        EXPECT_FALSE(p.ImportFile(path, locked)) << path;
        EXPECT_FALSE(locked);
        // The 6 bytes are the new canvas event recorded above, so the failed import kept the
        // packet's record.
        EXPECT_EQ(p.Stream.Size, 6) << path;
    }
}

TEST_F(EventFiles, ProtectedExportPlacesMarkersEveryKEvents) {
    TEventPacket p;
    // 47 events and the end mark make 48, giving a spacing of 48 div 18 = 2. Markers therefore
    // stand before events 2, 4 and so on up to 32.
    Fill(p, 47).AddEndMark();
    ASSERT_EQ(p.EventCount, 48);
    const Bytes record = Content(p);
    const std::string path = Path("locked.vmk");
    const TRandomSource none = [] { return 0u; };
    ASSERT_EQ(p.ExportFile(path, true, none), TExportStatus::Exported);
    // The markers go into the file only; the packet in memory keeps its plain record.
    EXPECT_EQ(Content(p), record);

    std::vector<int> before, order;
    const Bytes file = Read(path);
    FindMarkers(file, before, order);
    std::vector<int> expected, inOrder;
    for (int i = 1; i <= 16; ++i) expected.push_back(2 * i);
    for (int i = 0; i < 16; ++i) inOrder.push_back(0x300 + i);
    EXPECT_EQ(before, expected);
    EXPECT_EQ(order, inOrder) << "no swaps when every draw is 0";
    // Sixteen markers of two bytes add 32 bytes.
    EXPECT_EQ(file.size(), record.size() + 32);

    TEventPacket q;
    bool locked = false;
    ASSERT_TRUE(q.ImportFile(path, locked));
    EXPECT_TRUE(locked);
    EXPECT_TRUE(q.IsLocked());
    EXPECT_EQ(q.EventCount, 48);
    Bytes stripped;
    const Bytes imported = Content(q);
    for (size_t pos = 0; pos < imported.size();) {
        // The preset 2 is the step over a marker; for an event MeasureEvent replaces it with the
        // real size, and those bytes are kept.
        int32_t size = 2;
        if (!IsLockMarker(uint16_t(imported[pos] | imported[pos + 1] << 8))) {
            MeasureEvent(imported.data() + pos, int64_t(imported.size() - pos), size);
            stripped.insert(stripped.end(), imported.begin() + long(pos),
                            imported.begin() + long(pos) + size);
        }
        pos += size_t(size);
    }
    EXPECT_EQ(stripped, record) << "the same events as the plain record";
    // a locked record is not exported again, plainly or protected
    EXPECT_EQ(q.ExportFile(Path("again.vmk"), false), TExportStatus::Locked);
    EXPECT_EQ(q.ExportFile(Path("again.vmk"), true), TExportStatus::Locked);
    EXPECT_FALSE(fs::exists(Path("again.vmk")));
}

TEST_F(EventFiles, ProtectedExportShufflesTheMarkers) {
    TEventPacket p;
    Fill(p, 100).AddEndMark();
    std::mt19937 engine(1);
    // The engine is captured by reference, so the second export continues the number sequence and
    // gets different draws. The fixed seed keeps the outcome the same in each run.
    const TRandomSource draw = [&] { return uint32_t(engine()); };
    std::vector<int> orders[2];
    for (auto& order : orders) {
        const std::string path = Path("shuffled.vmk");
        ASSERT_EQ(p.ExportFile(path, true, draw), TExportStatus::Exported);
        std::vector<int> before;
        FindMarkers(Read(path), before, order);
        std::vector<int> expected;
        for (int i = 1; i <= 16; ++i) expected.push_back(5 * i); // k = 101 div 18
        EXPECT_EQ(before, expected);
        // Sorting removes the shuffle, showing that the order changed but the set 0x0300 to 0x030F
        // stayed complete.
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < 16; ++i) EXPECT_EQ(sorted[size_t(i)], 0x300 + i);
    }
    EXPECT_NE(orders[0], orders[1]);
    // the default source seeds from the clock
    EXPECT_EQ(p.ExportFile(Path("clock.vmk"), true), TExportStatus::Exported);
    bool locked;
    TEventPacket q;
    EXPECT_TRUE(q.ImportFile(Path("clock.vmk"), locked));
    EXPECT_TRUE(locked);
}

TEST_F(EventFiles, ShortRecordIsRefusedBeforeAnyFileWork) {
    TEventPacket p;
    // With its end mark this record has 47 events, one fewer than the 48 that the protected export
    // accepts above. The limit concerns protection only: the plain export of the same record
    // succeeds.
    Fill(p, 46).AddEndMark();
    const std::string path = Path("short.vmk");
    EXPECT_EQ(p.ExportFile(path, true), TExportStatus::TooShortToProtect);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(p.ExportFile(path, false), TExportStatus::Exported);
}

TEST_F(EventFiles, BadStreamsAreNotExported) {
    TEventPacket p;
    Fill(p, 50);
    // A file already stands at the target path, so the last check can show that refused exports
    // did not touch it.
    const std::string path = Write("out.vmk", {1, 2, 3});
    EXPECT_EQ(p.ExportFile(path, false), TExportStatus::BadStream) << "no end mark";
    // Follow the unknown code with an end mark, so the second refusal can no longer be due to a
    // missing one.
    p.Stream.WriteWord(0x0116);
    p.AddEndMark();
    EXPECT_EQ(p.ExportFile(path, false), TExportStatus::BadStream) << "unknown code";
    EXPECT_EQ(Read(path), (Bytes{1, 2, 3}));
}

TEST(EventValidation, DamagedStreamsNeverReadPastTheirEnd) {
    TEventPacket p;
    TStroke pen;
    // The record mixes fixed-size events with strokes and polygons, whose stored counts decide
    // their length. A damaged count can thus claim more points than the buffer holds.
    p.RecordNewCanvas(64, 64);
    p.BeginStroke(pen, 1, 2, 0.5f);
    for (int i = 0; i < 5; ++i) p.AddStrokePoint(float(i), 3, 1);
    p.EndStroke();
    const TPoint pts[] = {{1, 1}, {-5, 9}, {7, 7}};
    p.RecordErasePolygon(0, pts, 3);
    p.RecordFillPolygon(0, pts, 3, 1, 2, 3);
    p.RecordFillRect(0, 1, 2, 3, 4, 5, 6, 7);
    p.AddEndMark();
    const Bytes good = Content(p);
    std::mt19937 engine(7);
    for (int round = 0; round < 3000; ++round) {
        Bytes b = good;
        const int flips = 1 + int(engine() % 4);
        for (int i = 0; i < flips; ++i) b[engine() % b.size()] = uint8_t(engine());
        // Cuts the stream to a random length from 0 up to its full size; the + 1 keeps the uncut
        // length possible. Cutting comes after the damage, so the index modulo above is not taken
        // of an empty stream.
        b.resize(engine() % (b.size() + 1));
        // The buffer has exactly the cut size, so a read beyond the stream leaves the allocation,
        // where a sanitizer can report it.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[b.size()]);
        std::copy(b.begin(), b.end(), exact.get());
        int32_t length, count;
        const TValidation v = ValidateEvents(exact.get(), int64_t(b.size()), length, count);
        // Damage may still leave a valid stream, so no verdict is expected. Accepted streams must
        // agree with CountEvents, which walks just the validated length and has to find the same
        // count and finish on the end mark.
        if (v != TValidation::Invalid) {
            EXPECT_LE(size_t(length), b.size());
            bool endMark;
            int32_t walked;
            EXPECT_EQ(CountEvents(exact.get(), length, endMark, walked), count);
            EXPECT_TRUE(endMark);
            EXPECT_EQ(walked, length);
        }
    }
}
