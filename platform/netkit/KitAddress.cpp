// Text forms of addresses and GUIDs.
#include <arpa/inet.h>
#include <cstdio>

#include "platform/netkit/NetKit.h"

namespace netkit
{
std::string SystemAddress::ToString(bool withPort) const
{
    if (!IsAssigned())
        return "UNASSIGNED";
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, ip, sizeof(ip));
    if (!withPort)
        return ip;
    char text[INET_ADDRSTRLEN + 8];
    std::snprintf(text, sizeof(text), "%s:%u", ip, unsigned(port));
    return text;
}

bool SystemAddress::FromString(const char* text, uint16_t withPort)
{
    // Parsed into a local, so a failed parse leaves both fields as they were. The text must be a
    // plain dotted address without a port.
    in_addr a;
    if (text == nullptr || inet_pton(AF_INET, text, &a) != 1)
        return false;
    address = a.s_addr;
    port = withPort;
    return true;
}

std::string Guid::ToString() const
{
    char text[24];
    std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(g));
    return text;
}
} // namespace netkit
