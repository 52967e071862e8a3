/*
 * Records drawing events as a stream of two-byte codes with packed payloads, and reads them back.
 * GetEventLayout holds the size of each event, and both the measuring functions and the readers
 * rely on it, so the bytes a recorder writes must add up to its entry there. Reading goes through
 * ReadCode first and then the reader that matches the code; Take moves the read position only when
 * the whole request is present. A stroke spans several calls, start, points and end, and
 * StrokeOpen and PointCount track it both while recording and while reading. An end mark closes
 * the packet to further records until DropEndMark removes it.
 */
#include "engine/EventPacket.h"

#include "engine/LittleEndian.h"
#include "engine/Pascal.h"
#include "engine/Stroke.h"

#include <cassert>
#include <initializer_list>

namespace velmora {

namespace {

// The colour at p, or black when p is null; true when p is not null.
bool GetColor(const uint8_t* p, uint8_t& red, uint8_t& green, uint8_t& blue) {
    // Null stands for a payload that Take could not deliver, so a reader can pass its pointer
    // straight on and still leave defined outputs.
    red = p ? p[0] : 0;
    green = p ? p[1] : 0;
    blue = p ? p[2] : 0;
    return p != nullptr;
}

// Coordinates at p, sign-extended, or zeros when p is null.
bool GetCoords(const uint8_t* p, std::initializer_list<int32_t*> values) {
    // Values are filled in list order from consecutive 16-bit words, so the order of the pointers
    // must be the order in which the recorder wrote them.
    for (int32_t* v : values) {
        *v = p ? GetS16(p) : 0;
        if (p) p += 2;
    }
    return p != nullptr;
}

// The bytes of an event of the layout table after its code.
int32_t PayloadSize(uint16_t code) {
    // Covers only the fixed part: evAddLayer has 3 bytes in the table and gives 1, while
    // evFillPolygon gives 6 and its points come on top. A code outside the table is a caller
    // error, caught by the assert.
    TEventLayout layout;
    const bool known = GetEventLayout(code, layout);
    assert(known);
    (void)known;
    return layout.FixedSize - 2;
}

// A stroke point as recorded: x, y and the pressure in 1/1024 steps.
void GetStrokePoint(const uint8_t* p, float& x, float& y, float& pressure) {
    x = float(GetS16(p));
    y = float(GetS16(p + 2));
    // Undoes the scaling of WriteStrokePoint: a stored 512 is a pressure of 0.5.
    pressure = float(GetS16(p + 4)) / 1024.0f;
}

} // namespace

// Sizes count from the start of the event, code included. CountOffset is where the 16-bit item
// count sits, and ItemSize is the length of each item after the fixed part. The layout is reset
// first, so a false return leaves no values from an earlier call.
bool GetEventLayout(uint16_t code, TEventLayout& layout) {
    layout = TEventLayout{};
    if (IsStrokeCode(code)) {
        // Stroke codes share one layout: the point count is the last word of the fixed part,
        // directly before the points.
        layout = {StrokeFixedSize, StrokeFixedSize - 2, StrokePointSize};
        return true;
    }
    switch (code) {
    case evCombineVisible:
    case evRotateRight:
    case evRotateLeft:
    case evUndoReset:
    case evFlipCanvas:
    case evMirrorCanvas:
    case evRotateCanvas180:
    case evNegateCanvas:
    case EndMark:
        layout.FixedSize = 2;
        return true;
    case evAddLayer:
    case evDeleteLayer:
    case evCopyLayer:
    case evCombineLower:
    case evUndo:
    case evSelectLayer:
    case evLayerExclusive:
    case evFlipLayer:
    case evMirrorLayer:
    case evRotateLayer180:
    case evNegateLayer:
    case evClearSelection:
    case evLayerUndoReset:
        layout.FixedSize = 3;
        return true;
    case evMoveLayer:
    case evLayerVisible:
    case evLayerOpacity:
    case evLayerMode:
        layout.FixedSize = 4;
        return true;
    case evPaperColor:
        layout.FixedSize = 5;
        return true;
    case evFillSelection:
    case evNewCanvas:
    case evResolution:
        layout.FixedSize = 6;
        return true;
    case evShiftLayer:
    case evCanvasSize:
        layout.FixedSize = 7;
        return true;
    case evRectOp:
        layout.FixedSize = 11;
        return true;
    case evFillRect:
        layout.FixedSize = 14;
        return true;
    case evLine:
        // Code, brush header, the stroke kind as a word, then four 16-bit coordinates, as
        // RecordLine writes them.
        layout.FixedSize = 2 + BrushHeaderSize + 2 + 8;
        return true;
    case evPolygonOp:
        // Code 2, layer 1 and count 2 make 5 bytes with the count at offset 3; each point is two
        // 16-bit words. The filled polygon below has 3 colour bytes before its count, which moves
        // the count to 6 and the size to 8.
        layout = {5, 3, 4};
        return true;
    case evFillPolygon:
        layout = {8, 6, 4};
        return true;
    default:
        return false;
    }
}

TEventFit MeasureEvent(const uint8_t* data, int64_t avail, int32_t& size) {
    // On Incomplete, size is the least number of bytes known to be needed so far: first the code,
    // then the fixed part, then the whole event. A caller can wait for that many and measure
    // again. For an unknown code it stays 2, which says nothing about the event's length.
    size = 2;
    if (avail < 2) return TEventFit::Incomplete;
    TEventLayout layout;
    if (!GetEventLayout(GetU16(data), layout)) return TEventFit::Unknown;
    size = layout.FixedSize;
    if (avail < size) return TEventFit::Incomplete;
    // The count may be read only now, because the check above has shown that the fixed part
    // holding it is present. An evPolygonOp with 3 points measures 5 + 3 * 4 = 17.
    if (layout.CountOffset >= 0) size += GetU16(data + layout.CountOffset) * layout.ItemSize;
    return avail < size ? TEventFit::Incomplete : TEventFit::Complete;
}

int32_t CountEvents(const uint8_t* data, int32_t size, bool& endsWithEndMark, int32_t& walked) {
    int32_t count = 0;
    int32_t pos = 0;
    endsWithEndMark = false;
    while (size - pos >= 2) {
        const uint16_t code = GetU16(data + pos);
        // Lock markers are stepped over without being counted. A marker, an evUndo and an EndMark
        // thus give a count of 2 with 2 + 3 + 2 = 7 bytes walked.
        if (IsLockMarker(code)) {
            pos += 2;
            continue;
        }
        int32_t n;
        // An unknown or cut-off event ends the walk, since there is no way to find where the next
        // one starts. The position stays at its first byte, so walked tells the caller how much
        // was understood.
        if (MeasureEvent(data + pos, size - pos, n) != TEventFit::Complete) break;
        pos += n;
        ++count;
        // The end mark is itself counted, and whatever follows it is not looked at.
        if (code == EndMark) {
            endsWithEndMark = true;
            break;
        }
    }
    walked = pos;
    return count;
}

TEventPacket::TEventPacket() = default;

void TEventPacket::Clear() {
    // FCountPos needs no reset, because it is used only while a stroke is open and BeginStroke
    // sets it anew.
    Stream.Clear();
    EventCount = 0;
    StrokeOpen = false;
    PointCount = 0;
    FEndMarkHeld = false;
    FLocked = false;
}

bool TEventPacket::BeginRecord(uint16_t code) {
    // The gate for the recorders: an event written between a stroke's points would be read as
    // points, and one after an end mark would never be reached by CountEvents. Without asserts the
    // call returns false with the stream and the count unchanged, so callers must write no payload
    // then.
    assert(MayRecord() && "an event was recorded while a stroke is open or an end mark is held");
    if (!MayRecord()) return false;
    Stream.WriteWord(code);
    ++EventCount;
    return true;
}

void TEventPacket::WriteLayer(int32_t layer) {
    // A layer number takes a single byte in the stream, which is why the readers return it as
    // uint8_t.
    Stream.WriteByte(WrapByte(layer));
}

void TEventPacket::WriteS16(int32_t value) {
    // Saturates instead of wrapping, so 40000 is stored as 32767 and does not turn negative.
    Stream.WriteSmallInt(int16_t(ClampInt(value, INT16_MIN, INT16_MAX)));
}

void TEventPacket::WriteU16(int32_t value) {
    // Limits to the unsigned range: -5 is stored as 0 and 70000 as 65535.
    Stream.WriteWord(uint16_t(ClampInt(value, 0, 65535)));
}

void TEventPacket::WriteColor(uint8_t red, uint8_t green, uint8_t blue) {
    Stream.WriteByte(red);
    Stream.WriteByte(green);
    Stream.WriteByte(blue);
}

void TEventPacket::WriteStrokePoint(float x, float y, float p) {
    Stream.WriteSmallInt(TruncTo<int16_t>(x));
    Stream.WriteSmallInt(TruncTo<int16_t>(y));
    // Six bytes per point in all, and the pressure is limited before it is scaled, so 0.5 is
    // stored as 512. Fractions of coordinates are lost here.
    Stream.WriteSmallInt(TruncTo<int16_t>(ClampPressure(p) * 1024.0f));
}

// WriteBrushHeader's buffer and the event sizes use BrushHeaderSize, while the header type has a
// size of its own; a difference would shift each field behind the header.
static_assert(TBrushHeader::Size == BrushHeaderSize);

void TEventPacket::WriteBrushHeader(const TStroke& stroke) {
    uint8_t bytes[BrushHeaderSize];
    stroke.GetHeaderValues().ToBytes(bytes);
    Stream.WriteBuf(bytes, BrushHeaderSize);
}

void TEventPacket::ReadBrushHeader(const uint8_t* header, TStroke& stroke) {
    stroke.ApplyHeaderValues(TBrushHeader::FromBytes(header));
}

bool TEventPacket::BeginStroke(const TStroke& stroke, float x, float y, float p) {
    // The kind doubles as the event code. It is tested first, so a stroke without a valid kind is
    // refused before anything is written.
    if (stroke.GetKind() < 0 || !BeginRecord(uint16_t(stroke.Kind))) return false;
    WriteBrushHeader(stroke);
    WriteStrokePoint(x, y, p);
    // The count comes before the points but is known only at the end, so a zero holds its place
    // and its position is kept for EndStroke. The starting point just written is not part of the
    // count.
    FCountPos = Stream.Size;
    Stream.WriteWord(0);
    PointCount = 0;
    StrokeOpen = true;
    return true;
}

bool TEventPacket::RecordLine(const TStroke& stroke, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2) {
    if (!BeginRecord(evLine)) return false;
    WriteBrushHeader(stroke);
    // The event code is evLine here, so unlike in a stroke the kind needs a word of its own.
    Stream.WriteWord(stroke.Kind);
    WriteS16(x1);
    WriteS16(y1);
    WriteS16(x2);
    WriteS16(y2);
    return true;
}

bool TEventPacket::ReadStrokeStart(TStroke& stroke, float& x, float& y, float& p) {
    x = y = p = 0.0f;
    // The code must already have been read. The size for evStroke serves the other stroke codes
    // too, since they share its layout. If bytes are missing, the stroke and the open state stay
    // as they were.
    const uint8_t* b = Take(PayloadSize(evStroke));
    if (!b) return false;
    ReadBrushHeader(b, stroke);
    b += BrushHeaderSize;
    GetStrokePoint(b, x, y, p);
    // The points still to come; ReadStrokePoint counts them down. With a count of 0 its first call
    // returns Missing and closes the stroke.
    PointCount = GetU16(b + StrokePointSize);
    StrokeOpen = true;
    return true;
}

bool TEventPacket::ReadLine(TStroke& stroke, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const uint8_t* b = Take(PayloadSize(evLine));
    if (!b) {
        x1 = y1 = x2 = y2 = 0;
        return false;
    }
    ReadBrushHeader(b, stroke);
    const uint16_t kind = GetU16(b + BrushHeaderSize);
    // A kind beyond the stroke codes is ignored and the stroke keeps the one it has; the line is
    // still read.
    if (kind <= evStrokeLast) stroke.SetKind(uint8_t(kind));
    return GetCoords(b + BrushHeaderSize + 2, {&x1, &y1, &x2, &y2});
}

bool TEventPacket::AddStrokePoint(float x, float y, float p) {
    // A refused point writes nothing, so the count and the bytes stay in step. The limit keeps the
    // count within the word that EndStroke fills in.
    if (!StrokeOpen || PointCount >= MaxEventPoints) return false;
    WriteStrokePoint(x, y, p);
    ++PointCount;
    return true;
}

bool TEventPacket::EndStroke() {
    if (!StrokeOpen) return false;
    // Only the points may follow the count word. After 3 points it must start 3 * 6 + 2 = 20 bytes
    // before the end; anything else means that some other write slipped in.
    assert(FCountPos == Stream.Size - (StrokePointSize * PointCount + 2) &&
           "bytes were appended while a stroke was open");
    // The offset is negative and counts back from the end of the stream, so this replaces the
    // placeholder left by BeginStroke.
    Stream.WriteWord(uint16_t(PointCount), FCountPos - Stream.Size);
    StrokeOpen = false;
    return true;
}

bool TEventPacket::RecordAddLayer(uint8_t mode) {
    if (!BeginRecord(evAddLayer)) return false;
    Stream.WriteByte(mode);
    return true;
}

// Generates a recorder for events made of a code and a layer byte, 3 bytes in all. A code used
// with it needs FixedSize 3 in GetEventLayout and a reader built on ReadOneByte.
#define VELMORA_LAYER_RECORD(Name, Code)                                                           \
    bool TEventPacket::Name(int32_t layer) {                                                       \
        if (!BeginRecord(Code)) return false;                                                      \
        WriteLayer(layer);                                                                         \
        return true;                                                                               \
    }
// For events that are nothing but their code, with FixedSize 2. They have no payload, so ReadCode
// alone consumes them.
#define VELMORA_PLAIN_RECORD(Name, Code)                                                           \
    bool TEventPacket::Name() {                                                                    \
        return BeginRecord(Code);                                                                  \
    }

VELMORA_LAYER_RECORD(RecordDeleteLayer, evDeleteLayer)
VELMORA_LAYER_RECORD(RecordDuplicateLayer, evCopyLayer)
VELMORA_LAYER_RECORD(RecordMergeDown, evCombineLower)
VELMORA_LAYER_RECORD(RecordUndo, evUndo)
VELMORA_LAYER_RECORD(RecordSelectLayer, evSelectLayer)
VELMORA_LAYER_RECORD(RecordSoloVisible, evLayerExclusive)
VELMORA_LAYER_RECORD(RecordFlipLayerVertical, evFlipLayer)
VELMORA_LAYER_RECORD(RecordFlipLayerHorizontal, evMirrorLayer)
VELMORA_LAYER_RECORD(RecordRotateLayer180, evRotateLayer180)
VELMORA_LAYER_RECORD(RecordNegateLayer, evNegateLayer)
VELMORA_LAYER_RECORD(RecordClearLayer, evClearSelection)
VELMORA_LAYER_RECORD(RecordLayerUndoReset, evLayerUndoReset)
VELMORA_PLAIN_RECORD(RecordMergeVisible, evCombineVisible)
VELMORA_PLAIN_RECORD(RecordRotateCanvasRight, evRotateRight)
VELMORA_PLAIN_RECORD(RecordRotateCanvasLeft, evRotateLeft)
VELMORA_PLAIN_RECORD(RecordUndoReset, evUndoReset)
VELMORA_PLAIN_RECORD(RecordFlipVisibleVertical, evFlipCanvas)
VELMORA_PLAIN_RECORD(RecordFlipVisibleHorizontal, evMirrorCanvas)
VELMORA_PLAIN_RECORD(RecordRotateVisible180, evRotateCanvas180)
VELMORA_PLAIN_RECORD(RecordNegateVisible, evNegateCanvas)

#undef VELMORA_LAYER_RECORD
#undef VELMORA_PLAIN_RECORD

bool TEventPacket::RecordMoveLayer(int32_t from, int32_t to) {
    if (!BeginRecord(evMoveLayer)) return false;
    WriteLayer(from);
    WriteLayer(to);
    return true;
}

bool TEventPacket::RecordLayerVisible(int32_t layer, bool visible) {
    if (!BeginRecord(evLayerVisible)) return false;
    WriteLayer(layer);
    // Written as exactly 1 or 0; ReadLayerVisible takes only 1 as visible.
    Stream.WriteByte(visible ? 1 : 0);
    return true;
}

bool TEventPacket::RecordLayerOpacity(int32_t layer, uint8_t opacity) {
    if (!BeginRecord(evLayerOpacity)) return false;
    WriteLayer(layer);
    Stream.WriteByte(opacity);
    return true;
}

bool TEventPacket::RecordLayerMode(int32_t layer, uint8_t mode) {
    if (!BeginRecord(evLayerMode)) return false;
    WriteLayer(layer);
    Stream.WriteByte(mode);
    return true;
}

bool TEventPacket::RecordFillLayer(int32_t layer, uint8_t red, uint8_t green, uint8_t blue) {
    if (!BeginRecord(evFillSelection)) return false;
    WriteLayer(layer);
    WriteColor(red, green, blue);
    return true;
}

bool TEventPacket::RecordOffsetLayer(int32_t layer, int32_t dx, int32_t dy) {
    if (!BeginRecord(evShiftLayer)) return false;
    WriteLayer(layer);
    WriteS16(dx);
    WriteS16(dy);
    return true;
}

bool TEventPacket::RecordEraseRect(int32_t layer, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
    if (!BeginRecord(evRectOp)) return false;
    WriteLayer(layer);
    // Position and size are both stored as signed 16-bit words, so a width above 32767 is cut to
    // that.
    WriteS16(x);
    WriteS16(y);
    WriteS16(width);
    WriteS16(height);
    return true;
}

bool TEventPacket::RecordFillRect(int32_t layer, int32_t x, int32_t y, int32_t width,
                                  int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
    if (!BeginRecord(evFillRect)) return false;
    WriteLayer(layer);
    WriteS16(x);
    WriteS16(y);
    WriteS16(width);
    WriteS16(height);
    WriteColor(red, green, blue);
    return true;
}

bool TEventPacket::RecordPolygon(uint16_t code, int32_t layer, const TPoint* points, int32_t n,
                                 const uint8_t* color) {
    // The code and color must agree: evFillPolygon needs a colour and evPolygonOp must have none,
    // or the count lands at an offset the layout table does not give.
    if (!BeginRecord(code)) return false;
    // Null points or a negative n record a polygon without points, and points beyond
    // MaxEventPoints are dropped. The count written is the limited one, so it matches the points
    // that follow.
    const int32_t count = points ? ClampInt(n, 0, MaxEventPoints) : 0;
    WriteLayer(layer);
    if (color) WriteColor(color[0], color[1], color[2]);
    Stream.WriteWord(uint16_t(count));
    for (int32_t i = 0; i < count; ++i) {
        WriteS16(points[i].X);
        WriteS16(points[i].Y);
    }
    return true;
}

bool TEventPacket::RecordErasePolygon(int32_t layer, const TPoint* points, int32_t n) {
    return RecordPolygon(evPolygonOp, layer, points, n, nullptr);
}

bool TEventPacket::RecordFillPolygon(int32_t layer, const TPoint* points, int32_t n, uint8_t red,
                                     uint8_t green, uint8_t blue) {
    const uint8_t color[3] = {red, green, blue};
    return RecordPolygon(evFillPolygon, layer, points, n, color);
}

bool TEventPacket::RecordNewCanvas(int32_t width, int32_t height) {
    if (!BeginRecord(evNewCanvas)) return false;
    // Canvas sizes go out unsigned, which allows up to 65535 where the signed coordinates stop at
    // 32767.
    WriteU16(width);
    WriteU16(height);
    return true;
}

bool TEventPacket::RecordPaperColor(uint8_t red, uint8_t green, uint8_t blue) {
    if (!BeginRecord(evPaperColor)) return false;
    WriteColor(red, green, blue);
    return true;
}

bool TEventPacket::RecordCanvasSize(int32_t width, int32_t height, uint8_t anchor) {
    if (!BeginRecord(evCanvasSize)) return false;
    WriteU16(width);
    WriteU16(height);
    Stream.WriteByte(anchor);
    return true;
}

bool TEventPacket::RecordResolution(int32_t width, int32_t height) {
    if (!BeginRecord(evResolution)) return false;
    WriteU16(width);
    WriteU16(height);
    return true;
}

bool TEventPacket::AddEndMark() {
    assert(MayRecord() && "an end mark was added while a stroke is open or one is held");
    if (!MayRecord()) return false;
    Stream.WriteWord(EndMark);
    ++EventCount;
    // Holding the mark blocks further records, so it stays the last event. It was counted above,
    // and DropEndMark takes it off the count again.
    FEndMarkHeld = true;
    return true;
}

bool TEventPacket::DropEndMark() {
    if (!FEndMarkHeld || Stream.Size < 2) return false;
    const uint8_t* last = Stream.GetData() + Stream.Size - 2;
    // The flag alone is not enough: the last two bytes must really be the mark, or cutting them
    // would damage another event.
    if (GetU16(last) != EndMark) return false;
    Stream.SetSize(Stream.Size - 2);
    --EventCount;
    FEndMarkHeld = false;
    return true;
}

const uint8_t* TEventPacket::Take(int32_t n) {
    // All or nothing: a short stream gives null and leaves the read position alone, so the same
    // read can be tried again once more bytes have arrived. The pointer leads into the stream's
    // own buffer and should be used before the stream is changed.
    if (Stream.ReadPos < 0 || Stream.ReadPos > Stream.Size || Stream.GetRemaining() < n)
        return nullptr;
    const uint8_t* p = Stream.GetReadPtr();
    Stream.SkipRead(n);
    return p;
}

bool TEventPacket::ReadCode(uint16_t& code) {
    const uint8_t* p = Take(2);
    code = p ? GetU16(p) : 0;
    return p != nullptr;
}

TPointRead TEventPacket::ReadStrokePoint(float& x, float& y, float& p) {
    x = y = p = 0.0f;
    // With no stroke open or no points left nothing is taken. Missing also closes the stroke, so a
    // cut-off one does not stay open and block later records.
    const uint8_t* b = StrokeOpen && PointCount > 0 ? Take(StrokePointSize) : nullptr;
    if (!b) {
        StrokeOpen = false;
        PointCount = 0;
        return TPointRead::Missing;
    }
    GetStrokePoint(b, x, y, p);
    // With 2 points outstanding the calls return More and then Last. The stroke closes along with
    // the last point, without a call to EndStroke.
    if (--PointCount > 0) return TPointRead::More;
    StrokeOpen = false;
    return TPointRead::Last;
}

bool TEventPacket::ReadOneByte(uint16_t code, uint8_t& value) {
    // The code serves only to look up the payload size. Nothing compares it with the code in the
    // stream, so the caller must pick the reader by what ReadCode returned.
    const uint8_t* p = Take(PayloadSize(code));
    value = p ? p[0] : 0;
    return p != nullptr;
}

bool TEventPacket::ReadTwoBytes(uint16_t code, uint8_t& first, uint8_t& second) {
    const uint8_t* p = Take(PayloadSize(code));
    first = p ? p[0] : 0;
    second = p ? p[1] : 0;
    return p != nullptr;
}

bool TEventPacket::ReadAddLayer(uint8_t& mode) {
    return ReadOneByte(evAddLayer, mode);
}
bool TEventPacket::ReadDeleteLayer(uint8_t& layer) {
    return ReadOneByte(evDeleteLayer, layer);
}
bool TEventPacket::ReadDuplicateLayer(uint8_t& layer) {
    return ReadOneByte(evCopyLayer, layer);
}
bool TEventPacket::ReadMergeDown(uint8_t& layer) {
    return ReadOneByte(evCombineLower, layer);
}
bool TEventPacket::ReadUndo(uint8_t& layer) {
    return ReadOneByte(evUndo, layer);
}
bool TEventPacket::ReadSelectLayer(uint8_t& layer) {
    return ReadOneByte(evSelectLayer, layer);
}
bool TEventPacket::ReadSoloVisible(uint8_t& layer) {
    return ReadOneByte(evLayerExclusive, layer);
}
bool TEventPacket::ReadFlipLayerVertical(uint8_t& layer) {
    return ReadOneByte(evFlipLayer, layer);
}
bool TEventPacket::ReadFlipLayerHorizontal(uint8_t& layer) {
    return ReadOneByte(evMirrorLayer, layer);
}
bool TEventPacket::ReadRotateLayer180(uint8_t& layer) {
    return ReadOneByte(evRotateLayer180, layer);
}
bool TEventPacket::ReadNegateLayer(uint8_t& layer) {
    return ReadOneByte(evNegateLayer, layer);
}
bool TEventPacket::ReadClearLayer(uint8_t& layer) {
    return ReadOneByte(evClearSelection, layer);
}
bool TEventPacket::ReadLayerUndoReset(uint8_t& layer) {
    return ReadOneByte(evLayerUndoReset, layer);
}

bool TEventPacket::ReadMoveLayer(uint8_t& from, uint8_t& to) {
    return ReadTwoBytes(evMoveLayer, from, to);
}

bool TEventPacket::ReadLayerVisible(uint8_t& layer, bool& visible) {
    uint8_t flag = 0;
    const bool ok = ReadTwoBytes(evLayerVisible, layer, flag);
    // A missing payload leaves flag at 0 and so reads as hidden, and so does a stored value other
    // than 1.
    visible = flag == 1;
    return ok;
}

bool TEventPacket::ReadLayerOpacity(uint8_t& layer, uint8_t& opacity) {
    return ReadTwoBytes(evLayerOpacity, layer, opacity);
}

bool TEventPacket::ReadLayerMode(uint8_t& layer, uint8_t& mode) {
    return ReadTwoBytes(evLayerMode, layer, mode);
}

bool TEventPacket::ReadFillLayer(uint8_t& layer, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const uint8_t* p = Take(PayloadSize(evFillSelection));
    layer = p ? p[0] : 0;
    // The null check comes before the offset is added, so that GetColor still sees null and
    // returns zeros and false.
    return GetColor(p ? p + 1 : nullptr, red, green, blue);
}

bool TEventPacket::ReadOffsetLayer(uint8_t& layer, int32_t& dx, int32_t& dy) {
    const uint8_t* p = Take(PayloadSize(evShiftLayer));
    layer = p ? p[0] : 0;
    return GetCoords(p ? p + 1 : nullptr, {&dx, &dy});
}

bool TEventPacket::ReadEraseRect(uint8_t& layer, int32_t& x, int32_t& y, int32_t& width,
                                 int32_t& height) {
    const uint8_t* p = Take(PayloadSize(evRectOp));
    layer = p ? p[0] : 0;
    return GetCoords(p ? p + 1 : nullptr, {&x, &y, &width, &height});
}

bool TEventPacket::ReadFillRect(uint8_t& layer, int32_t& x, int32_t& y, int32_t& width,
                                int32_t& height, uint8_t& red, uint8_t& green, uint8_t& blue) {
    const uint8_t* p = Take(PayloadSize(evFillRect));
    layer = p ? p[0] : 0;
    GetCoords(p ? p + 1 : nullptr, {&x, &y, &width, &height});
    // The colour follows 1 layer byte and 8 bytes of coordinates, hence offset 9. GetCoords fails
    // exactly when this does, so its result is not needed.
    return GetColor(p ? p + 9 : nullptr, red, green, blue);
}

bool TEventPacket::ReadPolygon(uint16_t code, uint8_t& layer, std::vector<TPoint>& points,
                               uint8_t* color) {
    TEventLayout layout;
    GetEventLayout(code, layout);
    const int32_t fixed = layout.FixedSize - 2;
    const int32_t item = layout.ItemSize;
    points.clear();
    layer = 0;
    if (color) color[0] = color[1] = color[2] = 0;
    // The fixed part first, then the points its count promises.
    if (Stream.ReadPos < 0 || Stream.GetRemaining() < fixed) return false;
    const uint8_t* p = Stream.GetReadPtr();
    // The table counts offsets from the code, which has already been read, so 2 comes off: the
    // count of evPolygonOp is at payload offset 1.
    const int32_t n = GetU16(p + layout.CountOffset - 2);
    // The length is checked in full before anything is taken. A polygon cut off among its points
    // therefore leaves the read position at the payload, with the outputs zero and the list empty.
    if (Stream.GetRemaining() - fixed < n * item) return false;
    Take(fixed);
    const uint8_t* xy = Take(n * item);
    layer = p[0];
    if (color) GetColor(p + 1, color[0], color[1], color[2]);
    points.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        points[size_t(i)].X = GetS16(xy + item * i);
        points[size_t(i)].Y = GetS16(xy + item * i + 2);
    }
    return true;
}

