// The local-address probe and the echo-request checksum.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/network/LocalAddress.h"

namespace
{
TEST(LocalAddressTest, ProbeTowardsLoopbackGivesLoopback)
{
    LocalAddressProbe saved = GetLocalAddressProbe();
    GetLocalAddressProbe().host = "127.0.0.1";
    EXPECT_EQ(GetLocalIP(), "127.0.0.1");
    // A probe that is no address at all falls back to an interface address or 0.0.0.0.
    GetLocalAddressProbe().host = "not an address";
    const std::string fallback = GetLocalIP();
    const std::vector<std::string> interfaces = GetInternalIPAddresses();
    EXPECT_EQ(fallback, interfaces.empty() ? "0.0.0.0" : interfaces.front());
    GetLocalAddressProbe() = saved;
}

TEST(LocalAddressTest, WithoutAnyNetworkTheAnswerIs0000)
{
    // A child in a network namespace of its own, whose loopback is down and
    // which has no route anywhere: the connect fails and no interface is listed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            _exit(2);
        _exit(GetLocalIP() == "0.0.0.0" && GetInternalIPAddresses().empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LocalAddressTest, InternetChecksum)
{
    EXPECT_EQ(InternetChecksum(nullptr, 0), 0xFFFF);
    const uint8_t one = 0x01;
    EXPECT_EQ(InternetChecksum(&one, 1), 0xFFFE);
    // Echo request: type 8, code 0, checksum 0, id 0, sequence 0, 56 'X'.
    // Words in memory order: 0x0008 + 28 x 0x5858 = 0x9A9A8, folded 0xA9B1,
    // complemented 0x564E, stored 4E 56.
    std::vector<uint8_t> echo(64, 0);
    echo[0] = 8;
    memset(echo.data() + 8, 'X', 56);
    const uint16_t sum = InternetChecksum(echo.data(), echo.size());
    EXPECT_EQ(sum, 0x564E);
    uint8_t stored[2];
    memcpy(stored, &sum, 2);
    EXPECT_EQ(stored[0], 0x4E);
    EXPECT_EQ(stored[1], 0x56);
    // An odd length adds the last byte alone: 0x0201 + 0x03 = 0x0204 -> 0xFDFB.
    const uint8_t odd[3] = {1, 2, 3};
    EXPECT_EQ(InternetChecksum(odd, 3), 0xFDFB);
}
} // namespace
