/*
 * Reads BMP and JPEG files into rasters of 0xAARRGGBB pixels and writes rasters back in both
 * formats. Each reader checks the signature, bounds the header's size, crops to the caller's
 * limits and decodes row by row into a local picture, which is swapped into the caller's raster
 * only after the last row succeeded. BMP rows are fetched by offset through a TBmpFormat filled
 * from the headers. The JPEG paths run libjpeg in steps, each with its own setjmp, while the
 * structs and buffers that must survive an error jump stay with the calling reader or writer.
 */
#include "engine/ImageFiles.h"

#include "engine/LittleEndian.h"
#include "engine/MyStream.h"
#include "engine/Pascal.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace velmora {

namespace {

// A regular file read at given offsets.
class TReadFile final {
public:
    TReadFile() = default;
    ~TReadFile() {
        if (FHandle >= 0) ::close(FHandle);
    }
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    bool Open(const std::string& fileName) {
        // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the S_ISREG
        // test then refuses it. Call Open once per object, since the destructor closes only the
        // handle held last.
        FHandle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (FHandle < 0) return false;
        struct stat st {};
        if (::fstat(FHandle, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        FSize = int64_t(st.st_size);
        return true;
    }

    int64_t Size() const { return FSize; }

    // All count bytes at offset, or false.
    bool ReadAt(int64_t offset, void* target, int64_t count) const {
        // Comparing count with FSize - offset, instead of adding offset and count, keeps large
        // values from overflowing.
        if (offset < 0 || count < 0 || offset > FSize || count > FSize - offset) return false;
        auto* p = static_cast<uint8_t*>(target);
        while (count > 0) {
            const ssize_t r = ::pread(FHandle, p, std::size_t(count), off_t(offset));
            // An interrupted read is retried. A result of 0 means the file became shorter after
            // Open took its size, and fails instead of looping forever.
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return false;
            p += r;
            offset += r;
            count -= r;
        }
        return true;
    }

private:
    int FHandle = -1;
    int64_t FSize = 0;
};

// ---- BMP ----

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiBitFields = 3;
constexpr uint32_t BiAlphaBitFields = 6;

// Header sizes: the file header, then an information header of one of the known sizes
// (the old core header, the plain one, up to the fifth version's).
constexpr uint32_t BmpFileHeaderSize = 14;
constexpr uint32_t BmpCoreHeaderSize = 12;
constexpr uint32_t BmpInfoHeaderSize = 40;
constexpr uint32_t BmpLargestHeaderSize = 124;
// The bit-field masks (red, green, blue, then alpha) after a plain information header.
constexpr uint32_t BmpMaskSize = 4;

// One colour channel taken through a bit mask and scaled to 0..255.
struct TMaskChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint64_t Max = 0;

    // For the mask 0x03E0, Shift becomes 5 and Max 31. A zero mask has to leave early because the
    // search for its lowest set bit would find none; Max stays 0 and the channel reads as 0.
    explicit TMaskChannel(uint32_t mask = 0) : Mask(mask) {
        if (mask == 0) return;
        while (((mask >> Shift) & 1u) == 0) ++Shift;
        Max = mask >> Shift;
    }
    uint32_t operator()(uint32_t v) const {
        if (Max == 0) return 0;
        // With the mask 0x03E0 the pixel 0x0200 gives 16, and 16 * 255 / 31 is 131. The product is
        // taken in 64 bits because a mask may cover all 32.
        return uint32_t(uint64_t((v & Mask) >> Shift) * 255 / Max);
    }
};

struct TBmpFormat {
    int32_t Width = 0;
    int32_t Height = 0; // always positive
    bool TopDown = false;
    int32_t BitCount = 0;
    int64_t PixelOffset = 0;
    int64_t Stride = 0;
    std::array<uint32_t, 256> Palette{};
    TMaskChannel Red, Green, Blue;
};

// Checks each size before the next step depends on it: the header size limits the read into head,
// the sides limit the stride, and the file size limits the rows. f is filled along the way, so its
// contents count only when the result is Loaded.
TImageLoad ReadBmpFormat(const TReadFile& file, TBmpFormat& f) {
    uint8_t head[BmpFileHeaderSize + BmpLargestHeaderSize + 4 * BmpMaskSize];
    if (!file.ReadAt(0, head, BmpFileHeaderSize + 4)) return TImageLoad::Damaged;
    const uint32_t headerSize = GetU32(head + BmpFileHeaderSize);
    const bool core = headerSize == BmpCoreHeaderSize;
    // The upper limit also keeps the header read below inside head.
    if (!core && (headerSize < BmpInfoHeaderSize || headerSize > BmpLargestHeaderSize))
        return TImageLoad::Unsupported;
    if (!file.ReadAt(BmpFileHeaderSize, head + BmpFileHeaderSize, headerSize))
        return TImageLoad::Damaged;
    const uint8_t* info = head + BmpFileHeaderSize;

    int64_t width, height;
    uint32_t compression = BiRgb, colorsUsed = 0;
    if (core) {
        width = GetU16(info + 4);
        height = GetU16(info + 6);
        f.BitCount = int32_t(GetU16(info + 10));
    } else {
        // Both fields are signed, and a negative height marks rows stored top-down. Holding them
        // in 64 bits lets even the smallest 32-bit height be negated.
        width = int32_t(GetU32(info + 4));
        height = int32_t(GetU32(info + 8));
        f.BitCount = int32_t(GetU16(info + 14));
        compression = GetU32(info + 16);
        colorsUsed = GetU32(info + 32);
    }
    if (width < 1 || height == 0) return TImageLoad::Damaged;
    f.TopDown = height < 0;
    if (f.TopDown) height = -height;
    if (width > MaxImageSide || height > MaxImageSide) return TImageLoad::TooLarge;
    f.Width = int32_t(width);
    f.Height = int32_t(height);

    const int32_t bits = f.BitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return TImageLoad::Unsupported;
    const bool masked = compression == BiBitFields || compression == BiAlphaBitFields;
    if (compression != BiRgb && !(masked && (bits == 16 || bits == 32)))
        return TImageLoad::Unsupported;

    int64_t tableAt = BmpFileHeaderSize + int64_t(headerSize);
    if (masked) {
        const uint8_t* masks = info + BmpInfoHeaderSize;
        uint8_t extra[4 * BmpMaskSize];
        // A header shorter than 52 bytes has no room for the three colour masks, so they follow it
        // in the file; a longer one holds them at offset 40, where masks already points. An alpha
        // mask is not used.
        if (headerSize < BmpInfoHeaderSize + 3 * BmpMaskSize) {
            const int64_t n = (compression == BiAlphaBitFields ? 4 : 3) * BmpMaskSize;
            if (!file.ReadAt(tableAt, extra, n)) return TImageLoad::Damaged;
            masks = extra;
            tableAt += n;
        }
        f.Red = TMaskChannel(GetU32(masks));
        f.Green = TMaskChannel(GetU32(masks + 4));
        f.Blue = TMaskChannel(GetU32(masks + 8));
    } else if (bits == 16) {
        f.Red = TMaskChannel(0x7C00);
        f.Green = TMaskChannel(0x03E0);
        f.Blue = TMaskChannel(0x001F);
    }

    f.PixelOffset = GetU32(head + 10);
    if (f.PixelOffset < BmpFileHeaderSize + int64_t(headerSize)) return TImageLoad::Damaged;
    if (bits <= 8) {
        // The table holds the colours used, at most 2^bits, and ends where the pixels begin.
        const int64_t entry = core ? 3 : 4;
        const int64_t full = int64_t(1) << bits;
        // Zero colours used means a full table, and a number beyond what the pixel bits can index
        // is cut to it, so Palette cannot be overrun.
        int64_t count = colorsUsed == 0 || colorsUsed > full ? full : colorsUsed;
        // A table at 54 with pixels at 118 leaves 64 bytes, so at most 16 entries of 4 bytes are
        // read, whatever the header claims. Entries not read stay 0 and come out black.
        if (f.PixelOffset >= tableAt) count = std::min(count, (f.PixelOffset - tableAt) / entry);
        std::vector<uint8_t> table(std::size_t(count * entry));
        if (!file.ReadAt(tableAt, table.data(), int64_t(table.size()))) return TImageLoad::Damaged;
        for (int64_t i = 0; i < count; ++i) {
            const uint8_t* e = table.data() + i * entry;
            f.Palette[std::size_t(i)] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
    }
    // Rows are padded to 32 bits: 5 pixels of 24 bits make 120 bits, (120 + 31) / 32 is 4, and the
    // stride is 16 bytes.
    f.Stride = (int64_t(f.Width) * bits + 31) / 32 * 4;
    // The offset is tested first so that the subtraction cannot go negative.
    if (f.PixelOffset > file.Size() || f.Stride * f.Height > file.Size() - f.PixelOffset)
        return TImageLoad::Damaged;
    return TImageLoad::Loaded;
}

// Turns the first count pixels of a file row into 0xFFRRGGBB. s needs only the bytes those pixels
// occupy, so a cropped row can be passed without its remainder or padding.
void DecodeBmpRow(const TBmpFormat& f, const uint8_t* s, uint32_t* d, int32_t count) {
    switch (f.BitCount) {
    case 1:
        // The leftmost pixel is in the highest bit: x = 0 shifts by 7, and x = 9 takes byte 1 and
        // shifts by 6.
        for (int32_t x = 0; x < count; ++x) d[x] = f.Palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int32_t x = 0; x < count; ++x)
            d[x] = f.Palette[(x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4];
        break;
    case 8:
        for (int32_t x = 0; x < count; ++x) d[x] = f.Palette[s[x]];
        break;
    case 24:
        for (int32_t x = 0; x < count; ++x, s += 3)
            d[x] = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
        break;
    default: {
        const int bytes = f.BitCount / 8;
        // Without masks a 32-bit pixel is stored as blue, green, red and an unused byte, so the
        // low 24 bits of the value already are 0xRRGGBB.
        const bool plain32 = bytes == 4 && f.Red.Mask == 0 && f.Green.Mask == 0 && f.Blue.Mask == 0;
        for (int32_t x = 0; x < count; ++x, s += bytes) {
            const uint32_t v = bytes == 2 ? GetU16(s) : GetU32(s);
            d[x] = plain32 ? v & 0xFFFFFF : f.Red(v) << 16 | f.Green(v) << 8 | f.Blue(v);
        }
    }
    }
    for (int32_t x = 0; x < count; ++x) d[x] |= 0xFF000000u;
}

// ---- JPEG ----
// The routines that call setjmp keep no object with a destructor; what outlives a
// decode (the raster, the buffers) belongs to their callers.

struct TJpegError {
    // Has to stay the first member, because JpegErrorExit casts libjpeg's pointer to it back to
    // the whole struct.
    jpeg_error_mgr Pub;
    std::jmp_buf Jump;
};

// libjpeg requires that error_exit does not return, so control jumps to the setjmp of the step in
// progress. The function that called setjmp must still be running, which is why each step sets
// Jump anew.
void JpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<TJpegError*>(info->err)->Jump, 1);
}

// Data that ends before the picture does (the file, or a scan at a marker) is an
// error, not a warning: libjpeg would fill the rest with grey.
void JpegEmitMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER)) JpegErrorExit(info);
}

