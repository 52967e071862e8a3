#include "engine/MyStream.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;

namespace {

class MyFileTest : public TempFolder {};

} // namespace

TEST(MyMemory, GrowsByStepOrByOneLargeWrite) {
    struct Case {
        int initial;
        std::vector<int> writes; // byte counts, 1 written with WriteByte
        int capacity;
    };
    const Case cases[] = {
        {4, {1, 1, 1, 1, 1}, 8},
        {4, {1, 1, 1, 1, 1, 3, 100}, 108},
        {4, {3, 1}, 4},
        {256000, {256001}, 512001},
    };
    for (const auto& c : cases) {
        TMyMemory m(c.initial);
        int total = 0;
        for (int n : c.writes) {
            std::vector<uint8_t> bytes(size_t(n), 7);
            if (n == 1)
                m.WriteByte(7);
            else
                m.WriteBuf(bytes.data(), n);
            total += n;
        }
        EXPECT_EQ(m.Capacity, c.capacity) << c.initial;
        EXPECT_EQ(m.Size, total);
    }
}

TEST(MyMemory, LittleEndianValues) {
    TMyMemory m(16);
    m.WriteWord(0x0203);
    m.WriteInt(-2);
    m.WriteSmallInt(-1);
    const uint8_t expected[] = {3, 2, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(m.Size, 8);
    EXPECT_EQ(0, std::memcmp(m.GetData(), expected, 8));
    EXPECT_EQ(m.ReadByte(), 3);
    EXPECT_EQ(m.ReadByte(), 2);
    EXPECT_EQ(m.ReadInt(), -2);
    EXPECT_EQ(m.ReadSmallInt(), -1);
    m.SkipRead(-2);
    EXPECT_EQ(m.ReadWord(), 65535);
    EXPECT_FALSE(m.Underrun);
}

TEST(MyMemory, WriteBackAtNegativeOffset) {
    TMyMemory m(8);
    m.WriteWord(1);
    m.WriteWord(2);
    EXPECT_TRUE(m.WriteWord(7, -2));
    EXPECT_EQ(m.Size, 4);
    m.Rewind();
    EXPECT_EQ(m.ReadWord(), 1);
    EXPECT_EQ(m.ReadWord(), 7);
    // Outside the content: ignored.
    EXPECT_FALSE(m.WriteWord(9, -5));
    EXPECT_FALSE(m.WriteWord(9, -1));
    EXPECT_EQ(m.Size, 4);
}

TEST(MyMemory, ReadsNeverLeaveTheContent) {
    TMyMemory m(64);
    const uint8_t nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    m.WriteBuf(nine, 9);
    uint8_t target[10] = {};
    EXPECT_FALSE(m.ReadBuf(target, 10));
    EXPECT_EQ(m.ReadPos, 0);
    EXPECT_EQ(target[0], 0);
    EXPECT_TRUE(m.ReadBuf(target, 8));
    EXPECT_EQ(m.ReadWord(), 0);
    EXPECT_TRUE(m.Underrun);
    EXPECT_EQ(m.ReadPos, 8);
    EXPECT_EQ(m.ReadByte(), 9);
    EXPECT_FALSE(m.SkipRead(100));
    EXPECT_EQ(m.ReadPos, 9);
    EXPECT_EQ(m.Capacity, 64);
    EXPECT_FALSE(m.SkipRead(-100));
    EXPECT_EQ(m.ReadPos, 0);
}

TEST(MyMemory, ReadPercentAndClear) {
    TMyMemory m(200);
    EXPECT_FLOAT_EQ(m.GetReadPercent(), 100.0f);
    std::vector<uint8_t> bytes(200);
    m.WriteBuf(bytes.data(), 200);
    m.SkipRead(50);
    EXPECT_FLOAT_EQ(m.GetReadPercent(), 25.0f);
    // One rounding to single precision: 1 of 3 is 33.333332, never 33.333336.
    TMyMemory third(3);
    third.WriteBuf(bytes.data(), 3);
    third.ReadByte();
    EXPECT_EQ(third.GetReadPercent(), 33.333332f);
    const uint8_t* buffer = m.GetData();
    m.Clear();
    EXPECT_EQ(m.Size, 0);
    EXPECT_EQ(m.ReadPos, 0);
    EXPECT_EQ(m.Capacity, 200);
    // The next writes reuse the buffer.
    m.WriteBuf(bytes.data(), 200);
    EXPECT_EQ(m.Capacity, 200);
    EXPECT_EQ(m.GetData(), buffer);
}

TEST_F(MyFileTest, MemoryLoadFromFile) {
    Write("empty", {});
    Write("abc", {'a', 'b', 'c'});
    struct Case {
        std::string name;
        bool ok;
        int size;
    };
    const Case cases[] = {
        {"abc", true, 3}, {"empty", true, 0}, {"missing", false, 0}, {".", false, 0}};
    for (const auto& c : cases) {
        TMyMemory m(16);
        m.WriteInt(5);
        EXPECT_EQ(m.LoadFromFile(Path(c.name)), c.ok) << c.name;
        EXPECT_EQ(m.Size, c.size) << c.name;
        EXPECT_EQ(m.Capacity, c.size) << c.name;
        EXPECT_EQ(m.GrowStep, 16);
        m.WriteByte(1);
        EXPECT_EQ(m.Capacity, c.size + 16) << c.name;
    }
    TMyMemory small(4);
    EXPECT_FALSE(small.LoadFromFile(Path("abc"), 2));
    EXPECT_EQ(small.Size, 0);
}

TEST_F(MyFileTest, SafeWriteKeepsTheOldFileUntilCommit) {
    const std::string target = Write("doc.bin", {'o', 'l', 'd'});
    {
        TMyFile f;
        ASSERT_TRUE(f.OpenWriteSafe(target));
        f.WriteInt(0x64636261);
        // Destroyed without Commit: the old file stays.
    }
    EXPECT_EQ(FileSizeByName(target), 3);
    TMyFile f;
    ASSERT_TRUE(f.OpenWriteSafe(target));
    EXPECT_TRUE(f.WriteInt(0x64636261));
    EXPECT_TRUE(f.Commit());
    TMyFile r;
    ASSERT_TRUE(r.OpenRead(target));
    EXPECT_EQ(r.ReadInt(), 0x64636261);
    EXPECT_EQ(r.ReadInt(), 0);
    EXPECT_EQ(Names(), std::vector<std::string>{"doc.bin"});

    TMyFile bad;
    EXPECT_FALSE(bad.OpenWriteSafe(Path("no/such/x")));
    EXPECT_EQ(bad.Write("x", 1), -1);
    EXPECT_FALSE(bad.Commit());
    TMyFile never;
    never.Close();
    EXPECT_FALSE(never.IsOpen());
}

TEST(MoveBytes, ForwardOverlapTowardTheStart) {
    uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    MoveBytes(b + 2, b, 4);
    const uint8_t expected[6] = {3, 4, 5, 6, 5, 6};
    EXPECT_EQ(0, std::memcmp(b, expected, 6));
}
