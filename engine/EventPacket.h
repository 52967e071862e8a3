// The event stream: every edit of a picture as one event in a byte stream,
// the recorders that append events, the readers that replay them, and the
// event file (validation, import, plain and protected export).
#pragma once

#include "engine/Channel.h"
#include "engine/MyStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

class TStroke;

// Event codes. A stroke's code is its brush kind, evStroke..evStrokeLast.
inline constexpr uint16_t evStroke = 0;
inline constexpr uint16_t evStrokeLast = 4;
inline constexpr uint16_t evAddLayer = 256;
inline constexpr uint16_t evDeleteLayer = 257;
inline constexpr uint16_t evCombineVisible = 258;
inline constexpr uint16_t evCopyLayer = 259;
inline constexpr uint16_t evMoveLayer = 260;
inline constexpr uint16_t evCombineLower = 261;
inline constexpr uint16_t evUndo = 272;
inline constexpr uint16_t evSelectLayer = 273;
inline constexpr uint16_t evLayerVisible = 274;
inline constexpr uint16_t evLayerOpacity = 275;
inline constexpr uint16_t evLayerMode = 276;
inline constexpr uint16_t evLayerExclusive = 277;
inline constexpr uint16_t evFlipLayer = 288;
inline constexpr uint16_t evMirrorLayer = 289;
inline constexpr uint16_t evRotateLayer180 = 290;
inline constexpr uint16_t evNegateLayer = 291;
inline constexpr uint16_t evClearSelection = 292;
inline constexpr uint16_t evFillSelection = 293;
inline constexpr uint16_t evShiftLayer = 294;
inline constexpr uint16_t evRectOp = 295;
inline constexpr uint16_t evFillRect = 296;
inline constexpr uint16_t evPolygonOp = 297;
inline constexpr uint16_t evFillPolygon = 304;
inline constexpr uint16_t evLine = 305;
inline constexpr uint16_t evNewCanvas = 512;
inline constexpr uint16_t evPaperColor = 513;
inline constexpr uint16_t evCanvasSize = 514;
inline constexpr uint16_t evResolution = 515;
inline constexpr uint16_t evRotateRight = 516;
inline constexpr uint16_t evRotateLeft = 517;
inline constexpr uint16_t evUndoReset = 518;
inline constexpr uint16_t evLayerUndoReset = 519;
inline constexpr uint16_t evFlipCanvas = 528;
inline constexpr uint16_t evMirrorCanvas = 529;
inline constexpr uint16_t evRotateCanvas180 = 530;
inline constexpr uint16_t evNegateCanvas = 531;
// The sixteen protection markers; they are no events and never counted.
inline constexpr uint16_t LockMarker = 0x300;
inline constexpr uint16_t LockMarkerLast = 0x30F;
inline constexpr int32_t LockMarkerCount = 16;
inline constexpr uint16_t EndMark = 0xFFFF;

constexpr bool IsLockMarker(uint16_t code) {
    return code >= LockMarker && code <= LockMarkerLast;
}
constexpr bool IsStrokeCode(uint16_t code) {
    return code <= evStrokeLast;
}

// Sizes of the fixed parts, from the code on.
inline constexpr int32_t BrushHeaderSize = 17;
inline constexpr int32_t StrokePointSize = 6;
inline constexpr int32_t StrokeFixedSize = 2 + BrushHeaderSize + StrokePointSize + 2; // 27
// The most points a stroke or a polygon event can hold (its count is 16-bit).
inline constexpr int32_t MaxEventPoints = 65535;
// Event files larger than this are refused on import.
inline constexpr int64_t MaxEventFileBytes = int64_t(256) << 20;

// Byte layout of an event by its code: FixedSize bytes from the code on, the
// count included; for counted events (strokes, polygons) the u16 count lies
// at CountOffset and is followed by count items of ItemSize bytes.
struct TEventLayout {
    int32_t FixedSize = 2;
    int32_t CountOffset = -1;
    int32_t ItemSize = 0;
};

// The layout of a code of the event table (the end mark included); false for
// any other code, a marker included.
bool GetEventLayout(uint16_t code, TEventLayout& layout);

enum class TEventFit {
    Complete,   // size: the whole event
    Incomplete, // size: the bytes needed as far as known (more than avail)
    Unknown,    // a code outside the table or a marker; size 2
};

// Measures the event at data, of which avail bytes are present. Reads no
// byte beyond avail. Markers are not stepped over: the caller does that.
TEventFit MeasureEvent(const uint8_t* data, int64_t avail, int32_t& size);

// Counts the events of data[0..size): markers are stepped over and not
// counted; the walk stops after the end mark or at the first event that is
// unknown or incomplete. endsWithEndMark tells whether it stopped on one;
// walked is the number of bytes stepped over.
int32_t CountEvents(const uint8_t* data, int32_t size, bool& endsWithEndMark, int32_t& walked);

enum class TValidation { Invalid, Plain, Locked };

