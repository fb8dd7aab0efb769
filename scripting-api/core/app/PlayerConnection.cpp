/*
 * Carries engine callbacks to script subscribers, for player connections and for CSS layout
 * measuring, and answers questions about network players. Incoming messages and connect or
 * disconnect notices enter through static callbacks, go to the single PlayerConnection instance
 * and are raised on its events, where messages are matched by GUID. Network player queries go to
 * the engine, with separate calls for the local player. Measure functions sit in a locked table
 * keyed by node address, which the engine's measure callback looks up.
 */
#include "core/app/PlayerConnection.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>

#include "core/app/Debug.h"
#include "zaltro/exception.h"
#include "zaltro/gc.h"
#include "zaltro/icall.h"
#include "zaltro/register.h"

namespace OrvexEngine::Networking::PlayerConnection
{
namespace
{
// Filled by get_instance on first use; the static callbacks go through that method and do not read
// this directly.
Ref<PlayerConnection> s_Instance;

std::string Lower(const Ref<System::String>& text)
{
    // A null string is treated as an empty one, which GuidDigits then rejects with its
    // FormatException.
    std::string s = text.get() ? text->ToUtf8() : std::string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 127 would give where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A GUID's text: 32 hex digits, with or without the four dashes.
std::string GuidDigits(const Ref<System::String>& text)
{
    // Both sides of a comparison are brought to this form, so
    // "ABCDEF01-2345-6789-ABCD-EF0123456789" equals "abcdef0123456789abcdef0123456789". Dashes are
    // dropped wherever they stand, while braces stay and make the text fail the check.
    std::string digits;
    for (char c : Lower(text))
        if (c != '-')
            digits += c;
    if (digits.size() != 32 || digits.find_first_not_of("0123456789abcdef") != std::string::npos)
        zaltro::Throw<System::FormatException>(u"Unrecognized Guid format.");
    return digits;
}
} // namespace

void MessageSubscription::ctor(Ref<System::String> messageTypeId)
{
    m_MessageTypeId = messageTypeId;
    // Zero until AddAndCreate counts the first subscriber.
    subscriberCount = 0;
    messageCallback = zaltro::New<ConnectionMessageEvent>();
}

void PlayerEditorConnectionEvents::ctor()
{
    messageTypeSubscribers = zaltro::New<System::Collections::Generic::List<Ref<MessageSubscription>>>();
    connectionEvent = zaltro::New<PlayerIdEvent>();
    disconnectionEvent = zaltro::New<PlayerIdEvent>();
}

// Returns the event for a message id, making the subscription if there is none. Two calls with the
// same GUID, even in different spelling, return the same event and leave the count at 2. A
// malformed id throws before the list is touched.
Ref<ConnectionMessageEvent> PlayerEditorConnectionEvents::AddAndCreate(Ref<System::String> messageId)
{
    const std::string wanted = GuidDigits(messageId);
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
    {
        Ref<MessageSubscription> s = messageTypeSubscribers->get_Item(i);
        if (GuidDigits(s->m_MessageTypeId) == wanted)
        {
            ++s->subscriberCount;
            return s->messageCallback;
        }
    }
    // The id is stored as it was given and not in its reduced form, which is why every lookup
    // reduces the stored one again.
    Ref<MessageSubscription> s = zaltro::New<MessageSubscription>(messageId);
    s->subscriberCount = 1;
    messageTypeSubscribers->Add(s);
    return s->messageCallback;
}

void PlayerEditorConnectionEvents::InvokeMessageIdSubscribers(Ref<System::String> messageId,
                                                              Ref<zaltro::Array<uint8_t>> data, int32_t playerId)
{
    const std::string wanted = GuidDigits(messageId);
    // Matches are gathered before any callback runs, so a callback that subscribes to something
    // changes the list without disturbing this delivery.
    std::vector<Ref<MessageSubscription>> matching;
    for (int32_t i = 0; i < messageTypeSubscribers->get_Count(); ++i)
        if (GuidDigits(messageTypeSubscribers->get_Item(i)->m_MessageTypeId) == wanted)
            matching.push_back(messageTypeSubscribers->get_Item(i));
    // A message nobody subscribed to is reported as an error and dropped; it does not throw.
    if (matching.empty())
    {
        Debug::LogError(System::String::FromUtf8("No actions found for messageId: " + messageId->ToUtf8()));
        return;
    }
    // One argument object serves all matching subscriptions, so a change made by one callback is
    // seen by the next.
    Ref<MessageEventArgs> args = zaltro::New<MessageEventArgs>();
    args->playerId = playerId;
    args->data = data;
    for (const Ref<MessageSubscription>& s : matching)
        s->messageCallback->Invoke(args);
}

void PlayerConnection::ctor()
{
    // Set before the base constructor runs, so anything reached from there already finds the
    // events in place.
    m_PlayerEditorConnectionEvents = zaltro::New<PlayerEditorConnectionEvents>();
    ScriptableObject::ctor();
}

Ref<PlayerConnection> PlayerConnection::get_instance()
{
    // The instance is made on the first request, which may be an incoming callback, and is then
    // kept for later ones.
    if (s_Instance == nullptr)
    {
        s_Instance = ScriptableObject::CreateInstance<PlayerConnection>();
        s_Instance->set_hideFlags(61);
    }
    return s_Instance;
}

// Copies the native bytes into a managed array, so subscribers do not depend on the engine's
// buffer after the call. A message of size 0 arrives with null data, not with an empty array.
void PlayerConnection::MessageCallbackInternal(intptr_t data, uint64_t size, int32_t playerId,
                                               Ref<System::String> messageId)
{
    Ref<zaltro::Array<uint8_t>> payload;
    if (size != 0)
    {
        // The array length is a signed 64-bit number. A size of 2^63 or more would turn negative
        // in the cast below, so it is refused first.
        if (size >> 63)
            zaltro::ThrowOverflow();
        payload = zaltro::Array<uint8_t>::New(static_cast<int64_t>(size));
        std::memcpy(payload->Data(), reinterpret_cast<const void*>(data), size);
    }
    get_instance()->m_PlayerEditorConnectionEvents->InvokeMessageIdSubscribers(messageId, payload, playerId);
}

void PlayerConnection::ConnectedCallbackInternal(int32_t playerId)
{
    get_instance()->m_PlayerEditorConnectionEvents->connectionEvent->Invoke(playerId);
}

void PlayerConnection::DisconnectedCallback(int32_t playerId)
{
    get_instance()->m_PlayerEditorConnectionEvents->disconnectionEvent->Invoke(playerId);
}
} // namespace OrvexEngine::Networking::PlayerConnection

namespace OrvexEngine
{
namespace
{
// Asks the engine on each call, so the answer follows any change of the local player's index.
int32_t OwnIndex()
{
    return ZALTRO_ICALL("OrvexEngine.NetworkPlayer::Internal_GetPlayerIndex()", int32_t(*)())();
}
} // namespace

Ref<System::String> NetworkPlayer::get_ipAddress() const
{
    // The local player has its own native query; any other index is looked up by number. get_port
    // and get_guid branch in the same way.
    if (index == OwnIndex())
        return ZALTRO_ICALL("OrvexEngine.NetworkPlayer::Internal_GetLocalIP()", System::String * (*)())();
    return ZALTRO_ICALL("OrvexEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)",
                        System::String * (*)(int32_t))(index);
}

int32_t NetworkPlayer::get_port() const
{
    if (index == OwnIndex())
        return ZALTRO_ICALL("OrvexEngine.NetworkPlayer::Internal_GetLocalPort()", int32_t(*)())();
    return ZALTRO_ICALL("OrvexEngine.NetworkPlayer::Internal_GetPort(System.Int32)", int32_t(*)(int32_t))(index);
}

Ref<System::String> NetworkPlayer::get_guid() const
{
    if (index == OwnIndex())
        return ZALTRO_ICALL("OrvexEngine.NetworkPlayer::Internal_GetLocalGUID()", System::String * (*)())();
    return ZALTRO_ICALL("OrvexEngine.NetworkPlayer::Internal_GetGUID(System.Int32)",
                        System::String * (*)(int32_t))(index);
}
} // namespace OrvexEngine

namespace OrvexEngine::CSSLayout
{
namespace
{
// Node address to a weak handle on its measure function.
std::mutex s_Lock;
// The table owns these handles, and each must be freed when its entry goes. Being weak, they do
// not keep a function alive, so whoever sets one has to hold a reference to it.
std::map<intptr_t, uint64_t> s_Functions;
} // namespace

// Replaces or clears a node's function. The old handle is freed first in either case, and passing
// null ends there, leaving the node without an entry.
void Native::SetMeasureFunction(intptr_t node, Ref<MeasureFunction> function)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    auto it = s_Functions.find(node);
    if (it != s_Functions.end())
    {
        zaltro::GCHandleFree(it->second);
        s_Functions.erase(it);
    }
    if (function.get())
        s_Functions[node] = zaltro::GCHandleNewWeak(function.get());
}

// Looks up the node's function and writes its result to the given address, which must have room
// for one CSSSize. If there is no entry, or the function has been collected, it returns without
// writing, and the memory there keeps its contents.
void Native::CSSNodeMeasureInvoke(intptr_t node, float width, int32_t widthMode, float height, int32_t heightMode,
                                  intptr_t returnValueAddress)
{
    // Declared outside the locked block so that the reference lasts through the call to Invoke.
    Ref<MeasureFunction> function;
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        auto it = s_Functions.find(node);
        if (it == s_Functions.end())
            return;
        System::Object* target = zaltro::GCHandleTarget(it->second);
        // The weak handle yields null once its target is gone. The class test is exact and guards
        // the static_cast below.
        if (target == nullptr || target->klass != MeasureFunction::StaticClass())
            return;
        function = Ref<MeasureFunction>(static_cast<MeasureFunction*>(target));
    }
    // The lock is already released here. std::mutex is not recursive, so a measure function that
    // called SetMeasureFunction under it would lock the same mutex twice.
    const CSSSize size = function->Invoke(node, width, widthMode, height, heightMode);
    std::memcpy(reinterpret_cast<void*>(returnValueAddress), &size, sizeof(size));
}
} // namespace OrvexEngine::CSSLayout