void JpegOutputMessage(j_common_ptr) {}

void InitJpegError(TJpegError& e) {
    jpeg_std_error(&e.Pub);
    e.Pub.error_exit = JpegErrorExit;
    e.Pub.emit_message = JpegEmitMessage;
    e.Pub.output_message = JpegOutputMessage;
}

// Sorts the last message code libjpeg stored into an outcome: memory and size limits, then kinds
// of JPEG it cannot decode, and Damaged for the rest.
TImageLoad JpegFailure(const TJpegError& e) {
    const int code = e.Pub.msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE || code == JERR_IMAGE_TOO_BIG ||
        code == JERR_WIDTH_OVERFLOW)
        return TImageLoad::TooLarge;
    if (code == JERR_CONVERSION_NOTIMPL || code == JERR_BAD_J_COLORSPACE ||
        code == JERR_NOT_COMPILED || code == JERR_ARITH_NOTIMPL)
        return TImageLoad::Unsupported;
    return TImageLoad::Damaged;
}

// Info.err points into Error of the same object, so a decoder must not move once JpegReadHeader
// has run. It has to start zeroed, because Created tells the guard whether there is anything to
// destroy.
struct TJpegDecoder {
    jpeg_decompress_struct Info;
    TJpegError Error;
    bool Created;
};