bool TEventPacket::ReadErasePolygon(uint8_t& layer, std::vector<TPoint>& points) {
    return ReadPolygon(evPolygonOp, layer, points, nullptr);
}

bool TEventPacket::ReadFillPolygon(uint8_t& layer, std::vector<TPoint>& points, uint8_t& red,
                                   uint8_t& green, uint8_t& blue) {
    uint8_t color[3];
    // ReadPolygon zeroes the colour before it can fail, so the copies below are defined either
    // way.
    const bool ok = ReadPolygon(evFillPolygon, layer, points, color);
    red = color[0];
    green = color[1];
    blue = color[2];
    return ok;
}

bool TEventPacket::ReadTwoWords(uint16_t code, int32_t& first, int32_t& second) {
    const uint8_t* p = Take(PayloadSize(code));
    // The words are unsigned, matching WriteU16, so 40000 comes back as 40000.
    first = p ? GetU16(p) : 0;
    second = p ? GetU16(p + 2) : 0;
    return p != nullptr;
}

bool TEventPacket::ReadNewCanvas(int32_t& width, int32_t& height) {
    return ReadTwoWords(evNewCanvas, width, height);
}

bool TEventPacket::ReadResolution(int32_t& width, int32_t& height) {
    return ReadTwoWords(evResolution, width, height);
}

