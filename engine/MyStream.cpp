/*
 * Provides a growable byte buffer and a wrapper for POSIX file calls that can replace a file in
 * one step. In the buffer, writes append at Size and reads advance ReadPos, with numbers in
 * little-endian order. A number read past the end gives 0 and sets Underrun, so a caller can read
 * a run of values and test once. A careful save runs OpenWriteSafe, Write and Commit; closing
 * without Commit discards the new data and leaves the old file in place.
 */
#include "engine/MyStream.h"

#include "engine/LittleEndian.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

// The initial capacity, at least 1, is also the smallest step by which Reserve grows the buffer
// later.
TMyMemory::TMyMemory(int32_t initialCapacity) {
    if (initialCapacity < 1) initialCapacity = 1;
    Data.resize(static_cast<size_t>(initialCapacity));
    Capacity = initialCapacity;
    GrowStep = initialCapacity;
}

// With Capacity and GrowStep 16 and Size 10, a request for 10 grows to 32 and one for 100 grows to
// 116. The sums are made in 64 bits, and a capacity above INT32_MAX throws before anything
// changes. Growth may move the storage, so pointers into it do not outlast this call.
void TMyMemory::Reserve(int32_t n) {
    if (n <= 0 || int64_t(Size) + n <= Capacity) return;
    const int64_t grow = n >= GrowStep ? n : GrowStep;
    const int64_t wanted = int64_t(Capacity) + grow;
    if (wanted > INT32_MAX) throw std::bad_alloc();
    Data.resize(static_cast<size_t>(wanted));
    Capacity = static_cast<int32_t>(wanted);
}

// Offset 0 appends. Any other offset counts from the end and overwrites bytes already written,
// without changing Size. With Size 10, four bytes at offset -4 go to position 6, while offset -2
// is refused because they would end at 12.
bool TMyMemory::PlaceWrite(int32_t count, int32_t offset, int32_t& at) {
    if (offset == 0) {
        Reserve(count);
        at = Size;
        Size += count;
        return true;
    }
    const int64_t start = int64_t(Size) + offset;
    if (start < 0 || start + count > Size) return false;
    at = static_cast<int32_t>(start);
    return true;
}

bool TMyMemory::WriteByte(uint8_t value, int32_t offset) {
    int32_t at;
    if (!PlaceWrite(1, offset, at)) return false;
    Data[at] = value;
    return true;
}

bool TMyMemory::WriteWord(uint16_t value, int32_t offset) {
    int32_t at;
    if (!PlaceWrite(2, offset, at)) return false;
    PutU16(Data.data() + at, value);
    return true;
}

bool TMyMemory::WriteSmallInt(int16_t value, int32_t offset) {
    return WriteWord(static_cast<uint16_t>(value), offset);
}

bool TMyMemory::WriteInt(int32_t value, int32_t offset) {
    int32_t at;
    if (!PlaceWrite(4, offset, at)) return false;
    PutI32(Data.data() + at, value);
    return true;
}

// The source has to lie outside this buffer, since Reserve may move the storage before the copy.
void TMyMemory::WriteBuf(const void* source, int32_t count) {
    if (count <= 0) return;
    Reserve(count);
    std::memcpy(Data.data() + Size, source, static_cast<size_t>(count));
    Size += count;
}

// Underrun stays set until Clear or LoadFromFile, and a failed read does not move ReadPos. It
// tells a 0 returned for missing bytes from a 0 that was stored.
bool TMyMemory::TakeRead(int32_t count) {
    if (ReadPos < 0 || ReadPos > Size || GetRemaining() < count) {
        Underrun = true;
        return false;
    }
    return true;
}

uint8_t TMyMemory::ReadByte() {
    if (!TakeRead(1)) return 0;
    return Data[ReadPos++];
}

uint16_t TMyMemory::ReadWord() {
    if (!TakeRead(2)) return 0;
    const uint16_t v = GetU16(GetReadPtr());
    ReadPos += 2;
    return v;
}

int16_t TMyMemory::ReadSmallInt() {
    return static_cast<int16_t>(ReadWord());
}

int32_t TMyMemory::ReadInt() {
    if (!TakeRead(4)) return 0;
    const int32_t v = GetI32(GetReadPtr());
    ReadPos += 4;
    return v;
}