class TJpegDecoderGuard final {
public:
    explicit TJpegDecoderGuard(TJpegDecoder& d) : FDecoder(d) {}
    ~TJpegDecoderGuard() {
        if (FDecoder.Created) jpeg_destroy_decompress(&FDecoder.Info);
    }
    TJpegDecoderGuard(const TJpegDecoderGuard&) = delete;
    TJpegDecoderGuard& operator=(const TJpegDecoderGuard&) = delete;

private:
    TJpegDecoder& FDecoder;
};

// First step of a decode. jpeg_mem_src does not copy data, so the bytes must stay alive until the
// last row is read.
bool JpegReadHeader(TJpegDecoder& d, const uint8_t* data, std::size_t size) {
    d.Info.err = &d.Error.Pub;
    InitJpegError(d.Error);
    if (setjmp(d.Error.Jump)) return false;
    jpeg_create_decompress(&d.Info);
    d.Created = true;
    d.Info.mem->max_memory_to_use = MaxJpegMemory;
    jpeg_mem_src(&d.Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&d.Info, TRUE);
    const bool cmyk = d.Info.jpeg_color_space == JCS_CMYK || d.Info.jpeg_color_space == JCS_YCCK;
    // Set after jpeg_read_header, which picks a default, and before jpeg_start_decompress, which
    // uses the value. libjpeg does not convert CMYK to RGB, so those pictures arrive as CMYK and
    // JpegConvertRow finishes the work. Both choices give 4 bytes per pixel.
    d.Info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    return true;
}

