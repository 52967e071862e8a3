/*
 * Checks that TEventBoundary finds the starts of events in a byte stream that arrives in pieces.
 * The expected offsets come from TEventPacket::MeasureNext, which walks the whole stream at once.
 * The same bytes are then fed in random chunks, and the result of Feed and AtBoundary are compared
 * with those offsets after each chunk. The input is a recorded stream of many event kinds, then
 * random noise.
 */
#include "engine/EventPacket.h"
#include "engine/Stroke.h"
#include "net/EventBoundary.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

using namespace velmora;

namespace {

using Bytes = std::vector<uint8_t>;

void Code(Bytes& b, uint16_t code) {
    b.push_back(uint8_t(code));
    b.push_back(uint8_t(code >> 8));
}

// Events of every size class, markers, codes outside the table and end marks.
Bytes MixedStream() {
    TEventPacket p;
    TStroke brush;
    brush.SetLayer(1);
    p.BeginStroke(brush, 1, 1, 1);
    for (int i = 0; i < 40; ++i) p.AddStrokePoint(float(i), 2, 0.5f);
    p.EndStroke();
    p.RecordSelectLayer(2);
    const TPoint triangle[] = {{0, 0}, {9, 0}, {0, 9}};
    p.RecordFillPolygon(1, triangle, 3, 1, 2, 3);
    p.RecordErasePolygon(1, triangle, 3);
    p.RecordFillRect(1, 1, 2, 3, 4, 5, 6, 7);
    p.RecordLine(brush, 0, 0, 5, 5);
    p.RecordLayerOpacity(1, 9);
    p.RecordMergeVisible();
    p.RecordNewCanvas(30, 20);
    p.RecordOffsetLayer(1, 2, 3);
    Bytes b(p.Stream.GetData(), p.Stream.GetData() + p.Stream.Size);
    Code(b, LockMarker + 3);
    b.push_back(0);
    b.push_back(0); // a marker before a stroke's code
    const Bytes stroke(b.begin(), b.begin() + 27 + 6 * 40);
    // Skips the first two bytes of the stroke, since two zero bytes were just pushed in their
    // place after the marker.
    b.insert(b.end(), stroke.begin() + 2, stroke.end());
    Code(b, LockMarker);
    Code(b, LockMarker + 1); // a second marker
    Code(b, 278);
    Code(b, EndMark);
    Code(b, LockMarker + 2);
    Code(b, evUndo);
    b.push_back(4);
    return b;
}

// Offsets where an event begins, as the replay step walks the stream.
std::set<int32_t> ReplayBoundaries(const Bytes& stream) {
    TEventPacket p;
    p.Stream.WriteBuf(stream.data(), int32_t(stream.size()));
    std::set<int32_t> at{0};
    int32_t size = 0;
    // Stops at an event that is not complete, so a cut-off tail adds no offset.
    while (p.Stream.ReadPos < p.Stream.Size && p.MeasureNext(size) != TEventFit::Incomplete) {
        p.Stream.ReadPos += size;
        at.insert(p.Stream.ReadPos);
    }
    return at;
}

void ExpectSameBoundaries(const Bytes& stream, uint32_t seed) {
    const std::set<int32_t> truth = ReplayBoundaries(stream);
    std::mt19937 random(seed);
    for (int round = 0; round < 50; ++round) {
        TEventBoundary boundary;
        int32_t at = 0;
        while (at < int32_t(stream.size())) {
            const int32_t n =
                std::min<int32_t>(int32_t(random() % 60) + 1, int32_t(stream.size()) - at);
            const int32_t first = boundary.Feed(stream.data() + at, n);
            // Only a boundary strictly inside the chunk is returned. With one at 3, a chunk of 4
            // bytes from 0 gives 3; a chunk of 3 gives -1 and AtBoundary reports it.
            const auto next = truth.upper_bound(at);
            const int32_t expected = next != truth.end() && *next < at + n ? *next - at : -1;
            ASSERT_EQ(first, expected) << "chunk at " << at;
            at += n;
            ASSERT_EQ(boundary.AtBoundary(), truth.count(at) == 1) << "after " << at;
        }
    }
}

} // namespace

TEST(EventBoundary, FindsTheEventsTheReplayStepFinds) {
    const Bytes stream = MixedStream();
    // Shows that the walk got through the stream and did not stop early.
    ASSERT_GT(ReplayBoundaries(stream).size(), 15u);
    ExpectSameBoundaries(stream, 1);
}

TEST(EventBoundary, FollowsAnyBytesAsTheReplayStepWould) {
    std::mt19937 random(7);
    for (int i = 0; i < 20; ++i) {
        Bytes noise(2000);
        // About a third of the bytes are 0 to 3, which makes small high bytes, as in code 278
        // (0x0116), more frequent.
        for (auto& b : noise) b = uint8_t(random() % 3 == 0 ? random() % 4 : random());
        ExpectSameBoundaries(noise, uint32_t(i));
    }
}

TEST(EventBoundary, StartsAndResetsOnABoundary) {
    TEventBoundary boundary;
    EXPECT_TRUE(boundary.AtBoundary());
    // One event of three bytes and the first byte of the next.
    const uint8_t select[] = {0x11, 0x01, 2, 0x11};
    EXPECT_EQ(boundary.Feed(select, 4), 3);
    EXPECT_FALSE(boundary.AtBoundary());
    boundary.Reset();
    EXPECT_TRUE(boundary.AtBoundary());
}
