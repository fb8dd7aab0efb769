#pragma once
// The connection tester: a peer of its own connects to the tester service,
// asks it for a test and turns the answer into a status for the game: -1
// never tested, -2 error or time-out, 2 reachable from outside (or NAT type
// 0), 3 the public-address test passed, 5 to 8 the NAT types 3, 4, 1 and 2.
#include <cstdint>
#include <memory>

#include "platform/netkit/NatPunchthrough.h"
#include "platform/netkit/NetKit.h"

class NetworkManager;

// The kit's NAT type detection: the request a tester answers with 108 and
// the NAT type code in byte 1.
constexpr uint8_t kIdNATTypeDetectionRequest = netkit::kIdNatTypeDetectionRequest;
constexpr uint8_t kIdNATTypeDetectionResult = netkit::kIdNatTypeDetectionResult;
constexpr uint8_t kMsgConnectionTestRequest = 253;
constexpr uint8_t kMsgConnectionTestResult = 254;

class ConnectionTester
{
public:
    // Starts the tester's peer and its connection to `tester`; testMode 1
    // asks for the NAT type, any other positive value for the public test.
    ConnectionTester(const netkit::SystemAddress& tester, int32_t testMode, double startTime);
    ~ConnectionTester();

    // One frame: the tester's packets; returns the status.
    int32_t Update(NetworkManager& manager, double now);
    void RequestTest(NetworkManager& manager);
    // An incoming connection from the tester proved this system reachable.
    void MarkReachable();

    netkit::Peer& GetPeer() { return *m_Peer; }
    int32_t status = -1;
    int32_t testMode = 0;
    netkit::SystemAddress testerAddress;
    double startTime = 0.0;

private:
    void Finish(int32_t newStatus);
    netkit::PeerPtr m_Peer;
    // Attached to the tester's peer for the whole test; detached with it.
    std::unique_ptr<netkit::NatTypeDetectionClient> m_NatTypeDetection;
};