// Checks a stored stream (event file, document event part): it begins with
// evNewCanvas (markers may come before it), every event is whole and of the
// table, it ends with the end mark, and it holds either no marker or all
// sixteen, never two markers in a row. length is the bytes up to and including the end mark, count
// the events including the end mark.
TValidation ValidateEvents(const uint8_t* data, int64_t avail, int32_t& length, int32_t& count);

enum class TExportStatus {
    Exported,
    TooShortToProtect, // protected export of fewer than 48 events; no file touched
    Locked,            // the stream holds protection markers; no file touched
    BadStream,         // no end mark or a code outside the table; no file touched
    WriteFailed,       // the file could not be created or written; an old file stays whole
};

// Outcome of reading one stroke point.
enum class TPointRead { More, Last, Missing };

// Source of the protected export's shuffle: any 32-bit value per call.
using TRandomSource = std::function<uint32_t()>;

class TEventPacket final {
public:
    static constexpr int32_t InitialCapacity = 256000;
    // Protected export needs this many events, the end mark included.
    static constexpr int32_t MinProtectedEvents = 48;

    TEventPacket();
    TEventPacket(const TEventPacket&) = delete;
    TEventPacket& operator=(const TEventPacket&) = delete;

    TMyMemory Stream{InitialCapacity};
    bool StrokeOpen = false;
    int32_t PointCount = 0;
    int32_t EventCount = 0;

    void Clear();

    // Recording is allowed only while no stroke is open and no end mark is
    // held (an imported stream being replayed, or a stream being written out).
    bool MayRecord() const { return !StrokeOpen && !FEndMarkHeld; }
    bool EndMarkHeld() const { return FEndMarkHeld; }
    // The stream was taken over from a protected file.
    bool IsLocked() const { return FLocked; }

    // Stroke recording. Coordinates are truncated; each recorder refuses
    // (false) when it may not record, which is a caller's fault and asserted.
    bool BeginStroke(const TStroke& stroke, float x, float y, float p);
    // False when no stroke is open or the stroke holds MaxEventPoints points.
    bool AddStrokePoint(float x, float y, float p);
    bool EndStroke();

