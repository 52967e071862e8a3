// The message a second copy of the program sends to the running one: the
// absolute path of its first argument, or nothing (then the running copy is only
// brought to the front). On the wire: a 32-bit little-endian length, then the
// path's bytes; the running copy answers one byte once it has the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// Longest path a message may carry (PATH_MAX).
inline constexpr uint32_t MaxHandOverPath = 4096;
inline constexpr char HandOverAnswer = '1';

// The path to hand over for a first argument: empty for none, otherwise the
// argument made absolute against the folder cwd (not otherwise rewritten).
std::string HandOverPathOf(const std::string& argument, const std::string& cwd);

// True for an empty path or an absolute one without NUL bytes, within the bound.
bool IsAcceptableHandOverPath(const std::string& path);

std::vector<uint8_t> EncodeHandOver(const std::string& path);

// Collects the bytes of one message as they arrive.
class THandOverReader {
public:
    enum class TState { NeedMore, Done, Refused };

    // Takes the bytes that arrived; the state after them. Bytes past a complete
    // message refuse it.
    TState Feed(const uint8_t* data, size_t size);
    TState State() const { return FState; }
    // The path once Done.
    const std::string& Path() const { return FPath; }

private:
    TState FState = TState::NeedMore;
    std::vector<uint8_t> FHeader;
    std::optional<uint32_t> FLength;
    std::string FPath;
};

} // namespace velmora
