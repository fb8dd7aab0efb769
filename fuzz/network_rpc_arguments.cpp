// The arguments of an arriving script call read by a script method's
// parameter types, from arbitrary bits: the first byte picks one of three
// methods (every scalar kind with the message info; every array kind; two
// texts), the rest is the call's parameter stream. No read may pass the
// stream's bits or a text buffer, and no array may be made larger than the
// bits that fill it.
// fuzz-libs: network nova scripting_api
// fuzz-seeds
// fuzz-covers: engine/network
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Nova/NovaBehaviour.h"
#include "Runtime/Nova/NovaManager.h"
#include "Runtime/Nova/NovaScript.h"
#include "Runtime/Nova/ScriptingAPI.h"
#include "Runtime/Nova/ScriptingRuntime.h"
#include "core/app/NetworkTypes.h"
#include "core/math/Geometry.h"
#include "core/math/Vector.h"
#include "core/objects/Component.h"
#include "engine/core/registration/GlobalCallbacks.h"
#include "engine/network/NetworkManager.h"
#include "engine/network/RPCInvocation.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageDispatcher.h"
#include "engine/objects/TypeRegistry.h"
#include "fuzz/SeedCorpus.h"
#include "zaltro/array.h"
#include "zaltro/metadata.h"
#include "zaltro/register.h"

namespace fuzznet
{
using OrvexEngine::NetworkPlayer;
using OrvexEngine::Quaternion;
using OrvexEngine::Vector3;
using ViewID = OrvexEngine::NetworkViewID;
using MessageInfo = OrvexEngine::NetworkMessageInfo;

int64_t s_Elements = 0;

class ArgumentSink : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(ArgumentSink)
public:
    void Scalars(int32_t, float, Ref<System::String>, Vector3, Quaternion, NetworkPlayer, ViewID, bool, MessageInfo) {}
    void Arrays(Ref<zaltro::Array<int32_t>> a, Ref<zaltro::Array<float>> b, Ref<zaltro::Array<bool>> c,
                Ref<zaltro::Array<uint8_t>> d, Ref<zaltro::Array<Vector3>> e, Ref<zaltro::Array<Quaternion>> f,
                Ref<zaltro::Array<ViewID>> g, Ref<zaltro::Array<NetworkPlayer>> h)
    {
        for (int32_t n : {a.get() ? a->get_Length() : 0, b.get() ? b->get_Length() : 0, c.get() ? c->get_Length() : 0,
                          d.get() ? d->get_Length() : 0, e.get() ? e->get_Length() : 0, f.get() ? f->get_Length() : 0,
                          g.get() ? g->get_Length() : 0, h.get() ? h->get_Length() : 0})
            s_Elements += n;
    }
    void Texts(Ref<System::String>, Ref<System::String>) {}
};
} // namespace fuzznet

ZALTRO_CLASS_NAMED(fuzznet::ArgumentSink, "NetworkFuzz", "ArgumentSink", "NetworkFuzz.dll", zaltro::TypeAttr::Public)
{
    c.Base<OrvexEngine::NovaBehaviour>();
    c.Method<&fuzznet::ArgumentSink::Scalars>("Scalars").Attr<OrvexEngine::RPC>();
    c.Method<&fuzznet::ArgumentSink::Arrays>("Arrays").Attr<OrvexEngine::RPC>();
    c.Method<&fuzznet::ArgumentSink::Texts>("Texts").Attr<OrvexEngine::RPC>();
}

namespace
{
NetworkManager* s_Manager = nullptr;
NovaBehaviour* s_Behaviour = nullptr;
NovaScript* s_Script = nullptr; // held here too, for the leak checker's sake
ScriptingMethodPtr s_Methods[3] = {};

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    const std::vector<std::string> seeds = {
        // Scalars: int, float, text "A" (00 01, 7-bit flag, 41), ...
        std::string("\x00\x00\x00\x00\x05\x3F\x80\x00\x00\x00\x01\xC1\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                    "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x41\x40\x80",
                    46),
        // Arrays: counts 1 and 0.
        std::string("\x01\x00\x00\x00\x01\x07\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 17),
        // Texts: "AB" and "".
        std::string("\x02\x00\x02\xC1\x84\x00\x00\x80", 8),
    };
    int n = 0;
    for (const std::string& s : seeds)
        WriteSeed(dir, n++, s);
    exit(0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    WriteSeedsIfAsked();
    RegisterAllNativeClasses();
    RegisterNovaClasses();
    NetworkManager::RegisterModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    GetGlobalCallbacks().initializeModules.Invoke<>();
    TypeRegistry::InitializeAllClasses();
    MessageDispatcher::Initialize();
    MessageDispatcher::BuildHandlerTables();
    const char* argv[] = {""};
    Check(InitializeScriptingRuntime(CoreString("Managed"), CoreString("Managed"), 1, argv));
    NovaManager* nova = CreateObjectFromCode<NovaManager>();
    nova->SetAssemblies(
        {CoreString("NetworkFuzz.dll"), CoreString("OrvexEngine.dll"), CoreString("OrvexEngine.CoreModule.dll")},
        dynamic_array<int32_t>(3, 0, kMemDynamicArray));
    nova->AwakeAfterLoad(kAwakeLoadedFromFile);

    Object* o = Object::ProduceFromFactory(&NetworkManager::s_TypeRecord, &NetworkManager::s_TypeRecord, 0, kMemNetwork,
                                           kCreateObjectDefault);
    s_Manager = static_cast<NetworkManager*>(o);
    s_Manager->Reset();
    s_Manager->m_DebugLevel = -1;

    NovaScript* script = CreateObjectFromCode<NovaScript>();
    script->Init(CoreString(), CoreString("ArgumentSink"), CoreString("NetworkFuzz"), CoreString("NetworkFuzz.dll"),
                 false);
    script->ResolveClass();
    s_Script = script;
    GameObject* go = CreateGameObject("Sink", "Transform", nullptr);
    s_Behaviour = static_cast<NovaBehaviour*>(Object::ProduceFromFactory(
        &Object::s_TypeRecord, &NovaBehaviour::s_TypeRecord, 0, kMemBaseObject, kCreateObjectDefault));
    s_Behaviour->Reset();
    go->AddComponentInternal(s_Behaviour);
    s_Behaviour->SetScript(script->GetInstanceID());
    s_Behaviour->AwakeAfterLoad(kAwakeCreatedFromCode);
    Check(s_Behaviour->GetInstance() != nullptr);
    const char* names[] = {"Scalars", "Arrays", "Texts"};
    for (int i = 0; i < 3; ++i)
    {
        s_Methods[i] = FindRPCMethod(ScriptingObjectGetClass(s_Behaviour->GetInstance()), names[i]);
        Check(s_Methods[i] != nullptr);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // An exact-size copy: any overread is seen by the address sanitizer.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    netkit::BitStream parameters(bytes.data(), bytes.size());
    fuzznet::s_Elements = 0;
    InvokeRPCMethod(*s_Manager, *s_Behaviour, s_Methods[data[0] % 3], parameters, 1, NetworkViewID::Allocated(5), 0, 0);
    Check(parameters.GetReadOffset() <= parameters.GetNumberOfBitsUsed());
    // Every element of every array came from at least one byte of the input.
    Check(fuzznet::s_Elements <= static_cast<int64_t>(bytes.size()));
    return 0;
}
