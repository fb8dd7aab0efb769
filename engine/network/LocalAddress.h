#pragma once
// Helpers that touch the operating system's sockets: this device's local
// IPv4 address and the checksum of an ICMP echo request.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The endpoint the local-address probe connects a datagram socket to, so the
// system picks the outgoing interface; nothing is ever sent to it.
struct LocalAddressProbe
{
    std::string host = "198.51.100.1";
    uint16_t port = 80;
};
LocalAddressProbe& GetLocalAddressProbe();

// The dotted IPv4 address of the interface towards the probe endpoint; on a
// failure the first interface address other than 127.0.0.1, else "0.0.0.0".
std::string GetLocalIP();
// IPv4 addresses of the device's interfaces that are up, 127.0.0.1 left out.
std::vector<std::string> GetInternalIPAddresses();

// The one's-complement sum of 16-bit words in memory order, an odd last byte
// added as it is, complemented (the checksum ICMP and IP headers carry).
uint16_t InternetChecksum(const uint8_t* data, size_t length);