using namespace OrvexEngine;
using namespace OrvexEngine::Networking::PlayerConnection;
// A constexpr at namespace scope has internal linkage, so another source file can define the same
// name without a clash.
constexpr const char* kCoreImage = "OrvexEngine.CoreModule.dll";
constexpr const char* kConnectionNs = "OrvexEngine.Networking.PlayerConnection";

ZALTRO_CLASS_NAMED(MessageEventArgs, kConnectionNs, "MessageEventArgs", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Field("playerId", &MessageEventArgs::playerId);
    c.Field("data", &MessageEventArgs::data);
}
// The managed name differs from the C++ one: PlayerIdEvent is registered as "PlayerEvent". The
// same holds for the two classes after it, so search by the string when starting from the managed
// side.
ZALTRO_CLASS_NAMED(PlayerIdEvent, kConnectionNs, "PlayerEvent", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<Events::OrvexEvent<int32_t>>();
    c.Ctor<&PlayerIdEvent::ctor>();
}
ZALTRO_CLASS_NAMED(ConnectionMessageEvent, kConnectionNs, "MessageEvent", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Base<Events::OrvexEvent<Ref<MessageEventArgs>>>();
    c.Ctor<&ConnectionMessageEvent::ctor>();
}
ZALTRO_CLASS_NAMED(MessageSubscription, kConnectionNs, "MessageTypeSubscribers", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    // The managed field name begins with a small m after the underscore, unlike the C++ member;
    // the string is what the runtime knows.
    c.Field("m_messageTypeId", &MessageSubscription::m_MessageTypeId).Private();
    c.Field("subscriberCount", &MessageSubscription::subscriberCount);
    c.Field("messageCallback", &MessageSubscription::messageCallback);
}
ZALTRO_CLASS_NAMED(PlayerEditorConnectionEvents, kConnectionNs, "PlayerEditorConnectionEvents", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Serializable)
{
    c.Field("messageTypeSubscribers", &PlayerEditorConnectionEvents::messageTypeSubscribers);
    c.Field("connectionEvent", &PlayerEditorConnectionEvents::connectionEvent);
    c.Field("disconnectionEvent", &PlayerEditorConnectionEvents::disconnectionEvent);
}
ZALTRO_CLASS_NAMED(PlayerConnection, kConnectionNs, "PlayerConnection", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Base<ScriptableObject>();
    c.Field("m_PlayerEditorConnectionEvents", &PlayerConnection::m_PlayerEditorConnectionEvents).Private();
    c.Ctor<&PlayerConnection::ctor>();
    // The three callbacks are registered as static methods, so they take no instance and fetch it
    // themselves.
    c.StaticMethod<&PlayerConnection::MessageCallbackInternal>("MessageCallbackInternal");
    c.StaticMethod<&PlayerConnection::ConnectedCallbackInternal>("ConnectedCallbackInternal");
    c.StaticMethod<&PlayerConnection::DisconnectedCallback>("DisconnectedCallback");
}
ZALTRO_VALUE(NetworkPlayer, "OrvexEngine", "NetworkPlayer", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Field("index", &NetworkPlayer::index).Private();
}
ZALTRO_VALUE(CSSLayout::CSSSize, "OrvexEngine.CSSLayout", "CSSSize", kCoreImage, zaltro::TypeAttr::Public)
{
    c.Field("width", &CSSLayout::CSSSize::width);
    c.Field("height", &CSSLayout::CSSSize::height);
}
ZALTRO_CLASS_NAMED(CSSLayout::MeasureFunction, "OrvexEngine.CSSLayout", "MeasureFunction", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    // A delegate class gets its members from this shared helper and lists none by hand.
    zaltro::RegisterDelegateClass(c);
}
ZALTRO_CLASS_NAMED(CSSLayout::Native, "OrvexEngine.CSSLayout", "Native", kCoreImage,
                   zaltro::TypeAttr::Public | zaltro::TypeAttr::Sealed)
{
    // Registered by name, so renaming the C++ method alone leaves the managed name as it is.
    c.StaticMethod<&CSSLayout::Native::CSSNodeMeasureInvoke>("CSSNodeMeasureInvoke");
}
