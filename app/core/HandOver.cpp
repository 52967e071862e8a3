/*
 * Encodes the messages for the running copy and decodes them byte by byte, so a message may arrive
 * split over several Feed calls. The reader gathers four header bytes, then either finishes on the
 * lobby word or collects as many path bytes as the length announces.
 */
#include "app/core/HandOver.h"

#include "engine/LittleEndian.h"

#include <filesystem>

namespace velmora {

std::string HandOverPathOf(const std::string& argument, const std::string& cwd) {
    if (argument.empty()) return {};
    if (argument.front() == '/') return argument;
    return (std::filesystem::path(cwd) / argument).string();
}

bool IsAcceptableHandOverPath(const std::string& path) {
    if (path.empty()) return true;
    return path.size() <= MaxHandOverPath && path.front() == '/' &&
           path.find('\0') == std::string::npos;
}

std::vector<uint8_t> EncodeHandOver(const std::string& path) {
    std::vector<uint8_t> out(4);
    PutU32(out.data(), static_cast<uint32_t>(path.size()));
    out.insert(out.end(), path.begin(), path.end());
    return out;
}

std::vector<uint8_t> EncodeLobbyLaunch() {
    std::vector<uint8_t> out(4);
    PutU32(out.data(), LobbyLaunchWord);
    return out;
}

THandOverReader::TState THandOverReader::Feed(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // A byte after a complete message turns Done into Refused, and Refused is never left.
        if (FState != TState::NeedMore) {
            FState = TState::Refused;
            break;
        }
        if (!FLength) {
            FHeader.push_back(data[i]);
            if (FHeader.size() < 4) continue;
            const uint32_t word = GetU32(FHeader.data());
            // Must come before the length check, since the word exceeds MaxHandOverPath and would
            // be refused as a length.
            if (word == LobbyLaunchWord) {
                FKind = THandOverKind::LobbyLaunch;
                FState = TState::Done;
                continue;
            }
            FLength = word;
            if (*FLength > MaxHandOverPath) FState = TState::Refused;
        } else {
            FPath.push_back(static_cast<char>(data[i]));
        }
        // Also reached right after the fourth header byte, so length 0 completes at once with an
        // empty path. For "/a" the sixth byte completes the message.
        if (FState == TState::NeedMore && FLength && FPath.size() == *FLength)
            FState = IsAcceptableHandOverPath(FPath) ? TState::Done : TState::Refused;
    }
    return FState;
}

} // namespace velmora
