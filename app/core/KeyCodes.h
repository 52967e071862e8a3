// Codes of the keys the tools and shortcuts test, as the key-state tracker
// reports them: Qt's key codes, written out so plain code needs no Qt header.
#pragma once

namespace velmora {

inline constexpr int KeyTab = 0x01000001;
inline constexpr int KeyBacktab = 0x01000002;
inline constexpr int KeyInsert = 0x01000006;
inline constexpr int KeyDelete = 0x01000007;
inline constexpr int KeyShift = 0x01000020;
inline constexpr int KeyControl = 0x01000021;
inline constexpr int KeyAlt = 0x01000023;
inline constexpr int KeyF5 = 0x01000034;
inline constexpr int KeyF6 = 0x01000035;
inline constexpr int KeySpace = 0x20;
inline constexpr int KeyPlus = 0x2B;
inline constexpr int KeyMinus = 0x2D;
inline constexpr int KeyEqual = 0x3D;
inline constexpr int KeyUnderscore = 0x5F;
// Letters by their upper-case character.
inline constexpr int KeyA = 0x41;
inline constexpr int KeyZ = 0x5A;
inline constexpr int KeyD = 0x44;
inline constexpr int KeyE = 0x45;
inline constexpr int KeyF = 0x46;
inline constexpr int KeyM = 0x4D;
inline constexpr int KeyR = 0x52;
inline constexpr int KeyS = 0x53;
inline constexpr int KeyX = 0x58;

} // namespace velmora