    bool RecordAddLayer(uint8_t mode);
    bool RecordDeleteLayer(int32_t layer);
    bool RecordMergeVisible();
    bool RecordDuplicateLayer(int32_t layer);
    bool RecordMoveLayer(int32_t from, int32_t to);
    bool RecordMergeDown(int32_t layer);
    bool RecordUndo(int32_t layer);
    bool RecordSelectLayer(int32_t layer);
    bool RecordLayerVisible(int32_t layer, bool visible);
    bool RecordLayerOpacity(int32_t layer, uint8_t opacity);
    bool RecordLayerMode(int32_t layer, uint8_t mode);
    bool RecordSoloVisible(int32_t layer);
    bool RecordFlipLayerVertical(int32_t layer);
    bool RecordFlipLayerHorizontal(int32_t layer);
    bool RecordRotateLayer180(int32_t layer);
    bool RecordNegateLayer(int32_t layer);
    bool RecordClearLayer(int32_t layer);
    bool RecordFillLayer(int32_t layer, uint8_t red, uint8_t green, uint8_t blue);
    bool RecordOffsetLayer(int32_t layer, int32_t dx, int32_t dy);
    bool RecordEraseRect(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height);
    bool RecordFillRect(int32_t layer, int32_t x, int32_t y, int32_t width, int32_t height,
                        uint8_t red, uint8_t green, uint8_t blue);
    // At most MaxEventPoints points are recorded.
    bool RecordErasePolygon(int32_t layer, const TPoint* points, int32_t n);
    bool RecordFillPolygon(int32_t layer, const TPoint* points, int32_t n, uint8_t red,
                           uint8_t green, uint8_t blue);
    bool RecordLine(const TStroke& stroke, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool RecordNewCanvas(int32_t width, int32_t height);
    bool RecordPaperColor(uint8_t red, uint8_t green, uint8_t blue);
    bool RecordCanvasSize(int32_t width, int32_t height, uint8_t anchor);
    bool RecordResolution(int32_t width, int32_t height);
    bool RecordRotateCanvasRight();
    bool RecordRotateCanvasLeft();
    bool RecordUndoReset();
    bool RecordLayerUndoReset(int32_t layer);
    bool RecordFlipVisibleVertical();
    bool RecordFlipVisibleHorizontal();
    bool RecordRotateVisible180();
    bool RecordNegateVisible();

    // The end mark is held only while the stream is written out, or from an
    // import until its replay ends.
    bool AddEndMark();
    // Removes the held end mark; false (and nothing changes) unless an end
    // mark is held and the last two bytes are $FFFF.
    bool DropEndMark();

    // Readers for the replay. Each checks that all its bytes are present;
    // when they are not it consumes nothing and returns false (Missing).
    bool ReadCode(uint16_t& code);
    bool ReadStrokeStart(TStroke& stroke, float& x, float& y, float& p);
    TPointRead ReadStrokePoint(float& x, float& y, float& p);
    // Closes the stroke being read when its event holds no point after the first.
    void FinishStrokeRead() {
        StrokeOpen = false;
        PointCount = 0;
    }
    bool ReadLine(TStroke& stroke, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
    bool ReadAddLayer(uint8_t& mode);
    bool ReadDeleteLayer(uint8_t& layer);
    bool ReadDuplicateLayer(uint8_t& layer);
    bool ReadMoveLayer(uint8_t& from, uint8_t& to);
    bool ReadMergeDown(uint8_t& layer);
    bool ReadUndo(uint8_t& layer);
    bool ReadSelectLayer(uint8_t& layer);
    bool ReadLayerVisible(uint8_t& layer, bool& visible);
    bool ReadLayerOpacity(uint8_t& layer, uint8_t& opacity);
    bool ReadLayerMode(uint8_t& layer, uint8_t& mode);
    bool ReadSoloVisible(uint8_t& layer);
    bool ReadFlipLayerVertical(uint8_t& layer);
    bool ReadFlipLayerHorizontal(uint8_t& layer);
    bool ReadRotateLayer180(uint8_t& layer);
    bool ReadNegateLayer(uint8_t& layer);
    bool ReadClearLayer(uint8_t& layer);
    bool ReadFillLayer(uint8_t& layer, uint8_t& red, uint8_t& green, uint8_t& blue);
    bool ReadOffsetLayer(uint8_t& layer, int32_t& dx, int32_t& dy);
    bool ReadEraseRect(uint8_t& layer, int32_t& x, int32_t& y, int32_t& width, int32_t& height);
    bool ReadFillRect(uint8_t& layer, int32_t& x, int32_t& y, int32_t& width, int32_t& height,
                      uint8_t& red, uint8_t& green, uint8_t& blue);
    // points is resized to the event's count.
    bool ReadErasePolygon(uint8_t& layer, std::vector<TPoint>& points);
    bool ReadFillPolygon(uint8_t& layer, std::vector<TPoint>& points, uint8_t& red, uint8_t& green,
                         uint8_t& blue);
    bool ReadNewCanvas(int32_t& width, int32_t& height);
    bool ReadPaperColor(uint8_t& red, uint8_t& green, uint8_t& blue);
    bool ReadCanvasSize(int32_t& width, int32_t& height, uint8_t& anchor);
    bool ReadResolution(int32_t& width, int32_t& height);
    bool ReadLayerUndoReset(uint8_t& layer);

    // Measures the event at the read position together with one marker
    // before it: Incomplete while bytes are missing (size: bytes needed so
    // far), Complete (size: marker and event), Unknown for a code outside the
    // table or a second marker (size: the bytes that end a replay).
    TEventFit MeasureNext(int32_t& size) const;

    float ReplayProgress() const { return Stream.GetReadPercent(); }

    // Brings EventCount and the end-mark state in line with the stream's
    // bytes (after bytes were appended to Stream directly).
    void RecountEvents();
    // Drops everything after the read position (a stopped replay) and
    // recounts the events that remain; refused while a stroke is open.
    bool CutAtReadPos();

    // Takes over a valid stream starting at source's read position; an
    // invalid one leaves the packet as it was. source is not changed.
    bool LoadAndValidate(const TMyMemory& source, bool& locked);
    // Loads and validates a regular file of at most MaxEventFileBytes bytes.
    bool ImportFile(const std::string& path, bool& locked);
    // Writes the stream up to and including its end mark (the caller adds it
    // before and drops it after). The packet is not changed.
    TExportStatus ExportFile(const std::string& path, bool protect,
                             const TRandomSource& random = {});

private:
    bool FEndMarkHeld = false;
    bool FLocked = false;
    // Offset of the open stroke's point count, where its placeholder went.
    int32_t FCountPos = 0;

    bool BeginRecord(uint16_t code);
    void WriteLayer(int32_t layer);
    void WriteS16(int32_t value);
    void WriteU16(int32_t value);
    void WriteColor(uint8_t red, uint8_t green, uint8_t blue);
    void WriteStrokePoint(float x, float y, float p);
    void WriteBrushHeader(const TStroke& stroke);
    void ReadBrushHeader(const uint8_t* header, TStroke& stroke);
    bool RecordPolygon(uint16_t code, int32_t layer, const TPoint* points, int32_t n,
                       const uint8_t* color);
    // The read position when at least n bytes follow it, else nullptr.
    const uint8_t* Take(int32_t n);
    // Readers shared by events of one byte shape; the byte count comes from the layout table.
    bool ReadOneByte(uint16_t code, uint8_t& value);
    bool ReadTwoBytes(uint16_t code, uint8_t& first, uint8_t& second);
    bool ReadTwoWords(uint16_t code, int32_t& first, int32_t& second);
    bool ReadPolygon(uint16_t code, uint8_t& layer, std::vector<TPoint>& points, uint8_t* color);
};

} // namespace velmora
