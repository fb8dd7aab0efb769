// Pings: the manager runs queued records one at a time on its ping thread;
// an echo of 127.0.0.1 (and one that is never answered) runs in a network
// namespace of the test's own where datagram ICMP sockets are allowed.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/network/Ping.h"
#include "tests/network/NetworkTestSupport.h"

namespace networktest
{
namespace
{
class PingTest : public NetworkFixture
{
};

TEST_F(PingTest, QueuedRecordsRunInOrderAndBadAddressesEndAtOnce)
{
    NetworkManager* m = MakeManager();
    KeptLog kept;
    PingRecord* empty = m->QueuePing("");
    PingRecord* bad = m->QueuePing("no such host name at all.invalid");
    const uint64_t end = netkit::GetTimeMs() + 5000;
    while (netkit::GetTimeMs() < end && kept.Count("Incorrectly formatted IP address.") == 0)
    {
        m->Update();
        netkit::SleepMs(1);
    }
    EXPECT_EQ(kept.Count("No IP present in PingTime structure."), 1u);
    EXPECT_EQ(kept.Count("Incorrectly formatted IP address."), 1u);
    EXPECT_EQ(kept.entries.front(), "No IP present in PingTime structure.");
    EXPECT_EQ(empty->GetTime(), -1);
    EXPECT_FALSE(empty->IsDone());
    EXPECT_EQ(bad->GetTime(), -1);
    EXPECT_FALSE(bad->IsDone());
    PingRecord::Release(empty);
    PingRecord::Release(bad);
}

bool WriteFile(const char* path, const std::string& text)
{
    const int fd = open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// In a fresh user and network namespace: root there, loopback up, datagram
// ICMP sockets allowed for the one group mapped there (0).
bool EnterPingNamespace()
{
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        return false;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request = {};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ioctl(s, SIOCGIFFLAGS, &request) != 0)
        return false;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    const bool up = ioctl(s, SIOCSIFFLAGS, &request) == 0;
    close(s);
    return up && WriteFile("/proc/sys/net/ipv4/ping_group_range", "0 0");
}

TEST(PingNamespaceTest, EchoOfLoopbackAndOneNeverAnswered)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (!EnterPingNamespace())
            _exit(2);
        auto* answered = new PingRecord;
        answered->ipText = "127.0.0.1";
        answered->Retain();
        PingThreadMain(answered);
        const bool first = answered->IsDone() && answered->GetTime() >= 0;
        PingRecord::Release(answered);
        // Echo requests ignored: the reply never comes, the 1-second time-out ends it.
        if (!WriteFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"))
            _exit(2);
        auto* silent = new PingRecord;
        silent->ipText = "127.0.0.1";
        silent->Retain();
        PingThreadMain(silent);
        const bool second = silent->IsDone() && silent->GetTime() == -1;
        PingRecord::Release(silent);
        _exit(first && second ? 0 : (first ? 3 : 4));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "no namespace with datagram ICMP sockets can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the unanswered ping, 4: the answered one";
}
} // namespace
} // namespace networktest
