/*
 * Keeps a scene's root transforms as a doubly linked list and its per-scene managers as instance
 * ids. The list runs through m_RootPrev and m_RootNext of the transforms themselves, so adding,
 * removing and merging must keep both ends, the count and the transforms' scene pointers in step.
 * AssignLevelManagers picks the managers out of a load queue and tries to create the ones it
 * lacks; InstallLevelManagers can then put them into the manager table, and DestroyLevelManagers
 * ends them.
 */
#include "engine/loading/SceneRecord.h"

#include <cstring>

#include "engine/core/log/LogReport.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/text/FormatString.h"
#include "engine/core/text/PathText.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/AwakeAfterLoadQueue.h"

// The count starts at 1, the creator's reference. The name is the last path component without its
// extension: "Assets/Levels/Forest.unity" gives "Forest".
SceneRecord::SceneRecord(MemoryLabel objectLabel, const CoreString& path, const CoreString& sharedAssetsPath,
                         const uint8_t* guid, int32_t buildIndex, bool embedded)
    : m_ObjectLabel(objectLabel), m_Handle(AllocateNextInstanceID()), m_Path(path, kMemSceneManager),
      m_Name(StripPathExtension(LastPathComponent(path)), kMemSceneManager),
      m_SharedAssetsPath(sharedAssetsPath, kMemSceneManager), m_BuildIndex(buildIndex), m_Embedded(embedded)
{
    if (guid)
        std::memcpy(m_GUID, guid, sizeof(m_GUID));
    else
        std::memset(m_GUID, 0, sizeof(m_GUID));
}

SceneRecord::~SceneRecord()
{
    DetachAllRoots();
}

SceneRecord* SceneRecord::Create(MemoryLabel objectLabel, const CoreString& path, const CoreString& sharedAssetsPath,
                                 const uint8_t* guid, int32_t buildIndex)
{
    return NewWithLabel(SceneRecord, kMemSceneManager, objectLabel, path, sharedAssetsPath, guid, buildIndex);
}

void SceneRecord::Release()
{
    // fetch_sub answers the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && !m_Embedded)
        DeleteWithLabel(this, kMemSceneManager);
}

bool SceneRecord::IsLinkedHere(const Transform& transform) const
{
    // The first root has no predecessor, just like an unlinked transform; only the comparison with
    // the head tells them apart.
    return transform.m_RootPrev != nullptr || m_FirstRoot == &transform;
}

void SceneRecord::AddRootTransform(Transform& transform)
{
    SceneRecord* current = transform.GetSceneRecord();
    // Checked against the transform's own scene, not this one: a root of another scene counts as
    // linked and stays there.
    bool linked = transform.m_RootPrev != nullptr || (current && current->m_FirstRoot == &transform);
    if (!linked)
    {
        transform.m_RootPrev = m_LastRoot;
        transform.m_RootNext = nullptr;
        if (m_LastRoot)
            m_LastRoot->m_RootNext = &transform;
        else
            m_FirstRoot = &transform;
        m_LastRoot = &transform;
        ++m_RootCount;
        transform.SetSceneRecord(this);
    }
    // Sent even when the transform was already linked; a transform without a game object sends
    // nothing.
    if (GameObject* go = transform.GetGameObjectPtr())
        GetEngineEventCallbacks().gameObjectSceneChanged().Invoke<GameObject*>(go);
}

void SceneRecord::RemoveRootTransform(Transform& transform)
{
    if (IsLinkedHere(transform))
    {
        if (transform.m_RootPrev)
            transform.m_RootPrev->m_RootNext = transform.m_RootNext;
        else
            m_FirstRoot = transform.m_RootNext;
        if (transform.m_RootNext)
            transform.m_RootNext->m_RootPrev = transform.m_RootPrev;
        else
            m_LastRoot = transform.m_RootPrev;
        // Cleared links let a later AddRootTransform see the transform as unlinked.
        transform.m_RootPrev = transform.m_RootNext = nullptr;
        --m_RootCount;
    }
    transform.SetSceneRecord(nullptr);
}

