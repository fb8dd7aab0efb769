// The receiving side of a network instantiation driven by arbitrary
// parameter bytes: a server with one registered prefab (a root with a child)
// whose transforms stand for network views. Whatever arrives, no read may
// pass the parameters' bits, nothing may be sized by a count the bits cannot
// hold, and a clone, when one is made, is a whole copy of the prefab.
// fuzz-libs: network
// fuzz-seeds
// fuzz-covers: engine/network
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/network/NetworkManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectDestruction.h"
#include "engine/objects/TypeRegistry.h"
#include "engine/objects/transform/Transform.h"
#include "fuzz/SeedCorpus.h"

namespace
{
NetworkManager* s_Manager = nullptr;
GameObject* s_Prefab = nullptr;
std::map<InstanceID, NetworkView> s_Views;

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Every transform is a view here.
NetworkView* ViewOf(Orvex::Component& c)
{
    return c.Is<Transform>() ? &s_Views[c.GetInstanceID()] : nullptr;
}

std::string Word(uint32_t w)
{
    return std::string{char(w >> 24), char(w >> 16), char(w >> 8), char(w)};
}

void WriteSeedsIfAsked()
{
    const char* dir = SeedFolderIfAsked();
    if (dir == nullptr)
        return;
    // Group 0, GUID {1, 2, 3, 4}, the whole object, position and rotation
    // (the float bits 3F800000 = 1), then two or three view ids.
    const std::string head = Word(0) + Word(1) + Word(2) + Word(3) + Word(4) + "\xFF" + Word(0x3F800000u) +
                             Word(0x3F800000u) + Word(0x3F800000u) + Word(0) + Word(0) + Word(0) + Word(0x3F800000u);
    const std::vector<std::string> seeds = {
        head + Word(2) + std::string("\x41\x40\x41\x80", 4),
        head + Word(3) + std::string("\x41\x40\x41\x80\x0F\xA3", 6),
        Word(0) + Word(1) + Word(2) + Word(3) + Word(4) + "\x00" + std::string(28, '\0') + Word(0),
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
    NetworkManager::RegisterModule();
    TypeRegistry::BuildRuntimeTypeIndices();
    TypeRegistry::InitializeAllClasses();
    Object* o = Object::ProduceFromFactory(&NetworkManager::s_TypeRecord, &NetworkManager::s_TypeRecord, 0, kMemNetwork,
                                           kCreateObjectDefault);
    s_Manager = static_cast<NetworkManager*>(o);
    s_Manager->Reset();
    s_Manager->m_DebugLevel = -1; // no log lines for millions of inputs
    s_Prefab = CreateGameObject("Prefab", "Transform", nullptr);
    GameObject* child = CreateGameObject("Child", "Transform", nullptr);
    child->GetTransformPtr()->SetParent(s_Prefab->GetTransformPtr());
    s_Manager->m_AssetToPrefab[NetworkAssetGUID{{1, 2, 3, 4}}] = s_Prefab->GetInstanceID();
    s_Manager->AwakeAfterLoad(kAwakeDefault);
    NetworkManager::SetNetworkViewLookup(&ViewOf);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy: any overread is seen by the address sanitizer.
    const std::vector<uint8_t> bytes(data, data + size);
    netkit::BitStream parameters(bytes.data(), bytes.size());
    s_Views.clear();
    Object* clone = s_Manager->InstantiateFromNetwork(parameters, netkit::SystemAddress{0x0100007Fu, 4001}, 0);
    Check(parameters.GetReadOffset() <= parameters.GetNumberOfBitsUsed());
    if (clone)
    {
        Check(clone != s_Prefab);
        GameObject* go = clone->Is<GameObject>() ? static_cast<GameObject*>(clone)
                                                 : static_cast<Orvex::Component*>(clone)->GetGameObjectPtr();
        Check(go && go->GetTransformPtr() && go->GetTransformPtr()->GetChildrenCount() == 1);
        DestroyObjectWithChecks(go);
    }
    // Only the clone's two transforms (none when nothing was cloned) were looked at.
    Check(s_Views.size() == (clone ? 2u : 0u));
    return 0;
}