bool TEventPacket::ReadCanvasSize(int32_t& width, int32_t& height, uint8_t& anchor) {
    const uint8_t* p = Take(PayloadSize(evCanvasSize));
    width = p ? GetU16(p) : 0;
    height = p ? GetU16(p + 2) : 0;
    anchor = p ? p[4] : 0;
    return p != nullptr;
}

bool TEventPacket::ReadPaperColor(uint8_t& red, uint8_t& green, uint8_t& blue) {
    return GetColor(Take(PayloadSize(evPaperColor)), red, green, blue);
}

TEventFit TEventPacket::MeasureNext(int32_t& size) const {
    // A read position outside the stream counts as nothing available, which yields Incomplete with
    // size 2.
    const bool inside = Stream.ReadPos >= 0 && Stream.ReadPos <= Stream.Size;
    const uint8_t* data = inside ? Stream.GetReadPtr() : nullptr;
    const int32_t avail = inside ? Stream.GetRemaining() : 0;
    int32_t lead = 0;
    // A lock marker is measured together with the event behind it, so that both arrive as one
    // unit: a marker before an evUndo gives 2 + 3 = 5.
    if (avail >= 2 && IsLockMarker(GetU16(data))) {
        lead = 2;
        if (avail < 4) {
            size = 4;
            return TEventFit::Incomplete;
        }
    }
    const TEventFit fit = MeasureEvent(data + lead, avail - lead, size);
    size += lead;
    return fit;
}

void TEventPacket::RecountEvents() {
    bool endMark;
    int32_t walked;
    EventCount = CountEvents(Stream.GetData(), Stream.Size, endMark, walked);
    // The mark counts as held only when it ends the stream, because DropEndMark removes the last
    // two bytes.
    FEndMarkHeld = endMark && walked == Stream.Size;
}

bool TEventPacket::CutAtReadPos() {
    if (StrokeOpen) return false;
    // Drops the unread rest. The count and the held mark still describe the longer stream, so they
    // are worked out again after the cut. The read position should lie between two events, as a
    // partial one at the end would stay in the stream uncounted.
    Stream.SetSize(Stream.ReadPos);
    RecountEvents();
    return true;
}

} // namespace velmora
