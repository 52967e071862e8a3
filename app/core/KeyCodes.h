// Codes of the keys the tools and shortcuts test, as the key-state tracker
// reports them: Qt's key codes, written out so plain code needs no Qt header.
#pragma once

namespace velmora {

inline constexpr int KeyShift = 0x01000020;
inline constexpr int KeyControl = 0x01000021;
inline constexpr int KeyAlt = 0x01000023;
inline constexpr int KeySpace = 0x20;
inline constexpr int KeyM = 0x4D;
inline constexpr int KeyX = 0x58;

} // namespace velmora
