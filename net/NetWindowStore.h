// The values the network window keeps between runs. The passwords, the port
// and the member settings are never kept.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

struct TNetWindowValues {
    std::string NetIP = "127.0.0.1";
    std::string NetClientUser = "GUEST";
    std::string NetServerUser = "HOST";
    int32_t NetWidth = 600;
    int32_t NetHeight = 600;

    bool operator==(const TNetWindowValues&) const = default;
};

class INetWindowStore {
public:
    virtual ~INetWindowStore() = default;
    // Each value that is stored, the default for the others.
    virtual TNetWindowValues Read() const = 0;
    virtual void Write(const TNetWindowValues& values) = 0;
};

} // namespace velmora