void SceneRecord::DetachAllRoots()
{
    while (m_FirstRoot)
        RemoveRootTransform(*m_FirstRoot);
}

void SceneRecord::GetRoots(dynamic_array<Transform*>& out) const
{
    for (Transform* t = m_FirstRoot; t; t = t->m_RootNext)
        out.push_back(t);
}

void SceneRecord::TakeRootsFrom(SceneRecord& source)
{
    if (source.m_FirstRoot == nullptr || &source == this)
        return;
    // Merging redirects the scene pointers without sending gameObjectSceneChanged. With roots A, B
    // here and C, D in the source, the list becomes A, B, C, D and the count 4.
    for (Transform* t = source.m_FirstRoot; t; t = t->m_RootNext)
        t->SetSceneRecord(this);
    if (m_LastRoot)
    {
        m_LastRoot->m_RootNext = source.m_FirstRoot;
        source.m_FirstRoot->m_RootPrev = m_LastRoot;
    }
    else
        m_FirstRoot = source.m_FirstRoot;
    m_LastRoot = source.m_LastRoot;
    m_RootCount += source.m_RootCount;
    // The source must forget the moved roots, or its destructor would unlink them again.
    source.m_FirstRoot = source.m_LastRoot = nullptr;
    source.m_RootCount = 0;
}

Object* SceneRecord::GetLevelManager(int slot) const
{
    // Slot 26 gives index 2; slot 23 gives -1 and so null.
    int index = slot - kFirstLevelManagerSlot;
    if (index < 0 || index >= kLevelManagerCount)
        return nullptr;
    return PPtrToObject(m_LevelManagers[index]);
}

void SceneRecord::InstallLevelManagers()
{
    for (int j = 0; j < kLevelManagerCount; ++j)
        if (Object* manager = PPtrToObject(m_LevelManagers[j]))
            SetGameManager(kFirstLevelManagerSlot + j, manager);
}

void SceneRecord::AssignLevelManagers(AwakeAfterLoadQueue& queue)
{
    for (InstanceID& id : m_LevelManagers)
        id = 0;
    const auto& managers = queue.GetBucket(0);
    for (int j = 0; j < kLevelManagerCount && !managers.empty(); ++j)
    {
        const TypeRecord* type = GetExpectedGameManagerType(kFirstLevelManagerSlot + j);
        if (type == nullptr)
            continue;
        for (const AwakeAfterLoadQueue::Item& item : managers)
        {
            if (item.type != type)
                continue;
            // The first loaded manager of a type keeps the place; later ones are reported and
            // skipped.
            if (InstanceIDToLoadedObject(m_LevelManagers[j]) != nullptr)
            {
                LogReport(FormatString("Multiple managers are loaded of type: %s", type->className).c_str(), 0, "", 0,
                          kLogModeError);
                continue;
            }
            Object* object = InstanceIDToLoadedObject(item.instanceID);
            // An object that is not a LevelGameManager leaves 0 here, so the place stays open for
            // a later item or for the loop below.
            m_LevelManagers[j] = object && object->Is<LevelGameManager>() ? item.instanceID : 0;
        }
    }
    // Fills the places the queue left empty with default managers. When the factory gives nothing,
    // the id stays 0.
    for (int j = 0; j < kLevelManagerCount; ++j)
    {
        const TypeRecord* type = GetExpectedGameManagerType(kFirstLevelManagerSlot + j);
        if (type == nullptr || InstanceIDToLoadedObject(m_LevelManagers[j]) != nullptr)
            continue;
        Object* manager =
            Object::ProduceFromFactory(&LevelGameManager::s_TypeRecord, type, 0, kMemBaseObject, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AwakeAfterLoad(kAwakeDefault);
        manager->SetName(type->className);
        m_LevelManagers[j] = manager->GetInstanceID();
    }
}

void SceneRecord::DestroyLevelManagers()
{
    for (InstanceID& id : m_LevelManagers)
    {
        // Looks among loaded objects only, so no manager is loaded just to be destroyed.
        if (Object* manager = InstanceIDToLoadedObject(id))
            Object::DestroyObject(manager);
        id = 0;
    }
}
