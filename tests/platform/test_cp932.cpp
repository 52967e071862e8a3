/*
 * Checks conversion between UTF-8 and CP932, the cutting of CP932 text at a byte limit, and
 * elapsed time on a 32-bit millisecond counter, mostly from tables of inputs and expected results.
 */
#include "platform/Clock.h"
#include "platform/Cp932.h"

#include <gtest/gtest.h>

#include <string>

using namespace velmora;

namespace {

// Each byte ends with a space, so expected strings do too. The cast keeps bytes such as 83 from
// being sign-extended.
std::string Hex(const std::string& s) {
    std::string r;
    char b[4];
    for (const char c : s) {
        std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(c));
        r += b;
    }
    return r;
}

} // namespace

TEST(Cp932, EncodesAndCutsOnCharacterBoundaries) {
    struct Case {
        const char* Utf8;
        size_t Max;
        const char* Hex;
    };
    // Max counts CP932 bytes. The first text needs 8, so a limit of 7 cuts back to 6 rather than
    // leave half a character.
    const Case cases[] = {
        {"テスト①", 100, "83 65 83 58 83 67 87 40 "},
        {"テスト①", 7, "83 65 83 58 83 67 "},
        {"テスト①", 6, "83 65 83 58 83 67 "},
        {"aテ", 2, "61 "},
        {"HOST", 15, "48 4F 53 54 "},
        {"a\xF0\x9F\x98\x80z", 15, "61 3F 7A "}, // no emoji in CP932
        {"a\xFF\xC3z", 15, "61 3F 3F 7A "},      // malformed UTF-8
        {"ab\xE3\x81", 15, "61 62 3F "},         // cut UTF-8 sequence
        {"", 15, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hex(Utf8ToCp932(c.Utf8, c.Max)), c.Hex) << c.Utf8 << " / " << c.Max;
    }
}

TEST(Cp932, DecodesToleratingDamage) {
    struct Case {
        std::string Cp932;
        std::string Utf8;
    };
    // A bad trail byte is not swallowed: 82 20 gives a replacement character and then the space.
    const Case cases[] = {
        {"\x83\x65\x83\x58\x83\x67", "テスト"},
        {"ab\x82", "ab\xEF\xBF\xBD"},    // cut lead byte
        {"\x82\x20z", "\xEF\xBF\xBD z"}, // lead byte with a bad trail byte
        {"a\tb\nc\x7F", "a?b?c?"},       // control characters
        {std::string("x\0y", 3), "x?y"},
        {"\xB1\xB2", "ｱｲ"}, // half-width katakana
    };
    for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.Cp932), c.Utf8) << Hex(c.Cp932);
}

TEST(Cp932, CutLengthNeverSplitsACharacter) {
    // Split after A0 because a following b would be read as another hex digit.
    const std::string s = "a\x82\xA0"
                          "b\x82\xA2";
    // Characters end at 1, 3, 4 and 6, so a limit of 5 gives 4, and 7 gives the full length 6.
    const size_t expected[] = {0, 1, 1, 3, 4, 4, 6, 6};
    for (size_t max = 0; max < 8; ++max) EXPECT_EQ(Cp932CutLength(s, max), expected[max]) << max;
    EXPECT_EQ(Cp932CutLength("a\x82", 2), 1u);
}

TEST(Clock, ElapsedSurvivesTheWrap) {
    struct Case {
        uint32_t Now, Since, Ms;
        bool More;
    };
    // Across the wrap, 0x100 - 0xFFFFFF00 is 0x200 = 512, which exceeds 511 but not 512.
    const Case cases[] = {
        {31000, 1000, 30000, false},
        {31001, 1000, 30000, true},
        {0x00000100, 0xFFFFFF00, 511, true},
        {0x00000100, 0xFFFFFF00, 512, false},
        {5, 5, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ElapsedMoreThan(c.Now, c.Since, c.Ms), c.More);
    const uint32_t a = SystemClock().NowMs();
    EXPECT_FALSE(ElapsedMoreThan(a, SystemClock().NowMs(), 1000));
}