// Starts the decode and decodes the first row into a scanline buffer of 4 bytes per
// picture column, so that a file without picture data fails before the picture's
// memory is taken.
bool JpegStartRows(TJpegDecoder& d, uint8_t* scanline) {
    if (setjmp(d.Error.Jump)) return false;
    jpeg_start_decompress(&d.Info);
    if (d.Info.output_components != 4) return false;
    JSAMPROW row = scanline;
    return jpeg_read_scanlines(&d.Info, &row, 1) == 1;
}

void JpegConvertRow(const TJpegDecoder& d, const uint8_t* s, uint32_t* t, int32_t width) {
    const bool cmyk = d.Info.out_color_space == JCS_CMYK;
    for (int32_t x = 0; x < width; ++x, s += 4) {
        if (cmyk) {
            // Adobe's inverted CMYK, as the usual CMYK JPEG files hold it.
            const uint32_t k = s[3];
            // A stored 255 means no ink, so multiplying by k darkens: s[0] = 128 with k = 128
            // gives a red of 64, and k = 0 gives black.
            t[x] = 0xFF000000u | (s[0] * k / 255) << 16 | (s[1] * k / 255) << 8 | s[2] * k / 255;
        } else {
            t[x] = 0xFF000000u | (uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0]);
        }
    }
}

// After JpegStartRows: fills the rows of raster, columns 0..raster.Width - 1, the first
// from the scanline buffer.
bool JpegReadRows(TJpegDecoder& d, TTC& raster, uint8_t* scanline) {
    if (setjmp(d.Error.Jump)) return false;
    for (int32_t y = 0; y < raster.Height; ++y) {
        // Row 0 is already in the buffer and must not be read again. The buffer spans the full
        // picture width, while the conversion stops at the possibly cropped raster.Width.
        JSAMPROW row = scanline;
        if (y > 0 && jpeg_read_scanlines(&d.Info, &row, 1) != 1) return false;
        JpegConvertRow(d, scanline, raster.Row(y), raster.Width);
    }
    // jpeg_finish_decompress would raise an error while rows are left unread, as happens with a
    // cropped height; aborting can end the decode at any row.
    jpeg_abort_decompress(&d.Info);
    return true;
}

constexpr std::size_t JpegOutChunk = 16384;

struct TJpegDestination {
    jpeg_destination_mgr Pub;
    TMyFile* File;
    JOCTET Buffer[JpegOutChunk];
};

void JpegInitDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<TJpegDestination*>(info->dest);
    d->Pub.next_output_byte = d->Buffer;
    d->Pub.free_in_buffer = JpegOutChunk;
}

boolean JpegEmptyBuffer(j_compress_ptr info) {
    auto* d = reinterpret_cast<TJpegDestination*>(info->dest);
    // The rule for this callback is to write the whole buffer, whatever free_in_buffer says. Write
    // errors are not passed on to libjpeg; the outcome of the save comes from Commit in
    // WriteJPEGFile.
    d->File->Write(d->Buffer, int64_t(JpegOutChunk));
    d->Pub.next_output_byte = d->Buffer;
    d->Pub.free_in_buffer = JpegOutChunk;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<TJpegDestination*>(info->dest);
    d->File->Write(d->Buffer, int64_t(JpegOutChunk - d->Pub.free_in_buffer));
}

