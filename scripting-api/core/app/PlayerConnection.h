/*
 * Declares the types a player's development connection passes through scripts. The static entry
 * points on PlayerConnection take plain ids, an address and a size, while get_instance hands out
 * the object whose m_PlayerEditorConnectionEvents field holds the listeners. Joining and leaving
 * have one event each, and messages have one event per MessageSubscription. NetworkPlayer and the
 * CSSLayout types stand apart and share no state with these.
 */
#pragma once
// The managed end of the player's development connection (peers connecting,
// leaving and sending messages by type id), the legacy network player value,
// and the layout nodes' managed measure functions.

#include <cstdint>
#include <string>

#include "System/Collections/Generic/Dictionary.h"
#include "System/Collections/Generic/List.h"
#include "core/events/Events.h"
#include "core/objects/Component.h"

namespace OrvexEngine::Networking::PlayerConnection
{
// Travels through ConnectionMessageEvent as a Ref, so listeners see one object and one byte array,
// not copies of their own.
class MessageEventArgs final : public System::Object
{
    ZALTRO_DECLARE(MessageEventArgs)
    int32_t playerId;
    Ref<zaltro::Array<uint8_t>> data;
};

// The managed constructor is the plain method ctor, which C++ construction does not run, so it has
// to forward to the base ctor itself.
class PlayerIdEvent final : public Events::OrvexEvent<int32_t>
{
    ZALTRO_DECLARE(PlayerIdEvent)
    void ctor() { Events::OrvexEvent<int32_t>::ctor(); }
};

class ConnectionMessageEvent final : public Events::OrvexEvent<Ref<MessageEventArgs>>
{
    ZALTRO_DECLARE(ConnectionMessageEvent)
    void ctor() { Events::OrvexEvent<Ref<MessageEventArgs>>::ctor(); }
};

class MessageSubscription final : public System::Object
{
    ZALTRO_DECLARE(MessageSubscription)
    // The message type's GUID in its text form, compared without case.
    Ref<System::String> m_MessageTypeId;
    int32_t subscriberCount;
    Ref<ConnectionMessageEvent> messageCallback;
    void ctor(Ref<System::String> messageTypeId);
};

class PlayerEditorConnectionEvents final : public System::Object
{
    ZALTRO_DECLARE(PlayerEditorConnectionEvents)
    Ref<System::Collections::Generic::List<Ref<MessageSubscription>>> messageTypeSubscribers;
    Ref<PlayerIdEvent> connectionEvent;
    Ref<PlayerIdEvent> disconnectionEvent;
    void ctor();
    void InvokeMessageIdSubscribers(Ref<System::String> messageId, Ref<zaltro::Array<uint8_t>> data, int32_t playerId);
    // Hands back the event and takes no listener, so attaching one is the caller's step.
    Ref<ConnectionMessageEvent> AddAndCreate(Ref<System::String> messageId);
};

class PlayerConnection final : public ScriptableObject
{
    ZALTRO_DECLARE(PlayerConnection)
    Ref<PlayerEditorConnectionEvents> m_PlayerEditorConnectionEvents;
    void ctor();
    static Ref<PlayerConnection> get_instance();
    // Engine-called.
    static void MessageCallbackInternal(intptr_t data, uint64_t size, int32_t playerId, Ref<System::String> messageId);
    static void ConnectedCallbackInternal(int32_t playerId);
    static void DisconnectedCallback(int32_t playerId);
};
} // namespace OrvexEngine::Networking::PlayerConnection

namespace OrvexEngine
{
// The index is the only value stored; address, port and guid have to be found from it. Index 3
// prints as "3" and hashes to 3.
struct NetworkPlayer
{
    ZALTRO_DECLARE(NetworkPlayer)
    int32_t index;
    Ref<System::String> get_ipAddress() const;
    int32_t get_port() const;
    Ref<System::String> get_guid() const;
    Ref<System::String> ToString() const { return System::String::FromUtf8(std::to_string(index)); }
    int32_t GetHashCode() const { return index; }
};
} // namespace OrvexEngine

namespace OrvexEngine::CSSLayout
{
struct CSSSize
{
    ZALTRO_DECLARE(CSSSize)
    float width;
    float height;
};

// The five parameters have the same order as the first five of Native::CSSNodeMeasureInvoke, so a
// change to one signature must be made in the other.
class MeasureFunction final : public zaltro::DelegateOf<CSSSize(intptr_t, float, int32_t, float, int32_t)>
{
    ZALTRO_DECLARE(MeasureFunction)
};

// Since a node holds its measure function weakly, whoever sets one must keep a reference of their
// own for as long as the node may be measured.
class Native final : public System::Object
{
    ZALTRO_DECLARE(Native)
    // A layout node's measure function, held weakly.
    static void SetMeasureFunction(intptr_t node, Ref<MeasureFunction> function);
    // Returns void, unlike the delegate; the last argument is an address for the CSSSize result.
    static void CSSNodeMeasureInvoke(intptr_t node, float width, int32_t widthMode, float height, int32_t heightMode,
                                     intptr_t returnValueAddress);
};
} // namespace OrvexEngine::CSSLayout
