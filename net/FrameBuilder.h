// Frames built byte by byte as a peer sends them, for the transport tests and the
// fuzz seeds.
#pragma once

#include "net/MySocket.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

inline void PutFrameInt(std::vector<uint8_t>& out, int32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

// The int32 at p, least significant byte first, as frames carry it.
inline int32_t GetFrameInt(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                   uint32_t(p[3]) << 24);
}

// One frame as it travels: kind, sender, destination, length, payload.
inline std::vector<uint8_t> MakeFrame(int32_t kind, int32_t sender, int32_t destination,
                                      const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> frame;
    PutFrameInt(frame, kind);
    PutFrameInt(frame, sender);
    PutFrameInt(frame, destination);
    PutFrameInt(frame, int32_t(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

// The payload of a welcome or keep-alive: one int32.
inline std::vector<uint8_t> IntPayload(int32_t value) {
    std::vector<uint8_t> payload;
    PutFrameInt(payload, value);
    return payload;
}

// A text field of the wire: at most 15 bytes of the text, zero-padded to 16.
inline std::vector<uint8_t> TextField(const std::string& text) {
    std::vector<uint8_t> field(size_t(TextFieldSize), 0);
    std::copy_n(text.begin(), std::min(text.size(), size_t(TextFieldSize - 1)), field.begin());
    return field;
}

// A login record: the user name field, then the password field.
inline std::vector<uint8_t> LoginPayload(const std::string& name, const std::string& password) {
    std::vector<uint8_t> login = TextField(name);
    const std::vector<uint8_t> second = TextField(password);
    login.insert(login.end(), second.begin(), second.end());
    return login;
}

} // namespace velmora