// Copies the full count or nothing. A shortage is reported by the result alone; Underrun is not
// set here.
bool TMyMemory::ReadBuf(void* target, int32_t count) {
    if (count < 0 || ReadPos < 0 || ReadPos > Size || GetRemaining() < count) return false;
    if (count > 0) std::memcpy(target, Data.data() + ReadPos, static_cast<size_t>(count));
    ReadPos += count;
    return true;
}

// A negative n steps back. The position stops at either end: with Size 10 and ReadPos 8, skipping
// 5 leaves it at 10 and returns false.
bool TMyMemory::SkipRead(int32_t n) {
    const int64_t want = int64_t(ReadPos) + n;
    const int64_t clamped = want < 0 ? 0 : (want > Size ? Size : want);
    ReadPos = static_cast<int32_t>(clamped);
    return clamped == want;
}

// The storage and Capacity are kept, so refilling the buffer needs no new allocation up to that
// size.
void TMyMemory::Clear() {
    ReadPos = 0;
    Size = 0;
    Underrun = false;
}

// Moves the unread bytes to the front: with Size 10 and ReadPos 7, three bytes remain and Size
// becomes 3. The two areas may overlap, hence memmove.
void TMyMemory::Compact() {
    if (ReadPos <= 0) return;
    const int32_t left = GetRemaining();
    if (left > 0) std::memmove(Data.data(), Data.data() + ReadPos, std::size_t(left));
    Size = left;
    ReadPos = 0;
}

// Stays within the present Capacity and does not grow the storage. ReadPos is pulled back if it
// would lie past the new end.
void TMyMemory::SetSize(int32_t n) {
    Size = n < 0 ? 0 : (n > Capacity ? Capacity : n);
    if (ReadPos > Size) ReadPos = Size;
}

void TMyMemory::AddSize(int32_t n) {
    SetSize(int32_t(int64_t(Size) + n > INT32_MAX ? INT32_MAX : Size + n));
}

// The old content is dropped first, so a failed load leaves the buffer empty. The bytes go into a
// separate vector and are taken over only when the full size was read; a file that shrinks
// meanwhile counts as a failure. An empty file loads successfully.
bool TMyMemory::LoadFromFile(const std::string& fileName, int64_t maxBytes) {
    Data.clear();
    Data.shrink_to_fit();
    ReadPos = Size = Capacity = 0;
    Underrun = false;
    const int64_t n = FileSizeByName(fileName);
    if (n < 0 || n > maxBytes || n > INT32_MAX) return false;
    TMyFile file;
    if (!file.OpenRead(fileName)) return false;
    std::vector<uint8_t> buffer(static_cast<size_t>(n));
    int64_t got = 0;
    while (got < n) {
        const int64_t r = file.Read(buffer.data() + got, n - got);
        if (r <= 0) break;
        got += r;
    }
    if (got != n) return false;
    Data = std::move(buffer);
    Size = Capacity = static_cast<int32_t>(n);
    return true;
}

float TMyMemory::GetReadPercent() const {
    if (Size <= 0 || Capacity <= 0) return 100.0f;
    // Computed in double and rounded once, so 1 of 3 bytes is 33.333332, not 33.333336.
    return float(double(ReadPos) / double(Size) * 100.0);
}

TMyFile::~TMyFile() {
    Close();
}

bool TMyFile::OpenRead(const std::string& fileName) {
    Close();
    Handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    return Handle >= 0;
}

// Truncates the file at once and sets no temporary name, so Commit returns false for a file opened
// this way.
bool TMyFile::OpenWrite(const std::string& fileName) {
    Close();
    Handle = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return Handle >= 0;
}