struct TJpegEncoder {
    jpeg_compress_struct Info;
    TJpegError Error;
    TJpegDestination Destination;
    bool Created;
};

class TJpegEncoderGuard final {
public:
    explicit TJpegEncoderGuard(TJpegEncoder& e) : FEncoder(e) {}
    ~TJpegEncoderGuard() {
        if (FEncoder.Created) jpeg_destroy_compress(&FEncoder.Info);
    }
    TJpegEncoderGuard(const TJpegEncoderGuard&) = delete;
    TJpegEncoderGuard& operator=(const TJpegEncoderGuard&) = delete;

private:
    TJpegEncoder& FEncoder;
};

bool JpegWrite(TJpegEncoder& e, const TTC& raster, int32_t quality, uint8_t* scanline) {
    e.Info.err = &e.Error.Pub;
    InitJpegError(e.Error);
    if (setjmp(e.Error.Jump)) return false;
    jpeg_create_compress(&e.Info);
    e.Created = true;
    e.Destination.Pub.init_destination = JpegInitDestination;
    e.Destination.Pub.empty_output_buffer = JpegEmptyBuffer;
    e.Destination.Pub.term_destination = JpegTermDestination;
    // Set after jpeg_create_compress, because that call zeroes Info, dest included.
    e.Info.dest = &e.Destination.Pub;
    e.Info.image_width = JDIMENSION(raster.Width);
    e.Info.image_height = JDIMENSION(raster.Height);
    e.Info.input_components = 4;
    e.Info.in_color_space = JCS_EXT_BGRX;
    // Needs in_color_space to be set already, and installs default quantisation tables, so the
    // quality has to follow it.
    jpeg_set_defaults(&e.Info);
    jpeg_set_quality(&e.Info, quality, TRUE);
    jpeg_start_compress(&e.Info, TRUE);
    const std::size_t rowBytes = std::size_t(raster.Width) * 4;
    for (int32_t y = 0; y < raster.Height; ++y) {
        std::memcpy(scanline, raster.Row(y), rowBytes);
        JSAMPROW row = scanline;
        jpeg_write_scanlines(&e.Info, &row, 1);
    }
    jpeg_finish_compress(&e.Info);
    return true;
}

} // namespace

bool TTC::SaveToBMP(const std::string& fileName) const {
    TMyFile file;
    if (!file.OpenWriteSafe(fileName)) return false;
    const uint32_t w = uint32_t(Width);
    const uint32_t h = uint32_t(Height);
    // Fills a row to a multiple of 4 bytes: 5 pixels take 15 bytes and get 1 more, while 4 pixels
    // take 12 and the outer % 4 turns 4 into 0.
    const uint32_t pad = (4 - (3 * w) % 4) % 4;
    constexpr uint32_t headSize = BmpFileHeaderSize + BmpInfoHeaderSize;
    uint8_t head[headSize] = {};
    head[0] = 'B';
    head[1] = 'M';
    PutU32(head + 2, w * h * 3 + headSize + pad * h);
    PutU32(head + 10, headSize);
    PutU32(head + BmpFileHeaderSize, BmpInfoHeaderSize);
    PutU32(head + 18, w);
    // A positive height declares bottom-up rows, so the loop below starts at the last raster row.
    // Header fields not written stay 0, which includes the compression field.
    PutU32(head + 22, h);
    PutU16(head + 26, 1);
    PutU16(head + 28, 24);
    file.Write(head, sizeof head);
    std::vector<uint8_t> row(std::size_t(3 * w + pad), 0);
    for (int32_t y = Height - 1; y >= 0 && !file.WriteFailed(); --y) {
        const uint32_t* s = Row(y);
        uint8_t* d = row.data();
        for (uint32_t x = 0; x < w; ++x, d += 3) {
            d[0] = uint8_t(s[x]);
            d[1] = uint8_t(s[x] >> 8);
            d[2] = uint8_t(s[x] >> 16);
        }
        file.Write(row.data(), int64_t(row.size()));
    }
    return file.Commit();
}

