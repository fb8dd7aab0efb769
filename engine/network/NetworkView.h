#pragma once
// NetworkView: the record of one networked object the manager synchronises:
// its view id, the object whose state travels (a Transform or a Rigidbody),
// its owner, group and synchronisation mode, the last state sent or received
// and its per-player scope and initial-state bits (by scope index). No object
// of this system creates one; the manager's view lists take those that exist.
#include <cstdint>
#include <vector>

#include "engine/network/NetworkViewID.h"
#include "engine/objects/Object.h"
#include "platform/netkit/NetKit.h"

class NetworkManager;

// What a script method receives with an arriving call or state.
struct NetworkMessageInfo
{
    double timestamp = -1.0; // seconds
    int32_t sender = -1;     // player index
    NetworkViewID viewID;
};

class NetworkView
{
public:
    enum Synchronization : int32_t
    {
        kOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    // Stores the id and works out its owner (an address 0 on a client that
    // does not own it); the scope bits grow to every scope index, in scope.
    void SetViewID(NetworkManager& manager, const NetworkViewID& id);
    void SetScope(NetworkManager& manager, int32_t index, bool inScope);
    // A scope index beyond the bits counts as in scope (and is put there).
    bool CheckScope(NetworkManager& manager, int32_t index);
    void SetInitialStateSent(NetworkManager& manager, int32_t index, bool sent);
    bool GetInitialStateSent(int32_t index) const;

    // Writes a state message of `messageID` (127 or 128) into `out`; the
    // values go to `newState` too when `delta`, compared against `last`.
    // True when something was written (in delta mode: something changed).
    bool PackState(NetworkManager& manager, netkit::BitStream& out, std::vector<uint8_t>& newState, const uint8_t* last,
                   size_t lastSize, uint8_t messageID, bool delta);
    // Applies a state message whose read position is after the view id.
    void UnpackState(NetworkManager& manager, netkit::BitStream& in, const NetworkMessageInfo& info, uint8_t messageID);

    NetworkViewID viewID;
    // The game object the view sits on: arriving calls run on its scripts and
    // a remote destroy removes it.
    InstanceID gameObject = 0;
    InstanceID observed = 0;
    // Address 0: not owned by this player (on a client) or not set.
    netkit::SystemAddress ownerAddress{0, 0};
    int32_t group = 0;
    int32_t stateSynchronization = kReliableDeltaCompressed;
    bool initialStateReceived = false;
    std::vector<uint8_t> lastState;
    std::vector<bool> initialStateSent;
    std::vector<bool> inScope;
    // The instance id that log lines about this view name.
    InstanceID context = 0;
};
