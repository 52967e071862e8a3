/*
 * Gives the machine's name and its first non-loopback IPv4 address as two display lines, or no
 * lines at all when either cannot be found.
 */
#include "net/MySocket.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

namespace velmora {

std::vector<std::string> HostIdentityLines() {
    char name[128] = {};
    // The last byte stays out of reach and zero, because gethostname may leave a truncated name
    // unterminated.
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == 0) return {};
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return {};
    std::string address;
    for (const ifaddrs* a = list; a != nullptr && address.empty(); a = a->ifa_next) {
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        if (a->ifa_flags & IFF_LOOPBACK) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN] = {};
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) address = text;
    }
    // The list is freed after the address was copied into a string.
    freeifaddrs(list);
    if (address.empty()) return {};
    return {std::string("HOST: ") + name, "IP: " + address};
}

} // namespace velmora
