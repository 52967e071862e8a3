// Event files: validation of streams from outside, import, plain and
// protected export.
#include "engine/EventPacket.h"

#include "engine/LittleEndian.h"
#include <array>
#include <chrono>
#include <random>
#include <utility>

namespace velmora {

namespace {

// One bit per marker: sixteen markers give 0xFFFF, the value that a complete set must reach in
// ValidateEvents.
constexpr uint32_t AllMarkers = (1u << LockMarkerCount) - 1;
// Events per marker of a protected export: EventCount div MarkerSpacing.
constexpr int32_t MarkerSpacing = 18;
constexpr int32_t ShuffleSwaps = 65536;

// The engine lives inside the returned closure, so each call advances it. The high half of the
// clock count is folded into the 32-bit seed.
TRandomSource ClockRandom() {
    auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    return [engine = std::mt19937(static_cast<uint32_t>(seed ^ (seed >> 32)))]() mutable {
        return static_cast<uint32_t>(engine());
    };
}

} // namespace

// Walks the stream once, gathering markers as bits in seen. length and count are set only on
// success and stay 0 for an invalid stream.
TValidation ValidateEvents(const uint8_t* data, int64_t avail, int32_t& length, int32_t& count) {
    length = 0;
    count = 0;
    uint32_t seen = 0;
    bool first = true;
    int64_t pos = 0;
    int32_t events = 0;
    bool afterMarker = false;
    for (;;) {
        // A code takes two bytes; running out here means that no end mark was met.
        if (avail - pos < 2) return TValidation::Invalid;
        const uint16_t code = GetU16(data + pos);
        if (IsLockMarker(code)) {
            // A replay stops at a marker after a marker, so such a stream
            // could never be replayed to its end.
            if (afterMarker) return TValidation::Invalid;
            afterMarker = true;
            // The bits record which markers occurred, not their order, so the shuffled order of a
            // protected export is accepted.
            seen |= 1u << (code - LockMarker);
            pos += 2;
            continue;
        }
        afterMarker = false;
        int32_t size;
        if (MeasureEvent(data + pos, avail - pos, size) != TEventFit::Complete)
            return TValidation::Invalid;
        // An end mark on its own fails here too, so an empty stream is never valid.
        if (first && code != evNewCanvas) return TValidation::Invalid;
        first = false;
        pos += size;
        ++events;
        if (code == EndMark) break;
    }
    // With fifteen different markers one bit stays clear, and the stream is refused just as one
    // with a single marker is.
    if (seen != 0 && seen != AllMarkers) return TValidation::Invalid;
    if (pos > INT32_MAX) return TValidation::Invalid;
    length = static_cast<int32_t>(pos);
    count = events;
    return seen ? TValidation::Locked : TValidation::Plain;
}

bool TEventPacket::LoadAndValidate(const TMyMemory& source, bool& locked) {
    locked = false;
    if (source.ReadPos < 0 || source.ReadPos > source.Size) return false;
    int32_t length, count;
    const TValidation result =
        ValidateEvents(source.GetReadPtr(), source.GetRemaining(), length, count);
    if (result == TValidation::Invalid) return false;
    // Built aside, so that a source that is this packet's own stream stays
    // readable until the copy is done.
    TMyMemory taken(InitialCapacity);
    // Only the bytes through the end mark are copied; whatever follows it in source is left out.
    taken.WriteBuf(source.GetReadPtr(), length);
    Stream = std::move(taken);
    EventCount = count;
    StrokeOpen = false;
    PointCount = 0;
    // A validated stream ends with the end mark, so MayRecord refuses new events until DropEndMark
    // removes it.
    FEndMarkHeld = true;
    FLocked = result == TValidation::Locked;
    locked = FLocked;
    return true;
}

bool TEventPacket::ImportFile(const std::string& path, bool& locked) {
    locked = false;
    TMyMemory file(65536);
    if (!file.LoadFromFile(path, MaxEventFileBytes)) return false;
    // LoadAndValidate starts at the read position, so that must be the first byte.
    file.Rewind();
    return LoadAndValidate(file, locked);
}

TExportStatus TEventPacket::ExportFile(const std::string& path, bool protect,
                                       const TRandomSource& random) {
    // Everything is checked before the file is touched.
    if (FLocked) return TExportStatus::Locked;
    const uint8_t* data = Stream.GetData();
    const int32_t size = Stream.Size;
    int32_t events = 0;
    int32_t end = 0;
    for (;;) {
        if (size - end < 2) return TExportStatus::BadStream;
        const uint16_t code = GetU16(data + end);
        // Catches markers in the bytes themselves, even when FLocked is not set.
        if (IsLockMarker(code)) return TExportStatus::Locked;
        int32_t n;
        if (MeasureEvent(data + end, size - end, n) != TEventFit::Complete)
            return TExportStatus::BadStream;
        end += n;
        ++events;
        if (code == EndMark) break;
    }
    if (protect && events < MinProtectedEvents) return TExportStatus::TooShortToProtect;

    std::array<uint16_t, LockMarkerCount> markers{};
    int32_t spacing = 0;
    if (protect) {
        for (int32_t i = 0; i < LockMarkerCount; ++i) markers[size_t(i)] = uint16_t(LockMarker + i);
        const TRandomSource draw = random ? random : ClockRandom();
        for (int32_t i = 0; i < ShuffleSwaps; ++i) {
            // The count is 16, so the remainder is the low four bits of the draw and every index
            // is equally likely. Equal indices swap nothing.
            const uint32_t a = draw() % LockMarkerCount;
            const uint32_t b = draw() % LockMarkerCount;
            std::swap(markers[a], markers[b]);
        }
        // Sixteen times this spacing stays below the event count, so all markers find a place.
        // With 48 events it is 48 / 18 = 2, and markers go before events 2, 4 and so on up to 32.
        spacing = events / MarkerSpacing;
    }

    TMyFile file;
    if (!file.OpenWriteSafe(path)) return TExportStatus::WriteFailed;
    int32_t written = 0;
    int32_t countdown = spacing;
    for (int32_t pos = 0; pos < end;) {
        int32_t n;
        // The result needs no check, since the first walk found each event up to end complete.
        MeasureEvent(data + pos, end - pos, n);
        // The spacing is at least 2 here, so the first event comes before any marker and no two
        // markers are adjacent. After the sixteenth, written stops further ones.
        if (protect && --countdown == 0 && written < LockMarkerCount) {
            uint8_t bytes[2];
            PutU16(bytes, markers[size_t(written++)]);
            if (file.Write(bytes, 2) != 2) return TExportStatus::WriteFailed;
            countdown = spacing;
        }
        if (file.Write(data + pos, n) != n) return TExportStatus::WriteFailed;
        pos += n;
    }
    // Commit comes last, so a failed write returns before the new file can replace an old one.
    if (file.WriteFailed() || !file.Commit()) return TExportStatus::WriteFailed;
    return TExportStatus::Exported;
}

} // namespace velmora
