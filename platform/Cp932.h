// Text on the wire is CP932 (Shift_JIS as Windows writes it); texts inside the
// program are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora {

// UTF-8 to CP932, at most maxBytes bytes, cut before a character that does not
// fit whole. Characters CP932 cannot hold and malformed UTF-8 become '?'.
std::string Utf8ToCp932(std::string_view utf8, size_t maxBytes);

// CP932 to UTF-8 for showing: a malformed or cut double-byte character becomes
// U+FFFD and control characters become '?'.
std::string Cp932ToUtf8(std::string_view cp932);

// True when the byte starts a double-byte CP932 character.
constexpr bool IsCp932LeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The longest prefix of a CP932 text that is at most maxBytes long and does not
// end inside a character.
size_t Cp932CutLength(std::string_view cp932, size_t maxBytes);

} // namespace velmora
