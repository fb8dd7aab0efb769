#pragma once
// The scripted side of the network tests: a script whose methods marked as
// remote calls record what arrived, a test-only network view component (the
// view component is not among the engine's classes) and a fixture with a
// server and clients over loopback.
#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaScript.h"
#include "System/Collections/IEnumerator.h"
#include "core/app/NetworkTypes.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "engine/objects/Behaviour.h"
#include "tests/network/NetworkTestSupport.h"
#include "zaltro/array.h"
#include "zaltro/iterator.h"

namespace networktest
{
// One call a script received.
struct Arrival
{
    std::string method;
    InstanceID behaviour = 0;
    int32_t amount = 0;
    float scale = 0;
    bool textIsNull = false;
    std::string text;
    OrvexEngine::Vector3 at{};
    OrvexEngine::Quaternion turn{};
    int32_t player = 0;
    OrvexEngine::NetworkViewID which{};
    OrvexEngine::NetworkMessageInfo info{};
    std::vector<int32_t> numbers;
    std::vector<bool> flags;
};
std::vector<Arrival>& Arrivals();

class RemoteTarget : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RemoteTarget)
public:
    void Hit(int32_t amount, float scale, Ref<System::String> text, OrvexEngine::Vector3 at,
             OrvexEngine::Quaternion turn, OrvexEngine::NetworkPlayer who, OrvexEngine::NetworkViewID which,
             OrvexEngine::NetworkMessageInfo info);
    void Flags(bool first, bool second, Ref<zaltro::Array<int32_t>> numbers, Ref<zaltro::Array<bool>> more);
    void Plain(int32_t amount);
    void Says(Ref<System::String> text);
    void TakesDouble(double value);
    void TakesStrings(Ref<zaltro::Array<Ref<System::String>>> texts);
    void Throws();
    // Runs up to its first wait when called, the rest a frame later.
    zaltro::Iterator Later(int32_t amount);
    void NotMarked(int32_t amount);
    void OnNetworkInstantiate(OrvexEngine::NetworkMessageInfo info);
};

// A second script on the same object: both run an arriving call of a name
// they share.
class RemoteEcho : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(RemoteEcho)
public:
    void Plain(int32_t amount);
};

// A script that serializes its own view state: it records each call with
// its info and whether the stream it got was bound to the engine's packer.
class StateScript : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(StateScript)
public:
    void OnSerializeNetworkView(Ref<OrvexEngine::BitStream> stream, OrvexEngine::NetworkMessageInfo info);
};

// The test-only network view: it joins `Owner()` when it wakes and leaves it
// when destroyed; the manager finds it among a prefab's components through
// the installed lookup.
class TestNetworkView : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(TestNetworkView, Behaviour)
public:
    TestNetworkView(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static void Register();
    // The manager that views waking now join (null: none).
    static NetworkManager*& Owner();
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CleanupBeforeDestroy() override;

    NetworkView view;
    NetworkManager* joined = nullptr;
};

class ScriptNetworkFixture : public NetworkFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    NovaScript* Script(const char* className);
    // An active game object with a view of `id` (joined to `manager`) and the scripts.
    GameObject* ViewObject(const char* name, NetworkManager* manager, const NetworkViewID& id,
                           std::initializer_list<NovaScript*> scripts);
    NovaBehaviour* Attach(GameObject& go, NovaScript* script);
    // Runs each manager's frame with its views' owner set, until `done`
    // (false after 5 seconds).
    template <class F> bool Pump(std::initializer_list<NetworkManager*> ms, F&& done)
    {
        const uint64_t end = netkit::GetTimeMs() + 5000;
        while (netkit::GetTimeMs() < end)
        {
            for (NetworkManager* m : ms)
            {
                TestNetworkView::Owner() = m;
                m->Update();
            }
            TestNetworkView::Owner() = nullptr;
            if (done())
                return true;
            netkit::SleepMs(1);
        }
        return false;
    }
    // A server on a loopback port and a client connected to it.
    void Connect(NetworkManager*& server, NetworkManager*& client);
    NetworkManager* JoinAnotherClient(NetworkManager* server);
    // Runs the delayed destructions.
    void RunDelayedCalls();

    NovaScript* target = nullptr;
    NovaScript* echo = nullptr;
    std::vector<InstanceID> objects;
    std::vector<NovaScript*> scripts;
};
} // namespace networktest
