#include "platform/Cp932.h"

#include <cerrno>
#include <iconv.h>

namespace velmora {

namespace {

// Owns one iconv descriptor.
class TConverter final {
public:
    TConverter(const char* to, const char* from) : FHandle(iconv_open(to, from)) {}
    ~TConverter() {
        if (Ok()) iconv_close(FHandle);
    }
    TConverter(const TConverter&) = delete;
    TConverter& operator=(const TConverter&) = delete;

    bool Ok() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // Converts as much as it can; returns false at a byte sequence it cannot take
    // (errno EILSEQ, or EINVAL for a sequence cut at the end of the input).
    bool Step(const char*& in, size_t& inLeft, std::string& out) {
        char buffer[256];
        while (inLeft > 0) {
            char* to = buffer;
            size_t toLeft = sizeof buffer;
            char* from = const_cast<char*>(in);
            const size_t r = iconv(FHandle, &from, &inLeft, &to, &toLeft);
            in = from;
            out.append(buffer, size_t(to - buffer));
            if (r != size_t(-1)) continue;
            if (errno != E2BIG) return false;
        }
        return true;
    }

private:
    iconv_t FHandle;
};

// Bytes of the malformed or unmappable UTF-8 sequence at the start of text:
// its lead byte and the continuation bytes that follow it.
size_t BadSequenceLength(const char* text, size_t left) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t full = lead >= 0xF0 ? 4 : (lead >= 0xE0 ? 3 : (lead >= 0xC0 ? 2 : 1));
    size_t n = 1;
    while (n < full && n < left && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Control characters (C0, DEL, C1) of a UTF-8 text become '?'.
std::string ReplaceControls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) {
            out += '?';
        } else if (b == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

size_t Cp932CutLength(std::string_view cp932, size_t maxBytes) {
    size_t i = 0;
    while (i < cp932.size()) {
        const size_t n = IsCp932LeadByte(static_cast<unsigned char>(cp932[i])) ? 2 : 1;
        if (i + n > maxBytes || i + n > cp932.size()) break;
        i += n;
    }
    return i;
}

std::string Utf8ToCp932(std::string_view utf8, size_t maxBytes) {
    std::string out;
    TConverter conv("CP932", "UTF-8");
    if (!conv.Ok()) {
        for (const char c : utf8) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    } else {
        const char* in = utf8.data();
        size_t left = utf8.size();
        while (!conv.Step(in, left, out)) {
            out += '?';
            const size_t n = BadSequenceLength(in, left);
            in += n;
            left -= n;
        }
    }
    out.resize(Cp932CutLength(out, maxBytes));
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out;
    TConverter conv("UTF-8", "CP932");
    if (!conv.Ok()) {
        for (const char c : cp932) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
    } else {
        const char* in = cp932.data();
        size_t left = cp932.size();
        while (!conv.Step(in, left, out)) {
            out += "\xEF\xBF\xBD";
            ++in;
            --left;
        }
    }
    return ReplaceControls(out);
}

} // namespace velmora
