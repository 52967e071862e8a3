/*
 * Exercises a growable byte memory with separate read and write positions, a file class that saves
 * through a temporary file, and an overlapping byte move. The memory tests write at the end of the
 * content and read from ReadPos, checking that refused reads and writes leave the content alone.
 * The file tests run in a temporary folder and go through open, write and commit: the target
 * changes at Commit, and a file object destroyed earlier leaves it as it was.
 */
#include "engine/MyStream.h"

#include "TestSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace velmora;
using namespace velmora::test;

namespace {

class MyFile : public TempFolder {
protected:
    // Saves bytes to path through the temporary file; true when committed.
    static bool Save(const std::string& path, const Bytes& bytes) {
        TMyFile f;
        if (!f.OpenWriteSafe(path)) return false;
        // The count from Write is not looked at; Commit has to answer false after a failed write,
        // which the size limit in OneTemporaryNamePerTarget depends on.
        f.Write(bytes.data(), int64_t(bytes.size()));
        return f.Commit();
    }
    static mode_t ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
};

// Sets the umask while it lives.
class Umask {
public:
    // umask returns the mask it replaces, so one call both sets the new one and keeps the old. The
    // mask belongs to the whole process, hence the restore in the destructor.
    explicit Umask(mode_t mask) : FOld(::umask(mask)) {}
    ~Umask() { ::umask(FOld); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t FOld;
};

} // namespace

TEST(MyMemory, GrowsByStepOrByOneLargeWrite) {
    struct Case {
        int initial;
        std::vector<int> writes; // byte counts, 1 written with WriteByte
        int capacity;
    };
    // Growth adds the larger of the step and the write to the capacity, not to the size: 8 + 100 =
    // 108, and 256000 + 256001 = 512001 with nothing written yet. Filling the buffer exactly, as 3
    // + 1 in 4, does not grow it.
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
    // Negative offsets count from the end of the content: with 4 bytes, -2 hits the second word,
    // -5 would start before the first byte and -1 would run one byte past the end.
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
    // A read that asks for more than is left copies nothing at all, not the 9 bytes it could.
    EXPECT_FALSE(m.ReadBuf(target, 10));
    EXPECT_EQ(m.ReadPos, 0);
    EXPECT_EQ(target[0], 0);
    EXPECT_TRUE(m.ReadBuf(target, 8));
    // One byte is left, so the word gives 0, sets Underrun and does not move, and the byte can
    // still be read.
    EXPECT_EQ(m.ReadWord(), 0);
    EXPECT_TRUE(m.Underrun);
    EXPECT_EQ(m.ReadPos, 8);
    EXPECT_EQ(m.ReadByte(), 9);
    // A skip too far stops at the end of the content, 9, not at the capacity, and still answers
    // false.
    EXPECT_FALSE(m.SkipRead(100));
    EXPECT_EQ(m.ReadPos, 9);
    EXPECT_EQ(m.Capacity, 64);
    EXPECT_FALSE(m.SkipRead(-100));
    EXPECT_EQ(m.ReadPos, 0);
}

TEST(MyMemory, ReadPercentAndClear) {
    TMyMemory m(200);
    // Empty content counts as fully read, which also avoids dividing by 0.
    EXPECT_FLOAT_EQ(m.GetReadPercent(), 100.0f);
    std::vector<uint8_t> bytes(200);
    m.WriteBuf(bytes.data(), 200);
    m.SkipRead(50);
    EXPECT_FLOAT_EQ(m.GetReadPercent(), 25.0f);
    // One rounding to single precision: 1 of 3 is 33.333332, never 33.333336.
    TMyMemory third(3);
    third.WriteBuf(bytes.data(), 3);
    third.ReadByte();
    // EXPECT_EQ is needed here: EXPECT_FLOAT_EQ allows a few units in the last place and would
    // accept both values.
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

TEST_F(MyFile, MemoryLoadFromFile) {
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
        // Old content must be gone after the load, also when it fails: size and capacity are then
        // 0. The step of 16 survives, so one more byte after "abc" gives 3 + 16 = 19.
        m.WriteInt(5);
        EXPECT_EQ(m.LoadFromFile(Path(c.name)), c.ok) << c.name;
        EXPECT_EQ(m.Size, c.size) << c.name;
        EXPECT_EQ(m.Capacity, c.size) << c.name;
        EXPECT_EQ(m.GrowStep, 16);
        m.WriteByte(1);
        EXPECT_EQ(m.Capacity, c.size + 16) << c.name;
    }
    TMyMemory small(4);
    // The second argument is the largest size accepted, so 3 bytes against 2 load nothing.
    EXPECT_FALSE(small.LoadFromFile(Path("abc"), 2));
    EXPECT_EQ(small.Size, 0);
}

TEST_F(MyFile, SafeWriteKeepsTheOldFileUntilCommit) {
    const std::string target = Write("doc.bin", {'o', 'l', 'd'});
    {
        TMyFile f;
        ASSERT_TRUE(f.OpenWriteSafe(target));
        // Four bytes against the three of the old file, so the size alone tells which one is
        // there.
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

TEST_F(MyFile, SaveKeepsTheReplacedFilesModeAndANewFileFollowsTheUmask) {
    for (const mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
        const std::string target = Write("doc.vmi", {'o', 'l', 'd'});
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        // 0755 could not come from creating a file with 0666 under this mask, which gives 0644;
        // the mode has to be taken from the file replaced.
        const Umask mask(022);
        ASSERT_TRUE(Save(target, {'n', 'e', 'w'}));
        EXPECT_EQ(ModeOf(target), mode);
        EXPECT_EQ(Read(target), (Bytes{'n', 'e', 'w'}));
    }
    struct Case {
        mode_t Mask, Want;
    };
    // A new file gets 0666 without the bits of the mask: 0666 & ~022 = 0644.
    for (const Case c : {Case{077, 0600}, Case{022, 0644}, Case{0, 0666}}) {
        const std::string target = Path("new" + std::to_string(c.Mask) + ".vmi");
        const Umask mask(c.Mask);
        ASSERT_TRUE(Save(target, {'x'}));
        EXPECT_EQ(ModeOf(target), c.Want) << std::oct << c.Mask;
    }
}

TEST_F(MyFile, SaveThroughASymbolicLinkWritesWhereItPointsAndKeepsTheLink) {
    namespace fs = std::filesystem;
    fs::create_directory(Dir / "real");
    const std::string real = Write("real/doc.vmi", {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    fs::create_symlink("real/doc.vmi", Dir / "near.vmi");  // relative to its folder
    fs::create_symlink(Dir / "near.vmi", Dir / "far.vmi"); // absolute, to another link
    for (const char* link : {"near.vmi", "far.vmi"}) {
        SCOPED_TRACE(link);
        const Bytes content = {'v', 'i', 'a', uint8_t(link[0])};
        ASSERT_TRUE(Save(Path(link), content));
        EXPECT_TRUE(fs::is_symlink(Dir / link));
        EXPECT_EQ(Read(real), content);
        EXPECT_EQ(ModeOf(real), mode_t(0600));
        EXPECT_EQ(Names(), (std::vector<std::string>{"far.vmi", "near.vmi", "real"}));
        EXPECT_EQ(fs::directory_iterator(Dir / "real")->path().filename(), "doc.vmi");
    }
    // A link to a file not there yet makes that file.
    fs::create_symlink("made.vmi", Dir / "ahead.vmi");
    ASSERT_TRUE(Save(Path("ahead.vmi"), {'m'}));
    EXPECT_TRUE(fs::is_symlink(Dir / "ahead.vmi"));
    EXPECT_EQ(Read(Path("made.vmi")), Bytes{'m'});
    // Links that never end save nothing.
    fs::create_symlink("loop-b", Dir / "loop-a");
    fs::create_symlink("loop-a", Dir / "loop-b");
    EXPECT_FALSE(Save(Path("loop-a"), {'x'}));
    EXPECT_TRUE(fs::is_symlink(Dir / "loop-a"));
}

TEST_F(MyFile, OneTemporaryNamePerTarget) {
    namespace fs = std::filesystem;
    const std::string target = Write("doc.vmi", {'o', 'l', 'd'});
    const std::string temp = TMyFile::TempNameFor(target);
    EXPECT_EQ(fs::path(temp).parent_path(), Dir);
    // What an interrupted save left behind is replaced by the next save.
    Write(fs::path(temp).filename().string(), Bytes(100000, 'k'));
    ASSERT_TRUE(Save(target, {'n', 'e', 'w'}));
    EXPECT_EQ(Names(), std::vector<std::string>{"doc.vmi"});
    // A link planted at the temporary name is removed, never written through.
    const std::string other = Write("other", {'o'});
    fs::create_symlink(other, temp);
    ASSERT_TRUE(Save(target, {'2'}));
    EXPECT_EQ(Read(other), Bytes{'o'});
    EXPECT_EQ(Read(target), Bytes{'2'});
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.vmi", "other"}));
    // A save that fails part way removes its temporary file and keeps the old one.
    bool saved;
    {
        // 10000 bytes run into the limit of 4096; the block ends the limit before the checks.
        const FileSizeLimit limit(4096);
        saved = Save(target, Bytes(10000, 'z'));
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Read(target), Bytes{'2'});
    EXPECT_EQ(Names(), (std::vector<std::string>{"doc.vmi", "other"}));
}

TEST(MoveBytes, ForwardOverlapTowardTheStart) {
    uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    // Source and target share b[2] and b[3], so the copy must go from the low end up; from the
    // high end b[3] would be overwritten before it is read.
    MoveBytes(b + 2, b, 4);
    const uint8_t expected[6] = {3, 4, 5, 6, 5, 6};
    EXPECT_EQ(0, std::memcmp(b, expected, 6));
}
