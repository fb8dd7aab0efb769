#pragma once
// The legacy networking's script values: the identity of a networked object
// (`NetworkViewID`), what a script method learns about an arriving call
// (`NetworkMessageInfo`) and the attribute that marks a script method as a
// remote call (`RPC`). The engine reads and writes the two values by their
// native layouts, so the fields stand in the native order.

#include <cstdint>

#include "System/Attributes.h"
#include "core/app/PlayerConnection.h"

namespace OrvexEngine
{
struct NetworkViewID
{
    ZALTRO_DECLARE(NetworkViewID)
    uint32_t a; // level prefix of a scene id, 0 for an allocated one
    uint32_t b; // the number
    int32_t c;  // 1 scene id, 0 allocated id
    bool operator==(const NetworkViewID& o) const { return a == o.a && b == o.b && c == o.c; }
    bool operator!=(const NetworkViewID& o) const { return !(*this == o); }
    // "SceneID: <id> Level Prefix: <prefix>" or "AllocatedID: <id>".
    Ref<System::String> ToString() const;
    int32_t GetHashCode() const { return static_cast<int32_t>(a ^ b ^ static_cast<uint32_t>(c)); }
};

struct NetworkMessageInfo
{
    ZALTRO_DECLARE(NetworkMessageInfo)
    double m_TimeStamp; // seconds on the sender's clock
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;
    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    NetworkViewID get_viewID() const { return m_ViewID; }
};

// The stream a script's OnSerializeNetworkView writes its state into or reads
// it from: made by the engine without a constructor and bound to the state
// packer of one message for the length of the call.
class BitStream final : public System::Object
{
    ZALTRO_DECLARE(BitStream)
public:
    intptr_t m_Ptr; // the engine's packer while bound, 0 otherwise
};

class RPC final : public System::Attribute
{
    ZALTRO_DECLARE(RPC)
public:
    void ctor() {}
};
} // namespace OrvexEngine
