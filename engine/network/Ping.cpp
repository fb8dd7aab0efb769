/*
 * Runs one ICMP echo round trip on a worker thread and publishes the outcome through a record
 * shared with the asker. The accessors take the record's mutex, so either side may call them while
 * the ping runs. PingThreadMain copies the address out, opens a datagram ICMP socket, sends one
 * request and waits up to a second for an answer. It holds one reference and gives it up on every
 * way out.
 */
#include "engine/network/Ping.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/log/Console.h"
#include "engine/core/log/LogReport.h"
#include "engine/network/LocalAddress.h"
#include "platform/netkit/NetKit.h"

std::string PingRecord::GetIPText()
{
    std::lock_guard<std::mutex> hold(mutex);
    return ipText;
}

int32_t PingRecord::GetTime()
{
    std::lock_guard<std::mutex> hold(mutex);
    return timeMs;
}

bool PingRecord::IsDone()
{
    std::lock_guard<std::mutex> hold(mutex);
    return done != 0;
}

// fetch_sub returns the count before the decrement, so 1 means this was the last holder. An asker
// that goes on reading needs a reference of its own, or the thread's Release may free the record
// under it.
void PingRecord::Release(PingRecord* record)
{
    if (record && record->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete record;
}

namespace
{
void SetTime(PingRecord* r, int32_t time)
{
    std::lock_guard<std::mutex> hold(r->mutex);
    r->timeMs = time;
}

void SetDone(PingRecord* r, int32_t done)
{
    std::lock_guard<std::mutex> hold(r->mutex);
    r->done = done;
}
} // namespace

void PingThreadMain(PingRecord* record)
{
    SetTime(record, -1);
    SetDone(record, 0);
    const std::string ip = record->GetIPText();
    if (ip.empty())
    {
        ErrorString("No IP present in PingTime structure.");
        PingRecord::Release(record);
        return;
    }
    addrinfo hints = {};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    if (getaddrinfo(ip.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
    {
        ErrorString("Incorrectly formatted IP address.");
        PingRecord::Release(record);
        return;
    }
    const int family = found->ai_family;
    if (family == AF_INET6)
    {
        const uint8_t* a = reinterpret_cast<const sockaddr_in6*>(found->ai_addr)->sin6_addr.s6_addr;
        static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (memcmp(a, kMapped, 12) == 0)
        {
            ErrorString("Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.");
            freeaddrinfo(found);
            PingRecord::Release(record);
            return;
        }
    }
    const int protocol = family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
    const int fd = socket(family, SOCK_DGRAM, protocol);
    if (fd < 0)
    {
        ErrorString("Cannot open socket");
        freeaddrinfo(found);
        PingRecord::Release(record);
        return;
    }
    const int buffer = 61440;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    // Without a receive timeout a lost reply would block recv, and with it the thread. That is why
    // a failure here ends the ping, while the buffer size above is only a wish.
    timeval timeout = {1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0)
    {
        ErrorString("Ping: Error setting socket options");
        close(fd);
        freeaddrinfo(found);
        PingRecord::Release(record);
        return;
    }
    // Connecting a datagram socket sends nothing; it fixes the peer so that plain send and recv
    // work. The address list is not needed afterwards, whether or not this succeeds.
    const int connected = connect(fd, found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (connected != 0)
    {
        perror("Ping: Error during connect");
        SetDone(record, 1);
        close(fd);
        PingRecord::Release(record);
        return;
    }
    // A 64-byte echo request: 8 bytes of header, then 56 bytes of filler.
    uint8_t request[64] = {};
    request[0] = family == AF_INET6 ? 128 : 8;
    memset(request + 8, 'X', 56);
    if (family != AF_INET6)
    {
        // The sum is taken while its own field is still zero. For ICMPv6 the kernel fills in the
        // checksum.
        const uint16_t sum = InternetChecksum(request, sizeof(request));
        memcpy(request + 2, &sum, 2);
    }
    const uint64_t start = netkit::GetTimeMs();
    if (send(fd, request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request)))
    {
        perror("Ping: Error sending ICMP packet");
        close(fd);
        PingRecord::Release(record);
        return;
    }
    uint8_t reply[64];
    int32_t time = -1;
    const ssize_t got = recv(fd, reply, sizeof(reply), 0);
    if (got < 0)
    {
        perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
        time = -1;
    }
    else if (got == 0)
    {
        ConsolePrintf("Ping: Nothing to receive\n");
        close(fd);
        PingRecord::Release(record);
        return;
    }
    else
        time = static_cast<int32_t>(netkit::GetTimeMs() - start);
    if (close(fd) != 0)
        perror("Ping: Error closing socket");
    // The time goes in before the done mark, so an asker that sees done also reads the final time;
    // after a timeout that is -1.
    SetTime(record, time);
    SetDone(record, 1);
    PingRecord::Release(record);
}
