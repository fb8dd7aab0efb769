/*
 * Runs one connection test over a peer of its own. The constructor starts the connection, and
 * Update then drains the incoming packets frame by frame: an accepted connection triggers
 * RequestTest, while an answer or a failure goes to Finish, which stores the status and shuts the
 * peer down. testMode selects the kind of test and also marks it as running; below 1, Update just
 * returns the stored status.
 */
#include "engine/network/ConnectionTester.h"

#include <cstdio>

#include "engine/core/log/LogReport.h"
#include "engine/network/NetworkManager.h"

ConnectionTester::ConnectionTester(const netkit::SystemAddress& tester, int32_t mode, double start)
    : testMode(mode), testerAddress(tester), startTime(start), m_Peer(netkit::Peer::Create()),
      m_NatTypeDetection(std::make_unique<netkit::NatTypeDetectionClient>())
{
    m_Peer->AttachPlugin(m_NatTypeDetection.get());
    if (m_Peer->Startup(1, 30, 0) != netkit::StartupResult::kStarted)
        return;
    const std::string host = tester.ToString(false);
    m_Peer->Connect(host.c_str(), tester.port, "", 0, 0, 12, 500);
}

ConnectionTester::~ConnectionTester()
{
    // m_NatTypeDetection is declared after m_Peer and so is destroyed before it. Without this call
    // the peer would still hold a pointer to a deleted plugin.
    m_Peer->DetachPlugin(m_NatTypeDetection.get());
}

void ConnectionTester::Finish(int32_t newStatus)
{
    status = newStatus;
    testMode = 0;
    m_Peer->Shutdown(200, 0, netkit::kLowPriority);
}

void ConnectionTester::MarkReachable()
{
    status = 2;
    m_Peer->Shutdown(200, 0, netkit::kLowPriority);
}

void ConnectionTester::RequestTest(NetworkManager& manager)
{
    netkit::BitStream out;
    // For mode 1 the plugin does the asking, and its answer comes back as a packet in Update.
    // Other modes send five bytes: the message id and the manager's 32-bit local port, so the port
    // tested is the game's and not this peer's.
    if (testMode == 1)
    {
        manager.NetworkInfo("Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(testerAddress);
        return;
    }
    const int32_t port = manager.GetLocalPort();
    out.WriteUInt8(kMsgConnectionTestRequest);
    out.WriteInt32(port);
    m_Peer->Send(out, netkit::kHighPriority, netkit::kReliable, 0, testerAddress, false);
    manager.NetworkInfo("Connection Tester requesting test on external IP and port %d", port);
}

int32_t ConnectionTester::Update(NetworkManager& manager, double now)
{
    // Checked before the peer's state, so a test whose peer never became active still ends after
    // 60 seconds.
    if (testMode >= 1 && now - startTime > 60.0)
    {
        LogString("Timeout during connection test");
        testMode = 0;
        return -2;
    }
    if (!m_Peer->IsActive() || testMode < 1)
        return status;
    for (netkit::Packet* p = m_Peer->Receive(); p; p = m_Peer->Receive())
    {
        // An empty packet gets id 0, so data[0] is not read.
        const uint8_t id = p->length > 0 ? p->data[0] : 0;
        const std::string sender = p->systemAddress.ToString();
        switch (id)
        {
        case netkit::kIdAlreadyConnected:
            manager.NetworkInfo("Already connected to connection tester, attempting to trigger new test.");
            RequestTest(manager);
            break;
        case netkit::kIdConnectionRequestAccepted:
            RequestTest(manager);
            break;
        case netkit::kIdConnectionAttemptFailed:
            manager.NetworkInfo("Failed to connect to connection tester at %s", sender.c_str());
            Finish(-2);
            break;
        case netkit::kIdNoFreeIncomingConnections:
            manager.NetworkError("The connection tester is not accepting new connections, test finished.");
            Finish(-2);
            break;
        case netkit::kIdDisconnectionNotification:
            manager.NetworkInfo("Disconnected from connection tester.");
            Finish(-2);
            break;
        case netkit::kIdConnectionLost:
            manager.NetworkError("Lost connection to connection tester.");
            Finish(-2);
            break;
        case netkit::kIdConnectionBanned:
            manager.NetworkInfo("The connection tester has banned this connection.");
            Finish(-2);
            break;
        case kIdNATTypeDetectionResult:
        {
            // Indexed by the NAT type code in byte 1: code 3 gives status 5, code 1 gives 7. A
            // one-byte packet yields -1 and ends as an error.
            static const int32_t kStatusOfType[] = {2, 7, 8, 5, 6};
            const int code = p->length >= 2 ? p->data[1] : -1;
            if (code >= 0 && code <= 4)
                Finish(kStatusOfType[code]);
            else
            {
                manager.NetworkError("Connection Tester returned invalid NAT type.");
                Finish(-2);
            }
            break;
        }
        case kMsgConnectionTestResult:
            Finish(3);
            break;
        default:
            manager.NetworkInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str());
            break;
        }
        // The packet goes back before the loop can leave, also when Finish has just shut the peer
        // down.
        m_Peer->DeallocatePacket(p);
        if (!m_Peer->IsActive())
            break;
    }
    return status;
}
