// The operation scripts the transport fuzz targets read, shared with the seed maker.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

// Host script: an operation byte (modulo HostOpCount), then its arguments.
enum THostOp : uint8_t {
    hoConnect,    // a new connection arrives
    hoRead,       // peer byte, u16 count, bytes: the peer's bytes arrive
    hoDisconnect, // peer byte: the peer goes away
    hoWritable,   // peer byte, budget byte (255 unlimited, else 64 bytes per step)
    hoTimer,      // u16: the clock moves by 16 ms per step, then the timer fires
    hoFlush,
    hoDrain, // every member's received data is read
    hoAdmit, // byte: bit 0 admits (else refuses) the member of bits 1..3
    hoSend,  // u16 count, bytes, byte: bit 0 sends data, else chat
    hoAck,   // byte: joins and leaves acknowledged, join busy from bit 0
    HostOpCount
};

// Member script, read the same way.
enum TMemberOp : uint8_t {
    moRead,     // u16 count, bytes from the host
    moWritable, // budget byte
    moTimer,    // u16
    moSend,     // u16 count, bytes, byte
    moDrain,
    moFlush,
    moClose, // byte: bit 0 the host disconnects, else a socket error; the script ends
    MemberOpCount
};

inline void PutScriptWord(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

} // namespace velmora
