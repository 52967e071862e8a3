// The messages the running copy takes on its local socket. A second copy of the
// program sends the absolute path of its first argument, or nothing (then the
// running copy is only brought to the front): a 32-bit little-endian length,
// then the path's bytes. The lobby sends its launch message: the 32-bit
// little-endian word LobbyLaunchWord alone, which no length can be. The running
// copy answers one byte once it has a message.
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
// The lobby's launch message number, and the word that carries it.
inline constexpr uint32_t LobbyLaunchMessage = 0x601;
inline constexpr uint32_t LobbyLaunchWord = 0x80000000u | LobbyLaunchMessage;

enum class THandOverKind { Path, LobbyLaunch };

// The path to hand over for a first argument: empty for none, otherwise the
// argument made absolute against the folder cwd (not otherwise rewritten).
std::string HandOverPathOf(const std::string& argument, const std::string& cwd);

// True for an empty path or an absolute one without NUL bytes, within the bound.
bool IsAcceptableHandOverPath(const std::string& path);

std::vector<uint8_t> EncodeHandOver(const std::string& path);
std::vector<uint8_t> EncodeLobbyLaunch();

// Collects the bytes of one message as they arrive.
class THandOverReader {
public:
    enum class TState { NeedMore, Done, Refused };

    // Takes the bytes that arrived; the state after them. Bytes past a complete
    // message refuse it.
    TState Feed(const uint8_t* data, size_t size);
    TState State() const { return FState; }
    // What came, once Done; the path of a Path message.
    THandOverKind Kind() const { return FKind; }
    const std::string& Path() const { return FPath; }

private:
    TState FState = TState::NeedMore;
    THandOverKind FKind = THandOverKind::Path;
    std::vector<uint8_t> FHeader;
    std::optional<uint32_t> FLength;
    std::string FPath;
};

} // namespace velmora
