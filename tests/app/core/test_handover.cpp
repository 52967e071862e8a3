/*
 * Checks how a file path or a lobby launch is packed into a message and read back. A path message
 * is a four-byte little-endian length followed by the path, while the launch is a fixed message of
 * four bytes. The reader takes the bytes in whatever pieces they arrive and moves from NeedMore to
 * Done or Refused. Done can still turn into Refused when more bytes follow, but Refused is final.
 */
#include "app/core/HandOver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora;

namespace {

THandOverReader::TState FeedAll(THandOverReader& r, const std::vector<uint8_t>& bytes) {
    return r.Feed(bytes.data(), bytes.size());
}

// Lowest byte first, so 7 becomes 7, 0, 0, 0. It lets a test state a length that EncodeHandOver
// was never asked for.
std::vector<uint8_t> Header(uint32_t n) {
    return {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

} // namespace

// A relative argument is joined to the folder with one slash and is not simplified, so "../" stays
// in. No argument gives an empty path and not the folder.
TEST(HandOver, PathOfTheFirstArgument) {
    struct Case {
        const char* Argument;
        const char* Cwd;
        const char* Path;
    } cases[] = {
        {"", "/home/u", ""},
        {"pic.vmi", "/home/u", "/home/u/pic.vmi"},
        {"sub/pic.vmi", "/home/u/", "/home/u/sub/pic.vmi"},
        {"../pic.vmi", "/home/u", "/home/u/../pic.vmi"},
        {"/abs/pic.vmi", "/home/u", "/abs/pic.vmi"},
    };
    for (const Case& c : cases) EXPECT_EQ(HandOverPathOf(c.Argument, c.Cwd), c.Path) << c.Argument;
}

TEST(HandOver, MessageRoundTrip) {
    // The cases are an empty path, one with a space and multi-byte characters, and the longest one
    // allowed. The length counts bytes, not characters.
    for (const std::string& path : {std::string(), std::string("/a/b c/日本.vmi"),
                                    std::string("/") + std::string(MaxHandOverPath - 1, 'x')}) {
        const auto bytes = EncodeHandOver(path);
        ASSERT_EQ(bytes.size(), path.size() + 4);
        THandOverReader whole;
        EXPECT_EQ(FeedAll(whole, bytes), THandOverReader::TState::Done);
        EXPECT_EQ(whole.Path(), path);
        // One byte at a time gives the same.
        THandOverReader bytewise;
        // Stops one byte early, so each byte but the last must leave the reader waiting, those of
        // the header included.
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            EXPECT_EQ(bytewise.Feed(&bytes[i], 1), THandOverReader::TState::NeedMore);
        EXPECT_EQ(bytewise.Feed(&bytes.back(), 1), THandOverReader::TState::Done);
        EXPECT_EQ(bytewise.Path(), path);
    }
}

TEST(HandOver, RefusedMessages) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    // No path byte follows, so the reader has to refuse on the length alone instead of waiting for
    // data.
    std::vector<uint8_t> longHeader = Header(MaxHandOverPath + 1);
    std::vector<uint8_t> relative = Header(7);
    for (char c : std::string("pic.vmi")) relative.push_back(uint8_t(c));
    std::vector<uint8_t> withNul = Header(4);
    for (uint8_t c : {uint8_t('/'), uint8_t('a'), uint8_t(0), uint8_t('b')}) withNul.push_back(c);
    std::vector<uint8_t> trailing = EncodeHandOver("/a.vmi");
    trailing.push_back('x');
    const Case cases[] = {
        {"length over the bound, refused before any path byte", longHeader},
        {"relative path", relative},
        {"NUL inside", withNul},
        {"bytes after the message", trailing},
        {"huge length", Header(0xFFFFFFFFu)},
    };
    for (const Case& c : cases) {
        THandOverReader r;
        EXPECT_EQ(FeedAll(r, c.Bytes), THandOverReader::TState::Refused) << c.Name;
        // Stays refused whatever follows.
        const uint8_t more = '/';
        EXPECT_EQ(r.Feed(&more, 1), THandOverReader::TState::Refused) << c.Name;
    }
}

// The reader was already Done, so a caller must not take that as the end while bytes can still
// arrive.
TEST(HandOver, ExtraBytesInALaterReadRefuse) {
    THandOverReader r;
    EXPECT_EQ(FeedAll(r, EncodeHandOver("/a.vmi")), THandOverReader::TState::Done);
    const uint8_t more = 'x';
    EXPECT_EQ(r.Feed(&more, 1), THandOverReader::TState::Refused);
}

TEST(HandOver, AcceptablePaths) {
    EXPECT_TRUE(IsAcceptableHandOverPath(""));
    EXPECT_TRUE(IsAcceptableHandOverPath("/x"));
    EXPECT_FALSE(IsAcceptableHandOverPath("x"));
    // The leading slash counts too, which makes this path one byte too long.
    EXPECT_FALSE(IsAcceptableHandOverPath("/" + std::string(MaxHandOverPath, 'x')));
    EXPECT_TRUE(IsAcceptableHandOverPath("/" + std::string(MaxHandOverPath - 1, 'x')));
}

TEST(HandOver, LobbyLaunchIsAMessageOfItsOwn) {
    const std::vector<uint8_t> bytes = EncodeLobbyLaunch();
    // Read as a length these bytes would be 0x80000601, far above what a path may have, so the
    // launch cannot be confused with a path message.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x06, 0x00, 0x80}));
    THandOverReader whole;
    EXPECT_EQ(FeedAll(whole, bytes), THandOverReader::TState::Done);
    EXPECT_EQ(whole.Kind(), THandOverKind::LobbyLaunch);
    EXPECT_EQ(whole.Path(), "");
    const uint8_t more = 0;
    EXPECT_EQ(whole.Feed(&more, 1), THandOverReader::TState::Refused);

    THandOverReader path;
    EXPECT_EQ(FeedAll(path, EncodeHandOver("/a.vmi")), THandOverReader::TState::Done);
    EXPECT_EQ(path.Kind(), THandOverKind::Path);
}