TImageLoad ReadBMPFile(const std::string& fileName, TTC& raster, int32_t maxWidth,
                       int32_t maxHeight) {
    TReadFile file;
    if (!file.Open(fileName)) return TImageLoad::Missing;
    uint8_t magic[2];
    if (!file.ReadAt(0, magic, 2) || magic[0] != 'B' || magic[1] != 'M')
        return TImageLoad::NotThisFormat;
    TBmpFormat f;
    const TImageLoad format = ReadBmpFormat(file, f);
    if (format != TImageLoad::Loaded) return format;

    const int32_t w = std::min(f.Width, std::max(maxWidth, 1));
    const int32_t h = std::min(f.Height, std::max(maxHeight, 1));
    TTC picture;
    if (!TTC::SizeFits(w, h) || !picture.SetSize(w, h)) return TImageLoad::TooLarge;
    std::vector<uint8_t> row(std::size_t((int64_t(w) * f.BitCount + 7) / 8));
    for (int32_t y = 0; y < h; ++y) {
        // In a bottom-up file of 100 rows, picture row 0 is file row 99, so a cropped height keeps
        // the top of the picture.
        const int64_t fileRow = f.TopDown ? y : f.Height - 1 - y;
        if (!file.ReadAt(f.PixelOffset + fileRow * f.Stride, row.data(), int64_t(row.size())))
            return TImageLoad::Damaged;
        DecodeBmpRow(f, row.data(), picture.Row(y), w);
    }
    raster.Swap(picture);
    return TImageLoad::Loaded;
}

TImageLoad ReadJPEGFile(const std::string& fileName, TTC& raster, int32_t maxWidth,
                        int32_t maxHeight) {
    const int64_t size = FileSizeByName(fileName);
    if (size < 0) return TImageLoad::Missing;
    // Tested before loading so that an oversized file is reported as TooLarge; a failed load
    // counts as Missing.
    if (size > MaxJpegFileBytes) return TImageLoad::TooLarge;
    TMyMemory data(0);
    if (!data.LoadFromFile(fileName, MaxJpegFileBytes)) return TImageLoad::Missing;
    if (data.Size < 3 || data.Data[0] != 0xFF || data.Data[1] != 0xD8 || data.Data[2] != 0xFF)
        return TImageLoad::NotThisFormat;

    // Declared after data, so the guard destroys the decoder while the bytes it reads from still
    // exist.
    TJpegDecoder decoder{};
    TJpegDecoderGuard guard(decoder);
    if (!JpegReadHeader(decoder, data.GetData(), std::size_t(data.Size)))
        return JpegFailure(decoder.Error);
    const int64_t width = decoder.Info.image_width;
    const int64_t height = decoder.Info.image_height;
    if (width < 1 || height < 1) return TImageLoad::Damaged;
    if (width > MaxImageSide || height > MaxImageSide) return TImageLoad::TooLarge;
    const int32_t w = std::min(int32_t(width), std::max(maxWidth, 1));
    const int32_t h = std::min(int32_t(height), std::max(maxHeight, 1));
    if (!TTC::SizeFits(w, h)) return TImageLoad::TooLarge;
    // libjpeg writes rows at the full picture width, so this buffer is not cropped.
    std::vector<uint8_t> scanline(std::size_t(width) * 4);
    if (!JpegStartRows(decoder, scanline.data())) return JpegFailure(decoder.Error);
    TTC picture;
    if (!picture.SetSize(w, h)) return TImageLoad::TooLarge;
    if (!JpegReadRows(decoder, picture, scanline.data())) return JpegFailure(decoder.Error);
    raster.Swap(picture);
    return TImageLoad::Loaded;
}

bool WriteJPEGFile(const TTC& raster, const std::string& fileName, int32_t quality) {
    // Tested before the file is opened, so an empty raster never reaches the target file.
    if (raster.Bits.empty()) return false;
    TMyFile file;
    if (!file.OpenWriteSafe(fileName)) return false;
    std::vector<uint8_t> scanline(std::size_t(raster.Width) * 4);
    TJpegEncoder encoder{};
    encoder.Destination.File = &file;
    bool ok;
    {
        // The inner scope destroys the encoder before Commit, which runs only when the compression
        // reached its end without an error.
        TJpegEncoderGuard guard(encoder);
        ok = JpegWrite(encoder, raster, ClampInt(quality, 1, 100), scanline.data());
    }
    return ok && file.Commit();
}

} // namespace velmora
