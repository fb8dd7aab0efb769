/*
 * Finds this device's IPv4 addresses and computes the Internet checksum. GetLocalIP lets the
 * system choose the outgoing interface by connecting a datagram socket to the shared probe
 * endpoint, and falls back on the interface list when the connect or the lookup of the socket's
 * own address fails.
 */
#include "engine/network/LocalAddress.h"

#include "engine/core/log/Console.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

LocalAddressProbe& GetLocalAddressProbe()
{
    static LocalAddressProbe probe;
    return probe;
}

std::vector<std::string> GetInternalIPAddresses()
{
    std::vector<std::string> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        perror("Error getting interface addresses");
        return out;
    }
    // The callers' buffer holds ten addresses.
    constexpr size_t kMaxAddresses = 10;
    for (ifaddrs* i = list; i && out.size() < kMaxAddresses; i = i->ifa_next)
    {
        // Interfaces can come without an address, and the cast to sockaddr_in below holds only for
        // AF_INET entries.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text)))
        {
            ConsolePrintf("%s: inet_ntop failed!\n", i->ifa_name ? i->ifa_name : "");
            continue;
        }
        if (strcmp(text, "127.0.0.1") == 0)
            continue;
        out.push_back(text);
    }
    freeifaddrs(list);
    return out;
}

namespace
{
std::string FirstInterfaceAddress()
{
    const std::vector<std::string> addresses = GetInternalIPAddresses();
    return addresses.empty() ? std::string("0.0.0.0") : addresses.front();
}
} // namespace

std::string GetLocalIP()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 1)
    {
        if (fd == 0)
            close(fd);
        perror("GetLocalIP: Error setting socket");
        return "0.0.0.0";
    }
    const LocalAddressProbe& probe = GetLocalAddressProbe();
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_port = htons(probe.port);
    // Connecting a datagram socket sends no packet; it only fixes the route and with it the local
    // address read below. A probe host that is not a dotted IPv4 address also takes the fallback.
    if (inet_pton(AF_INET, probe.host.c_str(), &target.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0)
    {
        perror("GetLocalIP: Error during connect");
        close(fd);
        return FirstInterfaceAddress();
    }
    sockaddr_in own = {};
    socklen_t size = sizeof(own);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0)
    {
        perror("GetLocalIP: Error using getsockname");
        close(fd);
        return FirstInterfaceAddress();
    }
    close(fd);
    char text[INET_ADDRSTRLEN] = "0.0.0.0";
    inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text));
    return text;
}

uint16_t InternetChecksum(const uint8_t* data, size_t length)
{
    uint64_t sum = 0;
    size_t i = 0;
    for (; i + 1 < length; i += 2)
    {
        uint16_t word = 0;
        memcpy(&word, data + i, 2); // memory order
        sum += word;
    }
    if (i < length)
        sum += data[i];
    // Carries are folded back into the low 16 bits twice, since the first fold can carry again:
    // 0x1FFFF becomes 0x10000, then 0x10001, and the result is the complement of 1, 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum & 0xFFFF);
}