namespace {

// Links followed at most from a name to the file it finally stands for.
constexpr int MaxLinks = 40;

// The file that fileName finally names, through any symbolic links (it may not exist
// yet); empty when the links do not end.
std::string FinalTarget(const std::string& fileName) {
    std::string path = fileName;
    // Up to 40 links are followed; the extra pass only looks at where the last one led.
    for (int i = 0; i <= MaxLinks; ++i) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // The reported size may be 0 on some file systems, so 256 bytes are added. A link that
        // fills the whole buffer may have been cut off and is rejected below.
        std::string link(std::size_t(std::max<off_t>(st.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || std::size_t(n) >= link.size()) return {};
        link.resize(std::size_t(n));
        // A relative link is read from the folder that holds it.
        const std::size_t slash = path.rfind('/');
        path =
            link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return {};
}

} // namespace

// The temporary file lies in the target's own folder, because rename cannot cross file systems.
std::string TMyFile::TempNameFor(const std::string& target) {
    return target + ".velmora-tmp";
}

// Resolves links first, so that the final rename replaces the file itself and not a link to it.
// Until Commit, the target keeps its old content.
bool TMyFile::OpenWriteSafe(const std::string& fileName) {
    Close();
    const std::string target = FinalTarget(fileName);
    if (target.empty()) return false;
    const std::string temp = TempNameFor(target);
    // What an earlier save left behind goes; the name is never followed.
    ::unlink(temp.c_str());
    struct stat old {};
    const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // O_EXCL insists on a newly created file. When a file is replaced, the new one starts with
    // access for its owner only, until the old permissions are copied.
    Handle = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    replaces ? 0600 : 0666);
    if (Handle < 0) return false;
    FTempName = temp;
    FTargetName = target;
    // The new file takes the old one's permissions; a new one gets 0666 less the umask.
    if (replaces && ::fchmod(Handle, old.st_mode & 0777) != 0) {
        Close();
        return false;
    }
    return true;
}

// The data is synced before the rename, so the target's name does not pass to a file whose bytes
// are not yet on disk. The handle is closed even after an earlier failure. If any step fails, the
// temporary file is removed and the target stays as it was.
bool TMyFile::Commit() {
    if (Handle < 0 || FTempName.empty()) return false;
    bool ok = !FWriteFailed && ::fsync(Handle) == 0;
    ok = (::close(Handle) == 0) && ok;
    Handle = -1;
    if (ok) ok = ::rename(FTempName.c_str(), FTargetName.c_str()) == 0;
    if (!ok) ::unlink(FTempName.c_str());
    FTempName.clear();
    FTargetName.clear();
    return ok;
}

// Repeats short reads until count bytes, the end of the file or an error. An error after some
// bytes returns those bytes; -1 means that nothing was read.
int64_t TMyFile::Read(void* target, int64_t count) {
    if (Handle < 0 || count < 0) return -1;
    auto* p = static_cast<uint8_t*>(target);
    int64_t done = 0;
    while (done < count) {
        const ssize_t r = ::read(Handle, p + done, static_cast<size_t>(count - done));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return done > 0 ? done : -1;
        if (r == 0) break;
        done += r;
    }
    return done;
}

// A result below count means failure. The failure is also remembered, so Commit refuses the save
// even if the caller ignored the result.
int64_t TMyFile::Write(const void* source, int64_t count) {
    if (Handle < 0 || count < 0) {
        FWriteFailed = true;
        return -1;
    }
    const auto* p = static_cast<const uint8_t*>(source);
    int64_t done = 0;
    while (done < count) {
        const ssize_t r = ::write(Handle, p + done, static_cast<size_t>(count - done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += r;
    }
    if (done != count) FWriteFailed = true;
    return done;
}

// A short read gives 0, the same as a stored 0.
int32_t TMyFile::ReadInt() {
    uint8_t b[4];
    if (Read(b, 4) != 4) return 0;
    return GetI32(b);
}

bool TMyFile::WriteInt(int32_t value) {
    uint8_t b[4];
    PutI32(b, value);
    return Write(b, 4) == 4;
}

// Removes a temporary file that was not committed, so destroying the object abandons an unfinished
// save. The open methods call this first, which also clears an earlier write failure.
void TMyFile::Close() {
    if (Handle >= 0) ::close(Handle);
    Handle = -1;
    if (!FTempName.empty()) ::unlink(FTempName.c_str());
    FTempName.clear();
    FTargetName.clear();
    FWriteFailed = false;
}

void MoveBytes(const void* source, void* target, int64_t count) {
    const auto* s = static_cast<const uint8_t*>(source);
    auto* t = static_cast<uint8_t*>(target);
    for (int64_t i = 0; i < count; ++i) t[i] = s[i];
}

// Gives -1 for a missing name and for anything but a regular file, such as a folder; LoadFromFile
// relies on that. Links are followed.
int64_t FileSizeByName(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

} // namespace velmora
