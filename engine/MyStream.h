// Byte streams: a growable memory buffer and a file handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// A growable buffer with a write end (Size) and a separate read position.
// Reads never leave the content: a value read that finds too few bytes returns 0,
// leaves the position and sets Underrun, which the caller may test; ReadBuf
// returns false instead.
class TMyMemory final {
public:
    explicit TMyMemory(int32_t initialCapacity);

    std::vector<uint8_t> Data; // Capacity bytes; the first Size are the content
    int32_t ReadPos = 0;
    int32_t Capacity = 0;
    int32_t Size = 0;
    int32_t GrowStep = 0;
    bool Underrun = false;

    void Reserve(int32_t n);

    // offset 0 appends; a negative offset overwrites bytes already held
    // (the write is ignored unless it lies wholly within the content).
    bool WriteByte(uint8_t value, int32_t offset = 0);
    bool WriteWord(uint16_t value, int32_t offset = 0);
    bool WriteSmallInt(int16_t value, int32_t offset = 0);
    bool WriteInt(int32_t value, int32_t offset = 0);
    void WriteBuf(const void* source, int32_t count);

    uint8_t ReadByte();
    uint16_t ReadWord();
    int16_t ReadSmallInt();
    int32_t ReadInt();
    bool ReadBuf(void* target, int32_t count);
    // Moves the read position by n, clamped to the content; false when clamped.
    bool SkipRead(int32_t n);
    // Moves the read position to pos, clamped to the content; false when clamped.
    bool Seek(int32_t pos) { return SkipRead(pos - ReadPos); }

    void Rewind() { ReadPos = 0; }
    void Clear();
    // Drops the bytes before the read position, which becomes 0.
    void Compact();
    void SetSize(int32_t n);
    void AddSize(int32_t n);

    // Replaces the content with the whole file; a missing, unreadable, irregular
    // or larger than maxBytes file leaves an empty buffer and returns false.
    bool LoadFromFile(const std::string& fileName, int64_t maxBytes = 256 << 20);

    float GetReadPercent() const;
    uint8_t* GetData() { return Data.data(); }
    const uint8_t* GetData() const { return Data.data(); }
    uint8_t* GetReadPtr() { return Data.data() + ReadPos; }
    const uint8_t* GetReadPtr() const { return Data.data() + ReadPos; }
    uint8_t* GetWritePtr() { return Data.data() + Size; }
    int32_t GetRemaining() const { return Size - ReadPos; }

private:
    bool PlaceWrite(int32_t count, int32_t offset, int32_t& at);
    bool TakeRead(int32_t count);
};

// One open file. Writes may go to a temporary file in the target's folder that
// Commit renames over the target, so a failed save leaves the old file whole.
// Through a symbolic link the target is the file the link finally names, and the
// link stays.
class TMyFile final {
public:
    TMyFile() = default;
    ~TMyFile();
    TMyFile(const TMyFile&) = delete;
    TMyFile& operator=(const TMyFile&) = delete;

    int Handle = -1;

    bool OpenRead(const std::string& fileName);
    bool OpenWrite(const std::string& fileName);
    // Writes go to a temporary file until Commit; Close without Commit drops it. The
    // replaced file's permissions are kept; a new file gets 0666 less the umask.
    bool OpenWriteSafe(const std::string& fileName);
    bool Commit();
    // The one temporary name of a target: a save replaces what an interrupted one left.
    static std::string TempNameFor(const std::string& target);

    int64_t Read(void* target, int64_t count);
    int64_t Write(const void* source, int64_t count);
    // Reads 4 bytes little-endian; 0 when fewer are left.
    int32_t ReadInt();
    bool WriteInt(int32_t value);
    void Close();

    bool IsOpen() const { return Handle >= 0; }
    // True once any write since opening wrote fewer bytes than asked.
    bool WriteFailed() const { return FWriteFailed; }

private:
    bool FWriteFailed = false;
    std::string FTempName;
    std::string FTargetName;
};

// Forward byte copy from the lowest address up.
void MoveBytes(const void* source, void* target, int64_t count);
// Size in bytes of a regular file; -1 when it is missing or not a regular file.
int64_t FileSizeByName(const std::string& fileName);

} // namespace velmora
